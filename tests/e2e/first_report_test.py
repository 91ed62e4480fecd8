#!/usr/bin/env python3
"""The first /report in a new Wine prefix, with another build's ring configuration and the
user's backup in place, decodes: the test makes a fresh prefix for every try. Half the tries
have no display, so no desktop can be had and no window made (as at a first start whose
desktop is not up yet, where CreateWindowExW failed without an error code and the run ended
with exit code 2 and the system's text for success): a run for a script needs none.

first_report_test.py WINE-RUN ARCH ORVANDEL-EXE SOURCE-DIR SCRATCH-DIR
"""
import os
import shutil
import subprocess
import sys
import time

wine_run, arch, exe, source, scratch = sys.argv[1:6]
TRIES = [("with the display", True), ("without a display", False)] * 2
USERS_OWN = b"users own configuration\r\n"


def another_builds_config():
    with open(os.path.join(source, "resources", "text", "CFG.txt"), "rb") as f:
        template = f.read()
    return template.replace(b"_DIR_", b"C:\\users\\other\\Temp\\tmp-1voro\\license-tools\\")


def one_try(number, label, display):
    prefix = os.path.join(scratch, "prefix-%d" % number)
    shutil.rmtree(prefix, ignore_errors=True)
    env = dict(os.environ)
    # The prefix is made, and a program run in it, by wine-run's first start.
    made = subprocess.run([wine_run, "--arch=" + arch, prefix, "cmd", "/c", "echo", "ready"],
                          env=env, capture_output=True, timeout=240)
    if made.returncode != 0:
        return "%s: the prefix could not be made: %s" % (label, made.stderr.decode(errors="replace"))
    ring = os.path.join(prefix, "drive_c", "ProgramData", "1C", "1CE")
    os.makedirs(ring, exist_ok=True)
    with open(os.path.join(ring, "ring-commands.cfg"), "wb") as f:
        f.write(another_builds_config())
    with open(os.path.join(ring, "ring-commands.cfg.bak"), "wb") as f:
        f.write(USERS_OWN)
    licences = os.path.join(scratch, "licences-%d" % number)
    shutil.rmtree(licences, ignore_errors=True)
    os.makedirs(licences)
    shutil.copy(os.path.join(source, "samples", "shop.lic"), licences)
    if not display:
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
    output = os.path.join(scratch, "output-%d.txt" % number)
    with open(output, "wb") as out:
        run = subprocess.run([wine_run, "--arch=" + arch, prefix, exe, "/report", "Z:" + licences.replace("/", "\\")],
                             env=env, stdout=out, stderr=subprocess.STDOUT, timeout=180)
    subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=prefix), capture_output=True, timeout=60)
    with open(output, "rb") as f:
        said = f.read().decode("cp1251", errors="replace")
    problems = []
    if run.returncode != 0:
        problems.append("exit code %d, said: %r" % (run.returncode, said))
    if "shop.lic - PIN-код 123-456-789-012-345" not in said:
        problems.append("no overview line: %r" % said)
    if not os.path.exists(os.path.join(licences, "shop_DECODE_INFO.txt")):
        problems.append("no report next to the licence")
    with open(os.path.join(ring, "ring-commands.cfg"), "rb") as f:
        if f.read() != USERS_OWN:
            problems.append("the user's configuration is not back")
    if os.path.exists(os.path.join(ring, "ring-commands.cfg.bak")):
        problems.append("a backup is left")
    shutil.rmtree(prefix, ignore_errors=True)
    return "; ".join(problems)


def main():
    os.makedirs(scratch, exist_ok=True)
    failures = []
    for number, (label, display) in enumerate(TRIES, 1):
        started = time.monotonic()
        failure = one_try(number, label, display)
        print("try %d %s: %s in %.1f s" % (number, label, failure or "decoded", time.monotonic() - started))
        if failure:
            failures.append("try %d %s: %s" % (number, label, failure))
    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
