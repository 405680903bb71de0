"""Starts on a display that has no other client: the program must never leave the X server
without a client between its own connections. A server started without -noreset resets the
moment its last client leaves, and a connection that arrives while a slow server handles that
is refused ("cannot open the X display"); here the server is started with -terminate, so
leaving it without clients ends it, which shows the same fault every time."""

import os
import subprocess
import time
import unittest

from saver_case import SaverCase
from xvfb_run import product_copy, wait_exit

# Long enough for a loaded machine; the program is expected to be far quicker.
ENDS = 30
# How long a start is watched before anyone else connects: the program's set-up, up to its
# windows, is done well within it.
WATCHED = 3.0


class OnlyClientTest(SaverCase):
    def setUp(self):
        super().setUp()
        self.xd.ends_with_last_client = True
        self.xd.start_server()
        self.saver = product_copy(self.tmp.name)

    def holds_a_socket(self, proc):
        fds = "/proc/%d/fd" % proc.pid
        try:
            return any(os.readlink(os.path.join(fds, fd)).startswith("socket:")
                       for fd in os.listdir(fds))
        except OSError:
            return False

    def find_window(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               env=self.xd.env, capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def test_every_start_keeps_a_display_that_has_no_other_client(self):
        cases = [
            # The dialog asks the screen's size on a connection of its own before GTK opens
            # its display.
            (["/c"], "Vuvuvoz", "Escape"),
            (["/s"], None, "a"),
        ]
        for args, title, key in cases:
            with self.subTest(args=args):
                self.xd.start_server()
                proc = self.xd.start([self.saver] + args, stderr=subprocess.PIPE,
                                     env=dict(NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory"))
                # Nothing else connects until the program has: our leaving would end the server.
                self.assertTrue(self.xd.wait_for(
                    lambda: self.holds_a_socket(proc) or proc.poll() is not None, timeout=ENDS))
                time.sleep(WATCHED)
                self.assertTrue(self.xd.server_running(),
                                "the X server ended: the start left it without a client")
                if proc.poll() is not None:
                    self.fail("ended: " + proc.stderr.read().decode(errors="replace"))
                if title:
                    window = self.xd.wait_for(lambda: self.find_window(title), timeout=ENDS)
                else:
                    window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
                self.assertTrue(window, "nothing shown")
                self.xd.press_key(window, key)
                self.assertEqual(wait_exit(proc, ENDS), 0)


if __name__ == "__main__":
    unittest.main()
