#!/usr/bin/env bash
# Tells whether this machine executes native code of an architecture, by starting a real
# program of it (Wine's own loader), never by looking at names:
#   can-run.sh i686|x86_64     exit 0 if it runs; 1 if this machine cannot execute it; 3 if
#                              the loader fails for another reason; the reason on standard output
# Some hypervisors cannot execute 32-bit x86 code at all: there the 32-bit loader fails with
# "Exec format error", whatever packages are installed. Only that says the machine cannot: a
# loader that is missing, whose interpreter is missing, or that starts and fails is a broken
# installation, which must not pass for a machine that cannot execute the code.
set -u
case ${1:-} in
  i686) loader=${ORVANDEL_WINE32_LOADER:-/usr/lib/wine/wine} ;;
  x86_64) loader=${ORVANDEL_WINE64_LOADER:-/usr/lib/wine/wine64} ;;
  *) echo "usage: can-run.sh i686|x86_64" >&2; exit 2 ;;
esac
[ -e "$loader" ] || { echo "$loader is not installed"; exit 3; }
# Started straight by the kernel (no shell), so a machine that cannot execute it says "Exec
# format error" instead of a shell's attempt to read the binary as a script. Only the loader is
# bounded in time, not the interpreter that starts it: on a loaded machine a Python start (a
# pyenv shim) took 13 s, and a bound over both said a working loader did not start. A failed
# start says so on a line of its own, which nothing the loader prints can be taken for.
if msg=$(python3 -c 'import errno, subprocess, sys
try:
    subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=30, check=True)
except OSError as e:
    print(f"can-run: execv: {errno.errorcode.get(e.errno, e.errno)}: {e.strerror}")
    sys.exit(1)
except subprocess.TimeoutExpired:
    print("can-run: execv: ETIME: no answer within 30 s")
    sys.exit(1)
except subprocess.CalledProcessError as e:
    sys.exit(1)' "$loader" --version 2>&1); then
  exit 0
fi
msg=$(printf '%s' "$msg" | tail -n 1)
if [[ $msg == "can-run: execv: ENOEXEC: "* ]]; then
  echo "$loader does not start: ${msg#can-run: execv: ENOEXEC: }"
  exit 1
fi
msg=${msg#can-run: execv: *: }
echo "$loader does not start${msg:+: $msg}"
exit 3
