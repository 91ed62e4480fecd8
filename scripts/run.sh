#!/usr/bin/env bash
# make run: starts the built Orvandel under Wine in a virtual desktop (Wine-drawn frames) on
# the user's display; without a display, under Xvfb, where it takes a screenshot, says where
# it is and closes the program again.
#   run.sh [BUILD]      BUILD: the build folder (default "build")
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${ORVANDEL_RUN_FLAVOUR:-$(bash "$root/scripts/flavour.sh")}
arch=--arch=$([ "$flavour" = win64 ] && echo x86_64 || echo i686)
case $build in /*) ;; *) build=$root/$build ;; esac
win=$build/$flavour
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
watch=$win/tests/helpers/window_watch.exe
[ -f "$watch" ] || { echo "run: $watch is missing: make run builds it" >&2; exit 1; }
export ORVANDEL_RUN_SHOT=$shot ORVANDEL_RUN_ARCH=$arch ORVANDEL_RUN_PREFIX=$prefix ORVANDEL_RUN_WINE=$wine_in_prefix
export ORVANDEL_RUN_EXE=$winexe ORVANDEL_RUN_WATCH="Z:${watch//\//\\}" ORVANDEL_RUN_LOG=$win/run-wine.log
echo "run: no display; starting Orvandel ($flavour) under Xvfb"
rm -f "$shot"
status=0
bash "$root/scripts/test-env.sh" --only="$flavour" "$build" bash -c '
  set -u
  # The working folder, tmp-1voro in the prefix user'"'"'s TEMP: made by the deployment, gone
  # once the close has cleaned up. One left by a killed run is cleared first (the program
  # would empty it), so that what is seen below is this run'"'"'s.
  work() { find "$ORVANDEL_RUN_PREFIX/drive_c/users" -maxdepth 5 -type d -name tmp-1voro 2>/dev/null | head -n 1; }
  stale=$(work); [ -n "$stale" ] && rm -rf "$stale"
  in_prefix() { "$ORVANDEL_RUN_WINE" "$ORVANDEL_RUN_ARCH" "$ORVANDEL_RUN_PREFIX" 96 "$@"; }
  in_prefix explorer /desktop=Orvandel,1024x768 "$ORVANDEL_RUN_EXE" </dev/null >/dev/null 2>"$ORVANDEL_RUN_LOG" &
  started=$!
  # The window is asked, on its desktop, by a program of ours: shown (and painted), then
  # closed with its close button. The first start of a prefix makes it, and a loaded machine
  # is slow: the limit is wide.
  seen=$(mktemp)
  trap '"'"'rm -f "$seen"'"'"' EXIT
  watch() { in_prefix "$ORVANDEL_RUN_WATCH" Orvandel TfMain "$1" "$2" </dev/null >"$seen" 2>&1; }
  field() { sed -n "s/^$1=//p" "$seen" | tr -d "\r"; }
  # A run that fails ends what it started: every program of its own prefix.
  give_up() { echo "run: $1" >&2; WINEPREFIX=$ORVANDEL_RUN_PREFIX wineserver -k 2>/dev/null; kill "$started" 2>/dev/null; exit 1; }
  watch 180 shown || give_up "Orvandel showed no main window: $(tail -n 1 "$seen")"
  caption=$(field caption)
  read -r left top width height <<<"$(field window)"
  [ -n "$(work)" ] || give_up "Orvandel shows its window, but no working folder was made"
  # The desktop stands at the top left of the X screen, so the window is where it says.
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$ORVANDEL_RUN_SHOT"
  echo "run: main window \"$caption\", ${width}x${height} at ${left},${top}"
  watch 60 close || give_up "Orvandel did not end after its close: $(tail -n 1 "$seen")"
  code=$(field exit)
  wait_gone() { for _ in $(seq 100); do [ -z "$(work)" ] && return 0; sleep 0.2; done; return 1; }
  wait_gone; gone=$?
  kill "$started" 2>/dev/null || true
  [ "$code" = 0 ] || { echo "run: Orvandel ended with exit code $code after its close" >&2; exit 1; }
  [ "$gone" = 0 ] || { echo "run: Orvandel closed, but its working folder $(work) is still there" >&2; exit 1; }
  echo "run: closed with exit code 0; its working folder is gone"
' || status=$?
[ -f "$shot" ] && echo "run: screenshot of the running program: $shot"
exit $status
