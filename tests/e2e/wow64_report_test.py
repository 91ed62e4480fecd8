#!/usr/bin/env python3
"""The 32-bit program in a 64-bit Wine prefix, where the system shows SysWOW64 under the name of
System32: /report of a licence given as C:\\Windows\\System32\\... reads the one the 64-bit
platform sees there, and its report goes next to it, not into SysWOW64.

wow64_report_test.py ORVANDEL-EXE SOURCE-DIR SCRATCH-DIR
"""
import os
import shutil
import subprocess
import sys

exe, source, scratch = sys.argv[1:4]
prefix = os.path.join(scratch, "prefix64")
env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
           LC_ALL="ru_RU.UTF-8")
fixed = ["setarch", "-R"] if subprocess.run(["setarch", "-R", "true"], capture_output=True).returncode == 0 else []


def main():
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(scratch, exist_ok=True)
    subprocess.run(fixed + ["/usr/lib/wine/wine64", "wineboot", "-i"], env=dict(env, WINELOADER="/usr/lib/wine/wine64"),
                   capture_output=True, timeout=180)
    windows = os.path.join(prefix, "drive_c", "windows")
    if not os.path.isdir(os.path.join(windows, "syswow64")):
        print("FAILED: no 64-bit prefix could be made", file=sys.stderr)
        return 1
    native, wow = os.path.join(windows, "system32"), os.path.join(windows, "syswow64")
    shutil.copy(os.path.join(source, "samples", "shop.lic"), os.path.join(native, "orvandel-probe.lic"))
    shutil.copy(os.path.join(source, "samples", "tiny.lic"), os.path.join(wow, "orvandel-probe.lic"))
    run = subprocess.run(fixed + ["/usr/lib/wine/wine", exe, "/report", "C:\\Windows\\System32\\orvandel-probe.lic"],
                         env=env, capture_output=True, timeout=180)
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
    said = run.stdout.decode("cp1251", errors="replace")
    problems = []
    if run.returncode != 0:
        problems.append("exit code %d: %r %r" % (run.returncode, said, run.stderr[-500:]))
    if "PIN-код 123-456-789-012-345" not in said:
        problems.append("not the 64-bit platform's licence: %r" % said)
    if not os.path.exists(os.path.join(native, "orvandel-probe_DECODE_INFO.txt")):
        problems.append("no report next to the licence in the real System32")
    if os.path.exists(os.path.join(wow, "orvandel-probe_DECODE_INFO.txt")):
        problems.append("a report in SysWOW64")
    shutil.rmtree(prefix, ignore_errors=True)
    for problem in problems:
        print("FAILED " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
