#!/usr/bin/env python3
"""check-image.py, the check of the 32-bit program where it cannot run: the two real images
pass, and each fault it is there for, made in a copy of the 32-bit one, is named. Run by CTest
as native.scripts.check_image with the two flavours' Orvandel.exe; skipped, saying so, when a
flavour is not built.
   check_image_test.py WIN32-IMAGE WIN64-IMAGE"""
import os
import shutil
import struct
import subprocess
import sys
import importlib.util
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-image.py")
_spec = importlib.util.spec_from_file_location("check_image", SCRIPT)
check_image = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_image)
WIN32, WIN64 = sys.argv[1:3] if len(sys.argv) >= 3 else ("", "")


@unittest.skipUnless(os.path.isfile(WIN32) and os.path.isfile(WIN64), "both flavours' Orvandel.exe must be built")
class CheckImage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        with open(WIN32, "rb") as f:
            self.image = f.read()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def check(self, image, other=None):
        path, other_path = os.path.join(self.folder, "Orvandel.exe"), WIN64
        with open(path, "wb") as f:
            f.write(image)
        if other is not None:
            other_path = os.path.join(self.folder, "Orvandel64.exe")
            with open(other_path, "wb") as f:
                f.write(other)
        r = subprocess.run([sys.executable, SCRIPT, path, other_path], capture_output=True, text=True)
        return r.returncode, r.stdout

    def patched(self, old, new, section=None):
        """The image with `old` replaced once, within the section at that data directory."""
        start, end = 0, len(self.image)
        if section is not None:
            image = check_image.Image(self.image)
            rva, size = image.directories[section]
            start = image.offset(rva)
            end = start + size
        self.assertEqual(self.image.count(old, start, end), 1, old)
        at = self.image.index(old, start, end)
        return self.image[:at] + new + self.image[at + len(old):]

    def test_the_built_images_pass(self):
        self.assertEqual(self.check(self.image), (0, ""))

    def test_each_fault_of_the_32_bit_image_is_named(self):
        pe = struct.unpack_from("<I", self.image, 0x3C)[0]
        machine = bytearray(self.image)
        struct.pack_into("<H", machine, pe + 4, 0x8664)
        cases = [
            ("another machine", bytes(machine), "is not an i386 image"),
            ("the 64-bit manifest's architecture",
             self.patched(b'processorArchitecture="x86"', b'processorArchitecture="ia6"'),
             'does not say processorArchitecture="x86"'),
            ("a function of the system not imported", self.patched(b"SHChangeNotify\0", b"SHChangeNotifz\0"),
             "does not import shell32.dll!SHChangeNotify"),
            ("a resource under another name", self.patched("LOGO".encode("utf-16-le"), "LOGA".encode("utf-16-le"), section=2),
             "resource (10, 'LOGO'"),
        ]
        for what, image, problem in cases:
            with self.subTest(what):
                code, out = self.check(image)
                self.assertEqual(code, 1)
                self.assertIn(problem, out)
        with open(WIN64, "rb") as f:
            other = f.read().replace(b'processorArchitecture="amd64"', b'processorArchitecture="x86"')
        code, out = self.check(self.image, other)
        self.assertEqual(code, 1)
        self.assertIn('the 64-bit manifest does not say processorArchitecture="amd64"', out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
