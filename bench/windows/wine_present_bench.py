#!/usr/bin/env python3
"""The presentation floor of the Windows build under Wine: the host's test saver (a full-screen
window that clears and presents through the WGL surface, paced by the refresh clock) at
1280 x 720 on Xvfb. For each of `runs` starts: seconds from the process start to its window's
set-up (WM_CREATE) and to the first frame on the X screen, then frames per second and CPU
milliseconds per frame of the saver process over `seconds`. Also the time to make the prefix.

    wine_present_bench.py BUILD_WINDOWS_DIR [seconds] [runs]
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "host"))
from xvfb_run import XvfbDisplay, wait_exit  # noqa: E402
from pace_bench import cpu_seconds, load  # noqa: E402

PREFIX_SCRIPT = os.path.join(ROOT, "scripts", "wine_prefix.sh")
GREEN = (0x20, 0xC0, 0x60)


class Display(XvfbDisplay):
    def __init__(self, wine_dir):
        super().__init__(size=(1280, 720))
        self.wine_dir = wine_dir

    def start_server(self):
        with open(os.path.join(self.wine_dir, "display")) as f:
            self.display = ":" + f.read().strip()
        self.env = dict(os.environ, DISPLAY=self.display)


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    saver = os.path.join(build, "host_test_saver.exe")
    with tempfile.TemporaryDirectory() as tmp:
        wine_dir = os.path.join(tmp, "wine")
        began = time.monotonic()
        subprocess.run([PREFIX_SCRIPT, "create", wine_dir], check=True,
                       env=dict(os.environ, BLOBS_WINE_SCREEN="1280x720x24"))
        print("prefix made in %.1f s (load %s)" % (time.monotonic() - began, load()))
        xd = Display(wine_dir)
        xd.start_server()
        try:
            # Wine's own services start with the first program; not part of the figures.
            subprocess.run([PREFIX_SCRIPT, "wine", wine_dir, "cmd", "/c", "exit"], env=xd.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print("run  created_s  first_frame_s  fps  cpu_ms_per_frame  load")
            for run in range(runs):
                log = os.path.join(tmp, "run%d.log" % run)
                started = time.monotonic()
                proc = xd.start([PREFIX_SCRIPT, "wine", wine_dir, saver, "/s"],
                                env={"BLOBS_HOST_LOG": log})

                def logged(word):
                    try:
                        with open(log) as f:
                            return word in f.read()
                    except OSError:
                        return False

                xd.wait_for(lambda: logged("create"), timeout=120, interval=0.02)
                created = time.monotonic() - started

                def centre_green():
                    w, h, rgb = xd.capture()
                    i = ((h // 2) * w + w // 2) * 3
                    return tuple(rgb[i:i + 3]) == GREEN
                xd.wait_for(centre_green, timeout=120, interval=0.05)
                first = time.monotonic() - started
                cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
                time.sleep(seconds)
                cpu1, t1 = cpu_seconds(proc.pid), time.monotonic()
                wid = xd.window_covering_root()
                xd.xdotool("windowfocus", wid)
                xd.xdotool("key", "a")
                wait_exit(proc, 60)
                with open(log) as f:
                    words = f.read().split()
                frames = int(words[words.index("frames") + 1])
                total = time.monotonic() - started - first
                fps = frames / total
                print("%3d  %9.2f  %13.2f  %5.1f  %16.2f  %s" % (
                    run, created, first, fps, 1000 * (cpu1 - cpu0) / ((t1 - t0) * fps), load()))
        finally:
            xd.stop_programs()
            subprocess.run([PREFIX_SCRIPT, "stop", wine_dir])


if __name__ == "__main__":
    main()
