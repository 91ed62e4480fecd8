#!/usr/bin/env bash
# The 32-bit flavour's main-path tests (the CTest label main-path) in the emulated machine of
# scripts/emulated.sh, for a machine that cannot execute 32-bit code:
#   emulated-tests.sh BUILD [ctest args]
# CTest's output comes as it is written. The last line says what ran:
#   "emulated-tests: N of T" (N main-path tests of the flavour's T were run)
# and the exit code is CTest's, or 97 when the machine itself failed (emulated.sh).
# Inside, the flavour's prefixes are made first where they are missing (emulated-prefixes.sh)
# and kept under BUILD for the next run. ORVANDEL_EMULATED_LIMIT bounds the command inside, in
# seconds.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
case ${1:-} in
  --inside)
    build=$2; shift 2
    bash "$here/emulated-prefixes.sh" "$build/win32"
    exec bash "$here/test-env.sh" --only=win32 "$build" bash "$here/emulated-tests.sh" --in-env "$build" "$@" ;;
  --in-env) build=$2; shift 2 ;;
  *)
    build=$(realpath "$1"); shift
    exec bash "$here/emulated.sh" "$build" "${ORVANDEL_EMULATED_LIMIT:-2700}" \
        bash "$here/emulated-tests.sh" --inside "$build" "$@" ;;
esac
# Discovery lists each program's tests in the run itself (under Wine, so only here); a count
# from CTest's listing, which then holds them all.
count() { ctest --test-dir "$build/win32" -N "$@" 2>/dev/null | sed -n 's/^Total Tests: //p'; }
all=$(count)
main=$(count -L main-path "$@")
[ -n "$all" ] && [ -n "$main" ] || { echo "emulated-tests: CTest could not list the 32-bit flavour's tests" >&2; exit 1; }
bash "$here/check-main-path.sh" "$build/win32"
status=0
if [ "$main" -gt 0 ]; then
  ctest --test-dir "$build/win32" -L main-path --output-on-failure "$@" || status=$?
fi
echo "emulated-tests: $main of $all"
exit "$status"
