#!/usr/bin/env bash
# make test, inside test-env.sh: CTest over the native build and each Windows flavour that
# runs on this machine (ORVANDEL_FLAVOURS), in one summary.   run-tests.sh BUILD [ctest args]
set -euo pipefail
build=$(realpath -m "$1"); shift
{
  echo 'subdirs("native")'
  for flavour in ${ORVANDEL_FLAVOURS:?}; do echo "subdirs(\"$flavour\")"; done
} >"$build/CTestTestfile.cmake"
echo "run-tests: native tests and the Windows flavours ${ORVANDEL_FLAVOURS// / and }"
# CTest lists each test program's tests first; a program whose listing failed or came back
# empty would drop out of the run without a word, so the run stops here and names it.
listing=$(mktemp)
ctest --test-dir "$build" -N >"$listing" 2>&1 || true
if grep -q "Error running test executable" "$listing"; then
  grep -A4 "Error running test executable" "$listing" >&2
  echo "run-tests: a test program's listing failed" >&2
  rm -f "$listing"
  exit 1
fi
rm -f "$listing"
dirs=("$build/native")
for flavour in $ORVANDEL_FLAVOURS; do dirs+=("$build/$flavour"); done
here=$(dirname "$(realpath "$0")")
python3 "$here/check-test-lists.py" "${dirs[@]}"
for flavour in $ORVANDEL_FLAVOURS; do bash "$here/check-main-path.sh" "$build/$flavour"; done
status=0
# A -R that matches nothing (a typo in a focused run) fails instead of passing on no test.
ctest --test-dir "$build" --output-on-failure --no-tests=error "$@" || status=$?
# The 32-bit flavour is the program that ships: a run without it says so last, and still checks
# the image it cannot execute against the 64-bit one. Where this machine cannot execute 32-bit
# code, its main-path tests run in an emulated machine (emulated-tests.sh), unless
# ORVANDEL_NO_EMULATION=1. A whole run in which it passed leaves the stamp make dist asks for,
# which says how much of it ran; a run of it that fails takes an earlier stamp away.
stamp=$build/win32/tested.stamp
emulated=""
if [[ " $ORVANDEL_FLAVOURS " != *" win32 "* ]]; then
  if [ ! -f "$build/win32/Orvandel.exe" ]; then
    why="$build/win32/Orvandel.exe is not built"
  else
    runs=0
    why=$("$here/can-run.sh" i686) || runs=$?
    [ "$runs" -eq 0 ] && why="its probe was not run"
    if [ -f "$build/win64/Orvandel.exe" ]; then
      python3 "$here/check-image.py" "$build/win32/Orvandel.exe" "$build/win64/Orvandel.exe" >&2 || status=1
    else
      python3 "$here/check-image.py" --alone "$build/win32/Orvandel.exe" >&2 || status=1
      echo "check-image: $build/win64/Orvandel.exe is not built, so the 32-bit image was not compared with it" >&2
    fi
    if [ "$runs" -eq 1 ] || [ "${ORVANDEL_EMULATE_WIN32:-}" = 1 ]; then
      if [ "${ORVANDEL_NO_EMULATION:-}" = 1 ]; then
        why="${why:-ORVANDEL_EMULATE_WIN32=1}; ORVANDEL_NO_EMULATION=1 skipped the emulated machine"
      else
        emulated=$(mktemp)
      fi
    fi
  fi
fi
if [ -n "$emulated" ]; then
  echo "run-tests: the 32-bit flavour's main-path tests in an emulated machine (scripts/emulated-tests.sh)"
  machine=0
  bash "$here/emulated-tests.sh" "$build" "$@" 2>&1 | tee "$emulated" || machine=${PIPESTATUS[0]}
  read -r ran of_all < <(sed -n 's/^emulated-tests: \([0-9]*\) of \([0-9]*\)$/\1 \2/p' "$emulated" | tail -n 1) || true
  failed=$(sed -n '/tests FAILED:$/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$emulated" | paste -sd ' ')
  rm -f "$emulated"
  if [ "$machine" -eq 0 ] && [ -n "${ran:-}" ]; then
    echo "the 32-bit flavour ran $ran main-path tests in an emulated machine, 0 failed; its other $((of_all - ran)) tests were not run here" >&2
    [ "$status" -eq 0 ] && [ $# -eq 0 ] &&
      { bash "$here/tested-stamp.sh" "$build/win32/Orvandel.exe"
        echo "tests main paths, emulated: $ran of $of_all"; } >"$stamp"
  else
    status=1
    rm -f "$stamp"
    if [ -n "${ran:-}" ]; then
      echo "the 32-bit flavour FAILED in an emulated machine: ${failed:-CTest ended with $machine} (of $ran main-path tests; its other $((of_all - ran)) were not run here)" >&2
    else
      echo "the 32-bit flavour, the program that ships, was NOT tested: the emulated machine failed (exit $machine; its reason is above)" >&2
    fi
  fi
elif [[ " $ORVANDEL_FLAVOURS " != *" win32 "* ]]; then
  echo "the 32-bit flavour, the program that ships, was NOT tested here: $why" >&2
elif [ "$status" -ne 0 ]; then
  rm -f "$stamp"
elif [ $# -eq 0 ]; then
  { bash "$here/tested-stamp.sh" "$build/win32/Orvandel.exe"; echo "tests all"; } >"$stamp"
fi
exit "$status"
