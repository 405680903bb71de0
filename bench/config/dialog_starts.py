#!/usr/bin/env python3
"""Starts the configuration dialog many times, several at once, on one Xvfb with a session bus
and an accessibility bus running (as on a desktop), and counts the starts that did not show the
dialog: every start must show it. Also gives the time from start to the dialog on screen.

    dialog_starts.py PRODUCT_DIR [starts] [at once] [--no-a11y]

Exits with 1 when a start did not show the dialog."""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from xvfb_run import XvfbDisplay, product_copy

TITLE = "^Vuvuvoz Screen Saver$"


def session_bus():
    read_end, write_end = os.pipe()
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork",
                            "--print-address=%d" % write_end], pass_fds=(write_end,),
                           stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as f:
        return bus, f.readline().decode().strip()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    product_dir = os.path.abspath(args[0])
    starts = int(args[1]) if len(args) > 1 else 100
    at_once = int(args[2]) if len(args) > 2 else 4
    a11y = "--no-a11y" not in sys.argv
    shown, failed = [], []
    lock = threading.Lock()
    with tempfile.TemporaryDirectory() as tmp, XvfbDisplay(size=(1024, 768)) as xd:
        saver = product_copy(tmp, product_dir)
        env = dict(xd.env, GSETTINGS_BACKEND="memory")
        bus = None
        if a11y:
            bus, address = session_bus()
            env["DBUS_SESSION_BUS_ADDRESS"] = address
        else:
            env["NO_AT_BRIDGE"] = "1"
        left = [starts]

        def one_start():
            begin = time.monotonic()
            proc = subprocess.Popen([saver, "/c"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            window = None
            while time.monotonic() - begin < 30 and proc.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                        str(proc.pid), "--name", TITLE], env=env,
                                       capture_output=True, text=True).stdout.split()
                if found:
                    window = found[0]
                    break
                time.sleep(0.02)
            seconds = time.monotonic() - begin
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
            _, err = proc.communicate()
            with lock:
                if window:
                    shown.append(seconds)
                else:
                    failed.append((proc.returncode, err.decode(errors="replace").strip()))

        def worker():
            while True:
                with lock:
                    if left[0] == 0:
                        return
                    left[0] -= 1
                one_start()

        threads = [threading.Thread(target=worker) for _ in range(at_once)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if bus is not None:
            os.killpg(bus.pid, signal.SIGTERM)
            bus.wait()
    load = open("/proc/loadavg").read().split()[:3]
    print("%d starts, %d at once, accessibility bus %s, load %s" %
          (starts, at_once, "on" if a11y else "off", " ".join(load)))
    if shown:
        print("dialog shown: %d, start to dialog median %.2f s, max %.2f s" %
              (len(shown), statistics.median(shown), max(shown)))
    for code, err in failed:
        print("not shown: exit %s: %s" % (code, err[-300:]))
    print("not shown: %d" % len(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
