#!/usr/bin/env python3
"""The saver beside XScreenSaver's lavalite and metaballs, in one run, on fresh Xvfb screens.

    peer_bench.py COUNTER_LIB BEFORE_PRODUCT_DIR AFTER_PRODUCT_DIR [WxH ...]
                  [--seconds S] [--runs N] [--busy N]

For each size (default 1920x1080 and 3840x2160) and run: the "before" and the "after" build
without and with Show images (three pictures), then lavalite and metaballs, each `-root` on a
fresh Xvfb of that size, one right after the other. After 5 s (start-up and the start-up test)
it measures S seconds (10): frames shown per second (the preloaded frame counter counts the
MIT-SHM and Xlib puts of the saver and of metaballs; lavalite's GLX puts escape it and show
as 0), CPU-seconds per second of
the program and of the X server, and the load average. `--busy N` keeps N busy processes at
nice 19 running throughout (other work on the cores). CPU time depends on the load of the
machine (other users' work too), so the rows of one run are the ones to compare.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pace_bench  # noqa: E402

HACKS = "/usr/libexec/xscreensaver"


def option(args, name, default):
    if name in args:
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
        return type(default)(value)
    return default


def main():
    args = sys.argv[1:]
    seconds = option(args, "--seconds", 10.0)
    runs = option(args, "--runs", 1)
    busy_count = option(args, "--busy", 0)
    counter_lib, before_dir, after_dir = (os.path.abspath(a) for a in args[:3])
    sizes = [tuple(int(v) for v in a.split("x")) for a in args[3:]] or [(1920, 1080),
                                                                     (3840, 2160)]
    busy = [subprocess.Popen(["nice", "-n", "19", sys.executable, "-c", "while True: pass"])
            for _ in range(busy_count)]
    try:
        with tempfile.TemporaryDirectory() as tmp:
            picture_paths = pace_bench.pictures(tmp)
            print("%-10s %-16s %7s %9s %9s %9s %6s" % (
                "size", "program", "fps", "cpu s/s", "Xvfb s/s", "sum s/s", "load"), flush=True)
            for run in range(runs):
                for size in sizes:
                    programs = []
                    for name, product_dir in (("before", before_dir), ("after", after_dir)):
                        for images in (False, True):
                            folder = os.path.join(tmp, "%s-%d-%dx%d-%d" % (
                                name, images, size[0], size[1], run))
                            saver = pace_bench.prepare(folder, product_dir, images,
                                                       picture_paths)
                            programs.append(("%s %s" % (name, "pictures" if images else "blobs"),
                                             saver))
                    for hack in ("lavalite", "metaballs"):
                        programs.append((hack, os.path.join(HACKS, hack)))
                    for label, program in programs:
                        r = pace_bench.measure(program, size, seconds, counter_lib, {}, False)
                        print("%-10s %-16s %7.1f %9.3f %9.3f %9.3f %6.2f%s" % (
                            "%dx%d" % size, label, r["fps"], r["cpu"], r["x"],
                            r["cpu"] + r["x"], r["load"],
                            "" if r["alive"] else " (ended early)"), flush=True)
    finally:
        for p in busy:
            p.kill()
            p.wait()


if __name__ == "__main__":
    main()
