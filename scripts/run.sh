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
# current folder of its own: the program writes 7z.dll there while it runs.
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
echo "run: no display; starting Orvandel ($flavour) under Xvfb"
bash "$root/scripts/test-env.sh" --only="$flavour" "$root/$build" bash -c '
  set -u
  "$ORVANDEL_RUN_WINE" "$ORVANDEL_RUN_ARCH" "$ORVANDEL_RUN_PREFIX" 96 explorer /desktop=Orvandel,1024x768 "$ORVANDEL_RUN_EXE" \
    </dev/null >/dev/null 2>&1 &
  started=$!
  for _ in $(seq 300); do [ -f 7z.dll ] && break; sleep 0.1; done
  sleep 5   # the tools are unpacked and the main window is shown
  import -window root "$ORVANDEL_RUN_SHOT"
  # Closed as a person closes it, so the clean-up runs; taskkill must run on that desktop to
  # see the window. The clean-up deletes 7z.dll last but one.
  "$ORVANDEL_RUN_WINE" "$ORVANDEL_RUN_ARCH" "$ORVANDEL_RUN_PREFIX" 96 explorer /desktop=Orvandel,1024x768 taskkill /im Orvandel.exe \
    </dev/null >/dev/null 2>&1 &
  for _ in $(seq 300); do [ -f 7z.dll ] || break; sleep 0.1; done
  [ -f 7z.dll ] && echo "run: Orvandel did not close" >&2
  kill "$started" 2>/dev/null || true
'
echo "run: screenshot of the running program: $shot"
