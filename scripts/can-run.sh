#!/usr/bin/env bash
# Tells whether this machine executes native code of an architecture, by starting a real
# program of it (Wine's own loader), never by looking at names:
#   can-run.sh i686|x86_64     exit 0 if it runs; else 1, with the reason on standard output
# Some hypervisors cannot execute 32-bit x86 code at all: there the 32-bit loader fails with
# "Exec format error", whatever packages are installed.
set -u
case ${1:-} in
  i686) loader=${ORVANDEL_WINE32_LOADER:-/usr/lib/wine/wine} ;;
  x86_64) loader=${ORVANDEL_WINE64_LOADER:-/usr/lib/wine/wine64} ;;
  *) echo "usage: can-run.sh i686|x86_64" >&2; exit 2 ;;
esac
[ -e "$loader" ] || { echo "$loader is not installed"; exit 1; }
# Started through execv, so a machine that cannot execute it says "Exec format error"
# instead of a shell's attempt to read the binary as a script.
if msg=$(timeout -k 2 10 python3 -c 'import os, sys
try:
    os.execv(sys.argv[1], sys.argv[1:])
except OSError as e:
    sys.exit(e.strerror)' "$loader" --version 2>&1); then
  exit 0
fi
msg=$(printf '%s' "$msg" | tail -n 1)
echo "$loader does not start${msg:+: $msg}"
exit 1
