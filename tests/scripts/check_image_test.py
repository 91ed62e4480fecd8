#!/usr/bin/env python3
"""check-image.py, the check of the 32-bit program where it cannot run: the two real images
pass, and each fault it is there for, made in a copy of the 32-bit one, is named; each built
image carries no time of its link and no folder of the build machine. Run by CTest as
native.scripts.check_image with the two flavours' Orvandel.exe. What needs a flavour that is
not built is skipped, and the test then ends with 77, which CTest reports as a skipped test,
naming the image: never a silent pass.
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
NOT_BUILT = 77  # SKIP_RETURN_CODE in CMakeLists.txt


def appended(image, data):
    """The image with bytes after its last section, where no loader looks but a reader of the
    file does."""
    return image + data


class BuildInvariants(unittest.TestCase):
    """Over each image that is built; the fault made in a copy of it."""

    def run_alone(self, image):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "Orvandel.exe")
            with open(path, "wb") as f:
                f.write(image(folder) if callable(image) else image)
            r = subprocess.run([sys.executable, SCRIPT, "--alone", path], capture_output=True, text=True)
        return r.returncode, r.stdout

    def test_each_built_image_has_no_link_time_and_no_folder_of_the_build(self):
        images = [path for path in (WIN32, WIN64) if os.path.isfile(path)]
        if not images:
            self.skipTest("neither flavour's Orvandel.exe is built")
        for built in images:
            with open(built, "rb") as f:
                image = f.read()
            with self.subTest(built):
                r = subprocess.run([sys.executable, SCRIPT, "--alone", built], capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stdout), (0, ""))
            pe = struct.unpack_from("<I", image, 0x3C)[0]
            stamped = bytearray(image)
            struct.pack_into("<I", stamped, pe + 8, 0x676D2A10)
            source = check_image.SOURCE
            cases = [
                ("a link time", bytes(stamped), "its COFF TimeDateStamp is 0x676d2a10, not 0"),
                ("the source folder in ANSI", appended(image, source.encode() + b"/src/Orvandel.cpp\0"),
                 f"the source folder {source} is in its bytes (ANSI)"),
                ("the source folder in UTF-16", appended(image, (source + "/src").encode("utf-16-le")),
                 f"the source folder {source} is in its bytes (UTF-16)"),
                ("its build folder", lambda folder: appended(image, (folder + "/deploy").encode("utf-16-le")),
                 "its build folder /"),
            ]
            for what, faulty, problem in cases:
                with self.subTest(f"{built}: {what}"):
                    code, out = self.run_alone(faulty)
                    self.assertEqual(code, 1)
                    self.assertIn(problem, out)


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
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    for path in (WIN32, WIN64):
        if not os.path.isfile(path):
            print(f"check_image: {path or 'an image'} is not built: what needs it was skipped")
    sys.exit(NOT_BUILT if result.skipped else 0)
