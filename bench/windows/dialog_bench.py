#!/usr/bin/env python3
"""The configuration dialog, the Windows build under Wine beside the Linux build, in one run on
one machine, each on an Xvfb of its own at 1280 x 720. For each of `runs` rounds and each
build:

- start to dialog drawn: from the start of `Blobs.scr /c` until the dialog's banner is on the
  screen (under Wine this includes starting the Wine process);
- Preview to first frame: from the press of Preview until the preview covers the screen and
  its first frame (blanked during the start-up slowness test, so black) replaced the dialog's
  pixels; and until the first frame with blobs (after that first second).

The Wine prefix is made fresh and its first program start is left out of the figures. The
load average is printed with each line.

    dialog_bench.py LINUX_BUILD_DIR WINDOWS_BUILD_DIR [runs]
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "config"))
sys.path.insert(0, HERE)
from config_bench import capture, lit_share, pixel, poll  # noqa: E402
from saver_bench import PREFIX_SCRIPT, SIZE, WineScreen, load  # noqa: E402
from xvfb_run import XvfbDisplay, product_copy, wait_exit  # noqa: E402

TITLE = "Vuvuvoz Screen Saver"
PREVIEW = 1007


def dialog_window(xd):
    found = xd.run_tool(["xdotool", "search", "--onlyvisible", "--name", TITLE], check=False)
    return int(found.split()[0]) if found.split() else None


def banner_drawn(xd, window, width):
    try:
        r, _, b = pixel(capture(xd, window), width // 2 + 200, 18)
    except (subprocess.CalledProcessError, ValueError, IndexError):
        return False
    return b > 60 and r < 60  # the banner's dark blue


def preview_button(wine_dir, helper, answer):
    """The screen centre of the Windows dialog's Preview button, read inside the prefix."""
    subprocess.run([PREFIX_SCRIPT, "wine", wine_dir, helper, "rect",
                    "Z:" + answer.replace("/", "\\"), str(PREVIEW)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(answer) as f:
        left, top, right, bottom = (int(v) for v in f.read().split())
    return (left + right) // 2, (top + bottom) // 2


def measure(xd, command, press_preview):
    """One opening: (start to dialog drawn, Preview to first frame, to blobs) in seconds."""
    start = time.monotonic()
    proc = xd.start(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = poll(lambda: dialog_window(xd), "the dialog", timeout=120)
    x, y, width, _, _ = poll(lambda: xd.geometry(window), "the dialog's geometry")
    poll(lambda: banner_drawn(xd, window, width), "the banner", timeout=120)
    drawn = time.monotonic() - start
    time.sleep(0.5)
    centre = (x + width // 2, y + 150)
    start = press_preview()
    poll(lambda: xd.window_covering_root() is not None and sum(pixel(capture(xd), *centre)) < 30,
         "the preview's first frame")
    first = time.monotonic() - start
    poll(lambda: lit_share(capture(xd)) > 0.01, "blobs")
    blobs = time.monotonic() - start
    xd.xdotool("key", "Escape")
    poll(lambda: xd.window_covering_root() is None, "the end of the preview")
    time.sleep(0.3)
    xd.xdotool("key", "Escape")
    if wait_exit(proc, 60) is None:
        sys.exit("the dialog did not end")
    return drawn, first, blobs


def main():
    linux_build = os.path.abspath(sys.argv[1])
    windows_build = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    helper = os.path.join(windows_build, "dialog_helper.exe")
    with tempfile.TemporaryDirectory() as tmp:
        linux_saver = product_copy(os.path.join(tmp, "linux"), os.path.join(linux_build, "bin"))
        windows_saver = product_copy(os.path.join(tmp, "windows"),
                                     os.path.join(windows_build, "bin"))
        wine_dir = os.path.join(tmp, "wine")
        subprocess.run([PREFIX_SCRIPT, "create", wine_dir], check=True,
                       env=dict(os.environ, BLOBS_WINE_SCREEN="%dx%dx24" % SIZE))
        wine = WineScreen(wine_dir)
        wine.start_server()
        linux = XvfbDisplay(size=SIZE)
        linux.start_server()
        answer = os.path.join(tmp, "answer")
        sysfs = os.path.join(tmp, "sysfs")
        os.mkdir(sysfs)

        def linux_preview():
            # Tab from the list to Preview, then the timed press.
            linux.xdotool("key", "--delay", "0", *(["Tab"] * 8))
            time.sleep(0.3)
            start = time.monotonic()
            linux.xdotool("key", "Return")
            return start

        def windows_preview():
            x, y = preview_button(wine_dir, helper, answer)
            wine.xdotool("mousemove", x, y)
            start = time.monotonic()
            wine.xdotool("click", 1)
            return start

        try:
            subprocess.run([PREFIX_SCRIPT, "wine", wine_dir, "cmd", "/c", "exit"], env=wine.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print("build    run  dialog_drawn_ms  preview_first_frame_ms  preview_blobs_ms  load")
            for run in range(runs):
                for name, xd, command, press in (
                        ("linux", linux, ["env", "BLOBS_SYSFS_ROOT=" + sysfs,
                                          "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
                                          linux_saver, "/c"], linux_preview),
                        ("windows", wine, [PREFIX_SCRIPT, "wine", wine_dir, windows_saver, "/c"],
                         windows_preview)):
                    drawn, first, blobs = measure(xd, command, press)
                    print("%-7s  %3d  %15.0f  %22.0f  %16.0f  %.2f" % (
                        name, run, 1000 * drawn, 1000 * first, 1000 * blobs, load()), flush=True)
        finally:
            linux.stop()
            wine.stop_programs()
            subprocess.run([PREFIX_SCRIPT, "stop", wine_dir])


if __name__ == "__main__":
    main()
