#!/usr/bin/env python3
"""The maintainer's tools-archive command: run by CTest as native.scripts.make_tools_zip."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "make-tools-zip.py")
LAYOUT = {
    "java/bin/java.exe": b"MZ launcher",
    "java/lib/images/cursors/invalid32x32.gif": b"GIF89a picture",
    "java/lib/rt.jar": b"classes " * 1000,
    "ring/lib/boot/com.e1c.ring.cli.boot-0.17.0-1.jar": b"boot",
    "license-tools/com._1c.license.activator.ring-0.12.0-3.jar": b"module",
}


class MakeToolsZip(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.lay_out("tools")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def lay_out(self, name):
        self.source = os.path.join(self.folder, name)
        for item, data in LAYOUT.items():
            path = os.path.join(self.source, *item.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(self.source, "java", "lib", "applet"))
        self.archive = os.path.join(self.folder, name + ".zip")

    def run_script(self, env=None):
        return subprocess.run([sys.executable, SCRIPT, self.source, self.archive], capture_output=True, text=True,
                              env={**os.environ, **(env or {})})

    def test_folder_becomes_the_archive_with_folder_entries_and_stored_pictures(self):
        with open(os.path.join(self.source, "README"), "w") as f:
            f.write("not part of the tools")
        run = self.run_script()
        self.assertEqual(run.returncode, 0, run.stderr)
        with zipfile.ZipFile(self.archive) as archive:
            infos = {i.filename: i for i in archive.infolist()}
            for name, data in LAYOUT.items():
                self.assertEqual(archive.read(name), data)
        self.assertIn("java/lib/applet/", infos, "an empty folder keeps its entry")
        self.assertIn("ring/lib/boot/", infos)
        self.assertNotIn("README", infos, "only the three tool folders are packed")
        self.assertEqual(infos["java/lib/images/cursors/invalid32x32.gif"].compress_type, zipfile.ZIP_STORED)
        self.assertEqual(infos["java/lib/rt.jar"].compress_type, zipfile.ZIP_DEFLATED)
        self.assertEqual(len(infos), len(LAYOUT) + 10, "five files and ten folders")
        self.assertIn(f"-DORVANDEL_TOOLS_ZIP={os.path.abspath(self.archive)}", run.stdout)
        self.assertIn("15 entries: 10 folders, 5 files (1 stored)", run.stdout)

    def test_the_same_files_give_the_same_bytes_whenever_and_wherever_they_were_laid_out(self):
        epoch = {"SOURCE_DATE_EPOCH": "1765900800"}  # 2025-12-16 16:00:00 UTC
        self.assertEqual(self.run_script(epoch).returncode, 0)
        with open(self.archive, "rb") as f:
            first = f.read()
        # Another folder, other file times, other permissions: what a second clone gets.
        self.lay_out("elsewhere")
        for here, _, files in os.walk(self.source):
            for name in files:
                os.utime(os.path.join(here, name), (1234567890, 1234567890))
                os.chmod(os.path.join(here, name), 0o600)
        self.assertEqual(self.run_script(epoch).returncode, 0)
        with open(self.archive, "rb") as f:
            self.assertEqual(f.read(), first)
        with zipfile.ZipFile(self.archive) as archive:
            self.assertEqual({i.date_time for i in archive.infolist()}, {(2025, 12, 16, 16, 0, 0)})
        self.assertEqual(self.run_script({"SOURCE_DATE_EPOCH": "0"}).returncode, 0)
        with zipfile.ZipFile(self.archive) as archive:
            self.assertEqual({i.date_time for i in archive.infolist()}, {(1980, 1, 1, 0, 0, 0)}, "zip's first day")

    def test_a_missing_path_the_program_relies_on_stops_it_before_writing(self):
        for missing in ("java/bin/java.exe", "ring/lib/boot", "license-tools/com._1c.license.activator.ring-0.12.0-3.jar"):
            with self.subTest(missing):
                self.lay_out(missing.replace("/", "_"))
                path = os.path.join(self.source, *missing.split("/"))
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                run = self.run_script()
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(missing, run.stderr)
                self.assertFalse(os.path.exists(self.archive))

    def test_a_name_that_is_not_ascii_is_refused(self):
        with open(os.path.join(self.source, "ring", "Лицензия.txt"), "wb") as f:
            f.write(b"x")
        run = self.run_script()
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("not ASCII", run.stderr)
        self.assertFalse(os.path.exists(self.archive))


if __name__ == "__main__":
    unittest.main()
