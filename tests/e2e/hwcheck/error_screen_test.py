"""The error screen end to end: an unsuitable adapter (a fixture sysfs tree), the language of
the registry file, closing on a key, the small preview layout, a window destroyed under it."""

import functools
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

from xvfb_run import XvfbDisplay, product_copy, wait_exit

SOURCE_DIR = os.environ.get("BLOBS_SOURCE_DIR", "")
FIXTURES = os.path.join(SOURCE_DIR, "tests", "unit", "platform", "linux", "fixtures")
RESOURCES = os.path.join(SOURCE_DIR, "archive", "Resource")
SCREENSHOTS = os.environ.get("BLOBS_SCREENSHOT_DIR")  # keep screenshots here when set
# Long enough for a loaded machine; the saver is expected to be far quicker.
ENDS = 15

@functools.lru_cache(maxsize=None)
def read_png(path):
    """(width, height, channels, rows) of an 8-bit non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color in (2, 6) and interlace == 0, path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def region(shot, x, y, width, height):
    """RGB rows of a rectangle of a capture (width, height, rgb)."""
    w, _, rgb = shot
    return [rgb[((y + row) * w + x) * 3:((y + row) * w + x + width) * 3] for row in range(height)]


class ErrorScreenTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.saver = product_copy(self.tmp.name)
        self.xd = None

    def tearDown(self):
        if self.xd is not None:
            self.xd.stop()
        self.tmp.cleanup()

    def start_display(self, size):
        # A case that tries several sizes ends each display before it starts the next.
        if self.xd is not None:
            self.xd.stop()
        self.xd = XvfbDisplay(size=size)
        self.xd.start_server()

    def environment(self, language, sysfs="adapters/radeon-9600-series", software=None):
        registry = os.path.join(self.tmp.name, "registry")
        with open(registry, "w") as f:
            f.write("[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n")
            f.write('"CurLang"=dword:%08x\n' % language)
        env = {"BLOBS_SYSFS_ROOT": os.path.join(FIXTURES, sysfs),
               "BLOBS_PCI_IDS": os.path.join(FIXTURES, "pci.ids"),
               "BLOBS_REGISTRY_FILE": registry}
        if software is not None:
            env["LIBGL_ALWAYS_SOFTWARE"] = software
        return env

    def start_preview(self, parent, language):
        """Starts the saver in preview mode in `parent`; returns it and its window's corner."""
        before = set(self.xd.children(parent))
        proc = self.xd.start([self.saver, "/p", str(parent)], env=self.environment(language),
                             stderr=subprocess.PIPE)
        child = self.xd.wait_for(lambda: set(self.xd.children(parent)) - before, timeout=ENDS)
        self.assertTrue(child, "no preview window")
        return proc, self.xd.geometry(child.pop())[:2]

    def keep(self, name):
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            self.xd.screenshot(os.path.join(SCREENSHOTS, name))

    def wait_for_picture(self, x, y, picture):
        """Waits until the screen shows `picture` unscaled at (x, y); returns the capture."""
        width, height, _, rows = read_png(os.path.join(RESOURCES, picture))
        state = {}

        def shown():
            state["shot"] = self.xd.capture()
            return region(state["shot"], x, y, width, height) == rows
        self.xd.wait_for(shown, timeout=ENDS, interval=0.2)
        return state["shot"]

    def check_full_screen(self, language, picture, adapter="9600", **kwargs):
        self.start_display((1024, 768))
        proc = self.xd.start([self.saver, "/s"], env=self.environment(language, **kwargs),
                             stderr=subprocess.PIPE)
        shot = self.wait_for_picture(112, 84, picture)
        self.assertEqual(region(shot, 112, 84, 800, 600),
                         read_png(os.path.join(RESOURCES, picture))[3],
                         "%s is not centred on the screen" % picture)
        # Black around the picture, the logo over black in the lower-left corner.
        for x, y in [(0, 0), (1023, 0), (111, 400), (912, 400), (512, 83), (512, 684),
                     (1023, 767), (300, 740)]:
            self.assertEqual(region(shot, x, y, 1, 1), [b"\0\0\0"], (x, y))
        lw, lh, _, logo = read_png(os.path.join(RESOURCES, "logo.png"))
        expected = [bytes(row[i + c] * row[i + 3] // 255 for i in range(0, lw * 4, 4)
                          for c in range(3)) for row in logo]
        shown = region(shot, 0, 768 - lh, lw, lh)
        worst = max(abs(a - b) for s, e in zip(shown, expected) for a, b in zip(s, e))
        self.assertLessEqual(worst, 2, "the logo is not in the lower-left corner")
        self.keep("full-screen-curlang-%d.png" % language)

        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        # The log names the adapter that the check rejected.
        with open(os.path.join(os.path.dirname(self.saver), "log_output.txt"), "rb") as f:
            messages = [line.split("] ", 1)[1] for line in f.read().decode().splitlines()
                        if line.startswith("[")]
        rejected = [m for m in messages
                    if m.startswith("RenderThreadProc() - hardware check rejected the adapter: ")]
        self.assertEqual(len(rejected), 1, messages)
        self.assertIn(adapter, rejected[0])

    def test_rejected_adapter_shows_picture_of_registry_language(self):
        for language, picture in [(1, "RussianErrorFone.png"), (6, "JapanErrorFone.png"),
                                  (7, "EnglishErrorFone.png")]:
            with self.subTest(language=language):
                self.check_full_screen(language, picture)
                self.xd.stop()
                self.xd = None

    def test_software_rendering_shows_error_screen(self):
        self.check_full_screen(2, "GermanErrorFone.png", adapter="5200",
                               sysfs="adapters/geforce-fx-5200", software="1")

    def test_small_preview_shows_only_reduced_logo(self):
        self.start_display((320, 240))
        parent, owner = self.xd.make_window(152, 112)
        proc, (x0, y0) = self.start_preview(parent, 3)
        # The logo, 160 x 40, scaled into (43, 43.5) at about 88.9 x 22.2.
        inside = (43, 44, 88, 21)

        def drawn():
            window = region(self.xd.capture(), x0, y0, 152, 112)
            lit = [(x, y) for y in range(112) for x in range(152)
                   if window[y][x * 3:x * 3 + 3] != b"\0\0\0"]
            return window if lit and all(
                43 <= x <= 43 + 89 and 43 <= y <= 43 + 23 for x, y in lit) else None
        window = self.xd.wait_for(drawn, timeout=ENDS, interval=0.2)
        self.assertIsNotNone(window, "the preview does not show the reduced logo alone")
        ix, iy, iw, ih = inside
        lit = sum(1 for y in range(iy, iy + ih) for x in range(ix, ix + iw)
                  if window[y][x * 3:x * 3 + 3] != b"\0\0\0")
        self.assertGreater(lit, 300, "too little of the logo is drawn")
        self.keep("preview-152x112.png")
        self.assertIsNone(proc.poll())
        owner.kill()
        owner.wait()
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_window_destroyed_under_error_screen(self):
        self.start_display((800, 600))
        parent, owner = self.xd.make_window(700, 500)
        proc, (x0, y0) = self.start_preview(parent, 0)
        # 700 x 500 uses the full layout: the English picture centred, cropped by 50 each side.
        _, _, _, rows = read_png(os.path.join(RESOURCES, "EnglishErrorFone.png"))
        shown = self.xd.wait_for(lambda: region(self.xd.capture(), x0, y0 + 200, 700, 1) ==
                                 [rows[250][50 * 3:750 * 3]], timeout=ENDS, interval=0.2)
        self.assertTrue(shown, "the error picture is not centred in the window")
        owner.kill()  # the window goes away while the error screen draws into it
        owner.wait()
        self.assertEqual(wait_exit(proc, ENDS), 0)


if __name__ == "__main__":
    unittest.main()
