#!/usr/bin/env python3
"""The saver's start and memory with many large pictures, for two builds side by side.

    python3 bench/pictures/picture_start.py BEFORE_BUILD AFTER_BUILD [--seconds S] [--runs N]
        [--sizes 1920x1080,3840x2160]

For each size (a private Xvfb of that size), build and picture list (none, and the 21 photos
of 4000 x 3000 that picture_turn_bench --write-photos writes), starts a copy of the build's
Blobs.scr in full screen with ShowImages on and reports:
  - "20th": seconds from the launch to the log's entry of the start-up test's end (the 20th
    frame), and "delay": that minus the same without pictures (when the first frame waits for
    the pictures, it waits by this much);
  - "rss": the largest resident set seen over S seconds (default 22: past the first change of
    picture, which comes about 17 s after the start at 60 Hz), sampled every 0.2 s, and the
    kernel's peak (VmHWM), in MiB.
The load average is printed with each line: the machine is shared.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from xvfb_run import XvfbDisplay, product_copy  # noqa: E402

PASSED = re.compile(rb"start-up test passed")


def status_mib(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def run_saver(xd, build, folder, pictures, seconds):
    saver = product_copy(folder, os.path.abspath(os.path.join(build, "bin")))
    log = os.path.join(folder, "log_output.txt")
    with open(saver + ".settings", "w") as f:
        f.write("#Picture Info _ begin\n%s#Picture Info _ end\n"
                "BlobsSpeed 60\nBlobsSize 90\nShowImages 1\nSelectCubeMap 0\n"
                % "".join(p + "\n" for p in pictures))
    start = time.monotonic()
    proc = xd.start([saver, "/s"], stderr=subprocess.DEVNULL)
    passed = None
    rss = 0.0
    while time.monotonic() - start < seconds:
        if passed is None:
            try:
                with open(log, "rb") as f:
                    if PASSED.search(f.read()):
                        passed = time.monotonic() - start
            except OSError:
                pass
        rss = max(rss, status_mib(proc.pid, "VmRSS"))
        time.sleep(0.01 if passed is None else 0.2)
    peak = status_mib(proc.pid, "VmHWM")
    proc.terminate()
    proc.wait(timeout=30)
    return passed, rss, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--seconds", type=float, default=22.0)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="picture_start_") as tmp:
        photos = os.path.join(tmp, "photos")
        subprocess.run([os.path.join(args.after, "bench", "pictures", "picture_turn_bench"),
                        "--write-photos", photos], check=True)
        pictures = sorted(os.path.join(photos, p) for p in os.listdir(photos))
        print("%-10s %-7s %-9s %7s %7s %9s %9s  load" %
              ("size", "build", "pictures", "20th s", "delay", "rss MiB", "peak MiB"))
        for size in args.sizes.split(","):
            w, h = (int(v) for v in size.split("x"))
            with XvfbDisplay(size=(w, h)) as xd:
                for run in range(args.runs):
                    for name, build in (("before", args.before), ("after", args.after)):
                        without = None
                        for label, listed in (("none", []), ("21", pictures)):
                            folder = os.path.join(tmp, "%s-%s-%s-%d" % (size, name, label, run))
                            passed, rss, peak = run_saver(xd, build, folder, listed,
                                                          args.seconds)
                            if not listed:
                                without = passed
                            delay = (passed - without) if passed and without else float("nan")
                            with open("/proc/loadavg") as f:
                                load = f.read().split()[0]
                            print("%-10s %-7s %-9s %7.2f %7.2f %9.1f %9.1f  %s" %
                                  (size, name, label, passed or float("nan"),
                                   delay if listed else 0.0, rss, peak, load), flush=True)


if __name__ == "__main__":
    main()
