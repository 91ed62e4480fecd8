#!/usr/bin/env python3
"""make run without a display, as README's first command runs on a fresh machine: the program
is started under Xvfb, its main window is seen and shot once painted, it is closed with its
close button, and its working folder is gone afterwards.
   make_run_test.py RUN.SH BUILD FLAVOUR"""
import os
import re
import struct
import subprocess
import sys
import unittest

RUN_SH, BUILD, FLAVOUR = sys.argv[1:4]
del sys.argv[1:4]
BUILD = os.path.realpath(BUILD)
# The main window's client area at 96 DPI, as its layout table gives it: the window with its
# frame is larger, the X screen (1024x768) is larger still.
CLIENT_96 = (472, 477)
SCREEN = (1024, 768)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    return struct.unpack(">II", head[16:24])


def colours(path):
    out = subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True, check=True)
    return int(out.stdout.strip())


def working_folders(prefix):
    found = []
    for top, dirs, _ in os.walk(os.path.join(prefix, "drive_c", "users")):
        found += [os.path.join(top, d) for d in dirs if d == "tmp-1voro"]
    return found


class MakeRunWithoutADisplay(unittest.TestCase):
    def test_shows_the_main_window_shoots_it_and_closes_it_clean(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["ORVANDEL_RUN_FLAVOUR"] = FLAVOUR
        run = subprocess.run(["bash", RUN_SH, BUILD], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=280)
        said = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, f"make run must end with 0; it said:\n{said}")
        seen = re.search(r'^run: main window "(.*)", (\d+)x(\d+) at', run.stdout, re.M)
        self.assertIsNotNone(seen, f"make run must say which window it saw:\n{said}")
        self.assertEqual(seen.group(1), "Orvandel", "the window seen must be the main window, by its caption")

        shot = os.path.join(BUILD, FLAVOUR, "run-screenshot.png")
        size = png_size(shot)
        self.assertEqual(size, (int(seen.group(2)), int(seen.group(3))), "the shot is of the window, cut to its size")
        self.assertTrue(CLIENT_96[0] < size[0] < SCREEN[0] and CLIENT_96[1] < size[1] < SCREEN[1],
                        f"a {size} shot is not the main window with its frame")
        # An empty desktop, or a window not yet painted, is a few flat colours; buttons, text and
        # the logo are many.
        self.assertGreater(colours(shot), 20, "the shot must show the painted window")

        prefix = os.path.join(BUILD, FLAVOUR, "wineprefix-run")
        self.assertEqual(working_folders(prefix), [], "the close must remove the working folder")


if __name__ == "__main__":
    unittest.main()
