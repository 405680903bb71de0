#!/usr/bin/env python3
"""End to end: the configuration dialog of Blobs.scr under Wine, on the Xvfb of the test
prefix, driven with xdotool as a user drives it.

Each test runs a copy of the product (Blobs.scr beside DRVResource.dat) in a folder of its own,
so that its settings file (Blobs.scr.settings) stays apart. dialog_helper.exe reads the dialog's control
rectangles, owner and messages from inside the prefix; the Linux build's x_test_client drops
files on it as a file manager does (XDND, which Wine turns into WM_DROPFILES) and closes it as
a window manager's close box does.
Environment (set by CTest): that of wine_display.py, BLOBS_PRODUCT_DIR (the Windows build's
bin folder), BLOBS_DIALOG_HELPER, BLOBS_TEST_PARENT, BLOBS_X_TEST_CLIENT; BLOBS_SCREENSHOT_DIR
(optional: where screenshots are kept).
"""

import os
import re
import subprocess
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from wine_display import (ENDS, START, WineDisplay, coloured_share, read,  # noqa: E402
                          windows_path)
from xvfb_run import product_copy, wait_exit, write_png  # noqa: E402

PRODUCT_DIR = os.environ["BLOBS_PRODUCT_DIR"]
HELPER = os.environ["BLOBS_DIALOG_HELPER"]
PARENT = os.environ["BLOBS_TEST_PARENT"]
X_TEST_CLIENT = os.environ["BLOBS_X_TEST_CLIENT"]
SCREENSHOTS = os.environ.get("BLOBS_SCREENSHOT_DIR")
LANGUAGE_KEY = r"HKLM\SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz"

# Controls of template 101.
LIST, SPEED, SIZE, SHOW_IMAGES, SCHEME = 1001, 1002, 1003, 1004, 3232
ADD, REMOVE, REMOVE_ALL, PREVIEW, OK, CANCEL = 3, 4, 5, 1007, 1, 2
BANNER = 1011

SETTINGS = (b"#Picture Info _ begin\r\nC:\\pictures\\one.jpg\r\nC:\\pictures\\two.png\r\n"
            b"#Picture Info _ end\r\nBlobsSpeed 40\r\nBlobsSize 70\r\nShowImages 1\r\n"
            b"SelectCubeMap 1\r\n")


def banner_sky(rgb, w, x, y):
    """Whether the screenshot's pixel (x, y) is the banner's dark blue sky (not the dialog's
    grey)."""
    i = (y * w + x) * 3
    r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
    return b > 20 and b >= r and b >= g and max(r, g, b) < 150


def settings_text(pictures, speed, size, show, scheme):
    lines = ["#Picture Info _ begin"] + pictures + ["#Picture Info _ end",
                                                    "BlobsSpeed %d" % speed,
                                                    "BlobsSize %d" % size,
                                                    "ShowImages %d" % show,
                                                    "SelectCubeMap %d" % scheme]
    return "".join(line + "\r\n" for line in lines).encode()


class ConfigDialogTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.tmp.name, "saver")
        self.app = product_copy(self.folder, PRODUCT_DIR)
        self.settings = self.app + ".settings"
        self.log = os.path.join(self.folder, "log_output.txt")
        self.answer = os.path.join(self.tmp.name, "answer")
        self.xd = WineDisplay()
        self.xd.start_server()

    def tearDown(self):
        self.xd.stop()
        self.xd.wine_run(["reg", "delete", LANGUAGE_KEY, "/f"])
        if os.path.exists(self.settings):
            os.chmod(self.settings, stat.S_IRUSR | stat.S_IWUSR)
        self.tmp.cleanup()

    # -- driving the dialog --------------------------------------------------------------

    def helper(self, *args):
        """Runs dialog_helper.exe; its answer, or None when it failed."""
        if os.path.exists(self.answer):
            os.remove(self.answer)
        code = self.xd.wine_run([HELPER, args[0], windows_path(self.answer)] +
                                [str(a) for a in args[1:]])
        return read(self.answer) if code == 0 else None

    def open_dialog(self, args=("/c",), settings=SETTINGS):
        if settings is not None:
            with open(self.settings, "wb") as f:
                f.write(settings)
        proc = self.xd.wine([self.app] + list(args))
        self.assertTrue(self.xd.wait_for(lambda: self.helper("rect", OK) is not None
                                         or proc.poll() is not None, timeout=START),
                        "the dialog did not open")
        self.assertIsNone(proc.poll(), "the program ended")
        # No window manager gives the focus here; a user's click would.
        self.click(LIST, 0.5, 0.98)
        return proc

    def dialog_window(self):
        """The dialog's X window: the visible top-level window at its OK button."""
        left, top, right, bottom = self.rect(OK)
        for wid in self.xd.children():
            g = self.xd.geometry(wid)
            if g and g[4] == "IsViewable" and g[0] <= left and right <= g[0] + g[2] \
                    and g[1] <= top and bottom <= g[1] + g[3] and g[2] > right - left:
                return wid
        self.fail("no X window for the dialog")

    def x_test_client(self, *args):
        return subprocess.run([X_TEST_CLIENT] + [str(a) for a in args], env=self.xd.env,
                              capture_output=True, timeout=30).returncode

    def rect(self, control):
        answer = self.helper("rect", control)
        self.assertIsNotNone(answer, "no control %d" % control)
        return [int(v) for v in answer.split()]

    def click(self, control, fx=0.5, fy=0.5, button=1):
        left, top, right, bottom = self.rect(control)
        x = left + int((right - left) * fx)
        y = top + int((bottom - top) * fy)
        self.xd.xdotool("mousemove", x, y)
        self.xd.xdotool("click", button)
        time.sleep(0.3)

    def keys(self, *names):
        for name in names:
            self.xd.xdotool("key", name)
            time.sleep(0.15)

    def ok(self, proc):
        self.click(OK)
        self.assertEqual(wait_exit(proc, ENDS), 0, "OK did not close the dialog")

    def stored(self):
        with open(self.settings, "rb") as f:
            return f.read()

    def screenshot(self, name):
        time.sleep(0.5)
        shot = self.xd.capture()
        if SCREENSHOTS:
            write_png(os.path.join(SCREENSHOTS, name), *shot)
        return shot

    def picture(self, name):
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(b"not decoded by the dialog")
        return path

    # -- the tests -----------------------------------------------------------------------

    def test_a_second_start_for_the_same_file_brings_the_open_dialog_forward(self):
        first = self.open_dialog()
        # Another window takes the front, as the user's next program would.
        handle_file = os.path.join(self.tmp.name, "parent")
        parent = self.xd.wine([PARENT, handle_file])
        self.assertTrue(self.xd.wait_for(lambda: read(handle_file).strip(), timeout=START))
        for args in (["/c"], ["/c:%s" % read(handle_file).strip()], []):
            with self.subTest(args=args):
                second = self.xd.wine([self.app] + args)
                self.assertEqual(wait_exit(second, START), 0)
                self.assertEqual(self.helper("count"), "1 active")
        # Another copy's settings file is another file: its dialog opens beside this one.
        other = product_copy(os.path.join(self.tmp.name, "other"), PRODUCT_DIR)
        third = self.xd.wine([other, "/c"])
        self.assertTrue(self.xd.wait_for(
            lambda: (self.helper("count") or "").startswith("2"), timeout=START),
            self.helper("count"))
        # Cancel ends each: the dialog on top first, then the other.
        running = [first, third]
        while running:
            self.click(CANCEL)
            self.assertTrue(self.xd.wait_for(
                lambda: any(p.poll() is not None for p in running), timeout=ENDS))
            ended = [p for p in running if p.poll() is not None]
            for proc in ended:
                self.assertEqual(proc.returncode, 0)
                running.remove(proc)
        open(handle_file + ".quit", "w").close()
        self.assertEqual(wait_exit(parent, ENDS), 0)
    def test_the_dialog_has_the_programs_icon(self):
        # Its title bar and its taskbar button show it, not a generic one.
        # (Wine hands the icons the dialog is given to X as _NET_WM_ICON.)
        proc = self.open_dialog()
        icons = self.xd.run_tool(["xprop", "-id", str(self.dialog_window()), "_NET_WM_ICON"],
                                 check=False)
        self.assertEqual(len(re.findall(r"Icon \(\d+ x \d+\)", icons)), 2, icons[:200])
        self.click(CANCEL)
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_escape_and_the_close_box_leave_the_file_byte_for_byte(self):
        for way in ("escape", "close box"):
            with self.subTest(way=way):
                proc = self.open_dialog()
                self.click(SPEED, 0.1)          # edits that are dropped
                self.click(REMOVE_ALL)
                if way == "escape":
                    self.keys("Escape")
                else:
                    self.assertEqual(self.x_test_client("close", self.dialog_window()), 0)
                self.assertEqual(wait_exit(proc, ENDS), 0)
                self.assertEqual(self.stored(), SETTINGS)

    def test_slider_and_scheme_then_ok_write_exactly_those_values(self):
        proc = self.open_dialog()
        self.click(SPEED)
        self.keys("End", "Left", "Left", "Left")     # 97
        self.click(SIZE)
        self.keys("Home", "Right", "Right")          # 3
        self.click(SCHEME)                           # the list drops down
        self.keys("Down", "Down", "Return")          # from Earth (1) to Caramel (3)
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text(
            ["C:\\pictures\\one.jpg", "C:\\pictures\\two.png"], 97, 3, 1, 3))

    def test_values_outside_the_range_show_at_its_ends_and_no_scheme_stores_minus_one(self):
        proc = self.open_dialog(settings=settings_text([], 0, 250, 0, 7))
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text([], 1, 100, 0, -1))

    def choose_files(self, *typed):
        """Add, then in the open-file dialog each of `typed` in the file name box, with Enter."""
        self.click(ADD)

        def chooser():
            found = self.xd.run_tool(["xdotool", "search", "--name", "^Open$"], check=False)
            for wid in found.split():
                g = self.xd.geometry(wid)
                if g and g[4] == "IsViewable":
                    return wid
            return None
        wid = self.xd.wait_for(chooser, timeout=ENDS)
        self.assertTrue(wid, "no open-file dialog")
        self.xd.xdotool("windowfocus", wid)
        time.sleep(0.5)
        self.keys("alt+n")                            # the file name box
        for text in typed:
            self.xd.xdotool("type", "--delay", "20", text)
            self.keys("Return")
            time.sleep(1)
        self.assertTrue(self.xd.wait_for(lambda: chooser() is None, timeout=ENDS),
                        "the open-file dialog stays")

    def test_add_through_the_open_file_dialog(self):
        a = self.picture("a.jpg")
        b = self.picture("b.png")
        proc = self.open_dialog(settings=settings_text([], 60, 90, 0, 0))
        # A folder, then two names in it: a multiple selection.
        self.choose_files(windows_path(self.tmp.name), '"a.jpg" "b.png"')
        # The next Add starts in that folder.
        self.choose_files("b.png")
        # A name that does not exist is refused: nothing is added.
        self.click(ADD)
        time.sleep(2)
        self.keys("alt+n")
        self.xd.xdotool("type", "--delay", "20", "missing.jpg")
        self.keys("Return")
        time.sleep(1)
        self.keys("Return", "Escape")                 # the warning, then the dialog
        time.sleep(1)
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text(
            [windows_path(a), windows_path(b), windows_path(b)], 60, 90, 1, 0))

    def test_drop_adds_the_pictures_and_leaves_show_images(self):
        files = [self.picture(n) for n in ("a.JPG", "b.Tif", "c.gif")]
        proc = self.open_dialog(settings=settings_text([], 60, 90, 0, 0))
        left, top, right, bottom = self.rect(LIST)
        uris = "".join("file://%s\r\n" % f for f in files)
        self.assertEqual(self.x_test_client("drop", self.dialog_window(), (left + right) // 2,
                                            (top + bottom) // 2, uris), 0)
        time.sleep(1)
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text(
            [windows_path(files[0]), windows_path(files[1])], 60, 90, 0, 0))

    def test_popup_menu_removes_the_item_under_the_pointer_and_from_the_keyboard(self):
        proc = self.open_dialog()
        # The second item, right-clicked: it is selected, then removed through the menu.
        left, top, right, bottom = [int(v) for v in self.helper("item", 1).split()]
        self.xd.xdotool("mousemove", left + 40, (top + bottom) // 2)
        self.xd.xdotool("click", 3)
        time.sleep(0.5)
        self.keys("Down", "Down", "Return")           # Add, Remove
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text(["C:\\pictures\\one.jpg"], 40, 70, 1, 1))

        proc = self.open_dialog()
        self.click(LIST, 0.5, 0.05)                   # the list has the focus
        self.keys("shift+F10")
        time.sleep(0.5)
        self.keys("Up", "Return")                     # the last item: Remove All
        self.ok(proc)
        self.assertEqual(self.stored(), settings_text([], 40, 70, 0, 1))

    def preview(self, attempts=3):
        """Preview, until the saver's scene runs in it. On a machine too busy for 20 frames in
        the first second the preview rightly shows the error screen; that preview is ended and
        tried again."""
        for _ in range(attempts):
            if os.path.exists(self.log):
                os.remove(self.log)
            self.click(PREVIEW)
            self.assertTrue(self.xd.wait_for(lambda: re.search(
                "start-up test passed|too slow", read(self.log)), timeout=START), read(self.log))
            self.assertIsNotNone(self.xd.window_covering_root(), "the preview does not cover")
            if "too slow" not in read(self.log):
                return
            print("start-up test failed on the busy machine; previewed again")
            self.keys("Escape")
            self.assertTrue(self.xd.wait_for(lambda: self.xd.window_covering_root() is None,
                                             timeout=ENDS))
        self.fail("the start-up test failed every time: " + read(self.log))

    def test_preview_shows_blobs_on_the_whole_screen_and_escape_returns_to_the_dialog(self):
        proc = self.open_dialog()
        self.click(SPEED)
        self.keys("End")
        self.preview()
        self.assertTrue(self.xd.wait_for(lambda: coloured_share(self.xd.capture()) > 0.02,
                                         timeout=ENDS, interval=0.5), "no blobs on the screen")
        self.screenshot("win32_config_preview.png")
        self.keys("a")                                # other keys and moves do not end it
        self.xd.xdotool("mousemove_relative", "--", 30, 30)
        time.sleep(1)
        self.assertIsNotNone(self.xd.window_covering_root(), "the preview ended")
        self.keys("Escape")
        self.assertTrue(self.xd.wait_for(lambda: self.xd.window_covering_root() is None,
                                         timeout=ENDS), "the preview stays")
        self.assertIsNone(proc.poll())
        self.ok(proc)                                 # the dialog is back, with its values
        self.assertEqual(self.stored(), settings_text(
            ["C:\\pictures\\one.jpg", "C:\\pictures\\two.png"], 100, 70, 1, 1))

    def test_preview_ends_on_a_click_but_not_with_shift(self):
        proc = self.open_dialog()
        self.preview()
        self.xd.xdotool("keydown", "shift")
        self.xd.xdotool("click", 1)
        self.xd.xdotool("keyup", "shift")
        time.sleep(1)
        self.assertIsNotNone(self.xd.window_covering_root(), "a click with Shift ended it")
        self.xd.xdotool("click", 3)
        self.assertTrue(self.xd.wait_for(lambda: self.xd.window_covering_root() is None,
                                         timeout=ENDS), "a right click did not end it")
        self.keys("Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertEqual(self.stored(), SETTINGS)

    def test_read_only_settings_file_shows_the_message_and_keeps_the_dialog(self):
        proc = self.open_dialog()
        os.chmod(self.settings, stat.S_IRUSR)
        self.click(OK)
        message = self.xd.wait_for(lambda: self.helper("message"), timeout=ENDS)
        self.assertTrue(message, "no message")
        self.assertIn("could not be saved", message)
        self.assertIn(windows_path(self.settings), message)
        self.assertIsNone(proc.poll(), "the dialog closed")
        self.keys("Return")                           # closes the message
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "the dialog closed")
        self.keys("Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        self.assertEqual(self.stored(), SETTINGS)

    def test_owner_window_after_c(self):
        handle_file = os.path.join(self.tmp.name, "parent")
        parent = self.xd.wine([PARENT, windows_path(handle_file)])
        self.assertTrue(self.xd.wait_for(lambda: read(handle_file).strip(), timeout=START))
        handle = read(handle_file).strip()
        proc = self.open_dialog(args=("/c:" + handle,))
        self.assertEqual(self.helper("owner"), handle + " disabled")
        self.keys("Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)
        open(handle_file + ".quit", "w").close()
        self.assertEqual(wait_exit(parent, ENDS), 0)
        # On its own: no owner.
        proc = self.open_dialog(args=())
        self.assertEqual(self.helper("owner"), "0")
        self.keys("Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_screenshots_in_four_languages_and_of_the_empty_list(self):
        for language, name in ((0, "english"), (1, "russian"), (2, "german"), (6, "japanese")):
            with self.subTest(language=name):
                self.xd.wine_run(["reg", "add", LANGUAGE_KEY, "/v", "CurLang", "/t", "REG_DWORD",
                                  "/d", str(language), "/f"])
                proc = self.open_dialog()
                self.screenshot("win32_config_%s.png" % name)
                if language == 2:
                    # The scheme row moved right for the long labels; its list still drops
                    # down whole, and a click on an item chooses it.
                    self.click(SCHEME)
                    time.sleep(0.5)
                    left, top, right, bottom = self.rect(SCHEME)
                    self.xd.xdotool("mousemove", (left + right) // 2,
                                    bottom + 3 * (bottom - top) // 2)
                    self.xd.xdotool("click", 1)
                    self.ok(proc)
                    self.assertTrue(self.stored().endswith(b"SelectCubeMap 2\r\n"),
                                    self.stored())
                    proc = self.open_dialog()
                if language == 0:
                    self.keys("Escape")
                    self.assertEqual(wait_exit(proc, ENDS), 0)
                    proc = self.open_dialog(settings=settings_text([], 60, 90, 0, 0))
                    self.screenshot("win32_config_empty_list.png")
                self.keys("Escape")
                self.assertEqual(wait_exit(proc, ENDS), 0)

    def test_the_banner_fills_its_control_sharply_at_every_scale(self):
        # The banner is drawn for its control's size in pixels at the dialog's DPI: its sky
        # reaches both ends of the control (a 96-DPI bitmap in a 144-DPI control would leave
        # bands of the dialog's grey at either side). A screenshot of each is kept.
        try:
            for dpi in (96, 144, 192):
                # Wine takes a new DPI with a new session of the prefix.
                self.end_wine_session()
                self.assertEqual(self.xd.wine_run([
                    "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", str(dpi), "/f"]), 0)
                for language, name in ((0, "english"), (1, "russian"), (6, "japanese")):
                    with self.subTest(dpi=dpi, language=name):
                        self.xd.wine_run(["reg", "add", LANGUAGE_KEY, "/v", "CurLang", "/t",
                                          "REG_DWORD", "/d", str(language), "/f"])
                        proc = self.open_dialog()
                        try:
                            left, top, right, bottom = self.rect(BANNER)
                            # The control grows with the DPI (35 pixels high at 96).
                            self.assertGreaterEqual(bottom - top, 35 * dpi // 96 * 9 // 10)
                            w, _, rgb = self.screenshot("win32_config_%s_%d_dpi.png"
                                                        % (name, dpi))
                            y = top + max(1, (bottom - top) // 20)
                            for x in (left + 1, right - 2):
                                self.assertTrue(banner_sky(rgb, w, x, y), "no banner at x %d (%d..%d)"
                                                % (x, left, right))
                        finally:
                            self.keys("Escape")
                            self.assertEqual(wait_exit(proc, ENDS), 0)
        finally:
            self.end_wine_session()
            self.xd.wine_run(["reg", "delete", r"HKCU\Control Panel\Desktop", "/v",
                              "LogPixels", "/f"])
            self.end_wine_session()

    def test_a_move_to_a_monitor_of_another_dpi_scales_the_dialog_and_its_banner(self):
        # What Windows sends a per-monitor-aware dialog moved to a monitor of another DPI: the
        # DPI and a rectangle for the window. The window takes that rectangle, every control
        # its place and size at the new DPI, and the banner is drawn again for its control's
        # new size (its sky reaches both ends). Back at the first DPI all is as it was.
        proc = self.open_dialog()
        controls = (BANNER, LIST, OK, SCHEME)
        first = {c: self.rect(c) for c in controls}
        left, top, right, bottom = [int(v) for v in self.helper("dialog").split()]
        width, height = right - left, bottom - top
        for dpi, x, y in ((192, 40, 20), (144, 120, 60), (96, left, top)):
            with self.subTest(dpi=dpi):
                suggested = [x, y, x + width * dpi // 96, y + height * dpi // 96]
                answer = self.helper("dpi", dpi, *suggested)
                self.assertIsNotNone(answer, "the dialog did not take the message")
                self.assertEqual([int(v) for v in answer.split()], suggested)
                for control in controls:
                    was, now = first[control], self.rect(control)
                    # A combo box is as high as its font's line: only its width scales.
                    for axis in (0,) if control == SCHEME else (0, 1):
                        self.assertAlmostEqual(now[axis + 2] - now[axis],
                                               (was[axis + 2] - was[axis]) * dpi / 96,
                                               delta=2, msg="control %d" % control)
                    self.assertGreaterEqual(now[3] - now[1], was[3] - was[1])
                    if dpi == 96:
                        self.assertEqual(now, was, "control %d" % control)
                b_left, b_top, b_right, b_bottom = self.rect(BANNER)
                w, _, rgb = self.screenshot("win32_config_moved_to_%d_dpi.png" % dpi)
                y_sky = b_top + max(1, (b_bottom - b_top) // 20)
                for x_sky in (b_left + 1, b_right - 2):
                    self.assertTrue(banner_sky(rgb, w, x_sky, y_sky),
                                    "no banner at x %d (%d..%d)" % (x_sky, b_left, b_right))
        self.keys("Escape")
        self.assertEqual(wait_exit(proc, ENDS), 0)

    def end_wine_session(self):
        subprocess.run([os.environ["BLOBS_WINE_PREFIX_SCRIPT"], "run", os.environ["BLOBS_WINE_DIR"],
                        "wineserver", "-k"], timeout=START)
        subprocess.run([os.environ["BLOBS_WINE_PREFIX_SCRIPT"], "run", os.environ["BLOBS_WINE_DIR"],
                        "wineserver", "-w"], timeout=START)


if __name__ == "__main__":
    unittest.main(verbosity=2)
