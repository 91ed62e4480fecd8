#!/usr/bin/env python3
"""Tells whether every GoogleTest program of a build was heard from when CTest listed its tests.

   check-test-lists.py FOLDER...   exit 0 if each program listed a test; else 1, naming each one

CTest lists a program's tests as the run starts (DISCOVERY_MODE PRE_TEST) and keeps the list until
the program is rebuilt. A listing that came back empty with exit code 0 (a wineserver ended while
it ran) leaves an empty list, and every later run would pass without that program's tests. Such a
list is removed here, so that the next run lists the program again. A folder given that holds no
listing at all, or a listing script this cannot read, is an error too: either would let a run
pass without the tests it was meant to hold. So is a test program built there (a file named
*_tests or *_tests.exe) that no listing names: its orvandel_gtest(...) line was dropped."""
import os
import re
import sys


def files_below(folder, wanted):
    """The files below a build folder whose names `wanted` takes; Wine prefixes (whose drive
    links lead to the whole file system) are not entered."""
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("wineprefix"))
        for name in sorted(files):
            if wanted(name):
                yield os.path.join(root, name)


def includes(folder):
    return files_below(folder, lambda name: name.endswith("_include.cmake"))


def test_programs(folder):
    return files_below(folder, lambda name: name.endswith(("_tests", "_tests.exe")))


def silent_programs(folder):
    """Why each listing below the folder gave no test, or why the folder itself gives none."""
    if not os.path.isdir(folder):
        return [f"{folder}: no such build folder"]
    found = []
    listings = 0
    named = set()
    for include in includes(folder):
        listings += 1
        with open(include, encoding="utf-8") as f:
            text = f.read()
        exe = re.search(r'if\(EXISTS "([^"]+)"\)', text)
        tests = re.search(r"CTEST_FILE \[==\[(.*?)\]==\]", text)
        if not exe or not tests:
            found.append(f"{include}: a test listing script this cannot read")
            continue
        program, listing = exe.group(1), tests.group(1)
        named.add(os.path.realpath(program))
        if not os.path.exists(program):
            found.append(f"{program}: not built")
            continue
        listed = False
        if os.path.exists(listing):
            with open(listing, encoding="utf-8") as f:
                listed = "add_test(" in f.read()
        if not listed:
            found.append(f"{program}: its test listing failed or came back empty")
            if os.path.exists(listing):
                os.remove(listing)
    if listings == 0:
        found.append(f"{folder}: no GoogleTest program is listed there")
    for program in test_programs(folder):
        if os.path.realpath(program) not in named:
            found.append(f"{program}: built, but no test listing names it")
    return found


def main(folders):
    silent = [line for folder in folders for line in silent_programs(folder)]
    for line in silent:
        print(f"run-tests: no test was heard from {line}", file=sys.stderr)
    return 1 if silent else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
