#!/usr/bin/env python3
"""Blobs.scr needs nothing beside itself and DRVResource.dat: every DLL its import table names
is part of Windows. Read with objdump from the build's copy, from the setup program's payload
(both places it installs to) and from the portable zip.

Environment (set by CTest): BLOBS_OBJDUMP, BLOBS_SEVEN_ZIP, BLOBS_PROGRAM (the build's
Blobs.scr), BLOBS_SETUP_EXE, BLOBS_PORTABLE_ZIP.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

OBJDUMP = os.environ["BLOBS_OBJDUMP"]
SEVEN_ZIP = os.environ["BLOBS_SEVEN_ZIP"]
PROGRAM = os.environ["BLOBS_PROGRAM"]
SETUP = os.environ["BLOBS_SETUP_EXE"]
ZIP = os.environ["BLOBS_PORTABLE_ZIP"]

# The DLLs of Windows the program may import (lower case), and why it imports each. The C++
# runtime, winpthreads and zlib are linked in; a DLL not listed here would have to be shipped.
SYSTEM_DLLS = {
    "kernel32.dll": "files, threads, memory, processes: every Windows program",
    "user32.dll": "windows, messages, input, the dialogs",
    "gdi32.dll": "device contexts and the pixel formats of WGL",
    "advapi32.dll": "the registry (settings of the display adapter, the language)",
    "shell32.dll": "the per-user folders, dropped files, opening the web page",
    "shlwapi.dll": "path helpers",
    "ole32.dll": "COM for the open-file dialog, freeing the known folders' paths",
    "comctl32.dll": "the configuration dialog's common controls",
    "comdlg32.dll": "the open-file dialog",
    "gdiplus.dll": "the 2-D canvas and the decoding of pictures",
    "opengl32.dll": "OpenGL (the display driver's implementation behind it)",
    "msvcrt.dll": "the C runtime mingw-w64 builds against, part of every Windows",
}


def imported_dlls(objdump_text):
    """The DLL names of `objdump -p` output, lower case, in order."""
    return [m.group(1).lower() for m in re.finditer(r"^\s*DLL Name:\s*(\S+)", objdump_text,
                                                    re.MULTILINE)]


def foreign_dlls(dlls):
    """Those of `dlls` that are not part of Windows."""
    return [d for d in dlls if d not in SYSTEM_DLLS]


def imports_of(path):
    out = subprocess.run([OBJDUMP, "-p", path], check=True, capture_output=True, text=True,
                         timeout=120).stdout
    return imported_dlls(out)


class ImportTableReading(unittest.TestCase):
    def test_reads_the_names_of_objdump(self):
        text = ("The Import Tables (interpreted .idata section contents)\n"
                "\tDLL Name: KERNEL32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n"
                "\tDLL Name: zlib1.dll\n"
                "\tDLL Name: OPENGL32.dll\n")
        cases = [
            (text, ["kernel32.dll", "zlib1.dll", "opengl32.dll"], ["zlib1.dll"]),
            ("no imports\n", [], []),
            ("\tDLL Name: libstdc++-6.dll\n\tDLL Name: msvcrt.dll\n",
             ["libstdc++-6.dll", "msvcrt.dll"], ["libstdc++-6.dll"]),
        ]
        for text, names, foreign in cases:
            with self.subTest(names=names):
                self.assertEqual(imported_dlls(text), names)
                self.assertEqual(foreign_dlls(imported_dlls(text)), foreign)


class ProgramImports(unittest.TestCase):
    def assert_only_system_dlls(self, path):
        dlls = imports_of(path)
        # An empty table would mean objdump read no program.
        self.assertIn("kernel32.dll", dlls, path)
        self.assertEqual(foreign_dlls(dlls), [], f"{path} imports DLLs Windows does not have")

    def test_build_program(self):
        self.assert_only_system_dlls(PROGRAM)

    def test_setup_program_payload(self):
        folder = tempfile.mkdtemp(prefix="blobs-setup-payload-")
        try:
            subprocess.run([SEVEN_ZIP, "x", "-y", f"-o{folder}", SETUP], check=True,
                           stdout=subprocess.DEVNULL, timeout=300)
            copies = [os.path.join(root, name) for root, _, names in os.walk(folder)
                      for name in names if name.lower() == "blobs.scr"]
            # The two places the setup program installs it to.
            self.assertEqual(len(copies), 2, copies)
            for copy in copies:
                with self.subTest(copy=os.path.relpath(copy, folder)):
                    self.assert_only_system_dlls(copy)
        finally:
            shutil.rmtree(folder)

    def test_portable_zip_copy(self):
        folder = tempfile.mkdtemp(prefix="blobs-zip-payload-")
        try:
            with zipfile.ZipFile(ZIP) as z:
                copy = z.extract("Blobs.scr", folder)
            self.assert_only_system_dlls(copy)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main(verbosity=2)
