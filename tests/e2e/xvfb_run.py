#!/usr/bin/env python3
"""Runs programs on a private Xvfb display, drives input and takes screenshots.

Command line (used by scripts/run.sh):
    xvfb_run.py [--size WxH] [--seconds N] [--screenshot PATH] -- command args...
starts Xvfb on a free display, starts the command on it, waits N seconds, saves the root
window as a PNG (when --screenshot is given; the path is printed), stops the command with
SIGTERM and Xvfb, and exits with 0 when the command was still running or ended with 0.

As a module (end-to-end tests import it; only the Python standard library is used):

    from xvfb_run import XvfbDisplay, wait_exit

    with XvfbDisplay(size=(800, 600)) as xd:     # Xvfb on a free display, stopped on exit
                                                  # (and with the test process in any case)
        xd.display                                # ":N"
        xd.env                                    # os.environ copy with DISPLAY=:N
        proc = xd.start([saver, "/s"])            # subprocess.Popen on that display
        xd.wait_for(lambda: xd.window_covering_root() is not None, timeout=10)
        xd.xdotool("key", "a")                    # run xdotool on the display, returns stdout
        xd.press_key(wid, "Escape")               # focus a window and type a key into it
        xd.move_pointer(dx, dy)                   # relative pointer move, in pixels
        wid, owner = xd.make_window(320, 240)     # a mapped test window and its owning process
        xd.children(wid)                          # child window ids of a window
        xd.window_exists(wid)
        w, h, rgb = xd.capture()                  # root window pixels, 8-bit RGB rows
        xd.screenshot("shot.png")                 # the same as a PNG file
    wait_exit(proc, timeout=5)                    # exit code, or None when still running

    write_png(path, width, height, rgb)           # RGB bytes to PNG
    saver = product_copy(tmpdir)                  # Blobs.scr copied into tmpdir, the rest of
                                                  # the product folder linked beside it, so
                                                  # parallel tests keep separate logs/settings

Tools used: Xvfb, xdotool, xwininfo (x11-utils), xwd and xlogo (x11-apps).
"""

import argparse
import atexit
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

__all__ = ["XvfbDisplay", "wait_exit", "write_png", "press_key", "product_copy", "PRODUCT_DIR"]

# The build's product folder; CTest passes it in the environment.
PRODUCT_DIR = os.environ.get("BLOBS_PRODUCT_DIR", "")

# Files a run writes beside the program; each copy gets its own.
_RUN_OUTPUTS = {"log_output.txt", "Blobs.scr.settings"}

# Every display started and not yet stopped: whatever a test fails to stop ends with the test
# process at the latest.
_LIVE_DISPLAYS = []


def _stop_live_displays():
    for display in list(_LIVE_DISPLAYS):
        display.stop()


atexit.register(_stop_live_displays)

_PR_SET_PDEATHSIG = 1


def _end_with_parent():
    """In a child before it runs its program: the kernel sends it SIGTERM when the process
    that started it ends, however that ends (even by SIGKILL, as on a CTest time-out)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def product_copy(folder, product_dir=None):
    """Copies Blobs.scr into `folder` and links every other product file beside it; returns
    the path of the copy. The program finds its archive, log and settings beside itself."""
    product_dir = product_dir or PRODUCT_DIR
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(product_dir):
        source = os.path.join(product_dir, name)
        target = os.path.join(folder, name)
        if name in _RUN_OUTPUTS or os.path.lexists(target):
            continue
        if name == "Blobs.scr":
            shutil.copy2(source, target)
        else:
            os.symlink(source, target)
    return os.path.join(folder, "Blobs.scr")


def wait_exit(proc, timeout):
    """Waits up to `timeout` seconds; returns the exit code, or None when still running."""
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def press_key(env, window, key):
    """Gives `window` (which must be mapped) the keyboard focus and types `key` through the
    X server's test extension, as a user's keyboard would. `xdotool key --window` instead sends
    the press and then the release to that window by id, and a window that closes on the press
    is gone when the release is sent (BadWindow); here nothing is addressed to the window once
    it has the focus, and the release goes wherever the focus went."""
    for args in (["windowfocus", "--sync", str(window)], ["key", key]):
        result = subprocess.run(["xdotool"] + args, env=env, capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(args), result.stderr.strip()))


def write_png(path, width, height, rgb):
    """Writes 8-bit RGB rows (width * 3 bytes each, top to bottom) as a PNG file."""
    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def _xwd_to_rgb(data):
    """Decodes an xwd dump of a TrueColor window with 32 bits per pixel to RGB rows."""
    header_size, version, pixmap_format, depth, width, height = struct.unpack(">6I", data[:24])
    if version != 7:
        raise ValueError("not an xwd file")
    fields = struct.unpack(">25I", data[:100])
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    # xwd packs pixels into 3 bytes when the server's visuals let it (GTK clients on the
    # display do), else 4.
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported xwd layout (format %d, %d bpp)" %
                         (pixmap_format, bits_per_pixel))
    size = bits_per_pixel // 8
    offset = header_size + ncolors * 12
    pixels = data[offset:offset + bytes_per_line * height]
    # Byte position (within a 4-byte pixel) of each channel.
    def position(mask):
        shift = (mask & -mask).bit_length() - 1
        index = shift // 8
        return index if byte_order == 0 else size - 1 - index
    r, g, b = position(red_mask), position(green_mask), position(blue_mask)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * size]
        out = memoryview(rgb)[y * width * 3:(y + 1) * width * 3]
        out[0::3] = row[r::size]
        out[1::3] = row[g::size]
        out[2::3] = row[b::size]
    return width, height, bytes(rgb)


class XvfbDisplay:
    """A private Xvfb server; use it as a context manager."""

    def __init__(self, size=(1280, 720), depth=24):
        self.size = size
        self.depth = depth
        # True: the server ends when its last client leaves (-terminate), as a server without
        # -noreset resets then; False: it stays until stopped.
        self.ends_with_last_client = False
        self.display = None
        self.env = None
        self._server = None
        self._owned = []
        self.started = []  # every process start() made, in order

    def __enter__(self):
        self.start_server()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start_server(self):
        # One server per object: a second start ends the first instead of losing it.
        self.stop()
        # Xvfb picks a free display number itself and writes it to the given descriptor.
        read_end, write_end = os.pipe()
        w, h = self.size
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx%d" % (w, h, self.depth), "-nolisten", "tcp",
             "-terminate" if self.ends_with_last_client else "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_parent)
        _LIVE_DISPLAYS.append(self)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                byte = f.read(1)
                if not byte:
                    break
                number += byte
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("XSCREENSAVER_WINDOW", None)

    def stop_programs(self):
        """Kills the programs start() made that still run."""
        for proc in self._owned:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self._owned = []

    def stop(self):
        self.stop_programs()
        if self._server is not None:
            self._server.terminate()
            try:
                self._server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait()
            self._server = None
        if self in _LIVE_DISPLAYS:
            _LIVE_DISPLAYS.remove(self)

    def server_running(self):
        """True while the Xvfb this object started runs."""
        return self._server is not None and self._server.poll() is None

    @property
    def server_pid(self):
        """Process id of the running Xvfb, or None."""
        return self._server.pid if self._server is not None else None

    def start(self, args, **kwargs):
        """Starts a program on this display; it is killed at the end if still running, and
        ends with the test process in any case."""
        env = dict(self.env)
        env.update(kwargs.pop("env", {}))
        proc = subprocess.Popen(args, env=env, preexec_fn=_end_with_parent, **kwargs)
        self._owned.append(proc)
        self.started.append(proc)
        return proc

    def run_tool(self, args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def xdotool(self, *args):
        return self.run_tool(["xdotool"] + [str(a) for a in args])

    def press_key(self, window, key):
        """Types `key` into `window` as a user would; see press_key below."""
        press_key(self.env, window, key)

    def move_pointer(self, dx, dy):
        self.xdotool("mousemove_relative", "--", dx, dy)

    def wait_for(self, predicate, timeout=10.0, interval=0.05):
        """Polls `predicate` until it is true; returns its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value or time.monotonic() >= deadline:
                return value
            time.sleep(interval)

    def _tree(self, window="-root"):
        args = ["xwininfo", "-children"]
        args += ["-root"] if window == "-root" else ["-id", str(window)]
        return self.run_tool(args, check=False)

    def children(self, window="-root"):
        """Ids of the direct children of a window (the root by default)."""
        out = self._tree(window)
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+)\s", out, re.M)]

    def window_exists(self, window):
        return subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                              capture_output=True).returncode == 0

    def geometry(self, window):
        """(x, y, width, height, map_state) of a window, or None when it does not exist."""
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                             capture_output=True, text=True).stdout
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height",
                    "Map State"):
            m = re.search(r"%s:\s+(\S+)" % re.escape(key), out)
            if not m:
                return None
            values[key] = m.group(1)
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]), values["Map State"])

    def window_covering_root(self):
        """Id of a mapped top-level window as large as the screen, or None."""
        w, h = self.size
        for wid in self.children():
            g = self.geometry(wid)
            if g and g[:4] == (0, 0, w, h) and g[4] == "IsViewable":
                return wid
        return None

    def make_window(self, width, height):
        """Maps a test window; returns (window id, owning process). Killing the process
        destroys the window."""
        before = set(self.children())
        proc = self.start(["xlogo", "-geometry", "%dx%d+10+10" % (width, height)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def new_window():
            for wid in set(self.children()) - before:
                g = self.geometry(wid)
                if g and g[2:4] == (width, height) and g[4] == "IsViewable":
                    return wid
            return None
        wid = self.wait_for(new_window, timeout=10)
        if wid is None:
            raise RuntimeError("test window did not appear")
        return wid, proc

    def capture(self):
        """The root window's pixels: (width, height, RGB bytes)."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              check=True, timeout=30).stdout
        return _xwd_to_rgb(data)

    def screenshot(self, path):
        w, h, rgb = self.capture()
        write_png(path, w, h, rgb)
        return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--screenshot")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    w, h = (int(v) for v in args.size.lower().split("x"))

    with XvfbDisplay(size=(w, h)) as xd:
        print("Running on virtual display %s (%dx%d): %s" % (xd.display, w, h,
                                                             " ".join(command)))
        proc = xd.start(command)
        code = wait_exit(proc, args.seconds)
        if args.screenshot:
            xd.screenshot(args.screenshot)
            print("Screenshot saved to %s" % os.path.abspath(args.screenshot))
        if code is None:
            proc.send_signal(signal.SIGTERM)
            code = wait_exit(proc, 10)
            if code is None:
                proc.kill()
                proc.wait()
            return 0
        if code != 0:
            print("The command ended early with exit code %d" % code, file=sys.stderr)
        return code


if __name__ == "__main__":
    sys.exit(main())
