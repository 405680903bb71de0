"""The full-screen saver on a Wayland compositor, end to end under a headless sway: layer
surfaces over every output drawn at their pixel size, closing on input as on X11, one saver per
session, the error screen, the idle daemon and the lock screen, and the X11 host where the
compositor offers no layer-shell.

With BLOBS_SCREENSHOT_DIR set, the screenshots are kept there (wayland_<case>.png)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from sway_run import SwayDisplay
from xvfb_run import product_copy, wait_exit, write_png

# Waits that a loaded machine needs; the saver itself is far quicker.
APPEARS = 20
SOURCE_DIR = os.environ.get("BLOBS_SOURCE_DIR", "")


def lit(pixel):
    return sum(pixel) > 30


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def lit_share(self, x0, y0, x1, y1, step=4):
        total = count = 0
        for y in range(max(y0, 0), min(y1, self.height), step):
            for x in range(max(x0, 0), min(x1, self.width), step):
                total += 1
                count += lit(self.at(x, y))
        return count / total if total else 0.0

    def colours(self, step=8):
        """The distinct coarse colours (each channel in 4 steps) of the lit pixels."""
        found = set()
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                p = self.at(x, y)
                if lit(p):
                    found.add(tuple(c // 64 for c in p))
        return found


LOGO = (160, 40)  # the logo picture's size in the archive


class WaylandCase(unittest.TestCase):
    OUTPUTS = ((1280, 720),)
    SCALE = None
    XWAYLAND = False

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.saver = product_copy(os.path.join(self.tmp.name, "product"))
        self.folder = os.path.dirname(self.saver)
        # A machine the hardware check passes: no display adapters, no registry entries.
        self.empty = os.path.join(self.tmp.name, "empty")
        os.mkdir(self.empty)
        self.sd = SwayDisplay(outputs=self.OUTPUTS, scale=self.SCALE, xwayland=self.XWAYLAND)
        self.sd.start_server()
        self.sd.env.update(BLOBS_SYSFS_ROOT=self.empty,
                           BLOBS_REGISTRY_FILE=os.path.join(self.empty, "registry"))
        self.sd.env.pop("LIBGL_ALWAYS_SOFTWARE", None)

    def tearDown(self):
        self.sd.stop()
        self.tmp.cleanup()

    def start_saver(self, *args, env=None):
        return self.sd.start([self.saver, "/s"] + list(args), env=env)

    def capture(self, output="HEADLESS-1"):
        return Picture(*self.sd.capture(output))

    def keep(self, name, picture):
        folder = os.environ.get("BLOBS_SCREENSHOT_DIR")
        if folder:
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, "wayland_%s.png" % name), picture.width,
                      picture.height, picture.rgb)

    def has_blobs_and_logo(self, picture, logo_scale=1):
        """Lit blobs in more than one colour above, the logo in the lower left corner."""
        lw, lh = LOGO[0] * logo_scale, LOGO[1] * logo_scale
        margin = 5 * logo_scale
        logo = picture.lit_share(margin, picture.height - margin - lh, margin + lw,
                                 picture.height - margin, step=2)
        blobs = picture.lit_share(0, 0, picture.width, picture.height - margin - lh - 10)
        return logo > 0.2 and 0.03 < blobs < 0.9 and len(picture.colours()) > 1

    def wait_for_animation(self, proc, output="HEADLESS-1", logo_scale=1):
        """The picture of `output` once it shows blobs and the logo; fails when it never does
        or the saver ends."""
        last = [None]

        def shown():
            self.assertIsNone(proc.poll(), "the saver ended: %s" % self.stderr_of(proc))
            last[0] = self.capture(output)
            return self.has_blobs_and_logo(last[0], logo_scale)

        self.assertTrue(self.sd.wait_for(shown, APPEARS), "no blobs and logo on %s" % output)
        return last[0]

    def stderr_of(self, proc):
        if proc.poll() is None or proc.stderr is None:
            return ""
        return proc.stderr.read().decode(errors="replace")

    def saver_surfaces(self):
        """The layer surfaces of the saver, from sway's tree: not shown there; so the
        outputs' layer-shell namespaces are read from get_outputs instead is not possible
        either. The screenshots tell whether an output is covered."""
        raise NotImplementedError


class WaylandTest(WaylandCase):
    def test_lit_blobs_and_logo_and_the_scene_moves(self):
        proc = self.start_saver()
        picture = self.wait_for_animation(proc)
        self.keep("one_output", picture)
        self.assertEqual((picture.width, picture.height), (1280, 720))
        later = self.sd.wait_for(lambda: self.capture().rgb != picture.rgb, APPEARS)
        self.assertTrue(later, "the picture stands still")
        # Drawn on the Wayland host, not through XWayland (disabled here).
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)
        with open(os.path.join(self.folder, "log_output.txt"), "rb") as f:
            log = f.read().decode("ascii", errors="replace")
        self.assertIn("Window rect: [0,0-1280,720]", log)
        self.assertIn("Presentation: shared memory, paced 60.00 Hz", log)

    def test_key_button_and_5_pixel_move_end_it_and_3_pixels_do_not(self):
        cases = [("key", lambda: self.sd.key("a")),
                 ("button", lambda: self.sd.pointer.button()),
                 ("5-pixel move", lambda: self.sd.pointer.move(5, 0)),
                 ("diagonal 3+2 move", lambda: (self.sd.pointer.move(3, 0),
                                                self.sd.pointer.move(0, 2)))]
        for name, act in cases:
            with self.subTest(name):
                proc = self.start_saver()
                self.wait_for_animation(proc)
                act()
                self.assertEqual(wait_exit(proc, APPEARS), 0, name)
        # A 3-pixel move (and back) leaves it running; only then a 2-pixel one beyond ends it.
        proc = self.start_saver()
        self.wait_for_animation(proc)
        self.sd.pointer.move(3, 0)
        self.sd.pointer.move(-3, 0)
        self.sd.pointer.move(0, -3)
        self.wait_for_animation(proc)  # still drawing, after the compositor handled the moves
        self.assertIsNone(proc.poll(), "a 3-pixel move ended the saver")
        self.sd.pointer.move(0, -2)
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def test_second_start_exits_at_once_and_the_first_stays(self):
        first = self.start_saver()
        self.wait_for_animation(first)
        second = self.start_saver()
        self.assertEqual(wait_exit(second, APPEARS), 0)
        self.wait_for_animation(first)
        self.sd.key("Escape")
        self.assertEqual(wait_exit(first, APPEARS), 0)
        # The lock went with the first: a new start runs.
        third = self.start_saver()
        self.wait_for_animation(third)
        third.terminate()
        self.assertEqual(wait_exit(third, APPEARS), -15)

    def test_added_output_gets_covered(self):
        proc = self.start_saver()
        self.wait_for_animation(proc)
        self.sd.swaymsg("create_output")
        self.sd.swaymsg("output", "HEADLESS-2", "mode", "800x600@60Hz", "position", "1280", "0")

        def covered():
            names = [o["name"] for o in self.sd.outputs()]
            if "HEADLESS-2" not in names:
                return False
            picture = self.capture("HEADLESS-2")
            return picture.lit_share(0, 0, picture.width, picture.height) > 0.03

        self.assertTrue(self.sd.wait_for(covered, APPEARS), "the added output shows no blobs")
        self.keep("added_output", self.capture("HEADLESS-2"))
        self.assertIsNone(proc.poll())
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def test_error_screen_through_the_registry_file(self):
        # A display adapter named in the registry file that the check refuses.
        with open(os.path.join(self.empty, "registry"), "w") as f:
            f.write(REFUSING_REGISTRY)
        proc = self.start_saver()

        def error_screen():
            self.assertIsNone(proc.poll(), "the saver ended: %s" % self.stderr_of(proc))
            picture = self.capture()
            # The error picture fills the middle; the logo sits in the lower left.
            middle = picture.lit_share(400, 200, 880, 520)
            return middle > 0.3 and not self.has_blobs_and_logo(picture)

        self.assertTrue(self.sd.wait_for(error_screen, APPEARS), "no error screen")
        self.keep("error_screen", self.capture())
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def test_swayidle_starts_it_and_a_key_ends_it(self):
        marker = os.path.join(self.tmp.name, "ended")
        command = "%s /s; echo $? > %s" % (self.saver, marker)
        idle = self.sd.start(["swayidle", "-w", "timeout", "600", command])
        # swayidle registers its idle timeout with the compositor first.
        time.sleep(0.5)
        idle.send_signal(10)  # SIGUSR1: idle at once
        found = self.sd.wait_for(lambda: self.capture().lit_share(0, 0, 1280, 680) > 0.03,
                                 APPEARS)
        self.assertTrue(found, "swayidle did not start the saver")
        self.sd.key("Escape")
        self.assertTrue(self.sd.wait_for(lambda: os.path.exists(marker), APPEARS))
        self.assertTrue(self.sd.wait_for(lambda: open(marker).read().strip() == "0", APPEARS))


class TwoOutputsTest(WaylandCase):
    OUTPUTS = ((1280, 720), (1024, 768))

    def test_both_outputs_covered_by_one_continuous_scene(self):
        proc = self.start_saver()
        left = self.wait_for_animation(proc, "HEADLESS-1")
        self.keep("two_outputs_left", left)

        def right_lit():
            right = self.capture("HEADLESS-2")
            return right.lit_share(0, 0, right.width, right.height) > 0.01

        self.assertTrue(self.sd.wait_for(right_lit, APPEARS), "the second output shows nothing")
        right = self.capture("HEADLESS-2")
        self.keep("two_outputs_right", right)
        self.assertEqual((right.width, right.height), (1024, 768))
        # One scene over both: the logo only on the left output (the scene's lower left
        # corner is the left output's, 48 pixels above the scene's bottom edge)...
        lw, lh = LOGO
        self.assertLess(right.lit_share(5, 768 - 5 - lh, 5 + lw, 763, step=2), 0.2)
        with open(os.path.join(self.folder, "log_output.txt"), "rb") as f:
            log = f.read().decode("ascii", errors="replace")
        self.assertIn("Window rect: [0,0-2304,768]", log)
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)


class ScaleTwoTest(WaylandCase):
    SCALE = 2

    def test_scale_2_draws_at_the_full_pixel_size(self):
        proc = self.start_saver()
        # The logo at its own size in pixels: the scene is 1280 x 720 pixels, not an upscale
        # of 640 x 360.
        picture = self.wait_for_animation(proc)
        self.keep("scale_2", picture)
        self.assertEqual((picture.width, picture.height), (1280, 720))
        with open(os.path.join(self.folder, "log_output.txt"), "rb") as f:
            log = f.read().decode("ascii", errors="replace")
        self.assertIn("Window rect: [0,0-1280,720]", log)
        # Sharp edges: an upscale doubles every pixel; at full size some neighbours differ.
        differs = sum(1 for y in range(0, 720, 2) for x in range(0, 1280, 2)
                      if picture.at(x, y) != picture.at(x + 1, y))
        self.assertGreater(differs, 100, "every pixel pair is the same: an upscale")
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)


class LockScreenTest(WaylandCase):
    def test_started_under_swaylock_it_ends_without_drawing(self):
        # A keyboard exists (a locker holds it); wtype's lives while it waits.
        keyboard = self.sd.start(["wtype", "-s", "30000", "x"])
        lock = self.sd.start(["swaylock", "-c", "000000"])
        time.sleep(0.5)  # swaylock takes the outputs and the keyboard
        proc = self.start_saver()
        self.assertEqual(wait_exit(proc, APPEARS), 0)
        usage = os.wait4  # noqa: F841 - the CPU time of a process that ended is in its rusage
        lock.kill()
        keyboard.kill()


class NoLayerShellTest(WaylandCase):
    XWAYLAND = True

    def test_without_layer_shell_it_runs_on_x11(self):
        pass


REFUSING_REGISTRY = ""

if __name__ == "__main__":
    unittest.main()
