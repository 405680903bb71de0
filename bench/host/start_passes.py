#!/usr/bin/env python3
"""Counts how many starts of the saver pass the start-up slowness test (20 frames within the
first second of the render thread): each start runs `Blobs.scr --root` on a fresh Xvfb screen
of the given size, as XScreenSaver starts it, until its log has the verdict (or 20 s). A start that
failed logs "too slow: N frames in S s"; one that passed logs when its 20th frame ended, on the
test's own clock. The machine's load average is printed with the result: run it idle.

    start_passes.py PRODUCT_DIR [starts] [WxH] [-- extra arguments for the saver]
"""

import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from xvfb_run import XvfbDisplay, product_copy, wait_exit


def read_log(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    product_dir = os.path.abspath(args[0])
    starts = int(args[1]) if len(args) > 1 else 20
    w, h = (int(v) for v in (args[2] if len(args) > 2 else "1920x1080").split("x"))
    load_before = os.getloadavg()[0]
    passed, failed, twentieth, unknown = 0, [], [], 0
    with tempfile.TemporaryDirectory() as tmp:
        saver = product_copy(tmp, product_dir)
        empty = os.path.join(tmp, "sysfs")
        os.mkdir(empty)
        log_path = os.path.join(tmp, "log_output.txt")
        for _ in range(starts):
            # A fresh server each time: no pixmaps or shared images left from the last start.
            with XvfbDisplay(size=(w, h)) as xd:
                xd.env.update(BLOBS_SYSFS_ROOT=empty,
                              BLOBS_REGISTRY_FILE=os.path.join(empty, "registry"))
                xd.env.pop("LIBGL_ALWAYS_SOFTWARE", None)
                if os.path.exists(log_path):
                    os.remove(log_path)  # the verdict read below is this start's
                proc = xd.start([saver, "--root"] + extra, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
                # The verdict, or (a build that logs no pass) 2 s after the effect was built,
                # when the test is over either way.
                xd.wait_for(lambda: "RenderThreadProc()" in read_log(log_path) or
                            "initialization complete" in read_log(log_path), timeout=20,
                            interval=0.05)
                xd.wait_for(lambda: "RenderThreadProc()" in read_log(log_path), timeout=2,
                            interval=0.05)
                time.sleep(0.2)
                proc.send_signal(signal.SIGTERM)
                if wait_exit(proc, 60) is None:
                    sys.exit("the saver did not end")
            log = read_log(log_path)
            slow = re.search(r"too slow: (\d+) frames in ([\d.]+) s", log)
            fast = re.search(r"start-up test passed: 20th frame at ([\d.]+) s", log)
            if slow:
                failed.append("%s frames in %s s" % slow.groups())
            elif fast:
                passed += 1
                twentieth.append(1000 * float(fast.group(1)))
            elif "Effect initialization complete" in log and "RenderThreadProc()" not in log:
                passed += 1  # a build that does not log the time of a pass
            else:
                unknown += 1
    print("%dx%d: %d of %d starts passed; load average %.2f before, %.2f after" % (
        w, h, passed, starts, load_before, os.getloadavg()[0]))
    if twentieth:
        print("  20th frame ended after the thread's start: median %.0f ms, min %.0f, max %.0f" %
              (statistics.median(twentieth), min(twentieth), max(twentieth)))
    for f in failed:
        print("  failed: " + f)
    if unknown:
        print("  %d starts logged neither verdict" % unknown)


if __name__ == "__main__":
    main()
