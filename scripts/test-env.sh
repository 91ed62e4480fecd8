#!/usr/bin/env bash
# Runs a command (the test run, the benchmark, the program) with what the Windows side needs
# around it: for each Windows flavour built under BUILD that runs on this machine, its Wine
# prefix made ready and one wineserver kept for the whole run; an X display (Xvfb,
# started here) for the tests that open windows; and a hand for their Unix commands
# (unix-hand.sh), out of Wine.
#   test-env.sh [--only=win32|win64] BUILD command [args...]
# The command gets ORVANDEL_FLAVOURS, the flavours that run here ("win32 win64" or "win64").
# A built flavour is left out only when this machine cannot execute its architecture (a real
# start of Wine's loader fails with "Exec format error"). On any other failure (a loader
# missing, its interpreter missing, a probe that does not run in the prefix) this says why and
# exits 1 within a minute or so, as it does when no flavour runs, instead of dropping it (the
# 32-bit one is the program that ships) or leaving the tests to hang.
set -euo pipefail
only=""
case ${1:-} in --only=*) only=${1#--only=}; shift ;; esac
build=$(realpath -m "$1"); shift
here=$(dirname "$(realpath "$0")")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

arch_of() { [ "$1" = win64 ] && echo x86_64 || echo i686; }
probe_of() { echo "$build/$1/tests/helpers/wine_probe.exe"; }

# Whether this machine executes the flavour's architecture; if not, prints why and returns 1.
# A loader that cannot be started for another reason prints why and returns 3.
can_execute() {
  local arch why status=0
  arch=$(arch_of "$1")
  why=$("$here/can-run.sh" "$arch") || status=$?
  [ "$status" -eq 0 ] && return 0
  [ "$status" -eq 1 ] && [ "$arch" = i686 ] && why="this machine cannot execute 32-bit code ($why)"
  echo "$why"
  [ "$status" -eq 1 ] && return 1
  return 3
}

# Starts the flavour's probe in its prefix; on failure prints why and returns 1.
try_flavour() {
  local flavour=$1 arch log
  arch=$(arch_of "$flavour")
  log=$(mktemp)
  # Into a file, not a pipe: Wine's services would hold a pipe open after the probe ends.
  if timeout -k 5 170 "$here/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$(probe_of "$flavour")" \
       </dev/null >"$log" 2>&1 && grep -q "wine_probe ${flavour#win}-bit" "$log"; then
    rm -f "$log"
    return 0
  fi
  echo "its probe did not run under Wine: $(tail -n 1 "$log")"
  rm -f "$log"
  return 1
}

built=() ran=() skipped=() broken=()
for flavour in win32 win64; do
  [ -n "$only" ] && [ "$flavour" != "$only" ] && continue
  [ -f "$(probe_of "$flavour")" ] || continue
  built+=("$flavour")
  status=0
  if [ "$flavour" = win32 ] && [ "${ORVANDEL_EMULATE_WIN32:-}" = 1 ] && [ -z "${ORVANDEL_EMULATED:-}" ]; then
    skipped+=("win32: ORVANDEL_EMULATE_WIN32=1 gives it to the emulated machine")
    continue
  fi
  why=$(can_execute "$flavour") || status=$?
  if [ "$status" -eq 1 ]; then skipped+=("$flavour: $why")
  elif [ "$status" -ne 0 ]; then broken+=("$flavour: $why")
  elif why=$(try_flavour "$flavour"); then ran+=("$flavour")
  else broken+=("$flavour: $why"); fi
done

if [ ${#broken[@]} -gt 0 ]; then
  echo "test-env: Wine cannot start a flavour built here, and not because this machine cannot execute it, so no test runs:" >&2
  printf '  %s\n' "${broken[@]}" >&2
  exit 1
fi
if [ ${#ran[@]} -eq 0 ]; then
  if [ ${#built[@]} -eq 0 ]; then
    echo "test-env: no Windows flavour is built under $build${only:+ ($only asked for)}" >&2
  elif [ "${built[*]}" = win32 ] && [[ ${skipped[0]} == *"cannot execute 32-bit code"* ]]; then
    echo "test-env: this machine cannot execute 32-bit code and the 64-bit flavour is not built" \
         "(${skipped[0]#win32: })" >&2
  else
    echo "test-env: Wine cannot start, so no Windows test can run:" >&2
    printf '  %s\n' "${skipped[@]}" >&2
  fi
  exit 1
fi
if [ ${#skipped[@]} -eq 0 ]; then
  echo "test-env: Windows flavours run here: ${ran[*]} (each started its probe under Wine)"
else
  echo "test-env: Windows flavours run here: ${ran[*]}; not run: ${skipped[*]}"
fi
export ORVANDEL_FLAVOURS="${ran[*]}"

# Runs of the same build share its prefixes (a focused test run beside a whole one, a benchmark
# beside the tests): each says it runs in BUILD/.runs/PID, and a server goes only when no other
# run is alive, or one run would end the servers another still uses.
# The emulated machine shares the build folder but not the processes: its runs keep their own.
runs=$build/.runs${ORVANDEL_EMULATED:+-emulated}
mkdir -p "$runs"
echo $$ >"$runs/$$"
others_run() {
  local file pid
  for file in "$runs"/*; do
    pid=${file##*/}
    [ "$pid" = $$ ] || [ ! -f "$file" ] && continue
    kill -0 "$pid" 2>/dev/null && return 0
    rm -f "$file"
  done
  return 1
}

# Every prefix the run used ends with it, however it ends: the main ones and those the
# end-to-end tests made (wineprefix-e2e-*), whose servers Wine's services would keep alive.
cleanup() {
  local prefix
  rm -f "$runs/$$"
  if ! others_run; then
    for flavour in "${ran[@]}"; do
      for prefix in "$build/$flavour"/wineprefix "$build/$flavour"/wineprefix-*/; do
        [ -d "$prefix" ] && WINEPREFIX=${prefix%/} wineserver -k 2>/dev/null || true
      done
    done
  fi
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${hand_pid:-}" ] && kill "$hand_pid" 2>/dev/null || true
  [ -n "${hand:-}" ] && rm -rf "$hand" || true
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -z "${ORVANDEL_USE_DISPLAY:-}" ]; then
  display=""
  for n in $(seq 91 120); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
for flavour in "${ran[@]}"; do
  prefix=$build/$flavour/wineprefix
  # One server for the whole run: a stale one goes at once (-k, never a wait on it), unless
  # another run uses it.
  others_run || WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -p 2>/dev/null || true
  # Wine's services start with the first program and inherit its standard handles: start them
  # here on /dev/null, or they would hold a test's output pipe open for the whole run.
  timeout -k 5 60 "$here/wine-run.sh" --arch="$(arch_of "$flavour")" "$prefix" cmd /c exit 0 \
    </dev/null >/dev/null 2>&1 || true
done
# The tests' Unix commands run out here, not through Wine (test::RunUnix).
hand=$(mktemp -d "$build/.unix-hand.XXXXXX")
"$here/unix-hand.sh" "$hand" </dev/null >/dev/null 2>&1 &
hand_pid=$!
export ORVANDEL_UNIX_HAND=$hand
"$@"
