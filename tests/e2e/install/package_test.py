"""The Debian package on its own: its declared relations and lintian's verdict, and, as root,
the package installed into a clean minimal Debian 12 (clean_root.py) and run there."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from clean_root import CleanRoot
from install_test import BINARY_DIR, ENDS, build_package, coloured_pixels
from xvfb_run import XvfbDisplay, wait_exit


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
        source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__)))))
        commits = subprocess.run(["git", "-C", source, "rev-list", "--count", commit],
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
            for step in (["apt-get", "-q", "update"],
                         # A throw-away root: no fsync after every file.
                         ["apt-get", "install", "-y", "-q", "--no-install-recommends",
                          "-o", "DPkg::Options::=--force-unsafe-io", "/tmp/qoravex-blobs.deb"]):
                result = root.run(step, capture_output=True, text=True, timeout=900)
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


if __name__ == "__main__":
    unittest.main()
