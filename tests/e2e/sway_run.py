#!/usr/bin/env python3
"""Runs programs under a private headless sway, drives input and takes screenshots.

As a module (end-to-end tests import it; only the Python standard library is used):

    from sway_run import SwayDisplay

    with SwayDisplay(outputs=[(1280, 720)]) as sd:   # headless sway, stopped on exit
        sd.env                                      # environment for clients: its
                                                    # XDG_RUNTIME_DIR, WAYLAND_DISPLAY, no DISPLAY
        proc = sd.start([saver, "/s"])              # subprocess.Popen under it
        sd.swaymsg("create_output")                 # a sway command, returns stdout
        sd.outputs()                                # get_outputs as a list of dicts
        sd.xwayland_display()                       # ":N" of its XWayland (xwayland=True)
        sd.pointer.move(5, 0)                       # our virtual pointer (one per run)
        sd.pointer.button()
        sd.key("a")                                 # wtype -s 400 a
        w, h, rgb = sd.capture("HEADLESS-1")        # grim: 8-bit RGB rows of one output
        sd.screenshot(path, "HEADLESS-1")           # the same as a PNG file

sway refuses to run as root: as root it runs as nobody (setpriv), with a runtime folder of its
own owned by that user; clients (root or not) use that folder. The folder is under the system's
temporary folder and goes with the display. Tools used: sway, swaymsg, grim, wtype, setpriv.
"""

import json
import os
import shutil
import subprocess
import tempfile
import time

from xvfb_run import _end_with_parent, write_png

__all__ = ["SwayDisplay"]

BINARY_DIR = os.environ.get("BLOBS_BINARY_DIR", "")

_LIVE = []


def _stop_live():
    for display in list(_LIVE):
        display.stop()


import atexit  # noqa: E402

atexit.register(_stop_live)


class VirtualPointer:
    """Our own client on wlr-virtual-pointer, one per sway run (Debian 12's sway crashes when
    a client's relative pointer outlives its device, so the device is never removed)."""

    def __init__(self, env):
        client = os.path.join(BINARY_DIR, "tests", "e2e", "wayland", "virtual_pointer")
        self.proc = subprocess.Popen([client], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True,
                                     preexec_fn=_end_with_parent)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("virtual pointer client failed")

    def _command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("virtual pointer: %r answered %r" % (line, answer))

    def move(self, dx, dy):
        self._command("move %d %d" % (dx, dy))

    def button(self):
        self._command("button")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


class SwayDisplay:
    def __init__(self, outputs=((1280, 720),), xwayland=False, scale=None):
        self.output_sizes = list(outputs)
        self.xwayland = xwayland
        self.scale = scale
        self.proc = None
        self.started = []
        self.pointer = None
        self.folder = None
        self.env = None

    def __enter__(self):
        self.start_server()
        return self

    def __exit__(self, *exc):
        self.stop()

    def _as_user(self):
        if os.geteuid() != 0:
            return []
        # A change of user clears the parent-death signal of _end_with_parent: setpriv sets it
        # again after the change, so that sway and the saver end with a test that was killed.
        return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                "--pdeathsig", "TERM"]

    def as_server_user(self, command, folder):
        """`command` run as sway's user (XWayland accepts no other), with `folder` (the
        program's, where it writes) given to that user."""
        if os.geteuid() != 0:
            return command
        import pwd
        user = pwd.getpwnam("nobody")
        path = folder
        while path not in ("/", ""):
            os.chmod(path, os.stat(path).st_mode | 0o111)  # traversable
            path = os.path.dirname(path)
        os.chown(folder, user.pw_uid, user.pw_gid)
        return self._as_user() + command

    def start_server(self):
        self.folder = tempfile.mkdtemp(prefix="blobs-sway-")
        os.chmod(self.folder, 0o755)  # traversable by sway's user
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        if os.geteuid() == 0:
            import pwd
            user = pwd.getpwnam("nobody")
            os.chown(runtime, user.pw_uid, user.pw_gid)
        config = os.path.join(self.folder, "config")
        lines = ["xwayland %s" % ("enable" if self.xwayland else "disable")]
        x = 0
        for i, (w, h) in enumerate(self.output_sizes):
            line = "output HEADLESS-%d mode %dx%d@60Hz position %d 0" % (i + 1, w, h, x)
            if self.scale:
                line += " scale %d" % self.scale
            lines.append(line)
            x += w // (self.scale or 1)
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(config, 0o644)

        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_RUNTIME_DIR")}
        env.update(XDG_RUNTIME_DIR=runtime, WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                   SWAYSOCK=os.path.join(runtime, "sway.sock"))
        self.server_log = open(os.path.join(self.folder, "sway.log"), "w")
        self.proc = subprocess.Popen(self._as_user() + ["sway", "-c", config], env=env,
                                     stdout=self.server_log, stderr=subprocess.STDOUT,
                                     preexec_fn=_end_with_parent)
        _LIVE.append(self)
        self.env = dict(env)
        for k in ("WLR_BACKENDS", "WLR_LIBINPUT_NO_DEVICES", "WLR_RENDERER"):
            self.env.pop(k, None)
        deadline = time.monotonic() + 20
        while True:
            sockets = [n for n in os.listdir(runtime) if n.startswith("wayland-")
                       and not n.endswith(".lock")]
            if sockets and os.path.exists(env["SWAYSOCK"]) and self._ready():
                break
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("sway did not start: " + self.log())
            time.sleep(0.02)
        self.env["WAYLAND_DISPLAY"] = sorted(sockets)[0]
        # The headless backend starts with one output; the others are added, and take their
        # modes and positions from the configuration as they appear.
        for _ in self.output_sizes[1:]:
            self.swaymsg("create_output")
        if not self.wait_for(lambda: len(self.outputs()) == len(self.output_sizes), 20):
            raise RuntimeError("sway did not make the outputs")
        self.pointer = VirtualPointer(self.env)

    def _ready(self):
        return subprocess.run(["swaymsg", "-t", "get_version"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def log(self):
        try:
            with open(os.path.join(self.folder, "sway.log")) as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def start(self, command, env=None, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.PIPE)
        proc = subprocess.Popen(command, env=env or self.env, preexec_fn=_end_with_parent,
                                **kwargs)
        self.started.append(proc)
        return proc

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg"] + list(args), env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def xwayland_display(self):
        """The X display of sway's XWayland (with xwayland=True): sway's own DISPLAY, as the
        programs it starts see it."""
        runtime = self.env["XDG_RUNTIME_DIR"]
        target = os.path.join(runtime, "display")
        self.swaymsg("exec", "echo $DISPLAY > %s" % target)
        def written():
            if not os.path.exists(target):
                return ""
            with open(target) as f:
                return f.read().strip()
        self.wait_for(written, 20)
        return written()

    def outputs(self):
        return json.loads(self.swaymsg("-t", "get_outputs", "--raw"))

    def key(self, name):
        """A key pressed by a virtual keyboard that waits 400 ms first, so that a client that
        binds the new keyboard sees the press."""
        subprocess.run(["wtype", "-s", "400", name], env=self.env, check=True)

    def capture(self, output=None):
        """The pixels of one output (at its full pixel size), or of the whole layout at once,
        as 8-bit RGB rows."""
        where = ["-o", output] if output else []
        data = subprocess.run(["grim", "-t", "ppm"] + where + ["-"], env=self.env,
                              check=True, stdout=subprocess.PIPE).stdout
        # Binary PPM: "P6\n<w> <h>\n<max>\n" then the pixels.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        width, height = int(fields[1]), int(fields[2])
        return width, height, data[pos:pos + width * height * 3]

    def screenshot(self, path, output=None):
        width, height, rgb = self.capture(output)
        write_png(path, width, height, rgb)
        return path

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return True
            time.sleep(0.05)
        return predicate()

    def stop(self):
        for proc in self.started:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            if proc.stderr:
                proc.stderr.close()
        self.started = []
        if self.pointer is not None:
            self.pointer.stop()
            self.pointer = None
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            self.proc = None
            self.server_log.close()
        if self in _LIVE:
            _LIVE.remove(self)
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
