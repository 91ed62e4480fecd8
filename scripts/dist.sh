#!/usr/bin/env bash
# Builds a release: the 32-bit program with the maintainer's settings, packed with its guide,
# 7-Zip's notices and source, what a rebuild needs and the SHA-256 sums, then checked:
#   dist.sh BUILD                ->  BUILD/dist/Orvandel-<version>/ and BUILD/dist/Orvandel-<version>.zip
#   dist.sh --same-as ZIP BUILD  ->  the same from this tree with ZIP's settings, compared with ZIP
# Each build setting comes from the environment variable of its name, else from the cache of
# BUILD/win32. A release is refused while any of them is missing or still a placeholder, and
# when no make test here ran every win32 test of this very build and passed (the stamp of
# scripts/tested-stamp.sh), unless ORVANDEL_DIST_UNTESTED=1, which the guide then says.
# The same commit gives the same zip: every time in it is the commit's (SOURCE_DATE_EPOCH).
# With --same-as, the rebuild takes ZIP's BUILD.txt and its tested state; it ships nothing.
set -euo pipefail
same_as=""
if [ "${1:-}" = --same-as ]; then same_as=$(realpath "$2"); shift 2; fi
build=${1:-build}
here=$(dirname "$(realpath "$0")")
root=$(dirname "$here")
SETTINGS=(ORVANDEL_CONTACT_EMAIL ORVANDEL_CREDIT_TEXT ORVANDEL_CREDIT_URL
          ORVANDEL_DONATION_YANDEX ORVANDEL_DONATION_WMR ORVANDEL_DONATION_WMZ)
cache=$build/win32/CMakeCache.txt

untested=${ORVANDEL_DIST_UNTESTED:-}
if [ -n "$same_as" ]; then
  info=$(unzip -p "$same_as" '*/BUILD.txt' | tr -d '\r')
  for name in "${SETTINGS[@]}"; do
    value=$(printf '%s\n' "$info" | sed -n "s/^$name=//p")
    export "$name=$value"
  done
  [[ $info == *"tested: no"* ]] && untested=1 || untested=""
fi

defines=() unset_names=() values=()
for name in "${SETTINGS[@]}"; do
  if [ -n "${!name+set}" ]; then
    value=${!name}
    defines+=("-D$name=$value")
  elif [ -f "$cache" ]; then
    value=$(sed -n "s/^$name:[A-Z]*=//p" "$cache")
  else
    value=
  fi
  # Placeholders are marked NOT-SET; an empty value is no setting either.
  if [ -z "$value" ] || [[ $value == *NOT-SET* ]]; then unset_names+=("$name"); fi
  values+=("$name=$value")
done
if [ ${#unset_names[@]} -gt 0 ]; then
  {
    echo "dist: no release with placeholder build settings. Set these (environment variables,"
    echo "      or -D for cmake in $build/win32):"
    printf '        %s\n' "${unset_names[@]}"
  } >&2
  exit 2
fi

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  "${launcher[@]}" "${defines[@]}" >/dev/null
cmake --build "$build/win32" -j"${JOBS:-$(nproc)}" --target Orvandel

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/win32/CMakeCache.txt")
source=${ORVANDEL_CACHE:-/var/cache/orvandel}/built/source
if ! ls "$source"/7zip_*.dsc >/dev/null 2>&1; then
  echo "dist: 7-Zip's source package is not in $source: run make setup" >&2
  exit 1
fi

# What a rebuild needs to give the same bytes: BUILD.txt of the release.
info=$(mktemp)
trap 'rm -f "$info"' EXIT
{
  echo "Orvandel $version"
  echo "commit $(git -C "$root" rev-parse HEAD)"
  echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
  printf '%s\n' "${values[@]}"
  echo "Debian $(cat /etc/debian_version)"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-i686-posix binutils-mingw-w64-i686 \
    mingw-w64-i686-dev cmake python3 2>/dev/null
  echo "7zip source $(cd "$source" && ls 7zip_*.dsc)"
} >"$info"

mode=(--stamp "$build/win32/tested.stamp")
# A rebuild for comparison packs as its release was packed; it is never shipped.
[ -n "$same_as" ] && mode=(--rebuild)
[ "$untested" = 1 ] && mode=(--untested)
out=$build/dist
[ -n "$same_as" ] && out=$build/dist-rebuild
zip=$(python3 "$here/make-dist.py" --exe "$build/win32/Orvandel.exe" --version "$version" --source "$source" \
      --out "$out" --build-info "$info" "${mode[@]}")
if [ -n "$same_as" ]; then
  python3 "$here/check-dist.py" "$zip" --against "$same_as"
  echo "dist: $zip is the same as $same_as: $(sha256sum <"$zip" | cut -d' ' -f1)"
  exit 0
fi
python3 "$here/check-dist.py" "$zip"
echo "dist: $zip $(sha256sum <"$zip" | cut -d' ' -f1)"
