"""The configuration dialog end to end: opened as a user opens it, driven with keyboard,
pointer and a dropped file list; the settings file is judged byte for byte."""

import os
import stat
import subprocess
import time
import unittest

from config_dialog import (DEFAULT_VALUES, ENDS, TITLES, DialogTestCase, settings_text)
from xvfb_run import press_key, product_copy, wait_exit


class DialogTest(DialogTestCase):
    def test_escape_leaves_the_file_byte_for_byte(self):
        # Odd but readable content: a bare LF, an unknown key, a value outside the range.
        original = (b"#Picture Info _ begin\n/p/a.png\r\n#Picture Info _ end\r\n"
                    b"Unknown 5\r\nBlobsSize 250\nSelectCubeMap 2\r\n")
        self.write_settings(original)
        self.open_dialog()
        self.focus_control("speed")
        self.keys("Home")
        self.keys("Escape")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), original)

    def test_slider_and_scheme_then_ok_writes_exactly_those_values(self):
        self.write_settings(settings_text(["/p/a.png"]))
        self.open_dialog()
        self.focus_control("scheme")
        self.keys("End")               # the last scheme, Caramel
        self.keys("Tab", "Home")       # speed to 1
        self.keys("Right", "Right")    # and up to 3
        self.keys("Return")            # OK
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            ["/p/a.png"], b"BlobsSpeed 3\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 3\r\n"))

    def test_out_of_range_values_show_as_no_scheme_and_slider_end(self):
        # A path that is not UTF-8 (Latin-1 bytes) goes back into the file unchanged.
        pictures = [b"/p/\xe9t\xe9.png", "/p/Фото.jpg"]
        self.write_settings(settings_text(
            pictures, b"BlobsSpeed 0\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 7\r\n"))
        self.open_dialog()
        self.keys("Return")  # OK straight away
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            pictures, b"BlobsSpeed 1\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap -1\r\n"))

    def test_no_settings_file_and_ok_writes_the_defaults(self):
        self.open_dialog()
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text([]))

    def test_close_box_leaves_the_file_byte_for_byte(self):
        original = settings_text(["/p/a.png", "/p/b.png"], b"BlobsSpeed 7\r\n")
        self.write_settings(original)
        dialog = self.open_dialog()
        self.keys("Tab", "space")  # Show images checked, then dropped with the close box
        result = self.x_test_client("close", dialog)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), original)

    def test_dialog_window_destroyed_from_outside_ends_without_saving(self):
        # A tool or a crashed window manager may destroy the window itself (XDestroyWindow,
        # not a close request): the dialog ends as Cancel would, never as a process without a
        # window that lives on.
        original = settings_text(["/p/a.png"], b"BlobsSpeed 7\r\n")
        self.write_settings(original)
        dialog = self.open_dialog()
        self.keys("Tab", "space")  # Show images checked, then lost with the window
        self.xd.xdotool("windowclose", dialog)
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), original)

    def test_dialog_destroyed_from_outside_while_the_chooser_is_open_ends_cleanly(self):
        # The window goes while the file chooser waits over it: the chooser's answer finds no
        # dialog to come back to, and the program ends as Cancel would, without complaint.
        original = settings_text(["/p/a.png"])
        self.write_settings(original)
        self.proc = self.xd.start([self.saver, "/c"], stderr=subprocess.PIPE)
        self.dialog = self.xd.wait_for(lambda: self.find_windows(TITLES[0]), timeout=ENDS)[0]
        self.wait_focus(self.dialog)
        self.focused = "list"
        self.focus_control("add")
        self.keys("Return")
        chooser = self.wait_other_window("the file chooser")
        self.xd.xdotool("windowclose", self.dialog)
        self.assertTrue(self.xd.wait_for(lambda: not self.xd.window_exists(self.dialog),
                                         timeout=ENDS))
        self.xd.xdotool("windowfocus", chooser)
        self.wait_focus(chooser)
        self.keys("Escape")
        self.assertEqual(wait_exit(self.proc, ENDS), 0)
        self.assertNotIn(b"CRITICAL", self.proc.stderr.read())
        self.assertEqual(self.read_settings(), original)

    def drop(self, paths):
        uris = "".join("file://%s\r\n" % path.replace("%", "%25").replace(" ", "%20")
                       for path in paths)
        x, y = self.center_of(self.dialog)
        result = self.x_test_client("drop", self.dialog, x, y, uris)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_dropped_files_add_picture_files_only_and_leave_show_images(self):
        self.write_settings(settings_text([], b"ShowImages 0\r\n"))
        self.open_dialog()
        pictures = os.path.join(self.folder, "dropped pictures")
        files = self.make_files(pictures, ["a.JPG", "b.Tif", "c.gif"])
        folder = os.path.join(pictures, "folder.jpg")  # a folder is no picture
        os.mkdir(folder)
        self.drop(files + [folder, os.path.join(pictures, "missing.png")])
        self.keys("Return")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            files[:2], b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n"))

    def test_pictures_beyond_the_list_are_told(self):
        self.open_dialog()
        files = self.make_files(os.path.join(self.folder, "many"),
                                ["%02d.png" % i for i in range(25)])
        self.drop(files)
        self.wait_other_window("the message about the 4 pictures left out")
        self.keys("Return")  # the message's only button
        self.wait_only_dialog("the message")
        self.keys("Return")  # OK
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(files[:21]))

    def test_read_only_settings_file_shows_the_message_and_keeps_the_dialog(self):
        original = settings_text(["/p/a.png"])
        self.write_settings(original)
        os.chmod(self.settings, 0o444)
        dialog = self.open_dialog()
        self.focus_control("speed")
        self.keys("End")
        self.keys("Return")  # OK
        message = self.xd.wait_for(
            lambda: [w for w in self.find_windows(TITLES[0]) if w != dialog], timeout=ENDS)
        self.assertTrue(message, "no message about the failed save")
        self.wait_focus(message[0])
        self.keys("Return")  # the message's only button
        self.assertTrue(self.xd.wait_for(lambda: self.find_windows(TITLES[0]) == [dialog],
                                         timeout=ENDS), "the message did not close")
        self.assertIsNone(self.proc.poll(), "the dialog closed although nothing was saved")
        self.assertEqual(self.read_settings(), original)
        # Once the file may be written, OK saves the choices that were kept.
        os.chmod(self.settings, 0o644)
        self.wait_focus(dialog)
        self.keys("Return")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            ["/p/a.png"], b"BlobsSpeed 100\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n"))

    def test_add_through_the_file_chooser(self):
        pictures = os.path.join(self.folder, "pictures")
        os.mkdir(pictures)
        for name in ("one.PNG", "two.jpg"):
            with open(os.path.join(pictures, name), "wb") as f:
                f.write(b"not decoded by the dialog")
        self.open_dialog()
        self.focus_control("add")
        self.keys("space")
        chooser = self.xd.wait_for(
            lambda: [w for w in self.find_windows(".+") if w != self.dialog], timeout=ENDS)
        self.assertTrue(chooser, "the file chooser did not open")
        self.wait_focus(chooser[0])
        # Ctrl+L opens the chooser's location field, which takes a typed path.
        self.keys("ctrl+l")
        time.sleep(0.3)
        self.xd.xdotool("type", "--delay", "20", os.path.join(pictures, "two.jpg"))
        time.sleep(0.5)
        self.keys("Return")
        self.assertTrue(self.xd.wait_for(lambda: self.find_windows(".+") == [self.dialog],
                                         timeout=ENDS), "the file chooser did not close")
        self.wait_focus(self.dialog)
        self.keys("Return")  # the focus is back on Add: Return presses it; Escape would cancel
        chooser = self.xd.wait_for(
            lambda: [w for w in self.find_windows(".+") if w != self.dialog], timeout=ENDS)
        self.wait_focus(chooser[0])
        self.keys("Escape")  # cancelled: nothing added
        self.assertTrue(self.xd.wait_for(lambda: self.find_windows(".+") == [self.dialog],
                                         timeout=ENDS))
        self.wait_focus(self.dialog)
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        # Adding checks Show images.
        self.assertEqual(self.read_settings(), settings_text(
            [os.path.join(pictures, "two.jpg")],
            b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n"))

    def test_add_starts_in_pictures_and_takes_existing_files_only(self):
        home = os.path.join(self.folder, "home")
        first, = self.make_files(os.path.join(home, "Bilder"), ["first.png"])
        config = os.path.join(home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_PICTURES_DIR="$HOME/Bilder"\n')
        self.xd.env.update(HOME=home, XDG_CONFIG_HOME=config)
        many = os.path.join(self.folder, "many")
        _, second = self.make_files(many, ["p1.png", "p2.png"])
        self.open_dialog()
        self.focus_control("add")
        self.keys("space")
        self.wait_other_window("the file chooser")
        self.type_location("first.png")  # a name in the folder the chooser starts in
        self.wait_only_dialog("the file chooser")
        self.keys("Return")  # Add again: the focus is back on Add
        chooser = self.wait_other_window("the file chooser")
        # A name that does not exist, and a folder's path (which GTK completes with the common
        # prefix of its files' names): nothing is added, the chooser stays and shows the folder.
        for typed in (os.path.join(many, "missing.png"), many + "/"):
            self.type_location(typed)
            time.sleep(1.0)
            self.assertEqual(self.other_windows(), [chooser], "%s closed the chooser" % typed)
        self.type_location("p2.png")  # a name in the folder now shown
        self.wait_only_dialog("the file chooser")
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            [first, second],
            b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n"))

    def test_a_typed_folder_holding_one_picture_opens_the_folder(self):
        # GTK completes the folder's name and the name of its only file, selected: Enter on
        # what the user typed opens the folder, and nothing is added until its picture is
        # chosen.
        sub = os.path.join(self.folder, "sub")
        only, = self.make_files(sub, ["only.png"])
        self.open_dialog()
        self.focus_control("add")
        self.keys("space")
        chooser = self.wait_other_window("the file chooser")
        self.type_location(sub)
        time.sleep(1.0)
        self.assertEqual(self.other_windows(), [chooser], "the typed folder closed the chooser")
        self.type_location("only.png")  # a name in the folder now shown
        self.wait_only_dialog("the file chooser")
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            [only], b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n"))

    def test_settings_file_not_read_whole_is_never_overwritten(self):
        # Over the size limit: 21,000 long picture lines.
        original = settings_text(["/p/%05d/%s.png" % (i, "x" * 800) for i in range(21000)])
        self.assertGreater(len(original), 16 << 20)
        self.write_settings(original)
        self.proc = self.xd.start([self.saver, "/c"], stderr=subprocess.DEVNULL)
        # The dialog and, over it, the message share the title.
        windows = self.xd.wait_for(lambda: len(self.find_windows(TITLES[0])) == 2 and
                                   self.find_windows(TITLES[0]), timeout=ENDS)
        self.assertTrue(windows, "no message about the settings file")
        by_size = sorted(windows, key=lambda w: self.xd.geometry(w)[2] * self.xd.geometry(w)[3])
        message, self.dialog = by_size
        self.wait_focus(message)
        self.keys("Return")
        self.wait_only_dialog("the message")
        self.keys("Return")  # OK: told again, nothing written, the dialog stays
        self.wait_other_window("the message on OK")
        self.keys("Return")
        self.wait_only_dialog("the message")
        self.assertIsNone(self.proc.poll())
        self.keys("Escape")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), original)

    def right_click_list(self, y_in_list):
        """A right click in the list, `y_in_list` pixels below its top edge."""
        x, y, w, _, _ = self.xd.geometry(self.dialog)
        # The list starts below the banner and the frame's label, 82 pixels into the dialog.
        self.xd.xdotool("mousemove", x + w // 2, y + 82 + y_in_list, "click", "3")
        time.sleep(0.5)

    def test_right_button_selects_the_item_under_the_pointer_before_the_menu(self):
        self.write_settings(settings_text(["/p/a.png", "/p/b.png", "/p/c.png"],
                                          b"ShowImages 1\r\n"))
        self.open_dialog()
        self.right_click_list(25 + 12)  # the second row
        self.keys("Down", "Down", "Return")  # Remove
        time.sleep(0.3)
        self.keys("Return")  # OK
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            ["/p/a.png", "/p/c.png"],
            b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n"))

    def test_remove_with_nothing_selected_only_selects_the_first_item(self):
        self.write_settings(settings_text(["/p/a.png", "/p/b.png", "/p/c.png"]))
        self.open_dialog()  # the list has the focus but no item is chosen
        self.focus_control("remove")
        self.keys("space")  # selects a
        self.keys("space")  # removes a; b becomes the selected item
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(["/p/b.png", "/p/c.png"]))

    def test_menu_key_and_the_menu_on_an_empty_list(self):
        self.write_settings(settings_text(["/p/a.png", "/p/b.png"], b"ShowImages 1\r\n"))
        self.open_dialog()
        self.keys("shift+F10")
        time.sleep(0.5)
        self.keys("Down", "Down", "Down", "Return")  # Remove All
        time.sleep(0.3)
        self.right_click_list(100)  # the list is empty now
        self.keys("Down", "Return")  # Add
        chooser = self.xd.wait_for(
            lambda: [w for w in self.find_windows(".+") if w != self.dialog], timeout=ENDS)
        self.assertTrue(chooser, "Add in the menu of the empty list opened no file chooser")
        self.wait_focus(chooser[0])
        self.keys("Escape")
        self.wait_focus(self.dialog)
        self.keys("Return")  # OK
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text([]))


class OpeningTest(DialogTestCase):
    def test_every_configuration_command_line_opens_the_dialog_and_ends_with_0(self):
        owner, _ = self.xd.make_window(200, 150)
        for args in (["/c"], [], ["--configure"], ["-C:%d" % owner], ["/c:%d" % owner],
                     ["/c:12345"]):
            with self.subTest(args=args):
                dialog = self.open_dialog(*args) if args else self.open_dialog_without_args()
                transient = self.xd.run_tool(["xprop", "-id", str(dialog), "WM_TRANSIENT_FOR"],
                                             check=False)
                if args and args[0].lower().endswith(":%d" % owner):
                    self.assertIn(hex(owner), transient)
                else:
                    self.assertNotIn("window id", transient)
                self.keys("Escape")
                self.assert_ends_with(0)

    def test_a_display_that_refuses_for_a_moment_still_gets_the_dialog(self):
        # The X server takes no connections when the dialog starts (here: it comes a second
        # later); the dialog waits for it rather than ending with "cannot open the X display".
        number = 400 + os.getpid() % 500
        while os.path.exists("/tmp/.X%d-lock" % number):
            number += 1
        env = dict(self.xd.env, DISPLAY=":%d" % number)
        self.proc = subprocess.Popen([self.saver, "/c"], env=env, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        self.assertIsNone(self.proc.poll(), "the dialog gave up at once")
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "640x480x24",
                                   "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = self.xd.wait_for(lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLES[0]], env=env,
                capture_output=True, text=True).stdout.split(), timeout=ENDS)
            self.assertTrue(found, "the dialog did not show")
            press_key(env, found[0], "Escape")
            self.assertEqual(wait_exit(self.proc, ENDS), 0)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            server.terminate()
            server.wait()

    def test_a_second_start_for_the_same_file_brings_the_open_dialog_forward(self):
        dialog = self.open_dialog()
        # Another window above it, as the user's next program would be.
        other, _ = self.xd.make_window(*self.SIZE)
        self.xd.xdotool("windowraise", other)

        def stacked_above(upper, lower):
            order = self.xd.children()  # top first
            return order.index(upper) < order.index(lower)
        self.assertTrue(self.xd.wait_for(lambda: stacked_above(other, dialog), timeout=ENDS))
        # Through a link to the program too: the same settings file.
        link = os.path.join(self.folder, "link.scr")
        os.symlink(self.saver, link)
        for program in (self.saver, link):
            with self.subTest(program=program):
                # The keys are the other window's, and no window manager moves them back.
                self.xd.xdotool("windowfocus", other)
                self.wait_focus(other)
                second = self.xd.start([program, "/c"], stderr=subprocess.DEVNULL)
                self.assertEqual(wait_exit(second, ENDS), 0)
                self.assertEqual(self.find_windows(TITLES[0]), [dialog])
                self.assertTrue(self.xd.wait_for(lambda: stacked_above(dialog, other),
                                                 timeout=ENDS), "the dialog stayed below")
                self.wait_focus(dialog)
                self.xd.xdotool("windowraise", other)
        # Another copy's settings file is another file: its dialog opens beside this one.
        copy = product_copy(os.path.join(self.folder, "copy"))
        third = self.xd.start([copy, "/c"], stderr=subprocess.DEVNULL)
        self.assertTrue(self.xd.wait_for(lambda: len(self.find_windows(TITLES[0])) == 2,
                                         timeout=ENDS), "the other file's dialog did not show")
        third.kill()
        third.wait()
        self.xd.xdotool("windowfocus", dialog)
        self.wait_focus(dialog)
        self.keys("Escape")
        self.assert_ends_with(0)

    def test_a_second_start_gives_the_keys_to_the_window_the_dialog_waits_on(self):
        # The file chooser is open over the dialog; the user's next program has the keys.
        dialog = self.open_dialog()
        self.focus_control("add")
        self.keys("Return")
        chooser = self.wait_other_window("the file chooser")
        other, owner = self.xd.make_window(*self.SIZE)
        self.xd.xdotool("windowraise", other)
        self.xd.xdotool("windowfocus", other)
        self.wait_focus(other)
        second = self.xd.start([self.saver, "/c"], stderr=subprocess.DEVNULL)
        self.assertEqual(wait_exit(second, ENDS), 0)
        # The chooser, not the dialog it blocks, takes the keys, and stays above the dialog.
        self.wait_focus(chooser)
        order = self.xd.children()
        self.assertLess(order.index(chooser), order.index(dialog))
        self.assertLess(order.index(dialog), order.index(other))
        self.keys("Escape")  # closes the chooser: the keys reached it
        owner.kill()
        self.wait_only_dialog("the file chooser")
        self.assertEqual(self.find_windows(TITLES[0]), [dialog])
        self.keys("Escape")
        self.assert_ends_with(0)

    def open_dialog_without_args(self):
        self.proc = self.xd.start([self.saver], stderr=subprocess.DEVNULL)
        windows = self.xd.wait_for(lambda: self.find_windows(TITLES[0]), timeout=ENDS)
        self.assertTrue(windows)
        self.dialog = windows[0]
        self.wait_focus(self.dialog)
        return self.dialog


class WindowManagerTest(DialogTestCase):
    """The dialog on a desktop with a window manager (openbox), which decides who has the keys
    and shows minimised windows again only when asked."""

    def setUp(self):
        super().setUp()
        home = os.path.join(self.folder, "home")
        os.mkdir(home)
        self.xd.start(["openbox", "--sm-disable"], env={"HOME": home},
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        running = lambda: "window id" in self.xd.run_tool(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        self.assertTrue(self.xd.wait_for(running, timeout=ENDS), "openbox did not start")

    def focused_window(self):
        # The toplevel that holds the focus: with a manager GTK keeps it on a child window.
        out = self.xd.run_tool(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else None

    def other_program(self):
        """Another program's window, which the manager gives the keys to."""
        self.xd.start(["xlogo", "-geometry", "300x200+0+0"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
        found = self.xd.wait_for(lambda: self.find_windows("xlogo"), timeout=ENDS)
        self.assertTrue(found, "xlogo did not show")
        self.wait_focus(found[0])
        return found[0]

    def test_a_second_start_brings_the_dialog_back_with_the_keys(self):
        dialog = self.open_dialog()
        other = self.other_program()
        cases = [
            ("behind another window", lambda: None),
            ("minimised", lambda: self.xd.xdotool("windowminimize", dialog)),
        ]
        for case, put_away in cases:
            with self.subTest(case):
                put_away()
                self.xd.xdotool("windowactivate", other)
                self.wait_focus(other)
                self.assertNotEqual(self.focused_window(), dialog)
                second = self.xd.start([self.saver, "/c"], stderr=subprocess.DEVNULL)
                self.assertEqual(wait_exit(second, ENDS), 0)
                self.assertEqual(self.find_windows(TITLES[0]), [dialog])
                self.wait_focus(dialog)
        self.keys("Escape")  # the keys reached the dialog
        self.assert_ends_with(0)


class LinkTest(DialogTestCase):
    def test_started_through_a_link_keeps_its_files_beside_the_program(self):
        # A link elsewhere (as in XScreenSaver's folder of savers) names the same program: its
        # settings and log stay beside the program, and nothing is written beside the link.
        links = os.path.join(self.folder, "links")
        os.mkdir(links)
        link = os.path.join(links, "qoravex-blobs")
        os.symlink(self.saver, link)
        self.write_settings(settings_text(["/p/a.png"], b"BlobsSpeed 7\r\n"))
        self.proc = self.xd.start([link, "/c"], stderr=subprocess.DEVNULL)
        windows = self.xd.wait_for(lambda: self.find_windows(TITLES[0]), timeout=ENDS)
        self.assertTrue(windows, "the dialog did not show")
        self.dialog = windows[0]
        self.wait_focus(self.dialog)
        self.keys("Return")  # OK
        self.assert_ends_with(0)
        self.assertEqual(os.listdir(links), ["qoravex-blobs"])
        self.assertEqual(self.read_settings(), settings_text(
            ["/p/a.png"], b"BlobsSpeed 7\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n"))
        self.assertTrue(os.path.exists(os.path.join(self.folder, "log_output.txt")))


class LanguageTest(DialogTestCase):
    def check_opens_in(self, language):
        self.set_language(language)
        self.open_dialog()  # found by its title in that language
        self.keys("Escape")
        self.assert_ends_with(0)

    def test_russian_dialog(self):
        self.check_opens_in(1)

    def test_japanese_dialog(self):
        self.check_opens_in(6)


if __name__ == "__main__":
    unittest.main()
