#!/usr/bin/env bash
# Checks a published release by building it again: the commit its BUILD.txt names, cloned into
# a fresh folder, built by make dist's own rule with the release's settings and time, and the
# new zip compared with the published one byte for byte (check-dist.py --against, which names
# the first differing file and offset), their SHA-256 printed; the packages beside ZIP
# (-x86.msi, -x64.msi) are compared too, a signed release's but for its signatures.
#   check-release.sh Orvandel-<version>.zip [REPOSITORY]
# REPOSITORY (this clone by default) must hold that commit. Needs what make setup installs.
set -euo pipefail
zip=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
repo=${2:-$(dirname "$here")}
info=$(unzip -p "$zip" '*/BUILD.txt' | tr -d '\r')
commit=$(printf '%s\n' "$info" | sed -n 's/^commit //p')
epoch=$(printf '%s\n' "$info" | sed -n 's/^SOURCE_DATE_EPOCH=//p')
[ -n "$commit" ] && [ -n "$epoch" ] || { echo "check-release: $zip has no BUILD.txt naming its commit" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q "$commit"
echo "check-release: rebuilding $commit in $work/src"
bash "$work/src/scripts/setup.sh"
SOURCE_DATE_EPOCH=$epoch bash "$work/src/scripts/dist.sh" --same-as "$zip" "$work/src/build"
echo "check-release: published $(sha256sum <"$zip" | cut -d' ' -f1)"
