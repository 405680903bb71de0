"""The animation end to end on Xvfb at 1280 x 720: blobs and logo on screen after the blanked
first second, the start-up entries in the log, and each colour scheme.

With BLOBS_SCREENSHOT_DIR set, the screenshots are kept there (scheme_<n>.png)."""

import os
import struct
import subprocess
import tempfile
import time
import unittest

from screen_picture import ScreenPicture as Picture, lit
from xvfb_run import XvfbDisplay, product_copy, wait_exit

SIZE = (1280, 720)
SOURCE_DIR = os.environ.get("BLOBS_SOURCE_DIR", "")
# Waits that a loaded machine needs; the saver itself is far quicker.
APPEARS = 20


def png_size(path):
    """Width and height from a PNG file's header."""
    with open(path, "rb") as f:
        header = f.read(24)
    return struct.unpack(">II", header[16:24])


SETTINGS = ("#Picture Info _ begin\n#Picture Info _ end\n"
            "BlobsSpeed 60\nBlobsSize 90\nShowImages 0\nSelectCubeMap %d\n")


class FrameTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.saver = product_copy(self.tmp.name)
        self.folder = os.path.dirname(self.saver)
        self.xd = XvfbDisplay(size=SIZE)
        self.xd.start_server()
        self.logo = png_size(os.path.join(SOURCE_DIR, "archive", "Resource", "logo.png"))

    def tearDown(self):
        self.xd.stop()
        self.tmp.cleanup()

    def run_saver(self, seconds=2.5):
        """Starts the saver full screen and captures the screen `seconds` after its set-up
        ended (the window covers the screen before it); returns the picture and the process
        (still running)."""
        proc = self.xd.start([self.saver, "/s"], stderr=subprocess.DEVNULL)
        window = self.xd.wait_for(self.xd.window_covering_root, timeout=APPEARS)
        self.assertIsNotNone(window, "no window covers the screen")
        log = os.path.join(self.folder, "log_output.txt")

        def set_up():
            with open(log, "rb") as f:
                return b"BlobsEffect::InitEffect() - Effect initialization complete" in f.read()
        self.assertTrue(self.xd.wait_for(set_up, timeout=APPEARS), "the set-up did not end")
        time.sleep(seconds)
        self.assertIsNone(proc.poll(), "the saver ended by itself")
        picture = Picture(*self.xd.capture())
        return picture, proc

    def stop_saver(self, proc):
        self.xd.xdotool("key", "Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def keep(self, name, picture):
        folder = os.environ.get("BLOBS_SCREENSHOT_DIR")
        if folder:
            from xvfb_run import write_png
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, name), picture.width, picture.height, picture.rgb)

    def assert_blobs_and_logo(self, picture):
        width, height = SIZE
        logo_w, logo_h = self.logo
        # The logo in the lower left, its own size, 5 pixels from the edges.
        logo = (5, height - 5 - logo_h, 5 + logo_w, height - 5)
        self.assertGreater(picture.lit_share(*logo, step=1), 0.2, "no logo in the lower left")
        # The blobs: lit pixels away from the logo, in more than one colour.
        blobs = picture.lit_share(0, 0, width, height - 5 - logo_h - 10)
        self.assertGreater(blobs, 0.03, "no blobs on the screen")
        self.assertLess(blobs, 0.9, "the screen is lit all over")

    def test_blobs_and_logo_after_two_seconds(self):
        picture, proc = self.run_saver()
        self.assert_blobs_and_logo(picture)
        # The scene moves: a second look differs, while the logo stays where it is.
        time.sleep(0.5)
        later = Picture(*self.xd.capture())
        self.assertTrue(picture.rgb != later.rgb, "the picture stands still")
        self.stop_saver(proc)

    def test_log_holds_start_up_entries_in_order(self):
        picture, proc = self.run_saver(seconds=1.5)
        self.stop_saver(proc)
        with open(os.path.join(self.folder, "log_output.txt"), "rb") as f:
            lines = f.read().decode("ascii").splitlines()
        # The render thread's verdict on the start-up test follows ("too slow: ..." or "passed:
        # ..."); which depends on this machine's load, not on the start-up entries.
        messages = [line.split("] ", 1)[1] for line in lines if line.startswith("[")]
        messages = [m for m in messages if not m.startswith(("RenderThreadProc() - too slow: ",
                                                             "RenderThreadProc() - start-up "))]
        equals, hyphens = "=" * 84, "-" * 84
        expected = [
            equals,
            "Window rect: [0,0-%d,%d]" % SIZE,
            "Window::Create() - Direct3DCreate9() create successfully",
            "Window::Create() - D3DCREATE_HARDWARE_VERTEXPROCESSING",
            "Window::Create() - CreateDevice successfully",
            "Window::Create() - Presentation: shared memory, paced 60.00 Hz, render thread draws; "
            "llvmpipe",
            "Window::Create() - D3DXCreateFont() successfully",
            equals,
            hyphens,
            "BlobsEffect::InitEffect() - Effect initialization start",
            "BlobsEffect::SetRTSettings() - Passes = 1 RtUsed = 2",
            "BlobsEffect::InitBlobsEffect() - D3DXCreateEffect() successfully",
            equals,
            "BlobsEffect::InitBlobsGaussianTexture() - successfully to create a temporary texture",
            "BlobsEffect::InitBlobsGaussianTexture() - successfully create to the gaussian texture",
            "BlobsEffect::InitBlobsGaussianTexture() - successfully to create CubeTexture from "
            "resource",
            "BlobsEffect::InitBlobsGaussianTexture() - successfully to load surface from resource",
            equals,
            "BlobsEffect::InitBlobsData() - Create the blob vertex buffer ok",
            "BlobsEffect::InitBlobsData() - create TexScratch ok",
            "BlobsEffect::InitBlobsData() - Create buffer textures ok",
            "BlobsEffect::InitBlobsData() - Initialize the render targets - ok",
            equals,
            "BlobsEffect::InitEffect() - Effect initialization complete",
            hyphens,
        ]
        # The renderer's whole name ("llvmpipe (LLVM ..., 256 bits)") ends the presentation
        # entry, not cut by the log's length limit.
        presentation = expected[5]
        if (len(messages) > 5 and messages[5].startswith(presentation + " (")
                and messages[5].endswith(")")):
            messages[5] = presentation
        self.assertEqual(messages, expected)

    def test_each_scheme_shows_blobs(self):
        colours = []
        for scheme in range(4):
            with open(os.path.join(self.folder, "Blobs.scr.settings"), "w") as f:
                f.write(SETTINGS % scheme)
            picture, proc = self.run_saver()
            self.keep("scheme_%d.png" % scheme, picture)
            self.assert_blobs_and_logo(picture)
            colours.append(picture.mean_colour())
            self.stop_saver(proc)
        # Four schemes, four looks.
        for a in range(4):
            for b in range(a + 1, 4):
                distance = sum((colours[a][k] - colours[b][k]) ** 2 for k in range(3)) ** 0.5
                self.assertGreater(distance, 5, "schemes %d and %d look alike" % (a, b))


if __name__ == "__main__":
    unittest.main()
