"""The end-to-end harness itself: every display and program a test starts ends with it, also
when the test fails or its process is killed."""

import os
import subprocess
import sys
import textwrap
import time
import unittest

from xvfb_run import XvfbDisplay

HARNESS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def running(pid):
    """True while `pid` is a live process (not gone, not a zombie)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def wait_gone(pids, timeout=10.0):
    deadline = time.monotonic() + timeout
    while any(running(p) for p in pids) and time.monotonic() < deadline:
        time.sleep(0.05)
    return [p for p in pids if running(p)]


class HarnessTest(unittest.TestCase):
    def run_child(self, body):
        """Runs `body` in a Python process of its own that prints the pids it wants checked;
        returns them once that process has ended."""
        script = "import os, signal, sys, unittest\nfrom xvfb_run import XvfbDisplay\n"
        script += textwrap.dedent(body)
        env = dict(os.environ, PYTHONPATH=HARNESS)
        result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                                text=True, timeout=60)
        pids = [int(v) for v in result.stdout.split()]
        self.assertTrue(pids, result.stderr)
        return pids

    def test_displays_end_with_a_killed_test_process(self):
        # A CTest time-out kills the test without letting it clean up.
        pids = self.run_child("""
            xd = XvfbDisplay(size=(64, 64))
            xd.start_server()
            program = xd.start(["sleep", "60"])
            print(xd.server_pid, program.pid, flush=True)
            os.kill(os.getpid(), signal.SIGKILL)
        """)
        self.assertEqual(wait_gone(pids), [])

    def test_displays_end_with_a_failing_test(self):
        # A failing case that left its displays running, one of them overwritten.
        pids = self.run_child("""
            class Case(unittest.TestCase):
                def test_fails(self):
                    for _ in range(2):
                        self.xd = XvfbDisplay(size=(64, 64))
                        self.xd.start_server()
                        print(self.xd.server_pid, flush=True)
                    self.fail("on purpose")
            unittest.main(argv=["child"], exit=False, verbosity=0)
        """)
        self.assertEqual(len(pids), 2)
        self.assertEqual(wait_gone(pids), [])

    def test_a_second_start_ends_the_first_server(self):
        xd = XvfbDisplay(size=(64, 64))
        self.addCleanup(xd.stop)
        xd.start_server()
        first = xd.server_pid
        xd.start_server()
        self.assertNotEqual(xd.server_pid, first)
        self.assertEqual(wait_gone([first]), [])
        self.assertTrue(running(xd.server_pid))


if __name__ == "__main__":
    unittest.main()
