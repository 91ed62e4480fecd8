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
python3 "$(dirname "$(realpath "$0")")/check-test-lists.py" "${dirs[@]}"
# A -R that matches nothing (a typo in a focused run) fails instead of passing on no test.
exec ctest --test-dir "$build" --output-on-failure --no-tests=error "$@"
