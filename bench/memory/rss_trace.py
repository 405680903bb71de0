#!/usr/bin/env python3
"""Memory of a saver left running: traces the resident set size of Blobs.scr animating in
-window-id mode on a private Xvfb (the way XScreenSaver runs it), and reports its growth.

    python3 bench/memory/rss_trace.py [--seconds 600] [--interval 10] [--size 640x360]
                                      [--product build/bin] [--heaptrack OUT]

Prints one line per sample (seconds, RSS in kB, change since the first sample after the
warm-up) and at the end the growth over the whole trace and per minute. The first 30 seconds
are warm-up (start-up, caches) and are not counted. --heaptrack runs the saver under heaptrack
and leaves its profile in OUT.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from xvfb_run import XvfbDisplay, product_copy, wait_exit  # noqa: E402

WARM_UP = 30


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--interval", type=float, default=10)
    parser.add_argument("--size", default="640x360")
    parser.add_argument("--product", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--heaptrack")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    with tempfile.TemporaryDirectory() as folder, XvfbDisplay(size=(width + 40, height + 40)) as xd:
        saver = product_copy(folder, os.path.abspath(args.product))
        empty = os.path.join(folder, "empty")
        os.mkdir(empty)
        # A machine the hardware check passes: no display adapters, no registry entries.
        xd.env.update(BLOBS_SYSFS_ROOT=empty, BLOBS_REGISTRY_FILE=os.path.join(empty, "r"))
        target, _ = xd.make_window(width, height)
        command = [saver, "-window-id", str(target)]
        if args.heaptrack:
            command = ["heaptrack", "-o", args.heaptrack] + command
        proc = xd.start(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pid = proc.pid
        if args.heaptrack:
            # heaptrack starts the saver as its child.
            time.sleep(3)
            children = open("/proc/%d/task/%d/children" % (pid, pid)).read().split()
            pid = int(children[0]) if children else pid
        start = time.monotonic()
        base = None
        samples = []
        while time.monotonic() - start < args.seconds:
            time.sleep(args.interval)
            if proc.poll() is not None:
                print("the saver ended early with %s" % proc.returncode, file=sys.stderr)
                return 1
            t = time.monotonic() - start
            rss = rss_kb(pid)
            if t >= WARM_UP and base is None:
                base = (t, rss)
            samples.append((t, rss))
            print("%7.0f s  %8d kB  %+7d kB" % (t, rss, rss - base[1] if base else 0), flush=True)
        proc.send_signal(signal.SIGTERM)
        wait_exit(proc, 30)
        if base is None:
            return 0
        t, rss = samples[-1]
        minutes = (t - base[0]) / 60
        print("growth after warm-up: %+d kB over %.1f min (%+.0f kB/min)" %
              (rss - base[1], minutes, (rss - base[1]) / minutes if minutes else 0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
