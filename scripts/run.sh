#!/usr/bin/env bash
# make run: starts the built Orvandel under Wine in a virtual desktop (Wine-drawn frames) on
# the user's display; without a display, under Xvfb, where it takes a screenshot, says where
# it is and closes the program again.
#   run.sh [BUILD]      BUILD: the build folder (default "build")
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$(bash "$root/scripts/flavour.sh")
arch=--arch=$([ "$flavour" = win64 ] && echo x86_64 || echo i686)
win=$root/$build/$flavour
exe=$win/Orvandel.exe
[ -f "$exe" ] || { echo "run: $exe is missing: make build first" >&2; exit 1; }

# A prefix of its own, set up like the end-to-end tests' (Wine's fonts, 96 DPI), and a
# current folder of its own, which the program leaves alone.
prefix=$win/wineprefix-run
wine_in_prefix=$root/tests/e2e/e2e-wine.sh
work=$win/run
mkdir -p "$work"
winexe="Z:${exe//\//\\}"
cd "$work"

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "run: Orvandel ($flavour) on $DISPLAY"
  exec "$wine_in_prefix" "$arch" "$prefix" 96 explorer /desktop=Orvandel,1024x768 "$winexe"
fi

shot=$win/run-screenshot.png
export ORVANDEL_RUN_SHOT=$shot ORVANDEL_RUN_ARCH=$arch ORVANDEL_RUN_PREFIX=$prefix ORVANDEL_RUN_WINE=$wine_in_prefix ORVANDEL_RUN_EXE=$winexe
export ORVANDEL_RUN_TRACE=$win/run-wine.log
echo "run: no display; starting Orvandel ($flavour) under Xvfb"
rm -f "$shot"
status=0
bash "$root/scripts/test-env.sh" --only="$flavour" "$root/$build" bash -c '
  set -u
  # The working folder, tmp-1voro in the prefix user'"'"'s TEMP: made by the deployment, gone
  # once the close has cleaned up. One left by a killed run is cleared first (the program
  # would empty it), so that what is seen below is this run'"'"'s.
  work() { find "$ORVANDEL_RUN_PREFIX/drive_c/users" -maxdepth 5 -type d -name tmp-1voro 2>/dev/null | head -n 1; }
  left=$(work); [ -n "$left" ] && rm -rf "$left"
  # Wine traces window creation, so the main window (class TfMain) is seen when it is made.
  WINEDEBUG=-all,+win "$ORVANDEL_RUN_WINE" "$ORVANDEL_RUN_ARCH" "$ORVANDEL_RUN_PREFIX" 96 \
    explorer /desktop=Orvandel,1024x768 "$ORVANDEL_RUN_EXE" </dev/null >/dev/null 2>"$ORVANDEL_RUN_TRACE" &
  started=$!
  wait_for() {  # wait_for SECONDS TEST...: polls the test every 0.2 s
    local tries=$(($1 * 5)); shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.2; done
    return 1
  }
  main_window() { grep -q "L\"TfMain\"" "$ORVANDEL_RUN_TRACE" 2>/dev/null; }
  working_folder() { [ -n "$(work)" ]; }
  no_working_folder() { [ -z "$(work)" ]; }
  # The first start of a prefix makes it, and a loaded machine is slow: the limits are wide.
  wait_for 120 working_folder || { echo "run: Orvandel did not start: no working folder" >&2; kill "$started"; exit 1; }
  wait_for 120 main_window || { echo "run: Orvandel showed no main window" >&2; kill "$started"; exit 1; }
  sleep 2  # its first paint
  import -window root "$ORVANDEL_RUN_SHOT"
  # Closed as a person closes it, so the clean-up runs; taskkill must run on that desktop to
  # see the window. The clean-up deletes the working folder.
  "$ORVANDEL_RUN_WINE" "$ORVANDEL_RUN_ARCH" "$ORVANDEL_RUN_PREFIX" 96 explorer /desktop=Orvandel,1024x768 taskkill /im Orvandel.exe \
    </dev/null >/dev/null 2>&1 &
  closed=0
  wait_for 60 no_working_folder && closed=1
  kill "$started" 2>/dev/null || true
  [ "$closed" = 1 ] || { echo "run: Orvandel did not close: its working folder $(work) is still there" >&2; exit 1; }
' || status=$?
[ -f "$shot" ] && echo "run: screenshot of the running program: $shot"
exit $status
