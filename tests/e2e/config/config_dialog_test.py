"""The configuration dialog end to end: opened as a user opens it, driven with keyboard,
pointer and a dropped file list; the settings file is judged byte for byte."""

import os
import stat
import subprocess
import time
import unittest

from config_dialog import (DEFAULT_VALUES, ENDS, TITLES, DialogTestCase, settings_text)
from xvfb_run import wait_exit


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
        self.write_settings(settings_text(
            [], b"BlobsSpeed 0\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 7\r\n"))
        self.open_dialog()
        self.keys("Return")  # OK straight away
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            [], b"BlobsSpeed 1\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap -1\r\n"))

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

    def test_dropped_files_add_pictures_only_and_leave_show_images(self):
        self.write_settings(settings_text([], b"ShowImages 0\r\n"))
        dialog = self.open_dialog()
        pictures = os.path.join(self.folder, "dropped pictures")
        uris = "".join("file://%s/%s\r\n" % (pictures.replace(" ", "%20"), name)
                       for name in ("a.JPG", "b.Tif", "c.gif"))
        x, y = self.center_of(dialog)
        result = self.x_test_client("drop", dialog, x, y, uris)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.keys("Return")
        self.assert_ends_with(0)
        self.assertEqual(self.read_settings(), settings_text(
            [pictures + "/a.JPG", pictures + "/b.Tif"],
            b"BlobsSpeed 60\r\nBlobsSize 90\r\nShowImages 0\r\nSelectCubeMap 0\r\n"))


if __name__ == "__main__":
    unittest.main()
