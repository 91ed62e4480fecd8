#!/usr/bin/env python3
"""make dist end to end (scripts/dist.sh): which build it packs as tested, which as untested and
which it refuses. Over a copy of the scripts in a repository of its own (so that the tree's
state is the test's to choose), a made-up build/win32 with a fake 32-bit image, a cmake
stand-in on PATH that builds nothing, and a made-up 7-Zip source. Run by CTest as
native.scripts.dist_modes."""
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import sys
import zipfile

from dist_test import REAL, add, committed_copy, pe  # beside this file

REFUSED = "make-dist: no release of a 32-bit build no test ran"
# The native build's registry-table, which the package's rows come from.
REGISTRY_TABLE = sys.argv.pop(1)


EMULATED = "main paths, emulated: 41 of 287"


class DistModes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        top = self.tmp.name
        self.repo = committed_copy(top)
        # cmake configures and builds nothing: the image is the one put there.
        bin_folder = os.path.join(top, "bin")
        os.makedirs(bin_folder)
        with open(os.path.join(bin_folder, "cmake"), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(bin_folder, "cmake"), 0o755)
        self.build = os.path.join(top, "build")
        os.makedirs(os.path.join(self.build, "win32"))
        tools = os.path.join(self.build, "native", "src", "tools")
        os.makedirs(tools)
        shutil.copy(REGISTRY_TABLE, tools)
        with open(os.path.join(self.build, "win32", "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_PROJECT_VERSION:STATIC=1.2.3.4\n")
        self.exe = os.path.join(self.build, "win32", "Orvandel.exe")
        with open(self.exe, "wb") as f:
            f.write(pe(0x14C, b"code" * 1000))
        source = os.path.join(top, "cache", "built", "source")
        os.makedirs(source)
        with tarfile.open(os.path.join(source, "7zip_1.0+dfsg.orig.tar.xz"), "w:xz") as tar:
            add(tar, "7zip-1.0/DOC/License.txt", b'the "GNU LGPL" and the "BSD 3-clause License"\r\n')
            add(tar, "7zip-1.0/DOC/copying.txt", b"GNU LESSER GENERAL PUBLIC LICENSE\r\n")
        with tarfile.open(os.path.join(source, "7zip_1.0+dfsg-1.debian.tar.xz"), "w:xz") as tar:
            add(tar, "debian/copyright", b"Files: *\n")
        with open(os.path.join(source, "7zip_1.0+dfsg-1.dsc"), "w") as f:
            f.write("Source: 7zip\n")
        self.env = {**{k: v for k, v in os.environ.items() if k != "ORVANDEL_DIST_UNTESTED"}, **REAL,
                    "PATH": bin_folder + os.pathsep + os.environ["PATH"], "ORVANDEL_CACHE": os.path.join(top, "cache"),
                    "JOBS": "1", "FLAVOURS": "win32"}  # the made-up build has the 32-bit flavour alone

    def git(self, *args):
        subprocess.run(["git", "-C", self.repo, *args], check=True, capture_output=True, timeout=60)

    def stamp(self, tests="all"):
        """The stamp a passing make test of this tree, as it is now, leaves: of a whole run, or of
        the main paths in an emulated machine ("main paths, emulated: N of T")."""
        stamp = subprocess.run(["bash", os.path.join(self.repo, "scripts", "tested-stamp.sh"), self.exe],
                               capture_output=True, text=True, check=True).stdout + f"tests {tests}\n"
        with open(os.path.join(self.build, "win32", "tested.stamp"), "w") as f:
            f.write(stamp)
        return stamp

    def rebuild(self):
        with open(self.exe, "ab") as f:
            f.write(b"rebuilt")

    def dist(self, *args, env=None):
        return subprocess.run(["bash", os.path.join(self.repo, "scripts", "dist.sh"), *args, self.build],
                              env={**self.env, **(env or {})}, capture_output=True, text=True, timeout=120)

    def said_tested(self, zip_path):
        with zipfile.ZipFile(zip_path) as z:
            info = z.read("Orvandel-1.2.3.4/BUILD.txt").decode()
        return [line for line in info.splitlines() if line.startswith("tested: ")]

    def test_each_mode_packs_or_refuses_as_the_stamp_says(self):
        # (label, what is done first, environment, the refusal's reason or the zip's tested line)
        def changed_tree():
            with open(os.path.join(self.repo, "notes.txt"), "a") as f:
                f.write("changed, not committed\n")
            self.stamp()

        cases = [
            ("no stamp", lambda: None, {}, "no test stamp"),
            ("the stamp of an earlier image",
             lambda: (self.stamp(), self.rebuild()), {}, "the tested image was"),
            ("a stamp of a tree with uncommitted changes, packed from that tree", changed_tree, {},
             "the tests ran on a tree with uncommitted changes"),
            ("a stamp of this commit and image", self.stamp, {}, "tested: yes"),
            ("a stamp of the main paths in an emulated machine", lambda: self.stamp(EMULATED), {},
             "tested: main paths, emulated (41 of 287 tests; a whole run on a machine that executes 32-bit code "
             "is the only yes)"),
            ("no stamp, ORVANDEL_DIST_UNTESTED=1", lambda: None, {"ORVANDEL_DIST_UNTESTED": "1"},
             "tested: no (ORVANDEL_DIST_UNTESTED=1)"),
        ]
        for label, arrange, env, expected in cases:
            with self.subTest(label):
                shutil.rmtree(os.path.join(self.build, "dist"), ignore_errors=True)
                stamp = os.path.join(self.build, "win32", "tested.stamp")
                if os.path.exists(stamp):
                    os.remove(stamp)
                arrange()
                done = self.dist(env=env)
                self.git("checkout", "-q", "--", ".")
                if not expected.startswith("tested: "):
                    self.assertNotEqual(done.returncode, 0, done.stderr)
                    self.assertIn(REFUSED, done.stderr)
                    self.assertIn(expected, done.stderr)
                    self.assertFalse(os.path.exists(os.path.join(self.build, "dist", "Orvandel-1.2.3.4.zip")))
                    continue
                self.assertEqual(done.returncode, 0, done.stderr)
                zip_path = os.path.join(self.build, "dist", "Orvandel-1.2.3.4.zip")
                self.assertEqual(self.said_tested(zip_path), [expected])
                with open(os.path.join(self.build, "dist", "RELEASE-NOTES.txt"), encoding="utf-8") as f:
                    notes = f.read()
                said = "main paths, emulated (41 of 287 tests)" if "emulated" in label else (
                    "yes" if "ORVANDEL_DIST_UNTESTED" not in env else "no")
                self.assertIn(f"Orvandel-1.2.3.4.zip | win32 (i686, 32-bit) | {said} |", notes)
                untested = "warning: the 32-bit program in it was packed untested" in done.stdout
                self.assertEqual(untested, "ORVANDEL_DIST_UNTESTED" in env, done.stdout)

    def test_a_rebuild_of_an_emulated_zip_says_so_and_matches_it(self):
        self.stamp(EMULATED)
        done = self.dist()
        self.assertEqual(done.returncode, 0, done.stderr)
        shutil.copytree(os.path.join(self.build, "dist"), os.path.join(self.tmp.name, "published-emulated"))
        published = os.path.join(self.tmp.name, "published-emulated", "Orvandel-1.2.3.4.zip")
        self.stamp()  # a whole run's stamp now must not change what the rebuild says
        rebuilt = self.dist("--same-as", published)
        self.assertEqual(rebuilt.returncode, 0, rebuilt.stdout + rebuilt.stderr)
        self.assertIn("is the same as " + published, rebuilt.stdout)

    def test_a_rebuild_of_an_untested_zip_says_untested_and_matches_it(self):
        done = self.dist(env={"ORVANDEL_DIST_UNTESTED": "1"})
        self.assertEqual(done.returncode, 0, done.stderr)
        # The release as published: the zip with its package beside it.
        shutil.copytree(os.path.join(self.build, "dist"), os.path.join(self.tmp.name, "published"))
        published = os.path.join(self.tmp.name, "published", "Orvandel-1.2.3.4.zip")
        self.stamp()  # a stamp of this build must not make the rebuild "tested"
        rebuilt = self.dist("--same-as", published)
        self.assertEqual(rebuilt.returncode, 0, rebuilt.stderr)
        self.assertIn("is the same as " + published, rebuilt.stdout)
        self.assertEqual(self.said_tested(os.path.join(self.build, "dist-rebuild", "Orvandel-1.2.3.4.zip")),
                         ["tested: no (ORVANDEL_DIST_UNTESTED=1)"])


if __name__ == "__main__":
    unittest.main()
