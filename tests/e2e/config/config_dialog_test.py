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


if __name__ == "__main__":
    unittest.main()
