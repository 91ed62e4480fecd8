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
exec ctest --test-dir "$build" --output-on-failure "$@"
