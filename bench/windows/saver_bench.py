#!/usr/bin/env python3
"""Blobs.scr /s at 1280 x 720, the Windows build under Wine beside the Linux build, in one run
on one machine: for each of `runs` starts of each build, seconds from the process start to
its first frame on the X screen, then frames per second, CPU milliseconds per frame of the
saver process and of the X server over `seconds` (after 2 s of settling), and seconds from
the key that ends it to the end of the process. Frames are counted
by the preload library of bench/host (the MIT-SHM puts of the Linux build; under Wine, the
puts of Mesa's software GLX). Each build runs on an Xvfb of its own; the Wine prefix is made
fresh and its first program start is left out of the figures.

    saver_bench.py LINUX_BUILD_DIR WINDOWS_BUILD_DIR [seconds] [runs]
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
from xvfb_run import XvfbDisplay, product_copy, wait_exit  # noqa: E402
from pace_bench import cpu_seconds, load, read_counter  # noqa: E402

PREFIX_SCRIPT = os.path.join(ROOT, "scripts", "wine_prefix.sh")
SIZE = (1280, 720)
SETTLE = 2.0


class WineScreen(XvfbDisplay):
    """The Xvfb of the Wine prefix (made by wine_prefix.sh)."""

    def __init__(self, wine_dir):
        super().__init__(size=SIZE)
        self.wine_dir = wine_dir

    def start_server(self):
        with open(os.path.join(self.wine_dir, "display")) as f:
            self.display = ":" + f.read().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def stop(self):
        self.stop_programs()


def outcome(log_path):
    """What the saver's log says of the start: the animation, or the error screen."""
    try:
        with open(log_path) as f:
            log = f.read()
    except OSError:
        return "no log"
    if "too slow" in log:
        return "too slow"
    if "rejected the adapter" in log:
        return "rejected"
    return "animated" if "start-up test passed" in log else "?"


def measure(xd, command, counter_lib, folder, seconds):
    """One start of `command`: (first frame s, fps, CPU ms per frame, X CPU ms per frame,
    key to exit s)."""
    counter = os.path.join(folder, "frames.%p")
    started = time.monotonic()
    proc = xd.start(command, env={"LD_PRELOAD": counter_lib, "BLOBS_FRAME_COUNTER": counter},
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frames_of = os.path.join(folder, "frames.%d" % proc.pid)
    if not xd.wait_for(lambda: read_counter(frames_of) > 0, timeout=120, interval=0.01):
        raise RuntimeError("no frame from " + " ".join(command))
    first = time.monotonic() - started
    time.sleep(SETTLE)
    f0, c0, x0, t0 = (read_counter(frames_of), cpu_seconds(proc.pid),
                      cpu_seconds(xd.server_pid_of()), time.monotonic())
    time.sleep(seconds)
    f1, c1, x1, t1 = (read_counter(frames_of), cpu_seconds(proc.pid),
                      cpu_seconds(xd.server_pid_of()), time.monotonic())
    xd.xdotool("key", "a")  # the saver ends on a key, as a user ends it
    pressed = time.monotonic()
    if wait_exit(proc, 60) is None:
        proc.kill()
        proc.wait()
    ended = time.monotonic() - pressed
    frames = max(f1 - f0, 1)
    return (first, frames / (t1 - t0), 1000 * (c1 - c0) / frames, 1000 * (x1 - x0) / frames,
            ended)


def main():
    linux_build = os.path.abspath(sys.argv[1])
    windows_build = os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    counter_lib = os.path.join(linux_build, "bench", "host", "libbench_frame_counter.so")
    with tempfile.TemporaryDirectory() as tmp:
        linux_saver = product_copy(os.path.join(tmp, "linux"), os.path.join(linux_build, "bin"))
        windows_saver = product_copy(os.path.join(tmp, "windows"),
                                     os.path.join(windows_build, "bin"))
        wine_dir = os.path.join(tmp, "wine")
        began = time.monotonic()
        subprocess.run([PREFIX_SCRIPT, "create", wine_dir], check=True,
                       env=dict(os.environ, BLOBS_WINE_SCREEN="%dx%dx24" % SIZE))
        print("prefix made in %.1f s (load %.2f)" % (time.monotonic() - began, load()))
        with open(os.path.join(wine_dir, "xvfb.pid")) as f:
            wine_server = int(f.read())
        wine = WineScreen(wine_dir)
        wine.start_server()
        wine.server_pid_of = lambda: wine_server
        linux = XvfbDisplay(size=SIZE)
        linux.start_server()
        linux.server_pid_of = lambda: linux.server_pid
        try:
            # Wine's own services start with the first program; not part of the figures.
            subprocess.run([PREFIX_SCRIPT, "wine", wine_dir, "cmd", "/c", "exit"], env=wine.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print("build    run  first_frame_s    fps  cpu_ms_per_frame  x_ms_per_frame"
                  "  key_to_exit_s  load  outcome")
            for run in range(runs):
                for name, xd, command, saver in (
                        ("linux", linux, [linux_saver, "/s"], linux_saver),
                        ("windows", wine, [PREFIX_SCRIPT, "wine", wine_dir, windows_saver,
                                           "/s"], windows_saver)):
                    first, fps, cpu, x, ended = measure(xd, command, counter_lib, tmp, seconds)
                    # A start that fell back to the error screen (a busy machine fails the
                    # start-up test) measures the error screen, not the animation.
                    verdict = outcome(os.path.join(os.path.dirname(saver), "log_output.txt"))
                    print("%-7s  %3d  %13.2f  %5.1f  %16.2f  %14.2f  %13.3f  %.2f  %s" % (
                        name, run, first, fps, cpu, x, ended, load(), verdict), flush=True)
        finally:
            linux.stop()
            wine.stop_programs()
            subprocess.run([PREFIX_SCRIPT, "stop", wine_dir])


if __name__ == "__main__":
    main()
