#!/usr/bin/env python3
"""Times the configuration dialog on Xvfb:

- start to dialog drawn: from the start of `Blobs.scr /c` until the dialog's banner is on the
  screen (archive, texts, settings file, GTK start-up, layout, first paint);
- Preview to first frame: from the Enter key on Preview until the preview window covers the
  screen and its first frame (blanked during the start-up slowness test, so black) replaced
  the dialog's pixels; and until the first frame with blobs (after that first second).

    config_bench.py PRODUCT_DIR [runs] [WxH]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from xvfb_run import XvfbDisplay, product_copy, wait_exit, _xwd_to_rgb

TITLE = "Vuvuvoz Screen Saver"


def capture(xd, window="-root"):
    args = ["xwd", "-silent"] + (["-root"] if window == "-root" else ["-id", str(window)])
    return _xwd_to_rgb(subprocess.run(args, env=xd.env, capture_output=True, check=True).stdout)


def pixel(image, x, y):
    width, _, rgb = image
    i = (y * width + x) * 3
    return rgb[i], rgb[i + 1], rgb[i + 2]


def lit_share(image, step=8):
    width, height, rgb = image
    total = lit = 0
    for y in range(0, height, step):
        for x in range(0, width, step):
            i = (y * width + x) * 3
            total += 1
            lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 30
    return lit / total


def poll(predicate, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
    sys.exit("timed out waiting for " + what)


def main():
    product_dir = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    w, h = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1280x720").split("x"))
    drawn, first_frame, first_blobs = [], [], []
    with tempfile.TemporaryDirectory() as tmp, XvfbDisplay(size=(w, h)) as xd:
        saver = product_copy(tmp, product_dir)
        sysfs = os.path.join(tmp, "sysfs")
        os.mkdir(sysfs)
        env = {"BLOBS_SYSFS_ROOT": sysfs, "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"}
        for _ in range(runs):
            start = time.monotonic()
            proc = xd.start([saver, "/c"], env=env, stderr=subprocess.DEVNULL)
            window = int(poll(lambda: xd.run_tool(["xdotool", "search", "--onlyvisible",
                                                   "--name", TITLE], check=False).split(),
                            "the dialog")[0])
            x, y, width, _, _ = xd.geometry(window)

            def banner_drawn():
                try:
                    r, g, b = pixel(capture(xd, window), width // 2 + 200, 10 + 8)
                except (subprocess.CalledProcessError, ValueError, IndexError):
                    return False
                return b > 60 and r < 60  # the banner's dark blue
            poll(banner_drawn, "the banner")
            drawn.append(time.monotonic() - start)

            time.sleep(0.5)
            centre = (x + width // 2, y + 150)
            xd.xdotool("key", "--delay", "0", *(["Tab"] * 8))
            time.sleep(0.3)
            start = time.monotonic()
            xd.xdotool("key", "Return")
            poll(lambda: xd.window_covering_root() is not None and
                 sum(pixel(capture(xd), *centre)) < 30, "the preview's first frame")
            first_frame.append(time.monotonic() - start)
            poll(lambda: lit_share(capture(xd)) > 0.01, "blobs")
            first_blobs.append(time.monotonic() - start)
            xd.xdotool("key", "Escape")
            poll(lambda: xd.window_covering_root() is None, "the end of the preview")
            time.sleep(0.3)
            xd.xdotool("key", "Escape")
            if wait_exit(proc, 30) is None:
                sys.exit("the dialog did not end")

    def report(name, values):
        print("%-32s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%d runs, %dx%d)" % (
            name, 1000 * statistics.median(values), 1000 * min(values), 1000 * max(values),
            len(values), w, h))
    report("start to dialog drawn", drawn)
    report("Preview to first frame", first_frame)
    report("Preview to first frame with blobs", first_blobs)


if __name__ == "__main__":
    main()
