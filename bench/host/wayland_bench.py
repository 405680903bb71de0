#!/usr/bin/env python3
"""The Wayland host beside the X11 host, in one run: frames per second, CPU per frame of the
saver and of the display server, and the time from start to the first frame shown.

    wayland_bench.py COUNTER_LIB PRODUCT_DIR [seconds] [runs] [hosts]

COUNTER_LIB is the frame-counter preload library (bench/host/frame_counter.cpp), which counts
MIT-SHM puts (X11 host) and buffers attached to Wayland surfaces (Wayland host). For each size
(1280x720, 1920x1080) and host (`/s` on Xvfb; `/s` under a headless sway with the pixman
renderer, once through wl_shm buffers and once through an EGL window surface per output, the
hardware drivers' path, forced with BLOBS_WINDOW_SURFACE=1), it starts the saver `runs` times (default 3): start to first frame is the time from
the start to the first counted frame after the start-up frames; then, past the start-up test
(5 s), `seconds` (default 10) are measured. `hosts` (default all: x11,wayland,wayland-egl)
picks some of them, comma-separated. Prints medians. The machine's load is printed too:
run it on a quiet machine. Not a test: it asserts nothing.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from sway_run import SwayDisplay  # noqa: E402
from xvfb_run import XvfbDisplay, product_copy  # noqa: E402

SETTLE = 5.0
SIZES = [(1280, 720), (1920, 1080)]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def read_counter(path):
    try:
        with open(path, "rb") as f:
            return int.from_bytes(f.read(8).ljust(8, b"\0"), "little")
    except OSError:
        return 0


def run_once(display, server_pid, saver, counter_lib, seconds, tmp, extra_env=None):
    counter = os.path.join(tmp, "frames")
    if os.path.exists(counter):
        os.remove(counter)
    env = dict(display.env, LD_PRELOAD=counter_lib, BLOBS_FRAME_COUNTER=counter)
    empty = os.path.join(tmp, "empty")
    os.makedirs(empty, exist_ok=True)
    env.update(BLOBS_SYSFS_ROOT=empty, BLOBS_REGISTRY_FILE=os.path.join(empty, "registry"))
    env.update(extra_env or {})
    started = time.monotonic()
    proc = subprocess.Popen([saver, "/s"], env=env, stderr=subprocess.DEVNULL)
    first = None
    # Frames after the first few (the black start and the warm-up): the animation shows.
    while time.monotonic() - started < SETTLE:
        if first is None and read_counter(counter) >= 3:
            first = time.monotonic() - started
        time.sleep(0.005)
    f0, c0, s0, t0 = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(server_pid), \
        time.monotonic()
    time.sleep(seconds)
    f1, c1, s1, t1 = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(server_pid), \
        time.monotonic()
    proc.terminate()
    proc.wait(timeout=30)
    frames = max(f1 - f0, 1)
    return {"fps": frames / (t1 - t0), "saver_ms": (c1 - c0) / frames * 1000,
            "server_ms": (s1 - s0) / frames * 1000, "first": first or float("nan")}


def main():
    counter_lib, product_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    hosts = sys.argv[5].split(",") if len(sys.argv) > 5 else ["x11", "wayland", "wayland-egl"]
    with open("/proc/loadavg") as f:
        print("load before: %s" % f.read().split()[0])
    print("%-10s %-12s %7s %16s %17s %14s" % ("size", "host", "fps", "saver ms/frame",
                                              "server ms/frame", "first frame s"))
    for size in SIZES:
        for host in hosts:
            results = []
            for _ in range(runs):
                with tempfile.TemporaryDirectory() as tmp:
                    saver = product_copy(os.path.join(tmp, "product"), product_dir)
                    if host == "x11":
                        with XvfbDisplay(size=size) as xd:
                            results.append(run_once(xd, xd._server.pid, saver, counter_lib,
                                                    seconds, tmp))
                    else:
                        extra = {"BLOBS_WINDOW_SURFACE": "1"} if host == "wayland-egl" else {}
                        with SwayDisplay(outputs=[size]) as sd:
                            results.append(run_once(sd, sd.proc.pid, saver, counter_lib,
                                                    seconds, tmp, extra))
            med = {k: statistics.median(r[k] for r in results) for k in results[0]}
            print("%-10s %-12s %7.1f %16.2f %17.2f %14.3f" % (
                "%dx%d" % size, host, med["fps"], med["saver_ms"], med["server_ms"],
                med["first"]), flush=True)
    with open("/proc/loadavg") as f:
        print("load after: %s" % f.read().split()[0])


if __name__ == "__main__":
    main()
