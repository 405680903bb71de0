"""The screen-saver host end to end: modes, closing on input, single instance, exit codes."""

import os
import signal
import subprocess
import time
import unittest

from saver_case import SaverCase
from xvfb_run import product_copy, wait_exit

SIZE = (640, 480)
# Long enough for a loaded machine; the saver is expected to be far quicker.
ENDS = 15


class HostTest(SaverCase):
    SIZE = SIZE

    def setUp(self):
        super().setUp()
        self.saver = product_copy(self.tmp.name)
        self.log = os.path.join(self.tmp.name, "log_output.txt")

    def start(self, *args, **kwargs):
        return self.xd.start([self.saver] + list(args), stderr=subprocess.PIPE, **kwargs)

    def read_log(self):
        with open(self.log, "rb") as f:
            return f.read().decode()

    def assert_started_graphics(self, width, height):
        log = self.read_log()
        self.assertIn("Window rect: [0,0-%d,%d]\r\n" % (width, height), log)
        self.assertIn("BlobsEffect::InitEffect() - Effect initialization complete\r\n", log)

    def wait_running(self):
        """Waits until the saver's set-up is done, so a signal meets its message loop (during
        the set-up a signal ends the process at once)."""
        done = "BlobsEffect::InitEffect() - Effect initialization complete"
        self.assertTrue(self.xd.wait_for(
            lambda: os.path.exists(self.log) and done in self.read_log(), timeout=ENDS))
        time.sleep(0.5)

    def start_full_screen(self):
        proc = self.start("/s")
        window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.assertIsNotNone(window, "no window covers the screen")
        self.assertIsNone(proc.poll())
        return proc, window

    def test_full_screen_closes_on_key(self):
        proc, _ = self.start_full_screen()
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertIsNone(self.xd.window_covering_root())
        # The whole set-up ran (the window showed before it), and the log kept it.
        self.assert_started_graphics(*SIZE)

    def test_full_screen_closes_on_button(self):
        proc, _ = self.start_full_screen()
        self.xd.xdotool("click", "1")
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_full_screen_tolerates_small_moves_and_closes_past_4_pixels(self):
        proc, _ = self.start_full_screen()
        self.xd.move_pointer(3, 0)
        self.assertIsNone(wait_exit(proc, 1.5), "a 3-pixel move closed the saver")
        self.xd.move_pointer(-3, 1)  # back, and 1 down: distance 1
        self.assertIsNone(wait_exit(proc, 0.5))
        # Distance counts from where the pointer was at the start: 1 + 4 = 5 pixels.
        self.xd.move_pointer(0, 4)
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_full_screen_closes_on_5_pixel_move(self):
        proc, _ = self.start_full_screen()
        self.xd.move_pointer(3, 2)
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_full_screen_killed_by_the_server_ends_with_code_1(self):
        proc, window = self.start_full_screen()
        self.xd.xdotool("windowkill", window)  # the server closes the saver's connection
        self.assertEqual(wait_exit(proc, ENDS), 1)

    def test_full_screen_started_with_standard_output_and_error_closed(self):
        # As a launcher that closes them starts it: the X connection must not take their
        # numbers, or the entries written to standard error would go into it (the screen
        # stayed black and keys were dead).
        proc = self.xd.start(["sh", "-c", 'exec "$0" /s >&- 2>&-', self.saver])
        self.assertIsNotNone(self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS))
        self.wait_running()
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assert_started_graphics(*SIZE)

    def test_second_full_screen_start_leaves_the_first(self):
        first, window = self.start_full_screen()
        second = self.start("/s")
        self.assertEqual(wait_exit(second, ENDS), 0)
        self.assertIsNone(first.poll(), "the first saver ended")
        covering = [w for w in self.xd.children() if self.xd.geometry(w)[:4] == (0, 0) + SIZE
                    and self.xd.geometry(w)[4] == "IsViewable"]
        self.assertEqual(covering, [window])
        self.xd.xdotool("key", "Escape")
        self.assertEqual(wait_exit(first, ENDS), 0)

    def test_preview_fills_window_and_ends_with_it(self):
        parent, owner = self.xd.make_window(200, 150)
        before = set(self.xd.children(parent))  # the test window's own widgets
        proc = self.start("/p", str(parent))
        child = self.xd.wait_for(lambda: list(set(self.xd.children(parent)) - before),
                                 timeout=ENDS)
        self.assertEqual(len(child), 1)
        geometry = self.xd.wait_for(
            lambda: (self.xd.geometry(child[0]) or ())[2:] == (200, 150, "IsViewable"),
            timeout=ENDS)
        self.assertTrue(geometry, self.xd.geometry(child[0]))
        # Input does not close a preview.
        self.xd.xdotool("key", "a")
        self.xd.move_pointer(40, 40)
        self.assertIsNone(wait_exit(proc, 1.0))
        owner.kill()  # the window's owner dies, so the window is destroyed
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assert_started_graphics(200, 150)

    def test_preview_takes_hex_window_id(self):
        parent, owner = self.xd.make_window(100, 80)
        before = set(self.xd.children(parent))
        proc = self.start("-L", hex(parent))
        self.assertTrue(self.xd.wait_for(lambda: set(self.xd.children(parent)) - before,
                                         timeout=ENDS))
        owner.kill()
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_window_id_mode_ends_cleanly_on_sigterm(self):
        target, _ = self.xd.make_window(160, 120)
        proc = self.start("-window-id", str(target))
        self.wait_running()
        self.xd.xdotool("key", "a")  # input does not close it
        self.assertIsNone(wait_exit(proc, 1.0))
        proc.send_signal(signal.SIGTERM)
        # Cleaned up, then ended by the signal itself, as XScreenSaver and shells expect.
        self.assertEqual(wait_exit(proc, ENDS), -signal.SIGTERM)
        self.assertTrue(self.xd.window_exists(target), "a foreign window was destroyed")
        self.assert_started_graphics(160, 120)

    def test_every_ending_signal_ends_the_saver_by_that_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                if os.path.exists(self.log):
                    os.remove(self.log)  # the previous run's set-up is not this one's
                proc, _ = self.start_full_screen()
                self.wait_running()  # the window shows before the set-up
                proc.send_signal(sig)
                self.assertEqual(wait_exit(proc, ENDS), -sig)
                # Torn down before the end: no window left, the log complete.
                self.assertIsNone(self.xd.window_covering_root())
                self.assert_started_graphics(*SIZE)

    def test_window_id_mode_ends_when_window_goes(self):
        target, owner = self.xd.make_window(160, 120)
        proc = self.start("--window-id", hex(target))
        self.assertIsNone(wait_exit(proc, 1.0))
        owner.kill()
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_root_mode_draws_into_xscreensaver_window_or_root(self):
        target, _ = self.xd.make_window(160, 120)
        for env in ({"XSCREENSAVER_WINDOW": hex(target)}, {}):
            with self.subTest(env=env):
                if os.path.exists(self.log):
                    os.remove(self.log)
                proc = self.start("-root", env=env)
                self.wait_running()
                self.assertIsNone(wait_exit(proc, 1.0))
                proc.send_signal(signal.SIGTERM)
                self.assertEqual(wait_exit(proc, ENDS), -signal.SIGTERM)

    def test_exit_codes_of_other_command_lines(self):
        cases = [
            (["/p", "12345"], 255, "Blobs.scr: no window 0x3039 on the X display"),
            (["/p"], 255, ""),               # no window at all
            (["/p", "12abc"], 255, ""),
            (["/a", "1"], 255, ""),          # password change
            (["/x"], 255, ""),
            (["/sx"], 255, ""),
            (["-window-id"], 255, "--window-id needs a value"),
            (["-window-id", "0x3039"], 255, "Blobs.scr: no window 0x3039 on the X display"),
            (["--speed", "50", "--root", "--bogus"], 255, "unknown option '--bogus'"),
            (["--root", "--size", "0"], 255, "--size takes a whole number from 1 to 100"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                proc = self.start(*args)
                self.assertEqual(wait_exit(proc, ENDS), code)
                err = proc.stderr.read().decode()
                self.assertIn(message, err)
                if code == 255 and message and "no window" not in message:
                    # One line saying why, then the usage.
                    self.assertIn("\nUsage: Blobs.scr ", err)
                elif message:
                    self.assertEqual(len(err.strip().splitlines()), 1, err)

    def test_help_and_version_print_to_standard_output(self):
        earlier = b"[10:00:00] an earlier run's entry\r\n"
        with open(self.log, "wb") as f:
            f.write(earlier)
        for option, expected in (("--help", "Usage: Blobs.scr "), ("-version", "Blobs.scr ")):
            with self.subTest(option=option):
                result = subprocess.run([self.saver, option], capture_output=True, text=True,
                                        timeout=ENDS, env=self.xd.env)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith(expected), result.stdout)
                self.assertEqual(result.stderr, "")
                # They only print: the earlier run's log stays as it was.
                with open(self.log, "rb") as f:
                    self.assertEqual(f.read(), earlier)

    def test_messages_name_the_program_as_it_was_run(self):
        link = os.path.join(self.tmp.name, "qoravex-blobs")
        os.symlink(self.saver, link)
        env = dict(self.xd.env)
        env.pop("DISPLAY")
        result = subprocess.run([link, "/s"], capture_output=True, text=True, timeout=ENDS,
                                env=env)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "qoravex-blobs: cannot open the X display\n")

    def test_window_id_mode_blanks_the_window_when_nothing_can_draw(self):
        # A damaged archive: neither the animation nor the error screen can show.
        archive = os.path.join(self.tmp.name, "DRVResource.dat")
        os.remove(archive)
        with open(archive, "wb") as f:
            f.write(b"PK\x03\x04" + b"\x5a" * 4096)
        shell, _ = self.xd.make_window(160, 120)
        target = self.xd.children(shell)[0]  # the drawing: white, with a black logo
        x, y = self.xd.geometry(target)[:2]
        proc = self.start("--window-id", str(target))
        self.assertTrue(self.xd.wait_for(
            lambda: os.path.exists(self.log) and "resource archive" in self.read_log(),
            timeout=ENDS))
        time.sleep(1.0)
        self.assertIsNone(proc.poll())
        width, _, rgb = self.xd.capture()
        rows = [rgb[((y + row) * width + x) * 3:((y + row) * width + x + 160) * 3]
                for row in range(120)]
        self.assertEqual(set(b"".join(rows)), {0}, "the window's earlier picture stays")
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(wait_exit(proc, ENDS), -signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
