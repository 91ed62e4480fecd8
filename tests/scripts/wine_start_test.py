#!/usr/bin/env python3
"""The Wine harness when Wine cannot start: run by CTest as native.scripts.wine_start_failure.

The loaders are replaced by programs that cannot run, or that start but run nothing, so the
harness must end quickly with a message that names the cause and never run the tests. And a
test program that runs into CTest's time limit: what it said on standard error is in CTest's
output."""
import os
import stat
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TEST_ENV = os.path.join(ROOT, "scripts", "test-env.sh")
LIMIT = 60  # seconds: a broken start must be told within a minute


def make_executable(path, data):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class WineStartFailure(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        # Bytes no machine executes: execve fails with "Exec format error".
        self.unrunnable = os.path.join(self.dir, "unrunnable-loader")
        make_executable(self.unrunnable, b"\x7fELF" + b"\xff" * 60)
        # Starts and answers --version, but runs no program.
        self.hollow = os.path.join(self.dir, "hollow-loader")
        make_executable(self.hollow, b'#!/bin/sh\n[ "$1" = --version ] && { echo wine-8.0; exit 0; }\nexit 3\n')
        # A loader path where nothing is, and a loader whose interpreter is missing (ENOENT):
        # a broken installation, not a machine that cannot execute the code.
        self.missing = os.path.join(self.dir, "no-such-loader")
        self.orphan = os.path.join(self.dir, "orphan-loader")
        make_executable(self.orphan, b"#!" + os.path.join(self.dir, "no-such-interpreter").encode() + b"\n")
        # A 64-bit Wine that works, as far as the harness looks: it makes the prefix, runs cmd
        # and the 64-bit probe.
        self.working64 = os.path.join(self.dir, "working-loader")
        make_executable(self.working64, b"""#!/bin/sh
case $1 in
  --version) echo wine-8.0 ;;
  cmd) echo ready ;;
  *wine_probe.exe) echo "wine_probe 64-bit" ;;
esac
exit 0
""")

    def tearDown(self):
        self.tmp.cleanup()

    def built(self, label, *flavours):
        self.build = os.path.join(self.dir, label, "build")
        self.marker = os.path.join(self.dir, label, "tests-ran")
        for flavour in flavours:
            helpers = os.path.join(self.build, flavour, "tests", "helpers")
            os.makedirs(helpers)
            open(os.path.join(helpers, "wine_probe.exe"), "wb").close()

    def run_harness(self, loader32, loader64):
        env = dict(os.environ, ORVANDEL_WINE32_LOADER=loader32, ORVANDEL_WINE64_LOADER=loader64,
                   ORVANDEL_USE_DISPLAY="1")
        start = time.monotonic()
        done = subprocess.run(["bash", TEST_ENV, self.build, "touch", self.marker], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=3 * LIMIT)
        return done, time.monotonic() - start

    def test_a_start_that_cannot_work_ends_at_once_with_its_cause(self):
        cases = [
            ("no 32-bit code, 64-bit flavour not built", ("win32",), "unrunnable", "unrunnable",
             ["this machine cannot execute 32-bit code and the 64-bit flavour is not built",
              "Exec format error"]),
            ("neither loader can be executed", ("win32", "win64"), "unrunnable", "unrunnable",
             ["Wine cannot start", "win32: this machine cannot execute 32-bit code",
              "win64:", "Exec format error"]),
            ("64-bit Wine starts but runs no program", ("win64",), "unrunnable", "hollow",
             ["Wine cannot start", "win64: its probe did not run under Wine",
              "does not run a program"]),
            # The program that ships is never dropped because its prefix is broken.
            ("32-bit code runs here, but 32-bit Wine runs no program", ("win32", "win64"), "hollow",
             "working64",
             ["Wine cannot start a flavour built here, and not because this machine cannot execute it",
              "win32: its probe did not run under Wine", "does not run a program"]),
            # Only "Exec format error" may leave the program that ships out.
            ("the 32-bit loader is not there", ("win32", "win64"), "missing", "working64",
             ["Wine cannot start a flavour built here", "win32: ", "no-such-loader is not installed"]),
            ("the 32-bit loader's interpreter is missing", ("win32", "win64"), "orphan", "working64",
             ["Wine cannot start a flavour built here", "win32: ", "orphan-loader does not start: No such file"]),
        ]
        loaders = {"unrunnable": self.unrunnable, "hollow": self.hollow, "working64": self.working64,
                   "missing": self.missing, "orphan": self.orphan}
        for label, flavours, loader32, loader64, words in cases:
            with self.subTest(label):
                self.built(label, *flavours)
                done, seconds = self.run_harness(loaders[loader32], loaders[loader64])
                self.assertNotEqual(done.returncode, 0, "a harness that cannot start Wine must fail")
                self.assertLess(seconds, LIMIT, f"took {seconds:.1f} s")
                for word in words:
                    self.assertIn(word, done.stderr)
                if loader32 in ("missing", "orphan"):
                    self.assertNotIn("cannot execute 32-bit code", done.stdout + done.stderr)
                self.assertFalse(os.path.exists(self.marker), "the tests must not run")
                for flavour in flavours:
                    if (loader32 if flavour == "win32" else loader64) == "working64":
                        continue
                    ready = os.path.join(self.build, flavour, "wineprefix", ".orvandel-ready")
                    self.assertFalse(os.path.exists(ready), "a prefix where nothing ran is not ready")

    def test_where_32_bit_code_cannot_run_the_64_bit_flavour_runs_alone(self):
        self.built("no 32-bit code", "win32", "win64")
        done, seconds = self.run_harness(self.unrunnable, self.working64)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(self.marker), "the tests run")
        self.assertIn("Windows flavours run here: win64; not run: win32: this machine cannot execute 32-bit code",
                      done.stdout)


class TimedOutTest(unittest.TestCase):
    def test_what_a_program_said_before_its_time_limit_reaches_ctests_output(self):
        with tempfile.TemporaryDirectory() as folder:
            loader = os.path.join(folder, "slow-loader")
            make_executable(loader, b'#!/bin/sh\necho "stuck on the second step" >&2\nexec sleep 60\n')
            prefix = os.path.join(folder, "prefix")
            os.makedirs(prefix)
            open(os.path.join(prefix, ".orvandel-ready"), "w").close()
            with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
                f.write(f'add_test(slow "bash" "{os.path.join(ROOT, "scripts", "wine-run.sh")}" "--arch=x86_64" '
                        f'"{prefix}" "slow_tests.exe")\n'
                        f'set_tests_properties(slow PROPERTIES TIMEOUT 3 ENVIRONMENT "ORVANDEL_WINE64_LOADER={loader}")\n')
            done = subprocess.run(["ctest", "--test-dir", folder, "--output-on-failure"], stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=LIMIT)
        self.assertIn("***Timeout", done.stdout)
        self.assertIn("stuck on the second step", done.stdout)


if __name__ == "__main__":
    unittest.main()
