#!/usr/bin/env python3
"""End to end: the setup program and the portable zip of the Windows build.

The setup program runs silently under Wine in a prefix made fresh for this test (its own
Xvfb; scripts/wine_prefix.sh), installs, runs the installed saver as Windows would, and is
removed again. Environment (set by CTest): BLOBS_WINE_DIR (the folder for the prefix; made and
removed here), BLOBS_WINE_PREFIX_SCRIPT, BLOBS_E2E_HARNESS, BLOBS_SETUP_EXE, BLOBS_PORTABLE_ZIP,
BLOBS_SETUP_PROGRAM (the Blobs.scr that was packed), BLOBS_PRODUCT_DIR (DRVResource.dat),
BLOBS_SOURCE_DIR, BLOBS_SETUP_HELPER (setup_helper.exe), BLOBS_SCREENSHOT_DIR (optional: where
screenshots are kept).
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from wine_display import (ENDS, PREFIX_SCRIPT, START, WINE_DIR, WineDisplay,  # noqa: E402
                          coloured_share, read, windows_path)
from xvfb_run import wait_exit, write_png  # noqa: E402

SETUP = os.environ["BLOBS_SETUP_EXE"]
ZIP = os.environ["BLOBS_PORTABLE_ZIP"]
PROGRAM = os.environ["BLOBS_SETUP_PROGRAM"]
ARCHIVE = os.path.join(os.environ["BLOBS_PRODUCT_DIR"], "DRVResource.dat")
LICENCE = os.path.join(os.environ["BLOBS_SOURCE_DIR"], "LICENSE")
HELPER = os.environ["BLOBS_SETUP_HELPER"]
SCREENSHOTS = os.environ.get("BLOBS_SCREENSHOT_DIR")  # optional: where screenshots are kept

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QoravexBlobs"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SYSTEM_SAVER = r"C:\windows\system32\Blobs.scr"
OTHER_SAVER = r"C:\windows\system32\other.scr"


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class SetupTest(unittest.TestCase):
    """Install, run, uninstall: the steps build on each other, so each test is one cycle."""

    @classmethod
    def setUpClass(cls):
        subprocess.run([PREFIX_SCRIPT, "create", WINE_DIR], check=True, timeout=600,
                       stdout=subprocess.DEVNULL)
        cls.drive_c = os.path.join(WINE_DIR, "prefix", "drive_c")
        cls.program_files = os.path.join(cls.drive_c, "Program Files", "Qoravex Blobs")
        cls.system32 = os.path.join(cls.drive_c, "windows", "system32")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([PREFIX_SCRIPT, "stop", WINE_DIR], timeout=120)

    def setUp(self):
        self.xd = WineDisplay()
        self.xd.start_server()
        # The user folder's place depends on the user Wine runs as.
        users = os.path.join(self.drive_c, "users")
        names = [n for n in os.listdir(users) if n != "Public"]
        self.assertEqual(len(names), 1, names)
        self.user_folder = os.path.join(users, names[0], "AppData", "Local", "Qoravex Blobs")

    def tearDown(self):
        self.xd.stop()

    # -- helpers ------------------------------------------------------------------------------

    def run_wine(self, args):
        """Runs a Windows program, then waits until every process of the prefix has ended
        (the uninstaller goes on in a copy of itself after the first process returns)."""
        code = self.xd.wine_run(args)
        subprocess.run([PREFIX_SCRIPT, "run", WINE_DIR, "wineserver", "-w"], timeout=START)
        return code

    def reg_values(self, key):
        """The values of a registry key as {name: data}, or None when the key is missing."""
        result = subprocess.run([PREFIX_SCRIPT, "wine", WINE_DIR, "reg", "query", key],
                                capture_output=True, text=True, timeout=START)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            m = re.match(r"^    (\S.*?)    (REG_\w+)    ?(.*)$", line)
            if m:
                values[m.group(1)] = m.group(3)
        return values

    def saver_value(self):
        return (self.reg_values(DESKTOP_KEY) or {}).get("SCRNSAVE.EXE")

    def ours_left(self, folder):
        """The names in `folder` that belong to the product, or [] when it is gone."""
        if not os.path.isdir(folder):
            return []
        ours = re.compile(r"^(blobs\.scr.*|drvresource\.dat|log_output\.txt|license\.txt|"
                          r"uninstall\.exe)$", re.I)
        return sorted(n for n in os.listdir(folder) if ours.match(n))

    def write_settings(self, folders):
        for folder in folders:
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Blobs.scr.settings"), "w", newline="\r\n") as f:
                f.write("#Picture Info _ begin\n#Picture Info _ end\n"
                        "BlobsSpeed 20\nBlobsSize 30\nShowImages 0\nSelectCubeMap 2\n")

    def check_installed(self, folder):
        for name, source in (("Blobs.scr", PROGRAM), ("DRVResource.dat", ARCHIVE)):
            for place in (folder, self.system32):
                with self.subTest(file=os.path.join(place, name)):
                    self.assertEqual(file_bytes(os.path.join(place, name)), file_bytes(source))
        licence = file_bytes(os.path.join(folder, "LICENSE.txt"))
        self.assertEqual(licence.replace(b"\r\n", b"\n"), file_bytes(LICENCE))
        self.assertTrue(os.path.isfile(os.path.join(folder, "Uninstall.exe")))

        values = self.reg_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no Add/Remove Programs entry")
        windows_folder = "C:\\" + os.path.relpath(folder, self.drive_c).replace("/", "\\")
        self.assertEqual(values.get("DisplayName"), "Qoravex Blobs")
        self.assertRegex(values.get("DisplayVersion", ""), r"^\d+\.\d+\.\d+$")
        self.assertEqual(values.get("InstallLocation"), windows_folder)
        self.assertEqual(values.get("UninstallString"), '"%s\\Uninstall.exe"' % windows_folder)
        self.assertEqual(values.get("QuietUninstallString"),
                         '"%s\\Uninstall.exe" /S' % windows_folder)

    def run_full_screen(self, program, folder, attempts=3):
        """`program /s` (installed in the Unix `folder`) shows the blobs and a key ends it.
        On a machine too busy for the start-up test the saver rightly shows the error screen
        instead; that start is ended and tried again."""
        log = os.path.join(folder, "log_output.txt")  # beside the program: Wine can write there
        for _ in range(attempts):
            if os.path.exists(log):
                os.remove(log)  # the next start's entries only
            proc = self.xd.wine([program, "/s"])
            wid = self.xd.wait_for(self.xd.window_covering_root, timeout=START)
            self.assertIsNotNone(wid, "no window covers the screen")
            self.xd.xdotool("windowfocus", wid)
            self.assertTrue(self.xd.wait_for(
                lambda: re.search("start-up test passed|too slow", read(log)), timeout=START),
                read(log))
            if "too slow" not in read(log):
                self.assertTrue(self.xd.wait_for(
                    lambda: coloured_share(self.xd.capture()) > 0.02, timeout=ENDS,
                    interval=0.5), "no coloured blobs on the screen")
            self.xd.xdotool("key", "a")
            self.assertEqual(wait_exit(proc, ENDS), 0)
            if "too slow" not in read(log):
                return
            print("start-up test failed on the busy machine; started again")
        self.fail("the start-up test failed every time: " + read(log))

    def visible_windows(self):
        out = self.xd.run_tool(["xdotool", "search", "--onlyvisible", "--name", "."],
                               check=False)
        return set(out.split())

    def run_configure(self, program):
        """`program /c` opens a window of its own, which Escape closes, ending with 0."""
        before = self.visible_windows()
        proc = self.xd.wine([program, "/c"])
        new = self.xd.wait_for(lambda: (self.visible_windows() - before)
                               or proc.poll() is not None, timeout=START, interval=0.5)
        self.assertIsNone(proc.poll(), "/c ended without showing a window")
        self.assertTrue(new)
        wid = sorted(self.visible_windows() - before)[-1]
        self.xd.xdotool("windowfocus", wid)
        self.xd.xdotool("key", "Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def helper(self, *args):
        """Runs setup_helper.exe on the open setup window; (exit code, what it wrote)."""
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.txt")
            code = self.xd.wine_run([HELPER, args[0], windows_path(out)] + list(args[1:])
                                    if args[0] in ("components", "dump") else [HELPER] + list(args))
            return code, read(out)

    def setup_page(self):
        """The text of the open setup's main button ("I Agree", "Next", "Install", "Finish"),
        or None when no setup window is open."""
        code, windows = self.helper("dump")
        for line in windows.splitlines():
            fields = line.split("\t")
            if code == 0 and fields[:3] == ["Button", "1", "visible"]:
                return fields[3].replace("&", "").strip(" >")
        return None

    def next_page(self, shown, then):
        """Clicks the main button of the page whose main button is `shown` and waits for the
        page whose main button is `then` (no click in between: the installing page's "Next"
        turns into the finish page's "Finish" by itself)."""
        self.assertTrue(self.xd.wait_for(lambda: self.setup_page() == shown, timeout=START,
                                         interval=0.5), self.setup_page())
        self.assertEqual(self.helper("click", "1")[0], 0)
        self.assertTrue(self.xd.wait_for(lambda: self.setup_page() == then, timeout=START,
                                         interval=0.5), self.setup_page())

    def components(self):
        """{item text: "checked" or "unchecked"} of the components page shown."""
        code, lines = self.helper("components")
        self.assertEqual(code, 0, "no components page")
        return dict(line.split("\t")[0:2] for line in lines.splitlines())

    # -- tests --------------------------------------------------------------------------------

    def test_an_interactive_upgrade_starts_with_the_users_choice_of_screen_saver(self):
        # A new installation offers to make it the screen saver; over an installed copy the
        # box starts as the user has it now: ticked only when the current one is ours.
        cases = [
            ("a new installation", None, "checked"),
            ("ours is current", SYSTEM_SAVER, "checked"),
            ("ours by another spelling", SYSTEM_SAVER.upper(), "checked"),
            ("another one is current", OTHER_SAVER, "unchecked"),
            ("none is current", None, "unchecked"),
        ]
        for what, current, state in cases:
            with self.subTest(what):
                if what == cases[0][0]:
                    self.assertIsNone(self.reg_values(UNINSTALL_KEY))
                elif self.reg_values(UNINSTALL_KEY) is None:
                    self.assertEqual(self.run_wine([SETUP, "/S"]), 0)
                self.run_wine(["reg", "delete", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/f"])
                if current:
                    self.assertEqual(self.run_wine(["reg", "add", DESKTOP_KEY, "/v",
                                                    "SCRNSAVE.EXE", "/d", current, "/f"]), 0)
                setup = self.xd.wine([SETUP])
                try:
                    self.next_page("I Agree", "Next")  # the licence, then the components
                    shown = self.components()
                    self.assertEqual(shown.get("Qoravex Blobs (required)"), "checked")
                    self.assertEqual(shown.get("Make it my screen saver"), state, shown)
                    if what == "another one is current":
                        if SCREENSHOTS:
                            write_png(os.path.join(SCREENSHOTS, "win32_setup_upgrade.png"),
                                      *self.xd.capture())
                        # Clicked through, the upgrade leaves the user's screen saver alone.
                        self.next_page("Next", "Install")  # the folder
                        self.next_page("Install", "Finish")
                        self.assertEqual(self.helper("uncheck")[0], 0)  # no Settings window
                        self.assertEqual(self.helper("click", "1")[0], 0)
                        self.assertEqual(wait_exit(setup, START), 0)
                        self.assertEqual(self.saver_value(), OTHER_SAVER)
                    else:
                        self.assertEqual(self.helper("click", "2")[0], 0)  # Cancel; then Yes
                        self.xd.wait_for(lambda: self.helper("click", "6")[0] == 0,
                                         timeout=ENDS, interval=0.5)
                        self.assertIsNotNone(wait_exit(setup, START), "the setup did not end")
                finally:
                    if setup.poll() is None:
                        setup.kill()
                    subprocess.run([PREFIX_SCRIPT, "run", WINE_DIR, "wineserver", "-w"],
                                   timeout=START)
        self.assertEqual(self.run_wine([r"C:\Program Files\Qoravex Blobs\Uninstall.exe", "/S"]),
                         0)
        self.run_wine(["reg", "delete", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/f"])

    def test_silent_install_runs_and_silent_uninstall_keeps_the_settings(self):
        self.assertEqual(self.run_wine([SETUP, "/S", "/CURRENT"]), 0)
        self.check_installed(self.program_files)
        # Screen Saver Settings lists the system folder's copy; Windows runs what
        # SCRNSAVE.EXE names.
        self.assertEqual(self.saver_value(), SYSTEM_SAVER)
        self.assertEqual(self.reg_values(DESKTOP_KEY).get("ScreenSaveActive"), "1")

        # What Add/Remove Programs shows counts both copies; the Start menu opens the settings
        # of the copy Screen Saver Settings runs.
        both = sum(os.path.getsize(os.path.join(place, name))
                   for place in (self.program_files, self.system32)
                   for name in ("Blobs.scr", "DRVResource.dat")) // 1024
        self.assertGreaterEqual(int(self.reg_values(UNINSTALL_KEY)["EstimatedSize"], 0), both)
        shortcut = os.path.join(self.drive_c, "ProgramData", "Microsoft", "Windows",
                                "Start Menu", "Programs", "Qoravex Blobs Settings.lnk")
        self.assertTrue(os.path.isfile(shortcut), "no Start menu entry")
        link = file_bytes(shortcut)
        self.assertIn("Blobs.scr".encode("utf-16-le"), link)
        self.assertIn("/c".encode("utf-16-le"), link)

        self.run_full_screen(SYSTEM_SAVER, self.system32)
        self.run_configure(SYSTEM_SAVER)
        self.run_full_screen(r"C:\Program Files\Qoravex Blobs\Blobs.scr", self.program_files)

        # Wherever the program kept the user's settings (beside itself when it can write
        # there, else the per-user folder), they stay.
        kept = [self.system32, self.program_files, self.user_folder]
        self.write_settings(kept)
        self.assertEqual(self.run_wine([r"C:\Program Files\Qoravex Blobs\Uninstall.exe", "/S"]),
                         0)
        for folder in kept:
            with self.subTest(folder=folder):
                self.assertEqual(self.ours_left(folder), ["Blobs.scr.settings"])
        self.assertIsNone(self.reg_values(UNINSTALL_KEY))
        self.assertIsNone(self.saver_value())
        self.assertFalse(os.path.exists(shortcut))

        # Settings from before: a new installation finds them, the next removal asked to
        # remove them takes them and the folders.
        self.assertEqual(self.run_wine([SETUP, "/S"]), 0)
        self.assertEqual(self.run_wine([r"C:\Program Files\Qoravex Blobs\Uninstall.exe", "/S",
                                        "/REMOVESETTINGS"]), 0)
        for folder in kept:
            self.assertEqual(self.ours_left(folder), [])
        self.assertFalse(os.path.exists(self.program_files))
        self.assertFalse(os.path.exists(self.user_folder))

    def test_a_folder_of_the_users_choice_and_another_screen_saver_stay_theirs(self):
        folder = os.path.join(self.drive_c, "Games", "QBlobs")
        os.makedirs(folder)
        mine = os.path.join(folder, "mine.txt")
        with open(mine, "w") as f:
            f.write("the user's own file\n")
        self.assertEqual(self.run_wine([
            "reg", "add", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f"]), 0)

        # Without /CURRENT a silent installation leaves the current screen saver alone.
        self.assertEqual(self.run_wine([SETUP, "/S", r"/D=C:\Games\QBlobs"]), 0)
        self.check_installed(folder)
        self.assertEqual(self.saver_value(), OTHER_SAVER)
        self.write_settings([folder])

        # While the saver runs, neither the setup nor the uninstaller touches a file (Windows
        # would keep the running program's file): both stop with 2. The uninstaller runs in
        # place (_?=) to give its own exit code.
        proc = self.xd.wine([r"C:\Games\QBlobs\Blobs.scr", "/s"])
        wid = self.xd.wait_for(self.xd.window_covering_root, timeout=START)
        self.assertIsNotNone(wid, "no window covers the screen")
        self.assertEqual(self.xd.wine_run([SETUP, "/S", r"/D=C:\Games\QBlobs"]), 2)
        self.assertEqual(self.xd.wine_run([r"C:\Games\QBlobs\Uninstall.exe", "/S",
                                           r"_?=C:\Games\QBlobs"]), 2)
        self.check_installed(folder)
        self.xd.xdotool("windowfocus", wid)
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)

        self.assertEqual(self.run_wine([r"C:\Games\QBlobs\Uninstall.exe", "/S",
                                        "/RemoveSettings"]), 0)
        self.assertEqual(sorted(os.listdir(folder)), ["mine.txt"])
        self.assertEqual(self.ours_left(self.system32), [])
        self.assertIsNone(self.reg_values(UNINSTALL_KEY))
        self.assertEqual(self.saver_value(), OTHER_SAVER)
        self.run_wine(["reg", "delete", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/f"])


    def test_folders_the_setup_made_for_a_chosen_folder_go_with_it(self):
        apps = os.path.join(self.drive_c, "Apps")
        self.assertFalse(os.path.exists(apps))
        self.assertEqual(self.run_wine([SETUP, "/S", r"/D=C:\Apps\Qoravex\Blobs"]), 0)
        self.check_installed(os.path.join(apps, "Qoravex", "Blobs"))
        self.assertEqual(self.run_wine([r"C:\Apps\Qoravex\Blobs\Uninstall.exe", "/S"]), 0)
        self.assertFalse(os.path.exists(apps))


class PortableZipTest(unittest.TestCase):
    def test_holds_the_program_its_archive_the_licence_and_a_read_me(self):
        # Info-ZIP judges the archive.
        subprocess.run(["unzip", "-tq", ZIP], capture_output=True, check=True)
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual(sorted(z.namelist()),
                             ["Blobs.scr", "DRVResource.dat", "LICENSE.txt", "README.txt"])
            self.assertEqual(z.read("Blobs.scr"), file_bytes(PROGRAM))
            self.assertEqual(z.read("DRVResource.dat"), file_bytes(ARCHIVE))
            self.assertEqual(z.read("LICENSE.txt"), file_bytes(LICENCE).replace(b"\n", b"\r\n"))
            readme = z.read("README.txt")
        # Notepad's line ends; the way in that the read-me is for.
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""))
        text = readme.decode("ascii")
        self.assertIn('"Install"', text)
        self.assertIn("DRVResource.dat", text)
        self.assertNotIn("@", text)  # every placeholder filled in


if __name__ == "__main__":
    unittest.main(verbosity=2)
