#!/usr/bin/env python3
"""The end of a test run (scripts/run-tests.sh): when the 32-bit flavour did not run, its last
line on standard error says that the program that ships was not tested, and why; when it ran,
a whole run that passed leaves the stamp make dist asks for, and a run that failed takes an
earlier one away. Over
fabricated build folders (one passing or failing CTest test each, and the GoogleTest listing
check-test-lists.py asks for) and fake 32-bit loaders: run by CTest as native.scripts.run_tests."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from dist_test import pe  # beside this file
from wine_start_test import make_executable

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUN_TESTS = os.path.join(ROOT, "scripts", "run-tests.sh")
PE32 = pe(0x14C)  # a head check-image.py reads, built as a release is
NOT_TESTED = "the 32-bit flavour, the program that ships, was NOT tested here: "
SKIPPED = "; ORVANDEL_NO_EMULATION=1 skipped the emulated machine"

# The emulated machine as emulated.sh sees it from outside: the answer's folder is on the
# kernel's command line, the console is the serial file.
EMULATOR = r"""#!/bin/bash
run="" console=""
while [ $# -gt 0 ]; do
  case $1 in
    -append) for word in $2; do case $word in orvandel.run=*) run=${word#orvandel.run=} ;; esac; done; shift ;;
    -serial) console=${2#file:}; shift ;;
  esac
  shift
done
case $FAKE_MODE in
  panic) echo "Kernel panic - not syncing: the stand-in's own" >"$console"; exit 1 ;;
  pass) touch "$run/started"
        printf '1/3 Test #1: win32.Fake.Passes ... Passed\nemulated-tests: 3 of 10\n' >"$run/output"
        echo 0 >"$run/status" ;;
  fail) touch "$run/started"
        printf 'The following tests FAILED:\n\t  2 - win32.Fake.Fails (Failed)\nemulated-tests: 3 of 10\n' >"$run/output"
        echo 8 >"$run/status" ;;
esac
"""

# What gtest_discover_tests(... DISCOVERY_MODE PRE_TEST) leaves, reduced to what the guard reads.
INCLUDE = 'if(EXISTS "{program}")\n  gtest_discover_tests_impl(\n    CTEST_FILE [==[{tests}]==]\n  )\nendif()\n'


class RunTestsEnd(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.loaders = {
            # Bytes no machine executes: execve fails with "Exec format error".
            "unrunnable": (b"\x7fELF" + b"\xff" * 60),
            # A 32-bit loader that starts: this machine could run the flavour.
            "working": b"#!/bin/sh\necho wine-8.0\n",
        }

    def loader(self, kind):
        path = os.path.join(self.tmp.name, f"{kind}-loader")
        make_executable(path, self.loaders[kind])
        return path

    def flavour(self, build, name, passes=True, image=None):
        """A flavour's folder as CTest and the guard see it: one test, one listed program, and
        Orvandel.exe's bytes when given."""
        folder = os.path.join(build, name)
        tests = os.path.join(folder, "tests", "core")
        os.makedirs(tests)
        exe, listing = os.path.join(tests, "core_tests.exe"), os.path.join(tests, "core_tests[1]_tests.cmake")
        open(exe, "wb").close()
        with open(listing, "w") as f:
            f.write("add_test( [=[Text.Lines]=] core_tests)\n")
        with open(os.path.join(tests, "core_tests[1]_include.cmake"), "w") as f:
            f.write(INCLUDE.format(program=exe, tests=listing))
        with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
            f.write(f'add_test({name}.fake "{"true" if passes else "false"}")\n')
            f.write(f'set_tests_properties({name}.fake PROPERTIES LABELS main-path)\n')
        with open(os.path.join(folder, "main-path.txt"), "w") as f:
            f.write(f"{name}.fake\n")
        if image is not None:
            with open(os.path.join(folder, "Orvandel.exe"), "wb") as f:
                f.write(image)

    def run_tests(self, build, flavours, loader32, *arguments, env=None):
        # The emulated machine only where a row asks for it.
        env = {**os.environ, "ORVANDEL_FLAVOURS": flavours, "ORVANDEL_WINE32_LOADER": loader32,
               "ORVANDEL_NO_EMULATION": "1", **(env or {})}
        env.pop("ORVANDEL_EMULATE_WIN32", None)
        return subprocess.run(["bash", RUN_TESTS, build, *arguments], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)

    def test_a_run_without_the_32_bit_flavour_says_so_last_with_its_reason(self):
        # (label, win32 image, win64 image, the native test passes, 32-bit loader, the reason, exit code)
        cases = [
            ("the 32-bit program is not built", None, None, True, "working",
             "{build}/win32/Orvandel.exe is not built", 0),
            ("this machine cannot execute 32-bit code", PE32, None, True, "unrunnable",
             "{loader} does not start: Exec format error" + SKIPPED, 0),
            ("it could run here, but the run left it out", PE32, None, True, "working",
             "its probe was not run", 0),
            # After CTest's report of a failure and check-image's of a broken image: still last.
            ("a test failed and the image check too", b"MZ" + bytes(62), b"MZ" + bytes(62), False, "unrunnable",
             "{loader} does not start: Exec format error" + SKIPPED, 1),
        ]
        for label, image32, image64, passes, kind, reason, code in cases:
            with self.subTest(label):
                build = os.path.join(self.tmp.name, label.replace(" ", "-"))
                self.flavour(build, "native", passes)
                self.flavour(build, "win64", image=image64)
                if image32 is not None:
                    os.makedirs(os.path.join(build, "win32"))
                    with open(os.path.join(build, "win32", "Orvandel.exe"), "wb") as f:
                        f.write(image32)
                loader = self.loader(kind)
                done = self.run_tests(build, "win64", loader)
                self.assertEqual(done.returncode, code, done.stdout + done.stderr)
                self.assertIn("native.fake", done.stdout, "the tests ran")
                lines = done.stderr.splitlines()
                self.assertEqual(lines[-1], NOT_TESTED + reason.format(build=build, loader=loader))
                self.assertEqual(sum(NOT_TESTED in line for line in lines + done.stdout.splitlines()), 1)
                if image64 is not None:
                    self.assertIn("check-image: not a PE file", done.stderr, "the image is still checked")
                elif image32 is not None:
                    self.assertIn(f"check-image: {build}/win64/Orvandel.exe is not built, so the 32-bit image was "
                                  "not compared with it", done.stderr)
                self.assertFalse(os.path.exists(os.path.join(build, "win32", "tested.stamp")))

    def test_a_run_of_the_32_bit_flavour_does_not_say_it_and_stamps_only_a_whole_pass(self):
        # (label, the tests pass, CTest arguments, the stamp after the run: fresh, gone or the earlier one)
        cases = [
            ("a whole run passed", True, [], "fresh"),
            ("a whole run failed", False, [], "gone"),
            ("a focused run failed", False, ["-R", "fake"], "gone"),
            ("a focused run passed", True, ["-R", "fake"], "earlier"),
        ]
        for label, passes, arguments, after in cases:
            with self.subTest(label):
                build = os.path.join(self.tmp.name, label.replace(" ", "-"))
                self.flavour(build, "native")
                self.flavour(build, "win32", passes, image=b"MZ")
                stamp = os.path.join(build, "win32", "tested.stamp")
                earlier = "commit 0000000\nimage 0000\n"  # of a run before the image changed
                with open(stamp, "w") as f:
                    f.write(earlier)
                done = self.run_tests(build, "win32", self.loader("working"), *arguments)
                self.assertEqual(done.returncode == 0, passes, done.stdout + done.stderr)
                self.assertIn("win32.fake", done.stdout)
                self.assertNotIn("NOT tested", done.stdout + done.stderr)
                if after == "gone":
                    self.assertFalse(os.path.exists(stamp), "a failing run takes the earlier stamp away")
                    continue
                with open(stamp) as f:
                    self.assertEqual(f.read(), earlier if after == "earlier" else subprocess.run(
                        ["bash", os.path.join(ROOT, "scripts", "tested-stamp.sh"),
                         os.path.join(build, "win32", "Orvandel.exe")],
                        capture_output=True, text=True, check=True).stdout + "tests all\n")

    def emulator(self, mode):
        """A stand-in for QEMU that plays the emulated machine from the outside: it reads where
        emulated.sh wants the answer from the kernel's command line, and gives one by mode."""
        path = os.path.join(self.tmp.name, f"{mode}-emulator")
        make_executable(path, EMULATOR.encode())
        return path

    def test_where_32_bit_code_cannot_run_the_emulated_machine_runs_its_main_paths_or_the_run_says_why(self):
        kernel = any(name.startswith("vmlinuz-") and os.access(os.path.join("/boot", name), os.R_OK)
                     for name in os.listdir("/boot")) if os.path.isdir("/boot") else False
        # (label, emulator mode or None for ORVANDEL_NO_EMULATION=1, exit code, last line, also said,
        #  the stamp's last line after the run or None for no stamp)
        cases = [
            ("skipped by the setting", None, 0, NOT_TESTED + "{loader} does not start: Exec format error" + SKIPPED,
             None, None),
            ("no emulator to start", "missing", 1,
             "the 32-bit flavour, the program that ships, was NOT tested: the emulated machine failed (exit 97; "
             "its reason is above)", "emulated: ", None),
            ("the machine does not come up", "panic", 1,
             "the 32-bit flavour, the program that ships, was NOT tested: the emulated machine failed (exit 97; "
             "its reason is above)", "Kernel panic - not syncing: the stand-in's own", None),
            ("its main paths pass", "pass", 0,
             "the 32-bit flavour ran 3 main-path tests in an emulated machine, 0 failed; its other 7 tests were "
             "not run here", "win32.Fake.Passes", "tests main paths, emulated: 3 of 10"),
            ("one of them fails", "fail", 1,
             "the 32-bit flavour FAILED in an emulated machine: win32.Fake.Fails (of 3 main-path tests; its "
             "other 7 were not run here)", "win32.Fake.Fails", None),
        ]
        for label, mode, code, last, said, stamp_line in cases:
            with self.subTest(label):
                if mode in ("panic", "pass", "fail") and not kernel:
                    self.skipTest("no kernel in /boot for the emulated machine (set-up installs it only where needed)")
                build = os.path.join(self.tmp.name, label.replace(" ", "-"))
                self.flavour(build, "native")
                self.flavour(build, "win64")
                os.makedirs(os.path.join(build, "win32"))
                with open(os.path.join(build, "win32", "Orvandel.exe"), "wb") as f:
                    f.write(PE32)
                loader = self.loader("unrunnable")
                env = {} if mode is None else {"ORVANDEL_NO_EMULATION": "",
                    "ORVANDEL_EMULATOR": os.path.join(self.tmp.name, "no-such-emulator") if mode == "missing"
                    else self.emulator(mode), "FAKE_MODE": mode}
                done = self.run_tests(build, "win64", loader, env=env)
                self.assertEqual(done.returncode, code, done.stdout + done.stderr)
                lines = done.stderr.splitlines()
                self.assertEqual(lines[-1], last.format(loader=loader), done.stdout + done.stderr)
                if said:
                    self.assertIn(said, done.stdout + done.stderr)
                stamp = os.path.join(build, "win32", "tested.stamp")
                if stamp_line is None:
                    self.assertFalse(os.path.exists(stamp))
                else:
                    with open(stamp) as f:
                        self.assertEqual(f.read().splitlines()[-1], stamp_line)
                self.assertEqual(os.listdir(os.path.join(build, ".emulated")) if os.path.isdir(
                    os.path.join(build, ".emulated")) else [], [] if mode in (None, "missing") else
                    [n for n in os.listdir(os.path.join(build, ".emulated")) if n.startswith("initramfs-")],
                    "no run folder stays behind")

    def test_the_emulated_machine_runs_a_command_in_the_callers_folder_with_its_output_and_exit_code(self):
        if not shutil.which("qemu-system-x86_64") or not glob.glob("/boot/vmlinuz-*"):
            self.skipTest("no emulated machine here (set-up installs it only where 32-bit code cannot run)")
        build = os.path.join(self.tmp.name, "build")  # under /tmp, which the machine has of its own
        os.makedirs(build)
        done = subprocess.run(["bash", os.path.join(ROOT, "scripts", "emulated.sh"), build, "120", "bash", "-c",
                               'echo "in $PWD as $(uname -m)"; /lib/ld-linux.so.2 --help | head -n 1; '
                               'echo made >"$0/made"; test -f "$1/scripts/emulated.sh" && echo "the tree is there"; '
                               'cat <(echo "as a shell script has it"); '
                               'exit 3', build, ROOT],
                              cwd=build, capture_output=True, text=True, timeout=400)
        self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
        self.assertIn(f"in {build} as x86_64", done.stdout)
        self.assertIn("Usage: /lib/ld-linux.so.2", done.stdout, "it executes 32-bit code")
        self.assertIn("the tree is there", done.stdout, "the source tree is shared, wherever it is")
        self.assertIn("as a shell script has it", done.stdout, "/dev/fd is there")
        with open(os.path.join(build, "made")) as f:
            self.assertEqual(f.read(), "made\n", "the build folder is shared read-write")
        self.assertEqual([n for n in os.listdir(os.path.join(build, ".emulated")) if n.startswith("run.")], [])

    def test_a_main_path_name_that_lists_no_test_fails_the_run(self):
        build = os.path.join(self.tmp.name, "renamed")
        self.flavour(build, "native")
        self.flavour(build, "win64")
        with open(os.path.join(build, "win64", "main-path.txt"), "a") as f:
            f.write("win64.Renamed.SinceItWasListed\n")
        done = self.run_tests(build, "win64", self.loader("unrunnable"))
        self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("named in a main-path list, but no such test is listed in", done.stderr)
        self.assertIn("  win64.Renamed.SinceItWasListed", done.stderr)
        self.assertNotIn("win64.fake", done.stdout, "before any test runs")

    def test_a_filter_that_matches_no_test_fails_the_run(self):
        build = os.path.join(self.tmp.name, "focused")
        self.flavour(build, "native")
        self.flavour(build, "win64")
        done = self.run_tests(build, "win64", self.loader("unrunnable"), "-R", "nothing-matches")
        self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("No tests were found", done.stdout + done.stderr)

    def test_make_test_runs_only_the_flavours_it_built(self):
        # A stale build/win32 beside a FLAVOURS=win64 build is neither run nor stamped.
        # (FLAVOURS, what test-env.sh is told)
        cases = [("win64", "--only=win64"), ("win32", "--only=win32"), ("win32 win64", None)]
        for flavours, only in cases:
            with self.subTest(flavours):
                done = subprocess.run(["make", "-n", "-C", ROOT, f"FLAVOURS={flavours}", "BUILD=build", "test"],
                                      capture_output=True, text=True, timeout=60)
                line = [line for line in done.stdout.splitlines() if "test-env.sh" in line]
                self.assertEqual(len(line), 1, done.stdout + done.stderr)
                if only is None:
                    self.assertNotIn("--only", line[0])
                else:
                    self.assertIn(f"test-env.sh {only} build ", line[0])


if __name__ == "__main__":
    unittest.main()
