#!/usr/bin/env bash
# Tells whether every test named in a flavour's main-path list (main-path.txt, which CMake
# writes from the MAIN_PATH lists) is among the tests CTest lists with the label main-path:
# a name that lists none (a typo, a test renamed) would leave its behaviour out of the emulated
# runs without a word.   check-main-path.sh FLAVOUR-BUILD    exit 0, or 1 naming each one
set -euo pipefail
folder=$1
[ -f "$folder/main-path.txt" ] || { echo "check-main-path: $folder/main-path.txt is missing" >&2; exit 1; }
missing=$(comm -23 <(grep -v '^$' "$folder/main-path.txt" | sort -u) \
                   <(ctest --test-dir "$folder" -N -L main-path | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u))
[ -z "$missing" ] && exit 0
printf 'check-main-path: named in a main-path list, but no such test is listed in %s:\n' "$folder" >&2
printf '  %s\n' $missing >&2
exit 1
