"""The saver against hostile outside input, end to end: files that are FIFOs, a long list of
large pictures, a missing or damaged archive. Whatever it meets, it shows a window, blanks the
screen and ends on request."""

import os
import signal
import subprocess
import time
import unittest
import zlib

from saver_case import SaverCase
from xvfb_run import product_copy, wait_exit

SIZE = (640, 480)
# Long enough for a loaded machine; the saver is expected to be far quicker.
ENDS = 15
SETTINGS = ("#Picture Info _ begin\n%s#Picture Info _ end\n"
            "BlobsSpeed 60\nBlobsSize 90\nShowImages %d\nSelectCubeMap 0\n")


def write_noise_png(path, width, height):
    """An RGB PNG of random pixels: as slow to decode as a photo of its size."""
    raw = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data +
                zlib.crc32(kind + data).to_bytes(4, "big"))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", width.to_bytes(4, "big") + height.to_bytes(4, "big") +
                      bytes([8, 2, 0, 0, 0])))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))


class OutsideInputTest(SaverCase):
    SIZE = SIZE

    def setUp(self):
        super().setUp()
        self.saver = product_copy(self.tmp.name)
        self.folder = self.tmp.name

    def path(self, name):
        return os.path.join(self.folder, name)

    def fifo(self, name):
        os.mkfifo(self.path(name))
        return self.path(name)

    def write_settings(self, pictures, show=1):
        with open(self.path("Blobs.scr.settings"), "w") as f:
            f.write(SETTINGS % ("".join(p + "\n" for p in pictures), show))

    def read_log(self):
        try:
            with open(self.path("log_output.txt"), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def start(self, *args, **kwargs):
        return self.xd.start([self.saver] + list(args), stderr=subprocess.DEVNULL, **kwargs)

    def assert_shows_and_ends_on_sigterm(self, **kwargs):
        proc = self.start("/s", **kwargs)
        window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.assertIsNotNone(window, "no window covers the screen")
        proc.send_signal(signal.SIGTERM)
        code = wait_exit(proc, ENDS)
        # Ended: after its teardown, or by the signal itself.
        self.assertIn(code, (0, -signal.SIGTERM))
        # The single-instance selection went with it: the next start shows again.
        again = self.start("/s")
        self.assertIsNotNone(self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS))
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(again, ENDS), 0)

    def test_settings_file_that_is_a_fifo(self):
        self.fifo("Blobs.scr.settings")
        self.assert_shows_and_ends_on_sigterm()

    def test_picture_that_is_a_fifo(self):
        self.write_settings([self.fifo("picture.png")])
        self.assert_shows_and_ends_on_sigterm()
        self.assertIn("BlobsEffect::InitEffect() - Effect initialization complete",
                      self.read_log())

    def test_registry_file_that_is_a_fifo(self):
        self.assert_shows_and_ends_on_sigterm(
            env={"BLOBS_REGISTRY_FILE": self.fifo("registry")})

    def test_signals_end_the_start_up_while_pictures_load(self):
        # Loading this list would take minutes; each signal ends the process at once.
        # Each name its own (hard links of one photo): a name repeated is decoded only once.
        photo = self.path("photo.png")
        write_noise_png(photo, 2000, 1500)
        names = [self.path("photo-%04d.png" % i) for i in range(2000)]
        for name in names:
            os.link(photo, name)
        self.write_settings(names)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                if os.path.exists(self.path("log_output.txt")):
                    os.remove(self.path("log_output.txt"))
                proc = self.start("/s")
                self.addCleanup(proc.kill)
                # The device is made just before the pictures load.
                started = self.xd.wait_for(
                    lambda: "D3DXCreateFont() successfully" in self.read_log(), timeout=ENDS)
                self.assertTrue(started, "the set-up did not begin")
                time.sleep(0.5)
                proc.send_signal(number)
                self.assertEqual(wait_exit(proc, ENDS), -number)
                self.assertIsNone(self.xd.window_covering_root())

    def test_missing_or_damaged_archive_blanks_the_screen(self):
        archive = self.path("DRVResource.dat")
        for case in ("missing", "damaged", "fifo"):
            with self.subTest(archive=case):
                if os.path.lexists(archive):
                    os.remove(archive)
                if case == "damaged":
                    with open(archive, "wb") as f:
                        f.write(b"PK\x03\x04" + os.urandom(4000))
                elif case == "fifo":
                    os.mkfifo(archive)
                proc = self.start("/s")
                window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
                self.assertIsNotNone(window, "no window covers the screen")
                time.sleep(2.5)  # past the start-up test and any error screen
                width, height, rgb = self.xd.capture()
                self.assertEqual(rgb.count(0), width * height * 3, "the screen is not black")
                self.assertIn("[ ERROR ] - [", self.read_log())
                self.assertIn("InitResources() - the resource archive DRVResource.dat could not "
                              "be opened\r\n", self.read_log())
                self.xd.xdotool("key", "a")
                self.assertEqual(wait_exit(proc, ENDS), 0)


if __name__ == "__main__":
    unittest.main()
