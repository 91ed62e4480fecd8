#!/usr/bin/env python3
"""The guard that a run of the tests holds every test program's tests (scripts/check-test-lists.py),
over fabricated build folders laid out as CTest's GoogleTest listing leaves them: run by CTest as
native.scripts.check_test_lists."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GUARD = os.path.join(ROOT, "scripts", "check-test-lists.py")

# The shape of the include file gtest_discover_tests(... DISCOVERY_MODE PRE_TEST) generates.
INCLUDE = """if(EXISTS "{program}")
  if(NOT EXISTS "{tests}" OR
     NOT "{tests}" IS_NEWER_THAN "{program}" OR
     NOT "{tests}" IS_NEWER_THAN "${{CMAKE_CURRENT_LIST_FILE}}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[{program}]==]
      CTEST_FILE [==[{tests}]==]
    )
  endif()
  include("{tests}")
else()
  add_test(core_tests_NOT_BUILT core_tests_NOT_BUILT)
endif()
"""
LISTED = "add_test( [=[Text.Lines]=] /b/core_tests [==[--gtest_filter=Text.Lines]==])\n"


class CheckTestLists(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def folder(self, label, include=None, program=True, listing=None, unlisted=None):
        """A flavour's build folder with one test program: its include file (INCLUDE unless
        given), the program unless missing, and its list of tests when given; `unlisted`, a
        program built beside it that no include names."""
        folder = os.path.join(self.tmp.name, label.replace(" ", "-"))
        tests_dir = os.path.join(folder, "tests", "core")
        os.makedirs(tests_dir)
        exe = os.path.join(tests_dir, "core_tests.exe")
        tests = os.path.join(tests_dir, "core_tests[1]_tests.cmake")
        if program:
            open(exe, "wb").close()
        if listing is not None:
            with open(tests, "w", encoding="utf-8") as f:
                f.write(listing)
        if include is None:
            include = INCLUDE.format(program=exe, tests=tests)
        if include is not False:
            with open(os.path.join(tests_dir, "core_tests[1]_include.cmake"), "w", encoding="utf-8") as f:
                f.write(include)
        if unlisted:
            os.makedirs(os.path.join(folder, "tests", "win"))
            open(os.path.join(folder, "tests", "win", unlisted), "wb").close()
        return folder, exe, tests

    def guard(self, *folders):
        return subprocess.run([sys.executable, GUARD, *folders], capture_output=True, text=True, timeout=60)

    def test_a_folder_passes_only_when_its_program_listed_a_test(self):
        # (label, how the folder is made, what the error names, or None when it passes)
        cases = [
            ("listing present", dict(listing=LISTED), None),
            ("empty listing", dict(listing=""), "{exe}: its test listing failed or came back empty"),
            ("program missing", dict(program=False, listing=LISTED), "{exe}: not built"),
            ("no listing", dict(include=False), "{folder}: no GoogleTest program is listed there"),
            ("unparsable include", dict(include='include("elsewhere.cmake")\n'),
             "core_tests[1]_include.cmake: a test listing script this cannot read"),
            # Its orvandel_gtest(...) line dropped: built, never listed, never run.
            ("a Windows test program without a listing", dict(listing=LISTED, unlisted="win_tests.exe"),
             "{folder}/tests/win/win_tests.exe: built, but no test listing names it"),
            ("a native one", dict(listing=LISTED, unlisted="win_tests"),
             "{folder}/tests/win/win_tests: built, but no test listing names it"),
        ]
        for label, made, error in cases:
            with self.subTest(label):
                folder, exe, tests = self.folder(label, **made)
                done = self.guard(folder)
                if error is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, "")
                    continue
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(error.format(exe=exe, folder=folder), done.stderr)

    def test_an_empty_listing_is_removed_so_the_next_run_lists_again(self):
        folder, _, tests = self.folder("empty", listing="")
        self.assertEqual(self.guard(folder).returncode, 1)
        self.assertFalse(os.path.exists(tests))

    def test_one_silent_folder_fails_the_run_of_several(self):
        good, _, _ = self.folder("good", listing=LISTED)
        bare = os.path.join(self.tmp.name, "bare")
        os.makedirs(bare)
        done = self.guard(good, bare)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.strip().splitlines(),
                         [f"run-tests: no test was heard from {bare}: no GoogleTest program is listed there"])


if __name__ == "__main__":
    unittest.main()
