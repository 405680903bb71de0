"""The installed saver end to end: the cmake install layout run from another prefix (per-user
files, XScreenSaver's preview command line, options for one run, XScreenSaver's entry and the
dialog as one place for the settings), and, as root, the Debian package installed with apt
and run by the real XScreenSaver daemon as a normal user."""

import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from xvfb_run import XvfbDisplay, wait_exit

BINARY_DIR = os.environ.get("BLOBS_BINARY_DIR", "")
# Long enough for a loaded machine; the saver is expected to be far quicker.
ENDS = 20
# A saver drawing: the blobs or the error screen, both with coloured pixels. The start-up
# measurement, the X server's own background and XScreenSaver's blank screen have none.
COLOURED = 40


def coloured_pixels(rgb, width, box=None):
    """Pixels whose channels differ by more than COLOURED, within box (x, y, w, h) if given."""
    height = len(rgb) // (3 * width)
    x0, y0, w, h = box or (0, 0, width, height)
    count = 0
    for y in range(y0, y0 + h):
        row = rgb[(y * width + x0) * 3:(y * width + x0 + w) * 3]
        for i in range(0, len(row), 3):
            r, g, b = row[i], row[i + 1], row[i + 2]
            if max(r, g, b) - min(r, g, b) > COLOURED:
                count += 1
    return count


def bright_pixels(rgb, width, box):
    """Nearly white pixels within box (x, y, w, h)."""
    x0, y0, w, h = box
    count = 0
    for y in range(y0, y0 + h):
        row = rgb[(y * width + x0) * 3:(y * width + x0 + w) * 3]
        count += sum(1 for i in range(0, len(row), 3) if min(row[i:i + 3]) > 220)
    return count


def file_state(path):
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


class InstalledCase(unittest.TestCase):
    """`cmake --install` into a temporary staging folder (DESTDIR) with the prefix /prefix, a
    home of its own and a display."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.staging = os.path.join(self.tmp.name, "staging")
        self.prefix = os.path.join(self.staging, "prefix")
        subprocess.run(["cmake", "--install", BINARY_DIR, "--prefix", "/prefix"], check=True,
                       capture_output=True, timeout=60,
                       env=dict(os.environ, DESTDIR=self.staging))
        forget_install_manifest()
        self.saver = os.path.join(self.prefix, "libexec", "xscreensaver", "qoravex-blobs")
        self.program_dir = os.path.join(self.prefix, "lib", "qoravex-blobs")
        self.home = os.path.join(self.tmp.name, "home")
        os.mkdir(self.home)
        self.xd = XvfbDisplay(size=(640, 480))
        self.xd.start_server()
        empty = os.path.join(self.tmp.name, "empty")
        os.mkdir(empty)
        # A machine the hardware check passes; the per-user folders under a home of our own.
        self.xd.env.update(BLOBS_SYSFS_ROOT=empty,
                           BLOBS_REGISTRY_FILE=os.path.join(empty, "registry"), HOME=self.home)
        for name in ("LIBGL_ALWAYS_SOFTWARE", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            self.xd.env.pop(name, None)

    def tearDown(self):
        self.xd.stop()
        self.tmp.cleanup()

    def run_in_window(self, args, width, height, seconds, env=None):
        """Runs the installed saver into a fresh test window for `seconds`, then ends it with
        SIGTERM; returns the window's pixels (RGB rows) taken just before."""
        shell, _ = self.xd.make_window(width, height)
        # Draw into the test program's innermost window: its widget covers the outer one.
        window = shell
        while self.xd.children(window):
            window = self.xd.children(window)[0]
        proc = self.xd.start([self.saver] + args + ["--window-id", hex(window)], env=env or {},
                             stderr=subprocess.DEVNULL)
        self.assertIsNone(wait_exit(proc, seconds), "the saver ended by itself")
        x, y, w, h, _ = self.xd.geometry(window)
        full_width, _, rgb = self.xd.capture()
        pixels = b"".join(rgb[((y + row) * full_width + x) * 3:((y + row) * full_width + x + w) * 3]
                          for row in range(h))
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(wait_exit(proc, ENDS), -signal.SIGTERM)
        return pixels



class InstalledCopyTest(InstalledCase):
    """The installed layout decides the folders; the options change one run."""

    def test_installed_copy_writes_its_log_in_the_users_state_folder(self):
        state = os.path.join(self.tmp.name, "xdg state")  # made by the saver
        cases = [({"XDG_STATE_HOME": state}, os.path.join(state, "qoravex-blobs")),
                 ({}, os.path.join(self.home, ".local", "state", "qoravex-blobs"))]
        for env, folder in cases:
            with self.subTest(env=env):
                self.run_in_window([], 160, 120, 2.0, env=env)
                log = os.path.join(folder, "log_output.txt")
                with open(log, "rb") as f:
                    self.assertIn(b"Effect initialization complete\r\n", f.read())
                self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        # Nothing is written beside the installed program.
        self.assertEqual(sorted(os.listdir(self.program_dir)), ["Blobs.scr", "DRVResource.dat"])

    def test_install_puts_each_file_where_its_reader_looks(self):
        # XScreenSaver's settings tool reads descriptions from one folder, whatever the prefix.
        description = os.path.join(self.staging, "usr", "share", "xscreensaver", "config",
                                   "qoravex-blobs.xml")
        subprocess.run(["xmllint", "--noout", description], check=True)
        with open(description) as f:
            self.assertIn('<command arg="--root --page-defaults"/>', f.read())
        # The dialog in the desktop's settings menus, and the saver for MATE's and Xfce's.
        applications = os.path.join(self.prefix, "share", "applications")
        for name, command in (("qoravex-blobs-settings.desktop",
                               "Exec=/prefix/bin/qoravex-blobs --configure\n"),
                              ("screensavers/qoravex-blobs.desktop",
                               "Exec=/prefix/libexec/xscreensaver/qoravex-blobs --root\n")):
            entry = os.path.join(applications, name)
            result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                    text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotRegex(result.stdout + result.stderr, r"error|warning")
            with open(entry) as f:
                self.assertIn(command, f.read())

    def test_desktop_entries_speak_the_programs_seven_languages(self):
        # The words the program's own language files hold: "Options" (line 10) for the
        # dialog's entry, "Screen Saver" (line 13) for the saver's.
        source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__)))))
        applications = os.path.join(self.prefix, "share", "applications")
        for locale, file_code in (("de", "de"), ("es", "es"), ("fr", "fr"), ("it", "it"),
                                  ("ja", "jp"), ("ru", "ru")):
            with open(os.path.join(source, "archive", "Resource",
                                   "Language_%s.csv" % file_code), encoding="utf-8-sig") as f:
                texts = f.read().splitlines()
            with self.subTest(locale=locale):
                with open(os.path.join(applications, "qoravex-blobs-settings.desktop"),
                          encoding="utf-8") as f:
                    settings = f.read()
                with open(os.path.join(applications, "screensavers", "qoravex-blobs.desktop"),
                          encoding="utf-8") as f:
                    saver = f.read()
                self.assertIn("\nName[%s]=Qoravex Blobs – %s\n" % (locale, texts[9]), settings)
                self.assertIn("\nGenericName[%s]=%s\n" % (locale, texts[12]), saver)
                for entry in (settings, saver):
                    self.assertRegex(entry, r"\nComment\[%s\]=\S" % locale)

    def test_preview_command_line_draws_into_the_window(self):
        # What XScreenSaver's settings tool runs: the description's --root, then its window.
        pixels = self.run_in_window(["--root"], 320, 240, 4.0)
        self.assertGreater(coloured_pixels(pixels, 320), 50, "nothing drawn in the window")

    def test_options_change_the_picture_for_one_run_and_leave_the_settings_file(self):
        config = os.path.join(self.tmp.name, "config")
        settings = os.path.join(config, "qoravex-blobs", "Blobs.scr.settings")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "wb") as f:
            f.write(b"#Picture Info _ begin\r\n#Picture Info _ end\r\n"
                    b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n")
        before = file_state(settings)
        env = {"XDG_CONFIG_HOME": config}

        large = self.run_in_window(["--size", "100"], 320, 240, 4.0, env=env)
        small = self.run_in_window(["--size", "1"], 320, 240, 4.0, env=env)
        counted = self.run_in_window(["--size", "1", "--fps"], 320, 240, 4.0, env=env)
        # Blobs of size 1 hardly show; the frame rate is white text in the top left corner.
        self.assertGreater(coloured_pixels(large, 320), 10 * max(1, coloured_pixels(small, 320)))
        corner = (0, 0, 120, 30)
        self.assertGreater(bright_pixels(counted, 320, corner), 30)
        self.assertEqual(bright_pixels(small, 320, corner), 0)
        self.assertEqual(file_state(settings), before)


# XScreenSaver's file as its settings tool writes it, with the saver's entry (ENTRY % arguments)
# among others.
XSCREENSAVER_FILE = (
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for blobs\n\n"
    "timeout:\t0:10:00\nmode:\t\tone\nselected:\t1\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  GL: \"Qoravex Blobs\"\tqoravex-blobs %s\t\t    \\n\\\n"
    "- GL: \t\t\t\tgltext -root\t\t\t\t    \\n\n\n"
    "pointerHysteresis:\t10\n")
# (speed, size, show images, scheme)
SETTINGS_VALUES = (b"#Picture Info _ begin\r\n#Picture Info _ end\r\n"
                   b"BlobsSpeed %d\r\nBlobsSize %d\r\nShowImages %d\r\nSelectCubeMap %d\r\n")
# The dialog's controls in keyboard order, from the list, which has the focus at the start.
DIALOG_ORDER = ["list", "show_images", "add", "remove", "remove_all", "scheme", "speed", "size",
                "preview", "ok", "cancel"]


class OnePlaceForTheSettingsTest(InstalledCase):
    """XScreenSaver's entry in ~/.xscreensaver and the installed saver's dialog show and set
    the same values, and the saver uses them."""

    def setUp(self):
        super().setUp()
        config = os.path.join(self.tmp.name, "config")
        self.settings = os.path.join(config, "qoravex-blobs", "Blobs.scr.settings")
        os.makedirs(os.path.dirname(self.settings))
        self.xscreensaver = os.path.join(self.home, ".xscreensaver")
        self.xd.env.update(XDG_CONFIG_HOME=config, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
        self.program = os.path.join(self.prefix, "bin", "qoravex-blobs")

    def write_files(self, entry, values):
        with open(self.xscreensaver, "w") as f:
            f.write(XSCREENSAVER_FILE % entry)
        with open(self.settings, "wb") as f:
            f.write(SETTINGS_VALUES % values)

    def dialog(self, *keys_at):
        """Opens the dialog, presses keys on controls ((control, keys...) in keyboard order),
        then OK; waits until it has closed."""
        proc = self.xd.start([self.program, "--configure"], stderr=subprocess.DEVNULL)
        found = lambda: self.xd.run_tool(["xdotool", "search", "--onlyvisible", "--name",
                                          "^Vuvuvoz Screen Saver$"], check=False).split()
        windows = self.xd.wait_for(found, timeout=ENDS)
        self.assertTrue(windows, "the dialog did not show")
        focused = lambda: self.xd.run_tool(["xdotool", "getwindowfocus", "-f"],
                                           check=False).strip() == windows[0]
        self.assertTrue(self.xd.wait_for(focused, timeout=ENDS))
        time.sleep(0.3)  # the first focus-in settles the widget focus
        at = 0
        for control, *keys in list(keys_at) + [("ok", "Return")]:
            steps = DIALOG_ORDER.index(control) - at
            at = DIALOG_ORDER.index(control)
            self.xd.xdotool("key", "--delay", "60", *(["Tab"] * steps + keys))
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def entry(self):
        with open(self.xscreensaver) as f:
            text = f.read()
        line = [l for l in text.splitlines() if "qoravex-blobs" in l]
        self.assertEqual(len(line), 1, text)
        return line[0].split("qoravex-blobs", 1)[1].split("\t")[0].strip(), text

    def test_the_dialog_shows_what_xscreensaver_runs_and_keeps_it(self):
        # The page set speed 40, left size at its default (90) and chose Caramel; the dialog's
        # own file holds other values.
        self.write_files("--root --page-defaults --speed 40 --scheme caramel --no-images",
                         (30, 50, 1, 1))
        self.dialog()  # OK at once: the dialog writes what it showed
        with open(self.settings, "rb") as f:
            self.assertEqual(f.read(), SETTINGS_VALUES % (40, 90, 0, 3))
        arguments, text = self.entry()
        self.assertEqual(arguments, "--root --page-defaults --speed 40 --scheme caramel "
                                    "--no-images")
        self.assertEqual(text, XSCREENSAVER_FILE % arguments)

    def test_values_set_in_the_dialog_are_what_xscreensaver_runs(self):
        cases = [
            # Speed to 1, size to 100, the first scheme.
            ([("scheme", "Home"), ("speed", "Home"), ("size", "End")],
             (1, 100, 0, 0), "--root --page-defaults --speed 1 --size 100 --scheme solar "
                             "--no-images"),
            # Back to the page's defaults while the file held others: the options go, and
            # --page-defaults keeps them meaning 60 and 90.
            ([("speed", "Home", *["Right"] * 59), ("size", "Home", *["Right"] * 89)],
             (60, 90, 0, 0), "--root --page-defaults --scheme solar --no-images"),
        ]
        self.write_files("--root --speed 30 --fps", (30, 50, 0, 1))
        for keys, values, expected in cases:
            with self.subTest(expected=expected):
                self.dialog(*keys)
                with open(self.settings, "rb") as f:
                    self.assertEqual(f.read(), SETTINGS_VALUES % values)
                arguments, text = self.entry()
                self.assertEqual(arguments, "--root --fps " + expected[len("--root "):])
                self.assertEqual(text, XSCREENSAVER_FILE % arguments)

    def test_the_saver_takes_the_pages_default_over_the_file(self):
        # The file says tiny blobs; the page's size slider stands at its default, 90.
        with open(self.settings, "wb") as f:
            f.write(SETTINGS_VALUES % (60, 1, 0, 0))
        from_file = self.run_in_window(["--root"], 320, 240, 4.0)
        from_page = self.run_in_window(["--root", "--page-defaults"], 320, 240, 4.0)
        self.assertGreater(coloured_pixels(from_page, 320),
                           10 * max(1, coloured_pixels(from_file, 320)))


def forget_install_manifest():
    """cmake --install and cpack list what they installed in the build folder
    (install_manifest.txt); the tests leave the build folder as the build made it. Each test
    that installs removes the list after its own install, so none is left when they run side
    by side."""
    try:
        os.remove(os.path.join(BINARY_DIR, "install_manifest.txt"))
    except FileNotFoundError:
        pass


def build_package(folder, env=None):
    """cpack -G DEB into `folder` (with `env` added to the environment); returns the package's
    path and the seconds cpack took."""
    started = time.monotonic()
    subprocess.run(["cpack", "-G", "DEB", "-B", folder], cwd=BINARY_DIR, check=True,
                   capture_output=True, timeout=300, env=dict(os.environ, **(env or {})))
    forget_install_manifest()
    debs = [n for n in os.listdir(folder) if n.endswith(".deb")]
    if len(debs) != 1 or not re.match(r"^qoravex-blobs_\d+\.\d+\.\d+_amd64\.deb$", debs[0]):
        raise AssertionError("cpack made %s" % debs)
    return os.path.join(folder, debs[0]), time.monotonic() - started


@unittest.skipUnless(os.geteuid() == 0, "installs a Debian package: runs as root (CI)")
class DebianPackageTest(unittest.TestCase):
    """cpack -G DEB, apt-get install, then XScreenSaver's daemon as a normal user."""

    USER = "blobs-e2e"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)
        self.was_installed = self.package_installed()

    def tearDown(self):
        if not self.was_installed and self.package_installed():
            subprocess.run(["dpkg", "--purge", "qoravex-blobs"], capture_output=True, timeout=120)
        self.tmp.cleanup()

    @staticmethod
    def package_installed():
        result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "qoravex-blobs"],
                                capture_output=True, text=True)
        return "install ok installed" in result.stdout

    def build_and_install_package(self):
        deb, packed = build_package(self.tmp.name)
        started = time.monotonic()
        # --reinstall: a package of the same version left by an earlier run is replaced by the
        # one just built, not kept; --allow-downgrades: so is a newer one (a build of a later
        # commit on the same machine).
        subprocess.run(["apt-get", "install", "--reinstall", "--allow-downgrades", "-y", "-q",
                        "-o", "DPkg::Lock::Timeout=300", deb],
                       check=True, capture_output=True, timeout=600,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        print("\npackage %s: %d bytes, cpack %.1f s, apt-get install %.1f s" %
              (os.path.basename(deb), os.path.getsize(deb), packed, time.monotonic() - started))

    def make_user(self):
        if subprocess.run(["id", "-u", self.USER], capture_output=True).returncode != 0:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                            "/usr/sbin/nologin", self.USER], check=True, capture_output=True)
        home = os.path.join(self.tmp.name, "home")
        os.mkdir(home, 0o700)
        shutil.chown(home, self.USER, self.USER)
        return home

    def as_user(self, xd, home, args, **kwargs):
        """Starts `args` on the display as the test user, with a small environment of its own."""
        env = {"HOME": home, "DISPLAY": xd.display, "PATH": "/usr/bin:/bin",
               "BLOBS_SYSFS_ROOT": os.path.join(self.tmp.name, "empty")}
        return subprocess.Popen(["setpriv", "--reuid", self.USER, "--regid", self.USER,
                                 "--init-groups", "--"] + args, env=env, **kwargs)

    def test_package_installs_and_runs_under_xscreensaver(self):
        self.build_and_install_package()
        for path in ("/usr/lib/qoravex-blobs/Blobs.scr", "/usr/lib/qoravex-blobs/DRVResource.dat",
                     "/usr/share/man/man6/qoravex-blobs.6.gz",
                     "/usr/share/icons/hicolor/scalable/apps/qoravex-blobs.svg",
                     "/usr/share/doc/qoravex-blobs/copyright",
                     "/usr/share/doc/qoravex-blobs/changelog.gz",
                     "/usr/share/applications/qoravex-blobs-settings.desktop"):
            self.assertTrue(os.path.isfile(path), path)
        self.assertEqual(os.path.realpath("/usr/libexec/xscreensaver/qoravex-blobs"),
                         "/usr/lib/qoravex-blobs/Blobs.scr")
        desktop = "/usr/share/applications/screensavers/qoravex-blobs.desktop"
        result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout + result.stderr, r"error|warning")
        with open(desktop) as f:
            self.assertIn("Exec=/usr/libexec/xscreensaver/qoravex-blobs --root\n", f.read())
        subprocess.run(["xmllint", "--noout", "/usr/share/xscreensaver/config/qoravex-blobs.xml"],
                       check=True)

        os.mkdir(os.path.join(self.tmp.name, "empty"))
        home = self.make_user()
        # The installed saver as the only program; no lock, no fading, no splash.
        with open(os.path.join(home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nsplash: False\n"
                    "fade: False\nunfade: False\n"
                    "programs: GL: \"Qoravex Blobs\" qoravex-blobs --root --page-defaults \\n\n")
        shutil.chown(os.path.join(home, ".xscreensaver"), self.USER, self.USER)

        with XvfbDisplay(size=(640, 480)) as xd:
            log_path = os.path.join(self.tmp.name, "xscreensaver.log")
            with open(log_path, "wb") as log:
                daemon = self.as_user(xd, home, ["xscreensaver", "-no-splash", "-verbose"],
                                      stdout=log, stderr=subprocess.STDOUT)
            try:
                command = lambda what: self.as_user(xd, home, ["xscreensaver-command", what],
                                                    stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL).wait(30)
                self.assertTrue(xd.wait_for(lambda: command("-time") == 0, timeout=ENDS),
                                "the daemon did not start")
                self.assertEqual(command("-activate"), 0)
                saver = xd.wait_for(lambda: self.saver_pids(), timeout=ENDS)
                self.assertTrue(saver, "the daemon started no saver")
                drawn = xd.wait_for(lambda: coloured_pixels(xd.capture()[2], 640) > 100,
                                    timeout=ENDS, interval=0.5)
                if os.environ.get("BLOBS_SCREENSHOT_DIR"):
                    xd.screenshot(os.path.join(os.environ["BLOBS_SCREENSHOT_DIR"],
                                               "xscreensaver.png"))
                self.assertTrue(drawn, "the saver drew nothing on the screen")
                self.assertEqual(command("-deactivate"), 0)
                self.assertTrue(xd.wait_for(lambda: not self.saver_pids(), timeout=ENDS),
                                "the saver is still running")
                # The per-user log of the installed copy.
                self.assertTrue(os.path.isfile(
                    os.path.join(home, ".local", "state", "qoravex-blobs", "log_output.txt")))
                # The settings tool, our saver selected, runs its preview with the window.
                settings = self.as_user(xd, home, ["xscreensaver-settings"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    # Its command as the page builds it, from the description's two words.
                    preview = xd.wait_for(
                        lambda: self.saver_pids("--root --page-defaults --window-id 0x"),
                        timeout=30, interval=0.5)
                    self.assertTrue(preview, "the settings tool ran no preview of the saver")
                finally:
                    settings.terminate()
                    if wait_exit(settings, ENDS) is None:
                        settings.kill()
                        settings.wait()
                self.assertTrue(xd.wait_for(lambda: not self.saver_pids(), timeout=ENDS),
                                "the preview outlived the settings tool")
                command("-exit")
                self.assertIsNotNone(wait_exit(daemon, ENDS))
            finally:
                if daemon.poll() is None:
                    daemon.kill()
                    daemon.wait()
            with open(log_path, "rb") as f:
                log = f.read().decode(errors="replace")
            self.assertIn('forked "qoravex-blobs --root --page-defaults"', log)
            self.assertNotIn("abnormally", log)

    def saver_pids(self, arguments=""):
        """The test user's saver processes, those whose arguments start so when given."""
        pattern = ["-f", "^qoravex-blobs " + arguments] if arguments else ["-x", "qoravex-blobs"]
        result = subprocess.run(["pgrep", "-u", self.USER] + pattern, capture_output=True,
                                text=True)
        return result.stdout.split()


if __name__ == "__main__":
    unittest.main()
