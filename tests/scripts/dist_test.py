#!/usr/bin/env python3
"""The release: dist.sh refuses placeholder settings, make-dist.py packs what check-dist.py
accepts, and check-dist.py catches a broken zip. Run by CTest as native.scripts.dist."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
SETTINGS = ["ORVANDEL_CONTACT_EMAIL", "ORVANDEL_CREDIT_TEXT", "ORVANDEL_CREDIT_URL",
            "ORVANDEL_DONATION_YANDEX", "ORVANDEL_DONATION_WMR", "ORVANDEL_DONATION_WMZ"]
REAL = {"ORVANDEL_CONTACT_EMAIL": "me@example.com", "ORVANDEL_CREDIT_TEXT": "Me, <a>site</a>",
        "ORVANDEL_CREDIT_URL": "https://example.com/", "ORVANDEL_DONATION_YANDEX": "410010000000001",
        "ORVANDEL_DONATION_WMR": "R000000000001", "ORVANDEL_DONATION_WMZ": "Z000000000001"}


def pe(machine, extra=b""):
    head = bytearray(0x200)
    head[:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x80)
    head[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", head, 0x84, machine)
    return bytes(head) + extra


def add(tar, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    tar.addfile(info, io.BytesIO(data))


class DistSettings(unittest.TestCase):
    """dist.sh stops before building anything and names exactly the settings still to set."""

    def refused(self, env, cache=None):
        with tempfile.TemporaryDirectory() as build:
            if cache is not None:
                os.makedirs(os.path.join(build, "win32"))
                with open(os.path.join(build, "win32", "CMakeCache.txt"), "w") as f:
                    f.write("".join(f"{k}:STRING={v}\n" for k, v in cache.items()))
            clean = {k: v for k, v in os.environ.items() if k not in SETTINGS}
            r = subprocess.run(["bash", os.path.join(SCRIPTS, "dist.sh"), build], env={**clean, **env},
                               capture_output=True, text=True, timeout=60)
            self.assertFalse(os.path.exists(os.path.join(build, "dist")), "nothing is packed")
        self.assertEqual(r.returncode, 2, r.stderr)
        return {n for n in SETTINGS if n in r.stderr}

    def test_names_every_setting_that_is_missing_or_a_placeholder(self):
        placeholder = {"ORVANDEL_DONATION_WMZ": "NOT-SET-XXXXX", "ORVANDEL_CREDIT_URL": "https://NOT-SET.invalid/"}
        cases = [
            ("nothing set, no cache", {}, None, set(SETTINGS)),
            ("all but one in the environment", {k: v for k, v in REAL.items() if k != "ORVANDEL_DONATION_WMR"},
             None, {"ORVANDEL_DONATION_WMR"}),
            ("the environment gives placeholders", {**REAL, **placeholder}, None, set(placeholder)),
            ("an empty value", {**REAL, "ORVANDEL_CONTACT_EMAIL": ""}, None, {"ORVANDEL_CONTACT_EMAIL"}),
            ("the cache still holds placeholders", {}, {**REAL, **placeholder}, set(placeholder)),
            ("real values in the cache, the rest missing", {},
             {k: REAL[k] for k in SETTINGS[:4]}, set(SETTINGS[4:])),
            ("the environment wins over the cache", {"ORVANDEL_DONATION_WMZ": "NOT-SET-XXXXX"}, REAL,
             {"ORVANDEL_DONATION_WMZ"}),
        ]
        for what, env, cache, names in cases:
            with self.subTest(what):
                self.assertEqual(self.refused(env, cache), names)


class DistPackage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.source = os.path.join(self.folder, "source")
        os.makedirs(self.source)
        with tarfile.open(os.path.join(self.source, "7zip_1.0+dfsg.orig.tar.xz"), "w:xz") as tar:
            add(tar, "7zip-1.0/DOC/License.txt", b'the "GNU LGPL" and the "BSD 3-clause License"\r\n')
            add(tar, "7zip-1.0/DOC/copying.txt", b"GNU LESSER GENERAL PUBLIC LICENSE\r\n")
        with tarfile.open(os.path.join(self.source, "7zip_1.0+dfsg-1.debian.tar.xz"), "w:xz") as tar:
            add(tar, "debian/copyright", b"Files: *\nCopyright: Igor Pavlov\n")
        with open(os.path.join(self.source, "7zip_1.0+dfsg-1.dsc"), "w") as f:
            f.write("Source: 7zip\n")
        self.exe = os.path.join(self.folder, "Orvandel.exe")
        with open(self.exe, "wb") as f:
            f.write(pe(0x14C, b"code" * 1000))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def make(self):
        r = subprocess.run([sys.executable, os.path.join(SCRIPTS, "make-dist.py"), "--exe", self.exe, "--version",
                            "1.2.3.4", "--source", self.source, "--out", os.path.join(self.folder, "out")],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def check(self, path):
        r = subprocess.run([sys.executable, os.path.join(SCRIPTS, "check-dist.py"), path], capture_output=True,
                           text=True)
        return r.returncode, r.stdout

    def test_the_zip_holds_the_release_and_passes_the_check(self):
        path = self.make()
        self.assertEqual(os.path.basename(path), "Orvandel-1.2.3.4.zip")
        self.assertEqual(self.check(path), (0, ""))
        with zipfile.ZipFile(path) as z:
            top = "Orvandel-1.2.3.4/"
            guide = z.read(top + "ПРОЧТИ.txt")
            self.assertTrue(guide.startswith(b"\xef\xbb\xbf"), "Notepad reads the guide as UTF-8")
            self.assertIn("Коды завершения", guide.decode("utf-8-sig"))
            self.assertIn("1.2.3.4", guide.decode("utf-8-sig"))
            self.assertNotIn(b"\n", guide.replace(b"\r\n", b""), "CR LF line ends")
            self.assertEqual(z.read(top + "THIRD-PARTY/7-Zip/copyright"), b"Files: *\nCopyright: Igor Pavlov\n")
            with open(os.path.join(self.source, "7zip_1.0+dfsg.orig.tar.xz"), "rb") as f:
                self.assertEqual(z.read(top + "THIRD-PARTY/7-Zip/source/7zip_1.0+dfsg.orig.tar.xz"), f.read(),
                                 "the exact source goes in unchanged")

    def test_the_check_catches_a_broken_zip(self):
        good = self.make()
        top = "Orvandel-1.2.3.4/"
        cases = [
            ("the 64-bit program", {top + "Orvandel.exe": pe(0x8664)}, "not the 32-bit program"),
            ("a placeholder in the program", {top + "Orvandel.exe": pe(0x14C, "NOT-SET-XXXXX".encode("utf-16-le"))},
             "placeholder build setting"),
            ("a file changed after summing", {top + "ПРОЧТИ.txt": b"other"}, "sum does not match: ПРОЧТИ.txt"),
            ("the guide left out", {top + "ПРОЧТИ.txt": None}, "missing: ПРОЧТИ.txt"),
            ("the source left out", {top + "THIRD-PARTY/7-Zip/source/7zip_1.0+dfsg.orig.tar.xz": None},
             "missing: THIRD-PARTY/7-Zip/source/7zip_*.orig.tar.*"),
            ("a file without a sum", {top + "extra.txt": b"x"}, "no sum for extra.txt"),
            ("a file outside the folder", {"stray.txt": b"x"}, "outside the folder"),
        ]
        for what, change, problem in cases:
            with self.subTest(what):
                broken = os.path.join(self.folder, "broken", "Orvandel-1.2.3.4.zip")
                os.makedirs(os.path.dirname(broken), exist_ok=True)
                with zipfile.ZipFile(good) as src, zipfile.ZipFile(broken, "w") as dst:
                    for name in src.namelist():
                        if name not in change:
                            dst.writestr(name, src.read(name))
                    for name, data in change.items():
                        if data is not None:
                            dst.writestr(name, data)
                code, out = self.check(broken)
                self.assertEqual(code, 1)
                self.assertIn(problem, out)


if __name__ == "__main__":
    unittest.main()
