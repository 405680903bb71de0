#!/usr/bin/env python3
"""Frames per second and CPU use of whole saver runs on Xvfb, for two builds side by side.

    pace_bench.py COUNTER_LIB BEFORE_PRODUCT_DIR AFTER_PRODUCT_DIR [seconds] [--starts N]

COUNTER_LIB is the frame-counter preload library (bench/host/frame_counter.cpp). For each
case (-window-id in a 320x240 window; -root at 1280x720 and 1920x1080, without and with Show images and three pictures, and
the error screen), runs the "before" and the "after" build one right after the other on a
fresh Xvfb, skips the first 5 s (start-up and the start-up test) and measures the next `seconds` (10):
frames shown per second, CPU-seconds per second of the saver process and of the X server,
and the load average. Then `--starts N` (default 20) starts of each build under nice -n 10
with a busy process on each core: how many animate after 2.5 s (the picture still changes)
rather than show the error screen.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from xvfb_run import XvfbDisplay, product_copy, write_png  # noqa: E402

# Seconds before measuring: past the start-up test, also on a busy machine.
SETTLE = 5.0

# The error screen: a first display whose adapter the hardware check rejects (test fixtures).
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "unit",
                        "platform", "linux", "fixtures")
REJECTED_ADAPTER = {"BLOBS_SYSFS_ROOT": os.path.join(FIXTURES, "adapters", "radeon-9600-series"),
                    "BLOBS_PCI_IDS": os.path.join(FIXTURES, "pci.ids")}

SETTINGS = ("#Picture Info _ begin\n%s#Picture Info _ end\n"
            "BlobsSpeed 60\nBlobsSize 90\nShowImages %d\nSelectCubeMap 0\n")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def read_counter(path):
    try:
        with open(path, "rb") as f:
            return int.from_bytes(f.read(8).ljust(8, b"\0"), "little")
    except OSError:
        return 0


def pictures(folder):
    """Three 1600x1200 gradient pictures."""
    paths = []
    w, h = 1600, 1200
    for i in range(3):
        reds = bytes((x * 255 // w + i * 80) & 255 for x in range(w))
        rows = []
        for y in range(h):
            row = bytearray(w * 3)
            row[0::3] = reds
            row[1::3] = bytes([(y * 255 // h) & 255]) * w
            row[2::3] = bytes([(i * 90) & 255]) * w
            rows.append(bytes(row))
        path = os.path.join(folder, "picture_%d.png" % i)
        write_png(path, w, h, b"".join(rows))
        paths.append(path)
    return paths


def prepare(folder, product_dir, images, picture_paths):
    saver = product_copy(folder, product_dir)
    listing = "".join(p + "\n" for p in picture_paths)
    with open(os.path.join(folder, "Blobs.scr.settings"), "w") as f:
        f.write(SETTINGS % (listing, 1 if images else 0))
    return saver


def measure(saver, size, seconds, counter_lib, env_extra, preview):
    """-root on a screen of `size`, or with `preview` -window-id in a window of `size`."""
    screen = (size[0] * 2, size[1] * 2) if preview else size
    with tempfile.TemporaryDirectory() as tmp, XvfbDisplay(size=screen) as xd:
        counter = os.path.join(tmp, "frames")
        env = {"LD_PRELOAD": counter_lib, "BLOBS_FRAME_COUNTER": counter}
        env.update(env_extra)
        args = [saver, "-root"]
        if preview:
            parent, owner = xd.make_window(*size)
            args = [saver, "-window-id", str(parent)]
        proc = xd.start(args, env=env, stderr=subprocess.DEVNULL)
        server = xd._server.pid
        time.sleep(SETTLE)
        f0, c0, s0, t0 = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(server), \
            time.monotonic()
        time.sleep(seconds)
        f1, c1, s1, t1 = read_counter(counter), cpu_seconds(proc.pid), cpu_seconds(server), \
            time.monotonic()
        alive = proc.poll() is None
        stop(proc)
        dt = t1 - t0
        return {"fps": (f1 - f0) / dt, "cpu": (c1 - c0) / dt, "x": (s1 - s0) / dt,
                "load": load(), "alive": alive}


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        print("(a saver did not end within 30 s of SIGTERM)", flush=True)
        proc.kill()
        proc.wait()


def animates(saver, size):
    with XvfbDisplay(size=size) as xd:
        proc = subprocess.Popen(["nice", "-n", "10", saver, "-root"], env=xd.env,
                                stderr=subprocess.DEVNULL)
        time.sleep(2.5)
        first = xd.capture()
        time.sleep(0.5)
        second = xd.capture()
        stop(proc)
        return first[2] != second[2]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    starts = 20
    if "--starts" in sys.argv:
        starts = int(sys.argv[sys.argv.index("--starts") + 1])
        args.remove(str(starts))
    counter_lib, before_dir, after_dir = (os.path.abspath(a) for a in args[:3])
    seconds = float(args[3]) if len(args) > 3 else 10.0
    builds = [("before", before_dir), ("after", after_dir)]
    with tempfile.TemporaryDirectory() as tmp:
        picture_paths = pictures(tmp)
        cases = [((320, 240), False, {}, True),
                 ((1280, 720), False, {}, False), ((1280, 720), True, {}, False),
                 ((1920, 1080), False, {}, False), ((1920, 1080), True, {}, False),
                 ((1920, 1080), False, REJECTED_ADAPTER, False)]
        print("%-10s %-7s %-12s %-7s %7s %9s %9s %9s %6s" % (
            "size", "images", "screen", "build", "fps", "cpu s/s", "Xvfb s/s", "sum s/s", "load"))
        for size, images, env, preview in cases:
            for name, product_dir in builds:
                folder = os.path.join(tmp, "%s-%dx%d-%d-%d" % (name, size[0], size[1], images,
                                                               len(env)))
                saver = prepare(folder, product_dir, images, picture_paths)
                r = measure(saver, size, seconds, counter_lib, env, preview)
                print("%-10s %-7s %-12s %-7s %7.1f %9.3f %9.3f %9.3f %6.2f%s" % (
                    "%dx%d" % size, "3" if images else "off",
                    "error" if env else ("preview" if preview else "animation"), name, r["fps"], r["cpu"], r["x"],
                    r["cpu"] + r["x"], r["load"], "" if r["alive"] else " (ended early)"),
                    flush=True)
        if starts <= 0:
            return
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                for _ in range(os.cpu_count() or 1)]
        try:
            for size in [(1280, 720), (1920, 1080)]:
                counts = {name: 0 for name, _ in builds}
                loads = []
                for _ in range(starts):
                    for name, product_dir in builds:
                        folder = os.path.join(tmp, "nice-%s-%dx%d" % (name, size[0], size[1]))
                        saver = prepare(folder, product_dir, False, [])
                        counts[name] += 1 if animates(saver, size) else 0
                        loads.append(load())
                print("nice -n 10, %d busy processes, %dx%d: %s of %d starts animate "
                      "(load %.1f-%.1f)" % (
                          len(busy), size[0], size[1],
                          ", ".join("%s %d" % (n, counts[n]) for n, _ in builds), starts,
                          min(loads), max(loads)), flush=True)
        finally:
            for p in busy:
                p.kill()
                p.wait()


if __name__ == "__main__":
    main()
