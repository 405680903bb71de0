"""The full-screen saver on a Wayland compositor, end to end under a headless sway: layer
surfaces over every output drawn at their pixel size, closing on input as on X11, one saver per
session, the error screen, the idle daemon and the lock screen, and the X11 host where the
compositor offers no layer-shell. The WindowSurface cases run the scene again on the hardware
drivers' path (an EGL window surface per output), which BLOBS_WINDOW_SURFACE=1 forces on
llvmpipe.

With BLOBS_SCREENSHOT_DIR set, the screenshots are kept there (wayland_<case>.png)."""

import os
import resource
import subprocess
import sys
import tempfile
import time
import unittest

from screen_picture import ScreenPicture as Picture, lit
from sway_run import SwayDisplay
from xvfb_run import product_copy, wait_exit, write_png

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hwcheck"))
from error_screen_test import FIXTURES, RESOURCES, read_png, region  # noqa: E402

# Waits that a loaded machine needs; the saver itself is far quicker.
APPEARS = 20
SOURCE_DIR = os.environ.get("BLOBS_SOURCE_DIR", "")
CORE_COMPOSITOR = os.path.join(os.environ.get("BLOBS_BINARY_DIR", ""), "tests", "e2e", "wayland",
                               "core_compositor")


LOGO = (160, 40)  # the logo picture's size in the archive


class WaylandCase(unittest.TestCase):
    OUTPUTS = ((1280, 720),)
    SCALE = None
    XWAYLAND = False
    WINDOW_SURFACE = False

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
        if self.WINDOW_SURFACE:
            self.sd.env["BLOBS_WINDOW_SURFACE"] = "1"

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
            if self.WINDOW_SURFACE:
                name = "window_surface_" + name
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

    def log_of_saver(self):
        with open(os.path.join(self.folder, "log_output.txt"), "rb") as f:
            return f.read().decode("ascii", errors="replace")

    # The cases that run on both presentation paths.
    def check_lit_blobs_and_logo_and_the_scene_moves(self, presentation):
        proc = self.start_saver()
        picture = self.wait_for_animation(proc)
        self.keep("one_output", picture)
        self.assertEqual((picture.width, picture.height), (1280, 720))
        later = self.sd.wait_for(lambda: self.capture().rgb != picture.rgb, APPEARS)
        self.assertTrue(later, "the picture stands still")
        # Drawn on the Wayland host, not through XWayland (disabled here).
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)
        log = self.log_of_saver()
        self.assertIn("Window rect: [0,0-1280,720]", log)
        self.assertIn("Presentation: %s, paced 60.00 Hz" % presentation, log)

    def check_colours_reach_the_output_with_their_channels(self):
        # A pure red picture behind the blobs: most of the output shows it red, not blue (the
        # frame is kept with red and blue swapped for the wl_shm buffers' blue-first bytes).
        red = os.path.join(self.folder, "red.png")
        write_png(red, 8, 8, b"\xff\x00\x00" * 64)
        with open(os.path.join(self.folder, "Blobs.scr.settings"), "wb") as f:
            f.write(b"#Picture Info _ begin\r\n" + red.encode() + b"\r\n#Picture Info _ end\r\n"
                    b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n")
        proc = self.start_saver()
        shares = {}

        def mostly_red():
            self.assertIsNone(proc.poll(), "the saver ended: %s" % self.stderr_of(proc))
            picture = self.capture()
            counts = {}
            for i in range(0, picture.width * picture.height, 97):
                pixel = picture.rgb[3 * i:3 * i + 3]
                counts[pixel] = counts.get(pixel, 0) + 1
            total = sum(counts.values())
            shares.update(red=counts.get(b"\xff\x00\x00", 0) / total,
                          blue=counts.get(b"\x00\x00\xff", 0) / total)
            return shares["red"] > 0.4

        self.assertTrue(self.sd.wait_for(mostly_red, APPEARS), "no red picture: %s" % shares)
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def check_added_output_gets_covered(self):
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

    def check_both_outputs_covered_by_one_continuous_scene(self):
        proc = self.start_saver()

        def both_lit():
            self.assertIsNone(proc.poll(), "the saver ended: %s" % self.stderr_of(proc))
            layout = Picture(*self.sd.capture())  # both outputs side by side, at one moment
            return (layout.lit_share(0, 0, 1280, 720) > 0.01 and
                    layout.lit_share(1280, 0, 2304, 768) > 0.01), layout

        found = self.sd.wait_for(lambda: both_lit()[0], APPEARS)
        self.assertTrue(found, "an output shows no blobs")
        layout = both_lit()[1]
        self.keep("two_outputs", layout)
        self.assertEqual((layout.width, layout.height), (2304, 768))
        # One scene over both (their bounding box, as on X11): across the seam, neighbouring
        # columns of the two outputs agree.
        agree = sum(lit(layout.at(1279, y)) == lit(layout.at(1280, y)) for y in range(720))
        self.assertGreater(agree, 700, "the scene breaks at the seam")
        self.assertIn("Window rect: [0,0-2304,768]", self.log_of_saver())
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def check_scale_2_draws_at_the_full_pixel_size(self):
        proc = self.start_saver()
        # The logo at its own size in pixels: the scene is 1280 x 720 pixels, not an upscale
        # of 640 x 360.
        picture = self.wait_for_animation(proc)
        self.keep("scale_2", picture)
        self.assertEqual((picture.width, picture.height), (1280, 720))
        log = self.log_of_saver()
        self.assertIn("Window rect: [0,0-1280,720]", log)
        # Sharp edges: an upscale doubles every pixel; at full size some neighbours differ.
        differs = sum(1 for y in range(0, 720, 2) for x in range(0, 1280, 2)
                      if picture.at(x, y) != picture.at(x + 1, y))
        self.assertGreater(differs, 100, "every pixel pair is the same: an upscale")
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)

    def check_started_under_swaylock_it_ends_without_drawing(self):
        # A keyboard for the locker to hold: wtype's lives while it waits to type.
        keyboard = self.sd.start(["wtype", "-s", "60000", "x"])
        self.sd.wait_for(lambda: False, 0.5)
        lock = self.sd.start(["swaylock", "-c", "000000"])
        self.assertTrue(self.sd.wait_for(lambda: self.capture().lit_share(0, 0, 1280, 720) == 0.0
                                         and lock.poll() is None, APPEARS))
        proc = self.start_saver()
        # It sees that the keyboard is the locker's and ends; the locker's screen stays.
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(proc.returncode, 0, self.stderr_of(proc))
        self.assertEqual(self.capture().lit_share(0, 0, 1280, 720), 0.0, "the saver drew")
        print("CPU under swaylock: %.3f s user+system" % (usage.ru_utime + usage.ru_stime),
              file=sys.stderr)
        self.assertIsNone(lock.poll(), "the locker ended")
        lock.kill()
        keyboard.kill()


class WaylandTest(WaylandCase):
    def test_lit_blobs_and_logo_and_the_scene_moves(self):
        self.check_lit_blobs_and_logo_and_the_scene_moves("shared memory")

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
        # As the session's user, whose runtime folder holds the lock (in a folder of another
        # user the saver takes none).
        command = self.sd.as_server_user([self.saver, "/s"], self.folder)
        first = self.sd.start(command)
        self.wait_for_animation(first)
        second = self.sd.start(command)
        self.assertEqual(wait_exit(second, APPEARS), 0)
        self.wait_for_animation(first)
        self.sd.key("Escape")
        self.assertEqual(wait_exit(first, APPEARS), 0)
        # The lock went with the first: a new start runs, and after it was killed, another.
        third = self.sd.start(command)
        self.wait_for_animation(third)
        third.kill()
        self.assertEqual(wait_exit(third, APPEARS), -9)
        fourth = self.sd.start(command)
        self.wait_for_animation(fourth)
        fourth.terminate()
        self.assertEqual(wait_exit(fourth, APPEARS), -15)

    def test_colours_reach_the_output_with_their_channels(self):
        self.check_colours_reach_the_output_with_their_channels()

    def test_added_output_gets_covered(self):
        self.check_added_output_gets_covered()

    def test_error_screen_in_the_language_of_the_registry_file(self):
        # An adapter the check refuses; the registry file names the language (6: Japanese).
        registry = os.path.join(self.empty, "registry")
        with open(registry, "w") as f:
            f.write("[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n")
            f.write('"CurLang"=dword:%08x\n' % 6)
        env = dict(self.sd.env, BLOBS_SYSFS_ROOT=os.path.join(FIXTURES, "adapters/radeon-9600-series"),
                   BLOBS_PCI_IDS=os.path.join(FIXTURES, "pci.ids"), BLOBS_REGISTRY_FILE=registry)
        proc = self.start_saver(env=env)
        width, height, _, rows = read_png(os.path.join(RESOURCES, "JapanErrorFone.png"))
        # Centred on the 1280 x 720 output, unscaled.
        x, y = (1280 - width) // 2, (720 - height) // 2

        def shown():
            self.assertIsNone(proc.poll(), "the saver ended: %s" % self.stderr_of(proc))
            picture = self.capture()
            return region((picture.width, picture.height, picture.rgb), x, y, width,
                          height) == rows

        self.assertTrue(self.sd.wait_for(shown, APPEARS), "no Japanese error screen")
        self.keep("error_screen", self.capture())
        self.sd.key("Escape")
        self.assertEqual(wait_exit(proc, APPEARS), 0)
        self.assertIn("hardware check rejected the adapter", self.log_of_saver())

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
        self.check_both_outputs_covered_by_one_continuous_scene()


class ScaleTwoTest(WaylandCase):
    SCALE = 2

    def test_scale_2_draws_at_the_full_pixel_size(self):
        self.check_scale_2_draws_at_the_full_pixel_size()


class LockScreenTest(WaylandCase):
    def test_started_under_swaylock_it_ends_without_drawing(self):
        self.check_started_under_swaylock_it_ends_without_drawing()


class NoLayerShellTest(WaylandCase):
    XWAYLAND = True

    def test_without_layer_shell_it_runs_on_x11_through_xwayland(self):
        # The Wayland host is not offered: a compositor without layer-shell (GNOME) gets the
        # X11 host. WAYLAND_DISPLAY names a socket with no compositor behind it here, and
        # DISPLAY the sway's XWayland.
        self.check_runs_on_x11_and_refuses_wayland("no-such-compositor", "xwayland")

    def check_runs_on_x11_and_refuses_wayland(self, wayland_display, picture_name):
        """With WAYLAND_DISPLAY at `wayland_display` and DISPLAY the sway's XWayland, `/s`
        runs full screen on X11; with --wayland it exits 1 with a line saying why."""
        env = dict(self.sd.env, WAYLAND_DISPLAY=wayland_display,
                   DISPLAY=self.sd.xwayland_display())
        command = self.sd.as_server_user([self.saver, "/s"], self.folder)
        proc = self.sd.start(command, env=env)
        picture = self.wait_for_animation(proc)
        self.keep(picture_name, picture)
        self.assertIn("Window rect: [0,0-1280,720]", self.log_of_saver())
        proc.terminate()
        self.assertEqual(wait_exit(proc, APPEARS), -15)
        forced = self.sd.start(command + ["--wayland"], env=env)
        self.assertEqual(wait_exit(forced, APPEARS), 1)
        self.assertIn("layer-shell", self.stderr_of(forced))

    def test_a_compositor_without_layer_shell_gets_the_x11_host(self):
        # A compositor that answers but offers only the core globals, as GNOME's offers no
        # layer-shell (sway cannot hide its own): the saver asks it, then runs on X11 (here
        # the sway's XWayland). Our compositor runs as the saver's user, who must reach its
        # socket.
        compositor = self.sd.start(
            self.sd.as_server_user([CORE_COMPOSITOR, "core-0"], self.folder),
            stdout=subprocess.PIPE)
        self.assertEqual(compositor.stdout.readline().strip(), b"ready")
        self.check_runs_on_x11_and_refuses_wayland("core-0", "core_compositor_xwayland")
        # Both starts connected to this compositor (its socket was reached).
        compositor.terminate()
        self.assertEqual(wait_exit(compositor, APPEARS), 0)
        lines = compositor.stdout.read().decode().split()
        compositor.stdout.close()
        self.assertEqual(lines.count("client"), 2, lines)


class WindowSurfaceTest(WaylandCase):
    WINDOW_SURFACE = True

    def test_window_surface_lit_blobs_and_logo_and_the_scene_moves(self):
        self.check_lit_blobs_and_logo_and_the_scene_moves("window surface")

    def test_window_surface_colours_reach_the_output_with_their_channels(self):
        self.check_colours_reach_the_output_with_their_channels()

    def test_window_surface_added_output_gets_covered(self):
        self.check_added_output_gets_covered()

    def test_window_surface_started_under_swaylock_it_ends_without_drawing(self):
        self.check_started_under_swaylock_it_ends_without_drawing()


class WindowSurfaceTwoOutputsTest(WaylandCase):
    WINDOW_SURFACE = True
    OUTPUTS = TwoOutputsTest.OUTPUTS

    def test_window_surface_both_outputs_covered_by_one_continuous_scene(self):
        self.check_both_outputs_covered_by_one_continuous_scene()


class WindowSurfaceScaleTwoTest(WaylandCase):
    WINDOW_SURFACE = True
    SCALE = 2

    def test_window_surface_scale_2_draws_at_the_full_pixel_size(self):
        self.check_scale_2_draws_at_the_full_pixel_size()


if __name__ == "__main__":
    unittest.main()
