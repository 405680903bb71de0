#!/usr/bin/env python3
"""Times Blobs.scr /s on Xvfb: from the start of the process until its full-screen window is
shown (everything the window thread builds before mapping: archive, hardware check, device,
settings, pictures, effect), and from a key press until the process has ended (render thread
stopped and joined, graphics released).

    startup_bench.py PRODUCT_DIR [runs] [WxH] [PICTURE...]

The pictures, when given, are the user's pictures of the run (a settings file beside the
program lists them, ShowImages on): for instance JPEGs whose headers claim huge sizes.
"""

import os
import statistics
import sys
import tempfile
import time

from xvfb_run import XvfbDisplay, product_copy, wait_exit


def main():
    product_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    w, h = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "1280x720").split("x"))
    shown, ended = [], []
    with tempfile.TemporaryDirectory() as tmp, XvfbDisplay(size=(w, h)) as xd:
        saver = product_copy(tmp, product_dir)
        pictures = [os.path.abspath(p) for p in sys.argv[4:]]
        if pictures:
            with open(saver + ".settings", "w") as f:
                f.write("#Picture Info _ begin\n%s\n#Picture Info _ end\n"
                        "BlobsSpeed 60\nBlobsSize 90\nShowImages 1\nSelectCubeMap 0\n"
                        % "\n".join(pictures))
        for _ in range(runs):
            start = time.monotonic()
            proc = xd.start([saver, "/s"])
            if xd.wait_for(xd.window_covering_root, timeout=60, interval=0.002) is None:
                sys.exit("the saver's window did not appear")
            shown.append(time.monotonic() - start)
            time.sleep(1.5)  # past the slowness test
            start = time.monotonic()
            xd.xdotool("key", "Escape")
            if wait_exit(proc, 60) is None:
                sys.exit("the saver did not end")
            ended.append(time.monotonic() - start)

    def report(name, values):
        print("%-24s median %7.1f ms  min %7.1f ms  max %7.1f ms  (%d runs, %dx%d)" % (
            name, 1000 * statistics.median(values), 1000 * min(values), 1000 * max(values),
            len(values), w, h) + (", %d pictures" % len(pictures) if pictures else ""))
    report("start to window shown", shown)
    report("key press to exit", ended)


if __name__ == "__main__":
    main()
