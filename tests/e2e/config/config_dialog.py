"""Shared set-up of the configuration dialog's end-to-end tests: a product copy with its own
settings file and language, a private Xvfb, and the dialog driven by keyboard and pointer."""

import os
import subprocess
import tempfile
import time
import unittest

from xvfb_run import XvfbDisplay, product_copy, wait_exit

# Long enough for a loaded machine; the dialog is expected to be far quicker.
ENDS = 20

# Window titles (text 24) by language index.
TITLES = {0: "Vuvuvoz Screen Saver", 1: "Заставка Vuvuvoz", 6: "Vuvuvoz スクリーンセーバー"}

# Keyboard order of the dialog's controls, from the list (which has the focus at the start).
ORDER = ["list", "show_images", "add", "remove", "remove_all", "scheme", "speed", "size",
         "preview", "ok", "cancel"]

# The tests' own X client (window-manager close, file-manager drop), built beside the product.
X_TEST_CLIENT = os.path.join(os.path.dirname(os.environ.get("BLOBS_PRODUCT_DIR", "")),
                             "tests", "e2e", "config", "x_test_client")

DEFAULT_VALUES = b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n"


def settings_text(pictures, values=DEFAULT_VALUES):
    lines = [b"#Picture Info _ begin"] + [p if isinstance(p, bytes) else p.encode()
                                          for p in pictures] + [b"#Picture Info _ end"]
    return b"".join(line + b"\r\n" for line in lines) + values


class DialogTestCase(unittest.TestCase):
    SIZE = (800, 600)
    LANGUAGE = 0

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        self.saver = product_copy(self.folder)
        self.settings = os.path.join(self.folder, "Blobs.scr.settings")
        registry = os.path.join(self.folder, "registry")
        self.registry = registry
        self.set_language(self.LANGUAGE)
        empty = os.path.join(self.folder, "sysfs")
        os.mkdir(empty)
        self.xd = XvfbDisplay(size=self.SIZE)
        self.xd.start_server()
        # A machine the hardware check passes: no display adapters to judge.
        self.xd.env.update(BLOBS_SYSFS_ROOT=empty, BLOBS_REGISTRY_FILE=registry,
                           NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
        self.xd.env.pop("LIBGL_ALWAYS_SOFTWARE", None)
        self.proc = None

    def tearDown(self):
        self.xd.stop()
        for proc in self.xd.started:
            if proc.stderr:
                proc.stderr.close()
        self.tmp.cleanup()

    # ---- files ----

    def set_language(self, index):
        """The interface language (CurLang) of the next start."""
        self.LANGUAGE = index
        with open(self.registry, "w") as f:
            f.write('[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n"CurLang"=dword:%08x\n' % index)

    def write_settings(self, data):
        with open(self.settings, "wb") as f:
            f.write(data)

    def read_settings(self):
        with open(self.settings, "rb") as f:
            return f.read()

    # ---- the dialog ----

    def find_windows(self, title):
        out = self.xd.run_tool(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               check=False)
        return [int(w) for w in out.split()]

    def open_dialog(self, *args):
        """Starts Blobs.scr (with /c unless args are given) and waits until the dialog shows
        and has the keyboard focus."""
        args = args or ("/c",)
        self.proc = self.xd.start([self.saver] + list(args), stderr=subprocess.DEVNULL)
        title = TITLES[self.LANGUAGE]
        windows = self.xd.wait_for(lambda: self.find_windows(title), timeout=ENDS)
        self.assertTrue(windows, "the dialog did not show")
        self.dialog = windows[0]
        self.wait_focus(self.dialog)
        self.focused = "list"
        return self.dialog

    def focused_window(self):
        out = self.xd.run_tool(["xdotool", "getwindowfocus", "-f"], check=False).strip()
        return int(out) if out.isdigit() else None

    def wait_focus(self, window):
        self.assertTrue(self.xd.wait_for(lambda: self.focused_window() == window, timeout=ENDS),
                        "window %d did not get the keyboard focus" % window)
        time.sleep(0.3)  # the first focus-in settles the widget focus

    def keys(self, *names):
        self.xd.xdotool("key", "--delay", "60", *names)

    def focus_control(self, name):
        """Moves the keyboard focus to a control with Tab or Shift+Tab. The focus starts in
        the list; a test that moves it otherwise sets self.focused."""
        steps = ORDER.index(name) - ORDER.index(self.focused)
        if steps:
            self.keys(*(["Tab"] * steps if steps > 0 else ["shift+Tab"] * -steps))
        self.focused = name

    def center_of(self, window):
        x, y, w, h, _ = self.xd.geometry(window)
        return x + w // 2, y + h // 2

    def x_test_client(self, *args):
        return subprocess.run([X_TEST_CLIENT] + [str(a) for a in args], env=self.xd.env,
                              capture_output=True, text=True, timeout=30)

    def other_windows(self):
        """Visible windows other than the dialog: the file chooser, a message. GTK's helper
        popups (a tooltip, a drop's highlight) carry the program's name and are left out."""
        helpers = set(self.find_windows("Blobs.scr"))
        return [w for w in self.find_windows(".+") if w != self.dialog and w not in helpers]

    def wait_other_window(self, what):
        found = self.xd.wait_for(self.other_windows, timeout=ENDS)
        self.assertTrue(found, "%s did not open" % what)
        self.wait_focus(found[0])
        return found[0]

    def wait_only_dialog(self, what):
        self.assertTrue(self.xd.wait_for(lambda: not self.other_windows(), timeout=ENDS),
                        "%s did not close" % what)
        self.wait_focus(self.dialog)

    def type_location(self, text):
        """Types a path into the file chooser's location field (Ctrl+L) and presses Return."""
        self.keys("ctrl+l")
        time.sleep(0.3)
        self.keys("ctrl+a")
        self.xd.xdotool("type", "--delay", "20", text)
        time.sleep(0.5)
        self.keys("Return")

    def make_files(self, folder, names, content=b"not decoded by the dialog"):
        os.makedirs(folder, exist_ok=True)
        paths = [os.path.join(folder, name) for name in names]
        for path in paths:
            with open(path, "wb") as f:
                f.write(content)
        return paths

    def assert_ends_with(self, code):
        self.assertEqual(wait_exit(self.proc, ENDS), code)
        self.assertFalse(self.find_windows(TITLES[self.LANGUAGE]))
