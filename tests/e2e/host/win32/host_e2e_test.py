#!/usr/bin/env python3
"""End to end: the Win32 screen-saver host under Wine, on the Xvfb of the test prefix.

The saver under test (host_test_saver.exe) draws one colour through the WGL surface; these
tests check the host's side: the modes of the command line, the full-screen window and its
closing rules, the preview inside a window of another process, a second full-screen start.
Environment (set by CTest): that of wine_display.py, and BLOBS_HOST_SAVER, BLOBS_TEST_PARENT.
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from wine_display import ENDS, SCREEN, START, WineDisplay, read  # noqa: E402
from xvfb_run import wait_exit  # noqa: E402

SAVER = os.environ["BLOBS_HOST_SAVER"]
PARENT = os.environ["BLOBS_TEST_PARENT"]
COLOUR = (0x20, 0xC0, 0x60)


class HostTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.xd = WineDisplay()
        self.xd.start_server()

    def tearDown(self):
        self.xd.stop()
        self.tmp.cleanup()

    def saver(self, args, name="saver", **extra_env):
        log = os.path.join(self.tmp.name, name + ".log")
        env = {"BLOBS_HOST_LOG": log}
        env.update(extra_env)
        return self.xd.wine([SAVER] + args, env=env), log

    def full_screen(self):
        """A running /s saver whose window shows its frames and has the focus."""
        proc, log = self.saver(["/s"])
        self.assertTrue(self.xd.wait_for(lambda: "create" in read(log), timeout=START),
                        "the saver did not start")
        self.assertEqual(read(log).split("\n")[0], "create %d %d" % SCREEN)
        wid = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.assertIsNotNone(wid, "no window covers the screen")
        # No window manager gives the focus here; a user's click or the system would.
        self.xd.xdotool("windowfocus", wid)
        return proc, log

    def centre(self):
        w, h, rgb = self.xd.capture()
        i = ((h // 2) * w + w // 2) * 3
        return tuple(rgb[i:i + 3])

    def test_full_screen_shows_frames_and_a_key_ends_it(self):
        proc, log = self.full_screen()
        self.assertTrue(self.xd.wait_for(lambda: self.centre() == COLOUR, timeout=ENDS),
                        "the frames do not reach the screen: %r" % (self.centre(),))
        shot = os.path.join(os.environ.get("BLOBS_SCREENSHOT_DIR", self.tmp.name),
                            "win32_host_full_screen.png")
        self.xd.screenshot(shot)
        self.assertIsNone(wait_exit(proc, 2), "ended without input")
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertEqual(read(log).split()[:4], ["create", "1280", "1024", "destroy"])
        self.assertEqual(read(log).split()[-2:], ["exit", "0"])

    def test_input_at_any_moment_after_the_start_ends_it(self):
        # The set-up takes 1.5 s here, as Blobs.scr's can on a busy machine. The window is on
        # the screen and takes the input during it: what comes then ends the saver once the
        # set-up is done. No window manager and no click gives the window the focus first.
        setup_ms = 1500
        cases = [("key", 0.0), ("key", 0.3), ("key", 1.0), ("click", 0.5), ("key", 2.0)]
        for i, (action, delay) in enumerate(cases):
            with self.subTest(action=action, seconds_after_create=delay):
                proc, log = self.saver(["/s"], name="moment%d" % i,
                                       BLOBS_HOST_SETUP_MS=str(setup_ms))
                self.assertTrue(self.xd.wait_for(lambda: "create" in read(log), timeout=START,
                                                 interval=0.01), "the saver did not start")
                time.sleep(delay)
                self.xd.xdotool(*(["key", "a"] if action == "key" else ["click", "1"]))
                code = wait_exit(proc, ENDS)
                if code is None:
                    self.xd.xdotool("windowfocus", self.xd.window_covering_root())
                    self.xd.xdotool("key", "a")
                self.assertEqual(code, 0, "the %s was lost" % action)
                self.assertEqual(read(log).split()[:4], ["create", "1280", "1024", "destroy"])

    def test_the_screen_comes_back_before_the_teardown_ends(self):
        # As on Windows, where the window is hidden before its teardown: here the teardown
        # waits for a file after the render thread has ended, and the screen shows what was
        # under the saver meanwhile.
        gate = os.path.join(self.tmp.name, "gate")
        proc, log = self.saver(["/s"], BLOBS_HOST_TEARDOWN_GATE=gate)
        self.assertTrue(self.xd.wait_for(lambda: "create" in read(log), timeout=START))
        self.assertTrue(self.xd.wait_for(lambda: self.centre() == COLOUR, timeout=ENDS),
                        "the frames do not reach the screen: %r" % (self.centre(),))
        self.xd.xdotool("key", "a")
        self.assertTrue(self.xd.wait_for(lambda: self.centre() != COLOUR, timeout=ENDS),
                        "the saver's frame stayed on the screen")
        self.assertIsNone(proc.poll())
        open(gate, "w").close()
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertEqual(read(log).split()[:4], ["create", "1280", "1024", "destroy"])

    def test_pointer_moves_of_four_pixels_keep_it_five_end_it(self):
        proc, log = self.full_screen()
        self.xd.move_pointer(2, -2)  # 4 pixels: stays
        self.assertIsNone(wait_exit(proc, 3))
        self.xd.move_pointer(1, 0)  # 5 pixels from where it was
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertIn("destroy", read(log))

    def test_button_ends_it(self):
        proc, _ = self.full_screen()
        self.xd.xdotool("click", "1")
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_second_full_screen_start_ends_at_once(self):
        first, _ = self.full_screen()
        second, second_log = self.saver(["/s"], name="second")
        self.assertEqual(wait_exit(second, START), 0)
        self.assertEqual(read(second_log).split(), ["exit", "0"])  # no window of its own
        self.assertIsNone(wait_exit(first, 1), "the first one ended")
        self.xd.xdotool("key", "Escape")
        self.assertEqual(wait_exit(first, ENDS), 0)

    def test_preview_draws_into_the_window_and_ends_with_it(self):
        handle_file = os.path.join(self.tmp.name, "parent")
        parent = self.xd.wine([PARENT, handle_file])
        self.assertTrue(self.xd.wait_for(lambda: read(handle_file).strip(), timeout=START))
        handle = read(handle_file).strip()
        readback = os.path.join(self.tmp.name, "frame")
        proc, log = self.saver(["/p", handle], BLOBS_READBACK_FILE=readback)
        self.assertTrue(self.xd.wait_for(lambda: read(readback), timeout=START),
                        "no frame was drawn")
        self.assertEqual(read(readback).split(), ["320", "240"] + [str(c) for c in COLOUR])
        self.assertEqual(read(log).split("\n")[0], "create 320 240")
        # Input does not end a preview.
        self.xd.xdotool("key", "a")
        self.assertIsNone(wait_exit(proc, 2))
        # The parent goes away: the preview ends with it.
        open(handle_file + ".quit", "w").close()
        self.assertEqual(wait_exit(parent, ENDS), 0)
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertEqual(read(log).split()[-5:-4] + read(log).split()[-2:],
                         ["destroy", "exit", "0"])

    def test_modes_without_a_window(self):
        cases = [
            (["/p", "123456"], 255, []),        # names no window: exit code -1
            (["/p", "0x10"], 255, []),          # a handle is decimal
            (["/a", "5"], 255, []),             # the password change: not this system's
            (["/x"], 255, []),
            (["--root"], 255, []),
            (["/c"], 0, ["configure"]),
            (["-C:4242"], 0, ["configure"]),
            ([], 0, ["configure"]),
        ]
        for i, (args, code, events) in enumerate(cases):
            with self.subTest(args=args):
                proc, log = self.saver(args, name="mode%d" % i)
                self.assertEqual(wait_exit(proc, START), code)
                self.assertEqual(read(log).split(), events + ["exit", str(code - 256 if code
                                                                           else 0)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
