#!/usr/bin/env bash
# Builds a release: the 32-bit program with the maintainer's settings, packed with its guide,
# 7-Zip's notices and source and the SHA-256 sums, then checked:
#   dist.sh BUILD   ->  BUILD/dist/Orvandel-<version>/ and BUILD/dist/Orvandel-<version>.zip
# Each build setting comes from the environment variable of its name, else from the cache of
# BUILD/win32. A release is refused while any of them is missing or still a placeholder.
set -euo pipefail
build=${1:-build}
here=$(dirname "$(realpath "$0")")
root=$(dirname "$here")
SETTINGS=(ORVANDEL_CONTACT_EMAIL ORVANDEL_CREDIT_TEXT ORVANDEL_CREDIT_URL
          ORVANDEL_DONATION_YANDEX ORVANDEL_DONATION_WMR ORVANDEL_DONATION_WMZ)
cache=$build/win32/CMakeCache.txt

defines=() unset_names=()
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
done
if [ ${#unset_names[@]} -gt 0 ]; then
  {
    echo "dist: no release with placeholder build settings. Set these (environment variables,"
    echo "      or -D for cmake in $build/win32):"
    printf '        %s\n' "${unset_names[@]}"
  } >&2
  exit 2
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  "${launcher[@]}" "${defines[@]}" >/dev/null
cmake --build "$build/win32" -j"${JOBS:-$(nproc)}" --target Orvandel

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/win32/CMakeCache.txt")
source=${ORVANDEL_CACHE:-/var/cache/orvandel}/current/source
if ! ls "$source"/7zip_*.dsc >/dev/null 2>&1; then
  echo "dist: 7-Zip's source package is not in $source: run make setup" >&2
  exit 1
fi
zip=$(python3 "$here/make-dist.py" --exe "$build/win32/Orvandel.exe" --version "$version" --source "$source" \
      --out "$build/dist")
python3 "$here/check-dist.py" "$zip"
echo "dist: $zip"
