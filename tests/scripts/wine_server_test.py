#!/usr/bin/env python3
"""The Wine harness and what outlives a test program: Wine's services, when a prefix's server
ended in the middle of a run (another run's clean-up ends every server of the build), and a
process the program started, such as a virtual desktop's explorer. Neither may hold the test's
output open once the program has ended.
   wine_server_test.py WINE-RUN.SH ARCH PREFIX EMIT.EXE"""
import os
import re
import subprocess
import sys
import threading
import time
import unittest

WINE_RUN, ARCH, PREFIX, EMIT = sys.argv[1:5]
del sys.argv[1:5]


def wine_run(*args, **kwargs):
    return subprocess.Popen(["bash", WINE_RUN, f"--arch={ARCH}", PREFIX, *args], stdin=subprocess.DEVNULL,
                            **kwargs)


def server_runs():
    """Whether a wineserver of the prefix runs: its current folder is named for the prefix's
    device and inode, as Wine names it."""
    info = os.stat(PREFIX)
    want = f"server-{info.st_dev:x}-{info.st_ino:x}"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            if re.fullmatch(r"wineserver(32|64)?", name) and os.path.basename(os.readlink(f"/proc/{pid}/cwd")) == want:
                return True
        except OSError:
            continue  # gone meanwhile, or not ours to read
    return False


def end_server():
    env = dict(os.environ, WINEPREFIX=PREFIX)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=30)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=30)


class ServerEndedMidRun(unittest.TestCase):
    def test_a_program_that_finds_no_server_has_its_output_closed_when_it_ends(self):
        # The prefix is made ready (the first time) and its server ended, as a clean-up does.
        subprocess.run(["bash", WINE_RUN, f"--arch={ARCH}", PREFIX, "cmd", "/c", "exit", "0"],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240)
        self.assertTrue(server_runs(), "the prefix's server runs once a program ran there")
        end_server()
        self.assertFalse(server_runs(), "the prefix's server was ended, as a clean-up ends it")

        # Its standard error is the one pipe that CTest reads, as it is for a test program.
        first = wine_run(EMIT, "e646f6e65", stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = first.stderr.read(4)
        # Another program keeps the same server busy afterwards, as the rest of a run does.
        other = wine_run(EMIT, "s30000", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            rest = []
            reader = threading.Thread(target=lambda: rest.append(first.stderr.read()), daemon=True)
            reader.start()
            first.wait(timeout=60)
            reader.join(timeout=20)
            self.assertEqual(said, b"done")
            self.assertFalse(reader.is_alive(),
                             "the program ended, but its output stayed open while the server runs on")
            self.assertEqual(rest, [b""])
            self.assertTrue(server_runs(), "the next program started the prefix's server again")
        finally:
            other.kill()
            end_server()


def end_processes_saying(word):
    """Ends the processes with this word as an argument of their own."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if word.encode() in f.read().replace(b" ", b"\0").split(b"\0"):
                    os.kill(int(pid), 9)
        except OSError:
            continue


class AProcessLeftRunning(unittest.TestCase):
    def test_does_not_hold_the_output_and_the_programs_error_output_comes_through(self):
        # Wine gives a started process its starter's Unix standard error, whatever handles the
        # starter passes: here a child on NUL, detached, that sleeps on after the program ends.
        # The child's last step, one emit does not know, names it for this test alone: another
        # run may do the same test at the same time.
        mark = f"z{os.getpid()}x{time.monotonic_ns()}"
        first = wine_run(EMIT, "e7374617274", f"bs61000,{mark}", "e646f6e65", "x3", stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
        try:
            out, err = first.communicate(timeout=40)
        except subprocess.TimeoutExpired:
            first.kill()
            self.fail("the program ended, but a process it started held its output open")
        finally:
            end_processes_saying(mark)
        self.assertEqual(first.returncode, 3)
        self.assertEqual(out, b"")
        self.assertRegex(err.decode(), r"^startdonewine-run: emit\.exe ended with status 3 after \d+ ms\n$")


if __name__ == "__main__":
    unittest.main()
