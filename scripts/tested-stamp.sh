#!/usr/bin/env bash
# The stamp of a tested 32-bit build: what a make test in which every win32 test ran and
# passed, or its main-path tests in an emulated machine, leaves in BUILD/win32/tested.stamp, and
# what make dist asks of the build it packs.
#   tested-stamp.sh IMAGE     prints "commit <id>" and "image <SHA-256 of IMAGE>"
# run-tests.sh adds the line that says how much ran: "tests all", or "tests main paths,
# emulated: N of T".
# The commit is HEAD, with "+changes" when tracked files differ from it: such a tree is not
# that commit.
set -euo pipefail
root=$(dirname "$(dirname "$(realpath "$0")")")
commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo none)
[ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ] && commit+="+changes"
echo "commit $commit"
echo "image $(sha256sum <"$1" | cut -d' ' -f1)"
