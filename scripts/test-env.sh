#!/usr/bin/env bash
# Runs a command (the test run) with what the Windows tests need around it: the project's
# Wine prefix made ready, one wineserver kept for the whole run, and an X display (Xvfb,
# started here) for the tests that open windows.
#   test-env.sh WINEPREFIX command [args...]
set -euo pipefail
export WINEPREFIX=$(realpath -m "$1"); shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(dirname "$(realpath "$0")")

# The prefix is made once, before any test, so no test pays its 15 s.
"$here/wine-run.sh" "$WINEPREFIX" cmd /c exit 0 >/dev/null 2>&1 || true

display=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ -z "${ORVANDEL_USE_DISPLAY:-}" ]; then
  for n in $(seq 91 120); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
wineserver -w 2>/dev/null || true   # let the prefix's own server go, then keep one
wineserver -p
# Wine's services start with the first program and inherit its standard handles: start them
# here on /dev/null, or they would hold a test's output pipe open for the whole run.
"$here/wine-run.sh" "$WINEPREFIX" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
"$@"
