"""Input while the full-screen saver sets itself up. The window is on the screen, black, and
holds keyboard and pointer before the set-up begins: a key or button then ends the saver as
soon as the set-up is done, and never reaches the window that had the focus before."""

import os
import signal
import subprocess
import time
import unittest

from saver_case import SaverCase
from xvfb_run import product_copy, wait_exit

SIZE = (640, 480)
# Long enough for a loaded machine; the saver is far quicker.
ENDS = 20
SET_UP = "BlobsEffect::InitEffect() - Effect initialization complete"

# (what is pressed, the log entry of the set-up at which the saver is stopped (None: not
# stopped), seconds after the window covers the screen or after the set-up's end). A stopped
# saver holds the set-up still for as long as the test needs, as a slow machine would; the
# input then waits in the saver's queue.
MOMENTS = [
    ("key", None, 0.0),  # the window has just covered the screen
    ("key", "Window rect: [", 0.0),                                            # device begins
    ("click", "Window rect: [", 0.0),
    ("key", "Window::Create() - Direct3DCreate9() create successfully", 0.0),  # its surface
    ("key", "D3DXCreateFont() successfully", 0.0),                             # the pictures
    ("key", SET_UP, 0.0),  # the animation begins
    ("key", SET_UP, 0.3),
    ("key", SET_UP, 1.5),
]


class SetUpInputTest(SaverCase):
    SIZE = SIZE

    def setUp(self):
        super().setUp()
        self.saver = product_copy(self.tmp.name)
        self.log = os.path.join(self.tmp.name, "log_output.txt")
        # The window that has the focus before the saver starts (the user's terminal): it
        # writes down every key and button it gets.
        self.received = os.path.join(self.tmp.name, "received.txt")
        self.recorder_out = open(self.received, "w")
        self.recorder = self.xd.start(
            ["stdbuf", "-oL", "xev", "-name", "recorder", "-geometry", "200x100+20+20",
             "-event", "keyboard", "-event", "button"],
            stdout=self.recorder_out, stderr=subprocess.DEVNULL)
        window = self.xd.wait_for(self.recorder_window, timeout=ENDS)
        self.assertIsNotNone(window, "the recorder's window did not appear")
        self.xd.xdotool("mousemove", "100", "60")  # over the recorder
        # The recorder has the focus and gets keys and buttons: the check below can see one.
        self.xd.press_key(window, "b")
        self.xd.xdotool("click", "1")
        self.assertTrue(self.xd.wait_for(lambda: self.presses() == (1, 1), timeout=ENDS),
                        "the recorder got %r" % (self.presses(),))

    def tearDown(self):
        self.recorder.kill()
        self.recorder.wait()
        self.recorder_out.close()
        super().tearDown()

    def recorder_window(self):
        for wid in self.xd.children():
            if (self.xd.geometry(wid) or ())[2:5] == (200, 100, "IsViewable"):
                return wid
        return None

    def presses(self):
        with open(self.received) as f:
            lines = f.read().splitlines()
        return (sum(line.startswith("KeyPress event") for line in lines),
                sum(line.startswith("ButtonPress event") for line in lines))

    def read_log(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def test_input_at_any_moment_of_the_set_up_ends_the_saver_and_reaches_no_other_window(self):
        for action, entry, seconds in MOMENTS:
            with self.subTest(action=action, at=entry, seconds=seconds):
                if os.path.exists(self.log):
                    os.remove(self.log)
                proc = self.xd.start([self.saver, "/s"], stderr=subprocess.DEVNULL)
                try:
                    self.press_at(proc, action, entry, seconds)
                finally:  # a saver that failed the case does not hold the next one's screen
                    proc.kill()
                    proc.wait()

    def press_at(self, proc, action, entry, seconds):
        stop = entry is not None and entry != SET_UP
        if stop:
            self.assertTrue(self.xd.wait_for(lambda: entry in self.read_log(),
                                             timeout=ENDS, interval=0.002),
                            "the set-up did not reach %r" % entry)
            proc.send_signal(signal.SIGSTOP)
            self.assertNotIn(SET_UP, self.read_log(), "stopped after the set-up")
        # The window covers the screen once it holds the input.
        self.assertIsNotNone(self.xd.wait_for(self.xd.window_covering_root,
                                              timeout=ENDS), "no window covers the screen")
        if entry == SET_UP:
            self.assertTrue(self.xd.wait_for(lambda: SET_UP in self.read_log(),
                                             timeout=ENDS))
        time.sleep(seconds)
        self.xd.xdotool(*(["key", "a"] if action == "key" else ["click", "1"]))
        if stop:
            time.sleep(0.2)
            self.assertEqual(self.presses(), (1, 1), "input reached the focused window")
            self.assertIsNone(proc.poll())
            proc.send_signal(signal.SIGCONT)
        self.assertEqual(wait_exit(proc, ENDS), 0, "the %s was lost" % action)
        # The set-up ran to its end, the screen is back, nothing reached the focus.
        self.assertIn(SET_UP, self.read_log())
        self.assertIsNone(self.xd.window_covering_root())
        self.assertEqual(self.presses(), (1, 1), "input reached the focused window")


if __name__ == "__main__":
    unittest.main()
