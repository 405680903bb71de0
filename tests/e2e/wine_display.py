"""The Wine side of the Windows end-to-end tests: programs started in the test prefix (made by
scripts/wine_prefix.sh create), on that prefix's own Xvfb, with the harness's X tools.

Environment (set by CTest): BLOBS_WINE_DIR (the prefix's folder), BLOBS_WINE_PREFIX_SCRIPT,
BLOBS_E2E_HARNESS (the folder of xvfb_run.py).
"""

import os
import subprocess
import sys

sys.path.insert(0, os.environ["BLOBS_E2E_HARNESS"])
from xvfb_run import XvfbDisplay  # noqa: E402

WINE_DIR = os.environ["BLOBS_WINE_DIR"]
PREFIX_SCRIPT = os.environ["BLOBS_WINE_PREFIX_SCRIPT"]
# The prefix's screen (wine_prefix.sh).
SCREEN = (1280, 1024)
# Wine starts a process in seconds on a quiet machine and in ten or more on a busy one.
START = 90
ENDS = 30


class WineDisplay(XvfbDisplay):
    """The prefix's own Xvfb, with the harness's tools; use it as a context manager."""

    def __init__(self):
        super().__init__(size=SCREEN)

    def start_server(self):
        with open(os.path.join(WINE_DIR, "display")) as f:
            self.display = ":" + f.read().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def stop(self):
        self.stop_programs()  # the server belongs to the prefix

    def wine(self, args, **kwargs):
        """Starts a Windows program (its path first) under Wine in the prefix."""
        return self.start([PREFIX_SCRIPT, "wine", WINE_DIR] + list(args), **kwargs)

    def wine_run(self, args):
        """Runs a Windows program to its end; returns its exit code."""
        return subprocess.run([PREFIX_SCRIPT, "wine", WINE_DIR] + list(args), env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=START).returncode


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def windows_path(path):
    """A Unix path as Wine's programs see it."""
    return "Z:" + path.replace("/", "\\")


def coloured_share(shot, step=4):
    """The share of sampled pixels that are clearly coloured (not grey, not black)."""
    w, h, rgb = shot
    coloured = total = 0
    for y in range(0, h, step):
        for x in range(0, w, step):
            i = (y * w + x) * 3
            r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
            total += 1
            if max(r, g, b) > 60 and max(r, g, b) - min(r, g, b) > 40:
                coloured += 1
    return coloured / total
