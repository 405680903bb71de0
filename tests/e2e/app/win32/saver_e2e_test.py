#!/usr/bin/env python3
"""End to end: Blobs.scr under Wine, on the Xvfb of the test prefix.

Each test runs a copy of the product (Blobs.scr beside DRVResource.dat) in a folder of its
own, so that logs and settings files stay apart. Environment (set by CTest): that of
wine_display.py, BLOBS_PRODUCT_DIR (the Windows build's bin folder), BLOBS_SOURCE_DIR,
BLOBS_TEST_PARENT (test_parent_window.exe), BLOBS_SCREENSHOT_DIR (optional: where screenshots
are kept).
"""

import os
import re
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from wine_display import (ENDS, SCREEN, START, WineDisplay, coloured_share, read,  # noqa: E402
                          windows_path)
from xvfb_run import product_copy, wait_exit  # noqa: E402

PRODUCT_DIR = os.environ["BLOBS_PRODUCT_DIR"]
SOURCE_DIR = os.environ["BLOBS_SOURCE_DIR"]
PARENT = os.environ["BLOBS_TEST_PARENT"]
SCREENSHOTS = os.environ.get("BLOBS_SCREENSHOT_DIR")
LANGUAGE_KEY = r"HKLM\SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz"
VIDEO_KEY = r"HKLM\System\CurrentControlSet\Control\Video"

STARTUP_ENTRIES = [
    "Window rect: [0,0-%d,%d]" % SCREEN,
    "Window::Create() - Direct3DCreate9() create successfully",
    "Window::Create() - D3DCREATE_HARDWARE_VERTEXPROCESSING",
    "Window::Create() - CreateDevice successfully",
    "Window::Create() - D3DXCreateFont() successfully",
]


def logo_shown(shot):
    """Whether the bottom-left corner, where the logo goes, holds bright pixels."""
    w, h, rgb = shot
    bright = 0
    for y in range(h - 48, h):
        for x in range(0, 160):
            i = (y * w + x) * 3
            bright += max(rgb[i:i + 3]) > 200
    return bright > 50


class SaverTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.saver = product_copy(self.tmp.name, PRODUCT_DIR)
        self.log = os.path.join(self.tmp.name, "log_output.txt")
        self.xd = WineDisplay()
        self.xd.start_server()

    def tearDown(self):
        self.xd.stop()
        self.reg(["delete", LANGUAGE_KEY, "/f"])
        key = self.adapter_key()
        if key:
            self.reg(["delete", key, "/v", "Acceleration.Level", "/f"])
        self.tmp.cleanup()

    def reg(self, args):
        return self.xd.wine_run(["reg"] + args)

    def adapter_key(self):
        """The first display adapter's registry key, as `reg` names it, or None."""
        out = self.xd.run_tool(
            [os.environ["BLOBS_WINE_PREFIX_SCRIPT"], "wine", os.environ["BLOBS_WINE_DIR"],
             "reg", "query", VIDEO_KEY, "/s"], check=False)
        # Wine lists the adapter ("DriverDesc") beside keys of its X11 driver, whose names
        # change from one process to the next; the adapter's key stays.
        for block in re.split(r"\r?\n(?=HKEY_)", out):
            key = re.search(r"^(HKEY_LOCAL_MACHINE\\[^\r\n]*\\0000)\s*$", block, re.M)
            if key and re.search(r"^\s+DriverDesc\s", block, re.M):
                return key.group(1)
        return None

    def screenshot(self, name):
        shot = self.xd.capture()
        if SCREENSHOTS:
            from xvfb_run import write_png
            write_png(os.path.join(SCREENSHOTS, name), *shot)
        return shot

    def start_full_screen(self):
        proc = self.xd.wine([self.saver, "/s"])
        self.assertTrue(self.xd.wait_for(lambda: "CreateDevice successfully" in read(self.log)
                                         or proc.poll() is not None, timeout=START),
                        "no device: " + read(self.log))
        wid = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.assertIsNotNone(wid, "no window covers the screen")
        self.xd.xdotool("windowfocus", wid)
        return proc, time.monotonic()

    def start_animation(self, attempts=3):
        """A full-screen saver past its start-up test. On a machine too busy for 20 frames in
        the first second the saver rightly shows the error screen; that start is ended and
        tried again."""
        for _ in range(attempts):
            proc, shown = self.start_full_screen()
            self.assertTrue(self.xd.wait_for(
                lambda: re.search("start-up test passed|too slow", read(self.log)),
                timeout=ENDS), read(self.log))
            if "too slow" not in read(self.log):
                return proc, shown
            print("start-up test failed on the busy machine; started again")
            self.xd.xdotool("key", "a")
            self.assertEqual(wait_exit(proc, ENDS), 0)
            os.remove(self.log)  # the next start's entries only
        self.fail("the start-up test failed every time: " + read(self.log))

    def test_full_screen_shows_lit_blobs_and_a_key_ends_it(self):
        proc, shown = self.start_animation()
        # The first second is blanked (the start-up test), then the blobs show.
        self.assertTrue(self.xd.wait_for(lambda: coloured_share(self.xd.capture()) > 0.02,
                                         timeout=ENDS, interval=0.5),
                        "no coloured blobs on the screen")
        print("first coloured frame %.1f s after the window" % (time.monotonic() - shown))
        shot = self.screenshot("win32_saver_full_screen.png")
        self.assertGreater(coloured_share(shot), 0.02)
        self.assertTrue(logo_shown(shot), "no logo in the bottom-left corner")
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        log = read(self.log)
        for entry in STARTUP_ENTRIES:
            self.assertIn(entry, log)
        self.assertIn("=" * 84, log)

    def test_a_key_gives_the_screen_back_and_frees_the_screen_for_the_next_start(self):
        # The screen shows what was under the saver, and the program ends, with the key. (That
        # the screen comes back before the teardown: win32_host_e2e.)
        proc, _ = self.start_animation()
        self.assertTrue(self.xd.wait_for(lambda: coloured_share(self.xd.capture()) > 0.02,
                                         timeout=ENDS, interval=0.5), "no blobs on the screen")
        self.xd.xdotool("key", "a")
        self.assertTrue(self.xd.wait_for(lambda: coloured_share(self.xd.capture()) == 0,
                                         timeout=ENDS, interval=0.02), "the blobs stayed")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        # The claim on the screen went with the key: a saver started now runs.
        second, _ = self.start_full_screen()
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(second, ENDS), 0)

    def test_a_key_at_many_moments_after_the_start_ends_it(self):
        # From the set-up's first step (the device is being made) through the blanked first
        # second to the animation: every key ends the saver. No window manager and no click
        # gives the window the focus first.
        for delay in (0.0, 0.03, 0.06, 0.1, 0.15, 0.25, 0.5, 1.0, 1.6):
            with self.subTest(seconds_after_the_set_up_began=delay):
                if os.path.exists(self.log):
                    os.remove(self.log)
                proc = self.xd.wine([self.saver, "/s"])
                self.assertTrue(self.xd.wait_for(lambda: "Window rect" in read(self.log)
                                                 or proc.poll() is not None, timeout=START,
                                                 interval=0.005), read(self.log))
                time.sleep(delay)
                self.xd.xdotool("key", "a")
                code = wait_exit(proc, ENDS)
                if code is None:
                    self.xd.xdotool("windowfocus", self.xd.window_covering_root())
                    self.xd.xdotool("key", "a")
                    wait_exit(proc, ENDS)
                self.assertEqual(code, 0, "the key was lost: " + read(self.log))

    def test_mesa_under_wine_draws_on_the_threads_the_linux_build_would_use(self):
        # Mesa takes LP_NUM_THREADS only from the environment Wine starts with (the tests'
        # prefix sets it); else it starts one drawing thread per core.
        proc, _ = self.start_full_screen()
        self.assertTrue(self.xd.wait_for(lambda: "D3DXCreateFont" in read(self.log),
                                         timeout=ENDS), read(self.log))
        folder = os.path.basename(self.tmp.name)
        pids = [p for p in os.listdir("/proc") if p.isdigit() and
                "Blobs.scr" in read("/proc/%s/cmdline" % p) and
                folder in read("/proc/%s/cmdline" % p)]
        names = [read("/proc/%s/task/%s/comm" % (p, t)).strip()
                 for p in pids for t in os.listdir("/proc/%s/task" % p)]
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        env = self.xd.run_tool([os.environ["BLOBS_WINE_PREFIX_SCRIPT"], "env",
                                os.environ["BLOBS_WINE_DIR"]])
        wanted = re.search(r"^LP_NUM_THREADS=(\d+)$", env, re.M)
        self.assertIsNotNone(wanted, "the tests under Wine set LP_NUM_THREADS: " + env)
        wanted = wanted.group(1)
        self.assertTrue(pids, "no saver process found")
        self.assertEqual(len([n for n in names if n.startswith("llvmpipe-")]), int(wanted),
                         names)

    def test_second_full_screen_start_ends_at_once(self):
        first, _ = self.start_full_screen()
        second = self.xd.wine([self.saver, "/s"])
        self.assertEqual(wait_exit(second, START), 0)
        self.assertIsNone(wait_exit(first, 1))
        self.xd.xdotool("key", "Escape")
        self.assertEqual(wait_exit(first, ENDS), 0)

    def test_preview_runs_in_the_window_and_ends_with_it(self):
        handle_file = os.path.join(self.tmp.name, "parent")
        parent = self.xd.wine([PARENT, handle_file])
        self.assertTrue(self.xd.wait_for(lambda: read(handle_file).strip(), timeout=START))
        proc = self.xd.wine([self.saver, "/p", read(handle_file).strip()])
        # The device is made on a child window of the parent's size. (Under Wine on Xvfb the
        # frames of a GL child window do not reach the screen; the host's tests read them back.)
        self.assertTrue(self.xd.wait_for(
            lambda: "Window rect: [0,0-320,240]" in read(self.log), timeout=START),
            read(self.log))
        self.assertIsNone(wait_exit(proc, 3))
        # Frames are drawn into the child window: its 20 start-up frames came. (They cannot be
        # read from outside the process: GDI copies of the GL child are empty under Wine.)
        self.assertTrue(self.xd.wait_for(lambda: "start-up test passed" in read(self.log),
                                         timeout=ENDS), read(self.log))
        open(handle_file + ".quit", "w").close()
        self.assertEqual(wait_exit(parent, ENDS), 0)
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_password_change_and_unknown_switch(self):
        for args in (["/a", "1"], ["/q"]):
            with self.subTest(args=args):
                self.assertEqual(self.xd.wine_run([self.saver] + args), 255)

    def start_rejected(self, language, attempts=3):
        """A full-screen saver whose hardware check rejected the adapter, in `language`.
        Wine rebuilds its display adapter's key now and then (when a process finds its display
        list out of date), dropping a value a test put there: a start that made a device after
        all is ended, and the value set again."""
        for _ in range(attempts):
            key = self.adapter_key()
            self.assertIsNotNone(key, "no display adapter key")
            self.assertEqual(self.reg(["add", key, "/v", "Acceleration.Level", "/t",
                                       "REG_DWORD", "/d", "5", "/f"]), 0)
            self.reg(["add", LANGUAGE_KEY, "/v", "CurLang", "/t", "REG_DWORD", "/d",
                      str(language), "/f"])
            proc = self.xd.wine([self.saver, "/s"])
            wid = self.xd.wait_for(self.xd.window_covering_root, timeout=START)
            self.assertIsNotNone(wid)
            self.assertTrue(self.xd.wait_for(
                lambda: re.search("rejected the adapter|CreateDevice", read(self.log)),
                timeout=ENDS), read(self.log))
            if "CreateDevice" not in read(self.log):
                return proc, wid
            print("the adapter's key lost its value; set again")
            self.xd.xdotool("windowfocus", wid)
            self.xd.xdotool("key", "a")
            self.assertEqual(wait_exit(proc, ENDS), 0)
            os.remove(self.log)
        self.fail("Acceleration.Level never reached the hardware check")

    def test_error_screen_in_the_registry_language(self):
        shots = []
        for language in (1, 3):  # Russian, French
            proc, wid = self.start_rejected(language)
            time.sleep(3)
            shots.append(self.screenshot("win32_error_screen_%d.png" % language))
            self.xd.xdotool("windowfocus", wid)
            self.xd.xdotool("key", "a")
            self.assertEqual(wait_exit(proc, ENDS), 0)
            # The hardware check failed: no device was made.
            self.assertNotIn("CreateDevice", read(self.log))
        self.assertNotEqual(shots[0][2], shots[1][2], "the two languages look the same")

    def test_pictures_show_behind_the_blobs(self):
        picture = os.path.join(SOURCE_DIR, "tests", "unit", "platform", "win32", "fixtures")
        pictures = sorted(p for p in os.listdir(picture) if p.endswith((".png", ".jpg")))
        self.assertTrue(pictures, "no fixture pictures")
        settings = os.path.join(self.tmp.name, "Blobs.scr.settings")
        with open(settings, "w", newline="\r\n") as f:
            f.write("#Picture Info _ begin\n%s\n#Picture Info _ end\n"
                    "BlobsSpeed 50\nBlobsSize 50\nShowImages 1\nSelectCubeMap 0\n"
                    % windows_path(os.path.join(picture, pictures[0])))
        proc, _ = self.start_animation()
        time.sleep(2)
        shot = self.screenshot("win32_saver_pictures.png")
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        # Behind the blobs the screen is no longer black almost everywhere.
        w, h, rgb = shot
        lit = sum(1 for i in range(0, len(rgb), 3 * 97) if max(rgb[i:i + 3]) > 24)
        self.assertGreater(lit / (len(rgb) / (3 * 97)), 0.5, read(self.log))


if __name__ == "__main__":
    unittest.main(verbosity=2)
