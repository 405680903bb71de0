"""The preview of the configuration dialog end to end: the saver's animation over the whole
screen with the values the dialog shows, ended by a click, Enter or Escape, any number of
times; the settings file is written only by OK."""

import os
import time
import unittest

from config_dialog import ENDS, DialogTestCase, settings_text
from xvfb_run import write_png

EFFECT_READY = "BlobsEffect::InitEffect() - Effect initialization complete"


def lit_share(rgb, width, height, step=4):
    """Share of pixels, sampled every `step` pixels, that are not black."""
    total = lit = 0
    for y in range(0, height, step):
        row = y * width * 3
        for x in range(0, width, step):
            i = row + x * 3
            total += 1
            lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 30
    return lit / total


class PreviewTest(DialogTestCase):
    SIZE = (640, 480)

    def setUp(self):
        super().setUp()
        self.log = os.path.join(self.folder, "log_output.txt")
        # A real picture, so the preview loads a user texture.
        self.picture = os.path.join(self.folder, "red.png")
        write_png(self.picture, 8, 8, b"\xff\x00\x00" * 64)

    def read_log(self):
        with open(self.log, "rb") as f:
            return f.read().decode(errors="replace")

    def start_preview(self):
        self.focus_control("preview")
        self.keys("Return")
        window = self.xd.wait_for(self.xd.window_covering_root, timeout=ENDS)
        self.assertIsNotNone(window, "no preview window covers the screen")
        return window

    def assert_preview_ended(self):
        self.assertTrue(self.xd.wait_for(lambda: self.xd.window_covering_root() is None,
                                         timeout=ENDS), "the preview did not end")
        self.assertIsNone(self.proc.poll(), "the dialog ended with the preview")
        self.wait_focus(self.dialog)

    def screen_after(self, seconds):
        time.sleep(seconds)
        return self.xd.capture()

    def test_preview_animates_full_screen_and_ok_then_saves_the_list_as_shown(self):
        original = settings_text([self.picture, "/p/gone.png"],
                                 b"BlobsSpeed 80\r\nBlobsSize 50\r\nShowImages 1\r\n"
                                 b"SelectCubeMap 1\r\n")
        self.write_settings(original)
        self.open_dialog()
        # Remove the second picture: End selects the last item, Remove takes it away.
        self.keys("End")
        self.focus_control("remove")
        self.keys("space")

        self.start_preview()
        width, height, rgb = self.screen_after(2.5)  # past the blanked first second
        self.assertGreater(lit_share(rgb, width, height), 0.02, "no blobs on the screen")
        self.assertIn(EFFECT_READY, self.read_log())
        self.keys("Escape")
        self.assert_preview_ended()
        self.assertEqual(self.read_settings(), original, "the preview wrote the file")

        # The dialog works on: OK saves what the list shows.
        self.focus_control("ok")  # the focus came back to Preview
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            [self.picture], b"BlobsSpeed 80\r\nBlobsSize 50\r\nShowImages 1\r\nSelectCubeMap 1\r\n"))

    def test_only_a_plain_click_enter_or_escape_ends_the_preview(self):
        self.open_dialog()
        for ending in (["click", "1"], ["click", "3"], ["key", "Return"], ["key", "KP_Enter"]):
            with self.subTest(ending=ending):
                self.start_preview()
                self.xd.move_pointer(40, 30)
                self.keys("a", "space", "F1")
                self.xd.xdotool("keydown", "shift", "click", "1", "keyup", "shift")
                self.xd.xdotool("keydown", "ctrl", "click", "3", "keyup", "ctrl")
                time.sleep(0.5)
                self.assertIsNotNone(self.xd.window_covering_root(),
                                     "moves, other keys or a modified click ended the preview")
                self.xd.xdotool(*ending)
                self.assert_preview_ended()
        self.keys("Escape")
        self.assert_ends_with(0)

    def test_no_scheme_shows_the_error_screen_in_the_preview(self):
        self.write_settings(settings_text([], b"SelectCubeMap 7\r\n"))
        self.open_dialog()
        self.start_preview()
        width, height, rgb = self.screen_after(1.5)
        self.assertGreater(lit_share(rgb, width, height), 0.02, "the error screen is not drawn")
        self.assertNotIn(EFFECT_READY, self.read_log())
        # The log names the cube map that was asked for: no scheme selected is -1.
        self.assertIn("the cube map Resource/Blobs_-1.blb was not found", self.read_log())
        self.keys("Escape")
        self.assert_preview_ended()

    def test_preview_window_destroyed_by_another_client_leaves_the_dialog_working(self):
        # A tool destroys the preview's window itself (XDestroyWindow): the preview ends as
        # if the user had ended it, and the dialog lives on with the user's unsaved changes.
        values = b"BlobsSpeed 30\r\nBlobsSize 90\r\nShowImages 1\r\nSelectCubeMap 0\r\n"
        original = settings_text([self.picture, "/p/gone.png"], values)
        self.write_settings(original)
        self.open_dialog()
        self.keys("End")
        self.focus_control("remove")
        self.keys("space")
        preview = self.start_preview()
        time.sleep(0.5)  # drawing and holding the keyboard and pointer
        self.xd.xdotool("windowclose", str(preview))
        self.assert_preview_ended()
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text([self.picture], values))

    def test_preview_then_ok_keeps_the_pictures_beyond_the_list(self):
        # 25 pictures: the list shows 21; the preview shows those, OK keeps all 25.
        pictures = [self.picture] + ["/p/%02d.png" % i for i in range(24)]
        original = settings_text(pictures, b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 1\r\n"
                                 b"SelectCubeMap 0\r\n")
        self.write_settings(original)
        self.open_dialog()
        self.start_preview()
        time.sleep(0.5)
        self.keys("Escape")
        self.assert_preview_ended()
        self.focus_control("ok")
        self.keys("space")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), original)


if __name__ == "__main__":
    unittest.main()
