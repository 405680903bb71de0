"""The Debian package on its own: its declared relations and lintian's verdict, and, as root,
the package installed into a clean minimal Debian 12 (clean_root.py) and run there."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tarfile
import tempfile
import time
import unittest

from clean_root import CleanRoot
from install_test import BINARY_DIR, ENDS, build_package, coloured_pixels
from xvfb_run import XvfbDisplay, wait_exit

# The source tree, three folders above this file.
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))


class PackageFilesTest(unittest.TestCase):
    """The Debian package as built: its declared relations and lintian's verdict."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.deb, _ = build_package(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_package_declares_what_it_loads_and_is_lintian_clean(self):
        fields = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends", "Suggests"], check=True,
                                capture_output=True, text=True).stdout
        self.assertIn("libc6", fields)       # computed from the binary
        self.assertIn("xscreensaver", fields)
        # Opened at run time by libepoxy, so not found from the binary: the EGL loader and
        # Mesa's EGL vendor, the OpenGL dispatch library, and Mesa's drivers.
        for relation in ("libegl1", "libegl-mesa0", "libopengl0 | libgl1", "libgl1-mesa-dri"):
            self.assertIn(relation, fields)
        result = subprocess.run(["lintian", "--no-cfg", "--fail-on", "none", self.deb],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Errors and warnings, and the informational tags lintian shows by default.
        self.assertEqual(result.stdout.strip(), "", result.stdout)


    def test_program_is_built_with_debians_hardening(self):
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        program = os.path.join(root, "usr", "lib", "qoravex-blobs", "Blobs.scr")
        dynamic = subprocess.run(["readelf", "-dW", program], check=True, capture_output=True,
                                 text=True).stdout
        headers = subprocess.run(["readelf", "-lW", program], check=True, capture_output=True,
                                 text=True).stdout
        imports = subprocess.run(["nm", "-D", "--undefined-only", program], check=True,
                                 capture_output=True, text=True).stdout
        self.assertIn("GNU_RELRO", headers)                       # read-only relocations
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW|FLAGS_1\).*\bNOW\b")  # bound at start
        self.assertIn("__stack_chk_fail", imports)                # stack protector
        self.assertRegex(imports, r"__\w+_chk@")                  # fortified libc calls

    def test_icon_comes_as_png_in_every_hicolor_size_beside_the_svg(self):
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        hicolor = os.path.join(root, "usr", "share", "icons", "hicolor")
        self.assertTrue(os.path.isfile(os.path.join(hicolor, "scalable", "apps",
                                                    "qoravex-blobs.svg")))
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            with self.subTest(size=size):
                with open(os.path.join(hicolor, "%dx%d" % (size, size), "apps",
                                       "qoravex-blobs.png"), "rb") as f:
                    png = f.read()
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                # IHDR: the width and height the folder promises.
                self.assertEqual(struct.unpack(">II", png[16:24]), (size, size))

    def test_appstream_metainfo_validates_and_launches_the_settings_entry(self):
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        metainfo = os.path.join(root, "usr", "share", "metainfo", "com.qoravex.Blobs.metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", metainfo],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Errors, warnings and infos fail; only the pedantic hints may remain.
        for line in result.stdout.splitlines():
            self.assertFalse(line.startswith(("E:", "W:", "I:")), result.stdout)
        with open(metainfo) as f:
            launchable = re.search(r'<launchable type="desktop-id">([^<]+)<', f.read()).group(1)
        self.assertTrue(os.path.isfile(os.path.join(root, "usr", "share", "applications",
                                                    launchable)), launchable)

    def test_same_source_date_gives_the_same_package_byte_for_byte(self):
        # As Debian's tools build it: SOURCE_DATE_EPOCH set. Packaging twice, a while apart,
        # gives one package; every date in it is that epoch, not the clock's nor a file's.
        epoch = 1700000000
        env = {"SOURCE_DATE_EPOCH": str(epoch)}
        first, _ = build_package(os.path.join(self.tmp.name, "first"), env)
        second, _ = build_package(os.path.join(self.tmp.name, "second"), env)
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertTrue(a.read() == b.read(), "two packages of one build differ")
        with open(first, "rb") as f:
            data = f.read()
        self.assertEqual(data[:8], b"!<arch>\n")
        at = 8
        while at < len(data):  # ar members: a 60-byte header (date at 16, size at 48), data
            header = data[at:at + 60]
            self.assertEqual(int(header[16:28]), epoch, header[:16])
            at += 60 + int(header[48:58]) + int(header[48:58]) % 2
        for part in ("control.tar", "data.tar"):
            with subprocess.Popen(["dpkg-deb", "--ctrl-tarfile" if part == "control.tar" else
                                   "--fsys-tarfile", first], stdout=subprocess.PIPE) as tar:
                with tarfile.open(fileobj=tar.stdout, mode="r|") as entries:
                    for entry in entries:
                        self.assertEqual(entry.mtime, epoch, "%s: %s" % (part, entry.name))
        # The resource archive the build packs: its cipher's random header is drawn from the
        # epoch too, so packing it again gives the same bytes.
        resources = os.path.join(SOURCE_DIR, "archive", "Resource")
        files = sorted(os.path.join(resources, n) for n in os.listdir(resources)
                       if not n.startswith("."))
        packed = []
        for name in ("a.dat", "b.dat"):
            output = os.path.join(self.tmp.name, name)
            subprocess.run([os.path.join(BINARY_DIR, "tools", "packer", "packer"),
                            "--password-file", os.path.join(BINARY_DIR, "generated",
                                                            "archive_password"),
                            "--output", output, "--prefix", "Resource/"] + files,
                           check=True, capture_output=True, timeout=120,
                           env=dict(os.environ, **env))
            with open(output, "rb") as f:
                packed.append(f.read())
        self.assertTrue(packed[0] == packed[1], "two archives of one source differ")
        # Nothing in the package names the folders it was built in, so a build in other
        # folders gives the same files.
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", first, root], check=True)
        folders = [os.path.realpath(f).encode() for f in (SOURCE_DIR, BINARY_DIR)]
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                for built_in in folders:
                    self.assertNotIn(built_in, data, path)

    def test_one_version_in_the_package_and_the_program(self):
        # 1.0.<commits of the source's history>: every change a user can install is newer.
        # Checked against the commit this build counted (<build>/version.txt), not the
        # source's HEAD now: a commit made after the build is the next build's version.
        version = subprocess.run(["dpkg-deb", "-f", self.deb, "Version"], check=True,
                                 capture_output=True, text=True).stdout.strip()
        root = os.path.join(self.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        program = os.path.join(root, "usr", "lib", "qoravex-blobs", "Blobs.scr")
        printed = subprocess.run([program, "--version"], check=True, capture_output=True,
                                 text=True, timeout=30).stdout
        self.assertEqual(printed, "Blobs.scr %s\n" % version)
        with open(os.path.join(BINARY_DIR, "version.txt")) as f:
            built, commit = (f.read().split("\n") + [""])[:2]
        self.assertEqual(version, built)
        commits = subprocess.run(["git", "-C", SOURCE_DIR, "rev-list", "--count", commit],
                                 capture_output=True, text=True) \
            if commit and shutil.which("git") else None
        if commits is not None and commits.returncode == 0:
            self.assertEqual(version, "1.0.%d" % int(commits.stdout))
        else:
            # No whole history counted (a tarball or a shallow clone): VERSION or 1.0.0.
            self.assertRegex(version, r"^1\.0\.\d+$")


@unittest.skipUnless(os.geteuid() == 0, "bootstraps and mounts a clean root: runs as root (CI)")
class CleanSystemTest(unittest.TestCase):
    """The package installed into a clean minimal Debian 12 with nothing else added (no
    recommended packages either), and the saver run there on a display of the host: a
    library the package does not declare is missing there, and the saver fails."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)
        # The root's copy lives apart, removed by CleanRoot only once nothing is mounted in it.
        self.root_folder = tempfile.mkdtemp(prefix="blobs-clean-root-")
        self.deb, _ = build_package(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()
        try:
            os.rmdir(self.root_folder)
        except OSError:
            pass

    def test_package_runs_on_a_clean_minimal_system(self):
        started = time.monotonic()
        with CleanRoot(self.root_folder) as root:
            prepared = time.monotonic()
            shutil.copy(self.deb, root.path("/tmp/qoravex-blobs.deb"))
            for step in (["-q", "update"],
                         # A throw-away root: no fsync after every file.
                         ["install", "-y", "-q", "--no-install-recommends",
                          "-o", "DPkg::Options::=--force-unsafe-io", "/tmp/qoravex-blobs.deb"]):
                result = root.apt_get(step, capture_output=True, text=True, timeout=900)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
            installed = time.monotonic()
            os.makedirs(root.path("/tmp/empty"))
            with XvfbDisplay(size=(640, 480)) as xd:
                root.bind("/tmp/.X11-unix")
                env = {"DISPLAY": xd.display, "HOME": "/root", "BLOBS_SYSFS_ROOT": "/tmp/empty",
                       "BLOBS_REGISTRY_FILE": "/tmp/empty/registry"}
                saver = root.popen(["qoravex-blobs", "--root"], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
                try:
                    drawn = xd.wait_for(lambda: saver.poll() is not None or
                                        coloured_pixels(xd.capture()[2], 640) > 100,
                                        timeout=ENDS, interval=0.5)
                    if saver.poll() is not None:
                        self.fail("the saver ended: %s" % saver.stdout.read().decode(errors="replace"))
                    self.assertTrue(drawn, "the saver drew nothing on the screen")
                    # Drawn by the animation: the effect was built.
                    log = root.path("/root/.local/state/qoravex-blobs/log_output.txt")
                    with open(log, "rb") as f:
                        text = f.read()
                    self.assertIn(b"Effect initialization complete\r\n", text)
                    presentation = [l for l in text.decode(errors="replace").splitlines()
                                    if "Presentation:" in l]
                    print("\nclean root: " + " ".join(presentation))
                    self.assertNotIn(b"[ ERROR ]", text)
                    saver.send_signal(signal.SIGTERM)
                    # chroot passes its child's end by the signal on as exit code 128 + 15.
                    self.assertIn(wait_exit(saver, ENDS), (-signal.SIGTERM, 128 + signal.SIGTERM))
                finally:
                    if saver.poll() is None:
                        saver.kill()
                    saver.wait()
                    saver.stdout.close()
        print("\nclean root: unpacked %.1f s, package installed %.1f s, whole test %.1f s" %
              (prepared - started, installed - prepared, time.monotonic() - started))

    USER = "blobs-user"
    # The dialog's title (and its message's) as the Russian-speaking user sees it.
    TITLE = "Заставка Vuvuvoz"

    def test_a_new_xscreensaver_user_gets_the_saver_listed_by_the_dialogs_ok(self):
        # A user of XScreenSaver who has never saved its settings installs the package, opens
        # "Qoravex Blobs Settings" from the menu and presses OK: the dialog says that the saver
        # is now in XScreenSaver's list, and XScreenSaver runs it from there.
        with CleanRoot(self.root_folder) as root:
            shutil.copy(self.deb, root.path("/tmp/qoravex-blobs.deb"))
            for step in (["-q", "update"],
                         ["install", "-y", "-q", "--no-install-recommends",
                          "-o", "DPkg::Options::=--force-unsafe-io", "xscreensaver",
                          "/tmp/qoravex-blobs.deb"]):
                result = root.apt_get(step, capture_output=True, text=True, timeout=900)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr)
            result = root.run(["useradd", "--create-home", "--shell", "/bin/sh", self.USER],
                              capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            home = "/home/" + self.USER
            uid = root.run(["id", "-u", self.USER], capture_output=True, text=True).stdout.strip()
            os.makedirs(root.path("/tmp/empty"))
            with open(root.path("/tmp/registry"), "w") as f:
                f.write('[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n"CurLang"=dword:00000001\n')
            with open(root.path("/usr/share/applications/qoravex-blobs-settings.desktop")) as f:
                menu_command = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1).split()
            with XvfbDisplay(size=(800, 600)) as xd:
                root.bind("/tmp/.X11-unix")
                env = {"DISPLAY": xd.display, "HOME": home, "BLOBS_SYSFS_ROOT": "/tmp/empty",
                       "BLOBS_REGISTRY_FILE": "/tmp/registry", "NO_AT_BRIDGE": "1",
                       "GSETTINGS_BACKEND": "memory"}
                as_user = ["setpriv", "--reuid", self.USER, "--regid", self.USER,
                           "--init-groups", "--"]
                windows = lambda: xd.run_tool(["xdotool", "search", "--onlyvisible", "--name",
                                               "^%s$" % self.TITLE], check=False).split()
                focused = lambda: xd.run_tool(["xdotool", "getwindowfocus", "-f"],
                                              check=False).strip()
                dialog = root.popen(as_user + menu_command, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
                try:
                    shown = xd.wait_for(windows, timeout=ENDS)
                    self.assertTrue(shown, "the dialog did not show")
                    self.assertTrue(xd.wait_for(lambda: focused() == shown[0], timeout=ENDS))
                    time.sleep(0.3)  # the first focus-in settles the widget focus
                    xd.xdotool("key", "Return")  # OK
                    message = xd.wait_for(lambda: [w for w in windows() if w != shown[0]],
                                          timeout=ENDS)
                    self.assertTrue(message, "OK said nothing")
                    self.assertTrue(xd.wait_for(lambda: focused() == message[0], timeout=ENDS))
                    if os.environ.get("BLOBS_SCREENSHOT_DIR"):
                        xd.screenshot(os.path.join(os.environ["BLOBS_SCREENSHOT_DIR"],
                                                   "xscreensaver_entry_added.png"))
                    self.assertIsNone(dialog.poll(), "the dialog closed before the user read it")
                    time.sleep(0.3)
                    xd.xdotool("key", "Return")  # the message's only button
                    self.assertEqual(wait_exit(dialog, ENDS), 0)
                finally:
                    if dialog.poll() is None:
                        dialog.kill()
                    dialog.wait()
                    dialog.stderr.close()
                with open(root.path(home + "/.xscreensaver")) as f:
                    written = f.read()
                # The saver first, then every display mode of XScreenSaver's own list.
                programs = written[written.index("programs:"):]
                self.assertRegex(programs, r'^programs:\s*\\\n\s*GL:\s*"Qoravex Blobs"\s+'
                                           r'qoravex-blobs --root --page-defaults ')
                self.assertIn("maze", programs)
                self.assertIn("superquadrics", programs)

                # XScreenSaver runs it as the first of its list.
                daemon = root.popen(as_user + ["xscreensaver", "-no-splash", "-verbose"],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                command = lambda *what: root.run(as_user + ["xscreensaver-command"] + list(what),
                                                 env=env, capture_output=True,
                                                 timeout=30).returncode
                try:
                    self.assertTrue(xd.wait_for(lambda: command("-time") == 0, timeout=ENDS),
                                    "the daemon did not start")
                    self.assertEqual(command("-select", "1"), 0)
                    running = lambda: subprocess.run(
                        ["pgrep", "-U", uid, "-f", "^qoravex-blobs --root --page-defaults"],
                        capture_output=True).returncode == 0
                    self.assertTrue(xd.wait_for(running, timeout=ENDS),
                                    "XScreenSaver did not run the saver")
                    command("-exit")
                    self.assertIsNotNone(wait_exit(daemon, ENDS))
                finally:
                    if daemon.poll() is None:
                        daemon.kill()
                    log = daemon.communicate()[0].decode(errors="replace")
                self.assertIn('forked "qoravex-blobs --root --page-defaults', log)


if __name__ == "__main__":
    unittest.main()
