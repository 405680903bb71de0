"""The base of the host's end-to-end cases: a private Xvfb display on which the hardware check
passes, and a temporary folder; both end with the case."""

import os
import tempfile
import unittest

from xvfb_run import XvfbDisplay


class SaverCase(unittest.TestCase):
    SIZE = (640, 480)

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.xd = XvfbDisplay(size=self.SIZE)
        self.xd.start_server()
        # A machine the hardware check passes: no display adapters, no registry entries.
        empty = os.path.join(self.tmp.name, "empty")
        os.mkdir(empty)
        self.xd.env.update(BLOBS_SYSFS_ROOT=empty,
                           BLOBS_REGISTRY_FILE=os.path.join(empty, "registry"))
        self.xd.env.pop("LIBGL_ALWAYS_SOFTWARE", None)

    def tearDown(self):
        self.xd.stop()
        for proc in self.xd.started:
            if proc.stderr:
                proc.stderr.close()
        self.tmp.cleanup()
