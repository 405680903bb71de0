"""The configuration dialog through a screen reader's eyes: the accessibility tree (AT-SPI) of
the running dialog, on a private session bus with its own accessibility bus."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from config_dialog import ENDS, DialogTestCase

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGE_FILES = os.path.join(HERE, "..", "..", "..", "archive", "Resource")


def gi_python():
    """An interpreter with the AT-SPI bindings: this one, or the system's."""
    for python in (sys.executable, "/usr/bin/python3"):
        probe = subprocess.run([python, "-c", "import gi; gi.require_version('Atspi', '2.0')"],
                               capture_output=True)
        if probe.returncode == 0:
            return python
    return None


def language_texts(code):
    with open(os.path.join(LANGUAGE_FILES, "Language_%s.csv" % code), "rb") as f:
        return f.read().decode("utf-8")[1:].split("\r\n")


class AccessibilityTest(DialogTestCase):
    def setUp(self):
        super().setUp()
        self.python = gi_python()
        self.assertIsNotNone(self.python, "no python3 with gi and Atspi (python3-gi, "
                                          "gir1.2-atspi-2.0)")
        # The accessibility bus that the session bus starts keeps its socket in the runtime
        # folder (else in ~/.cache): a folder of its own, so a test ending beside this one
        # cannot take the socket away.
        self.runtime = tempfile.mkdtemp(prefix="a11y-run-")
        read_end, write_end = os.pipe()
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL, start_new_session=True,
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as f:
            address = f.readline().decode().strip()
        self.xd.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.xd.env.pop("NO_AT_BRIDGE", None)
        self.xd.env["XDG_RUNTIME_DIR"] = self.runtime

    def tearDown(self):
        super().tearDown()
        # The bus and the accessibility services it started share its process group.
        try:
            os.killpg(self.bus.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.bus.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def tree(self):
        out = subprocess.run([self.python, os.path.join(HERE, "atspi_tree.py"),
                              str(self.proc.pid)], env=self.xd.env, capture_output=True,
                             text=True, timeout=30)
        self.assertEqual(out.returncode, 0, out.stderr)
        return json.loads(out.stdout)

    def find(self, predicate, what):
        """The first object of the tree that `predicate` accepts, waited for."""
        found = self.xd.wait_for(lambda: [n for n in self.tree() if predicate(n)], timeout=ENDS,
                                 interval=0.3)
        self.assertTrue(found, "no %s in the accessibility tree" % what)
        return found[0]

    def focus_events(self, action, seconds=8):
        """What a screen reader hears while `action` runs: the objects that gain the focus."""
        listener = subprocess.Popen([self.python, os.path.join(HERE, "atspi_tree.py"), "--focus",
                                     str(self.proc.pid), str(seconds)], env=self.xd.env,
                                    stdout=subprocess.PIPE, text=True)
        self.assertEqual(json.loads(listener.stdout.readline()), "ready")
        action()
        out = listener.communicate(timeout=seconds + 30)[0]
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def test_scheme_box_and_empty_list_speak_their_texts(self):
        texts = language_texts("en")
        self.open_dialog()
        # The empty list's hints, drawn as pixels, are its description.
        is_list = lambda n: n["name"] == texts[7] and n["role"] in ("tree table", "table")  # noqa
        self.assertEqual(self.find(is_list, "list named %r" % texts[7])["description"],
                         texts[52] + "\n" + texts[53])

        # The scheme box's focus target (its toggle button) carries the label as its name and
        # the chosen scheme as its description, also after a change.
        def walk_to_the_scheme_and_change_it():
            self.focus_control("scheme")
            time.sleep(0.5)
            self.keys("End", "Tab", "shift+Tab")
            time.sleep(0.5)

        heard = self.focus_events(walk_to_the_scheme_and_change_it)
        scheme = []  # GTK tells each focus change twice
        for event in heard:
            if event["role"] == "toggle button" and (not scheme or scheme[-1] != event):
                scheme.append(event)
        self.assertEqual(scheme, [{"role": "toggle button", "name": texts[6],
                                   "description": texts[37]},
                                  {"role": "toggle button", "name": texts[6],
                                   "description": texts[40]}], heard)

        # Once the list holds a picture the hints are gone.
        picture, = self.make_files(self.folder, ["a.png"])
        self.drop_files([picture])
        self.find(lambda n: is_list(n) and n["description"] == "", "list without the hints")
        self.keys("Escape")
        self.assert_ends_with(0)

    def test_pictures_left_out_are_told_in_the_dialogs_language(self):
        self.set_language(1)
        texts = language_texts("ru")
        self.open_dialog()
        files = self.make_files(os.path.join(self.folder, "many"),
                                ["%02d.png" % i for i in range(25)])
        self.drop_files(files)
        told = texts[56].replace("%1", "4")
        self.find(lambda n: n["role"] == "label" and n["name"] == told, "message %r" % told)
        self.keys("Return")
        self.keys("Escape")
        self.assert_ends_with(0)

    def drop_files(self, paths):
        uris = "".join("file://%s\r\n" % path for path in paths)
        x, y = self.center_of(self.dialog)
        result = self.x_test_client("drop", self.dialog, x, y, uris)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
