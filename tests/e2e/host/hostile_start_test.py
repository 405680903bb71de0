"""Start-up under hostile timing: the target window vanishing at any moment of the set-up, and
several full-screen starts at the same moment."""

import ctypes
import os
import subprocess
import time
import unittest

from saver_case import SaverCase
from xvfb_run import product_copy, wait_exit

SIZE = (640, 480)
# Long enough for a loaded machine; the saver is expected to be far quicker.
ENDS = 20

# Moments of the set-up, each named by the log entry that marks it; the window is destroyed as
# soon as the entry is seen. None: at once, while the process is still starting.
MOMENTS = [
    None,
    "Window rect: [",                                              # device creation begins
    "Window::Create() - Direct3DCreate9() create successfully",    # the device's surface
    "Window::Create() - D3DCREATE_HARDWARE_VERTEXPROCESSING",      # the device itself
    "Window::Create() - CreateDevice successfully",                # first uploads
    "BlobsEffect::InitEffect() - Effect initialization complete",  # the render thread starts
]
# Also this long after the last entry: the slowness test runs, then the animation.
LATE = (0.3, 1.5)


class XClient:
    """A plain X client of the test's own: it grabs the server, or takes a selection for a
    window of its own (as a full-screen start does)."""

    def __init__(self, display):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        pointer, ulong = ctypes.c_void_p, ctypes.c_ulong
        x11.XOpenDisplay.restype = pointer
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ulong
        x11.XDefaultRootWindow.argtypes = [pointer]
        x11.XInternAtom.restype = ulong
        x11.XInternAtom.argtypes = [pointer, ctypes.c_char_p, ctypes.c_int]
        x11.XCreateSimpleWindow.restype = ulong
        x11.XCreateSimpleWindow.argtypes = [pointer, ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ulong] * 2
        x11.XSetSelectionOwner.argtypes = [pointer, ulong, ulong, ulong]
        for name in ("XGrabServer", "XUngrabServer", "XCloseDisplay"):
            getattr(x11, name).argtypes = [pointer]
        x11.XSync.argtypes = [pointer, ctypes.c_int]
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open %s" % display)

    def grab_server(self, grab):
        (self.x11.XGrabServer if grab else self.x11.XUngrabServer)(self.display)
        self.x11.XSync(self.display, 0)

    def take_selection(self, name):
        root = self.x11.XDefaultRootWindow(self.display)
        window = self.x11.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0)
        atom = self.x11.XInternAtom(self.display, name.encode(), 0)
        self.x11.XSetSelectionOwner(self.display, atom, window, 0)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def jpeg_claiming(width, height):
    """A grey 64 x 64 baseline JPEG of a few hundred bytes whose header claims another size
    (one component, Huffman tables of one one-bit code each: every 8 x 8 block is two zero
    bits)."""
    j = bytes([0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00]) + bytes([1] * 64)
    j += bytes([0xFF, 0xC0, 0x00, 0x0B, 8, height >> 8, height & 0xFF, width >> 8, width & 0xFF,
                1, 1, 0x11, 0])
    for table in (0x00, 0x10):
        j += bytes([0xFF, 0xC4, 0x00, 0x14, table, 1] + [0] * 15 + [0])
    j += bytes([0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0])
    return j + bytes(64 * 64 // 64 * 2 // 8) + bytes([0xFF, 0xD9])


def connected_to_x(pid):
    """True once the process holds a socket (its X connection: it opens no other)."""
    try:
        return any(os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:")
                   for fd in os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return False


class HostileStartTest(SaverCase):
    SIZE = SIZE

    def saver_copy(self, name):
        """A copy of the product of its own (its own log), and the path of that log."""
        folder = os.path.join(self.tmp.name, name)
        return product_copy(folder), os.path.join(folder, "log_output.txt")

    @staticmethod
    def log_has(log, entry):
        try:
            with open(log, "rb") as f:
                return entry.encode() in f.read()
        except FileNotFoundError:
            return False

    def vanish_at(self, saver, log, args, moment, late):
        """Starts the saver on a fresh test window, destroys the window at `moment` (plus
        `late` seconds) and returns the saver's exit code and standard error."""
        if os.path.exists(log):
            os.remove(log)
        window, owner = self.xd.make_window(200, 150)
        proc = self.xd.start([saver] + args(window), stderr=subprocess.PIPE)
        if moment is not None:
            seen = self.xd.wait_for(lambda: self.log_has(log, moment) or proc.poll() is not None,
                                    timeout=ENDS, interval=0.005)
            self.assertTrue(seen and proc.poll() is None,
                            "the saver did not reach '%s' (exit %s)" % (moment, proc.poll()))
            time.sleep(late)
        owner.kill()  # the window's owner ends, so the server destroys the window
        owner.wait()
        code = wait_exit(proc, ENDS)
        return code, proc.stderr.read().decode()

    def test_window_vanishing_at_any_moment_of_the_start_ends_with_exit_0(self):
        saver, log = self.saver_copy("saver")
        modes = {"preview": lambda w: ["/p", str(w)],
                 "window-id": lambda w: ["--window-id", hex(w)]}
        cases = [(m, 0.0) for m in MOMENTS] + [(MOMENTS[-1], late) for late in LATE]
        for mode, args in modes.items():
            for moment, late in cases:
                for attempt in range(2):
                    with self.subTest(mode=mode, moment=moment, late=late, attempt=attempt):
                        code, err = self.vanish_at(saver, log, args, moment, late)
                        if moment is None and code == 255:
                            # Gone before the saver first looked: a window id that names no
                            # window, said in one line.
                            self.assertRegex(err, r"^Blobs\.scr: no window 0x[0-9a-f]+ ")
                            continue
                        self.assertEqual(code, 0, err[-2000:])

    def test_simultaneous_full_screen_starts_leave_exactly_one_saver(self):
        starts, rounds = 4, 6
        copies = [self.saver_copy("saver%d" % i)[0] for i in range(starts)]
        gate = XClient(self.xd.display)
        try:
            self.start_together(gate, copies, rounds)
        finally:
            gate.close()

    def start_together(self, gate, copies, rounds):
        starts = len(copies)
        for round_ in range(rounds):
            with self.subTest(round=round_):
                # Every start waits at the server, which is held, until all have connected;
                # then they run on together, their first requests interleaved.
                gate.grab_server(True)
                procs = [self.xd.start([saver, "/s"], stderr=subprocess.PIPE)
                         for saver in copies]
                connected = self.xd.wait_for(
                    lambda: all(connected_to_x(p.pid) for p in procs), timeout=ENDS)
                time.sleep(0.2)
                gate.grab_server(False)
                self.assertTrue(connected, "the savers did not connect")
                window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
                self.assertIsNotNone(window, "no window covers the screen")
                # The others find the first and end at once; give a second saver every chance
                # to finish its set-up and show itself.
                self.xd.wait_for(lambda: sum(p.poll() is None for p in procs) <= 1,
                                 timeout=ENDS)
                time.sleep(1.0)
                running = [p for p in procs if p.poll() is None]
                self.assertEqual(len(running), 1, "savers running at once")
                self.assertEqual([p.returncode for p in procs if p not in running],
                                 [0] * (starts - 1))
                covering = [w for w in self.xd.children()
                            if (self.xd.geometry(w) or ())[:5] == (0, 0) + SIZE + ("IsViewable",)]
                self.assertEqual(len(covering), 1)
                # One key ends the saver, and none is left.
                self.xd.xdotool("key", "a")
                self.assertEqual(wait_exit(running[0], ENDS), 0)
                self.assertIsNone(self.xd.window_covering_root())
                for proc in procs:
                    proc.kill()
                    proc.wait()

    def test_full_screen_saver_that_loses_its_selection_ends(self):
        # Another start took the selection after this one's check: it is the saver now.
        saver, log = self.saver_copy("saver")
        proc = self.xd.start([saver, "/s"], stderr=subprocess.PIPE)
        self.assertIsNotNone(self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS))
        taker = XClient(self.xd.display)
        try:
            taker.take_selection("_QORAVEX_BLOBS_SAVER_S0")
            self.assertEqual(wait_exit(proc, ENDS), 0)
            self.assertIsNone(self.xd.window_covering_root())
        finally:
            taker.close()

    def test_pictures_that_would_cost_too_much_to_decode_are_skipped_and_logged(self):
        saver, log = self.saver_copy("saver")
        pictures = []
        for i in range(5):
            pictures.append(os.path.join(self.tmp.name, "claims-65000-%d.jpg" % i))
            with open(pictures[-1], "wb") as f:
                f.write(jpeg_claiming(65000, 65000))
        with open(saver + ".settings", "w") as f:
            f.write("#Picture Info _ begin\n%s\n#Picture Info _ end\n"
                    "BlobsSpeed 60\nBlobsSize 90\nShowImages 1\nSelectCubeMap 0\n"
                    % "\n".join(pictures))
        proc = self.xd.start([saver, "/s"], stderr=subprocess.PIPE)
        # Each picture is tried when the cross-fade comes to it: all of them within the first
        # frames, as none loads.
        lines = ["UserTextures::AddTexture() - skipped a picture of 65000x65000, too costly to "
                 "decode for %dx%d: %s\r\n" % (SIZE + (path,)) for path in pictures]
        self.xd.wait_for(lambda: all(self.log_has(log, line) for line in lines), timeout=60)
        with open(log, "rb") as f:
            text = f.read().decode()
        for line in lines:
            self.assertIn(line, text)
        self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.xd.xdotool("key", "a")
        self.assertEqual(wait_exit(proc, ENDS), 0)


if __name__ == "__main__":
    unittest.main()
