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
# Started through execv, so a machine that cannot execute it says "Exec format error"
# instead of a shell's attempt to read the binary as a script. A failed execv says so on a
# line of its own, which nothing the loader prints once started can be taken for.
if msg=$(timeout -k 2 10 python3 -c 'import errno, os, sys
try:
    os.execv(sys.argv[1], sys.argv[1:])
except OSError as e:
    print(f"can-run: execv: {errno.errorcode.get(e.errno, e.errno)}: {e.strerror}")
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
