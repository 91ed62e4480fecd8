#!/usr/bin/env bash
# Builds a release: the 32-bit program with the maintainer's settings, packed with its guide,
# 7-Zip's notices and source, what a rebuild needs and the SHA-256 sums, then checked:
#   dist.sh BUILD                ->  BUILD/dist/Orvandel-<version>/ and BUILD/dist/Orvandel-<version>.zip
#   dist.sh --same-as ZIP BUILD  ->  the same from this tree with ZIP's settings, compared with ZIP
# Each build setting comes from the environment variable of its name, else from the cache of
# BUILD/win32. A release is refused while any of them is missing or still a placeholder, and
# when no make test here ran every win32 test of this very build and passed, or its main-path
# tests in an emulated machine, which BUILD.txt and the notes then say (the stamp of
# scripts/tested-stamp.sh), unless ORVANDEL_DIST_UNTESTED=1, which the guide then says.
# The same commit gives the same zip: every time in it is the commit's (SOURCE_DATE_EPOCH).
# With --same-as, the rebuild takes ZIP's BUILD.txt and its tested state; it ships nothing.
# Beside the zip: the Windows Installer package Orvandel-<version>-x86.msi, and -x64.msi when
# FLAVOURS (make's) holds win64; both signed, the program before it is packed, when
# ORVANDEL_SIGN_PKCS12 is set (scripts/sign.sh); the winget manifest, RELEASE-NOTES.txt and
# SHA256SUMS (scripts/make-release-index.py). A --same-as rebuild compares the packages beside
# ZIP too, but for their signatures.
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
  published_tested=$(printf '%s\n' "$info" | sed -n 's/^tested: //p')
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
# The 64-bit flavour with the same settings, for its package; the verbs' registry table for the
# packages comes from the native tool that prints what /register writes.
x64=""
[[ " ${FLAVOURS:-win32 win64} " == *" win64 "* ]] && x64=1
[ -n "$same_as" ] && { x64=""; [ -f "${same_as%.zip}-x64.msi" ] && x64=1; }
if [ -n "$x64" ]; then
  cmake -S "$root" -B "$build/win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    "${launcher[@]}" "${values[@]/#/-D}" >/dev/null
  cmake --build "$build/win64" -j"${JOBS:-$(nproc)}" --target Orvandel
fi
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build/native" -j"${JOBS:-$(nproc)}" --target registry-table

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/win32/CMakeCache.txt")
source=${ORVANDEL_CACHE:-/var/cache/orvandel}/built/source
if ! ls "$source"/7zip_*.dsc >/dev/null 2>&1; then
  echo "dist: 7-Zip's source package is not in $source: run make setup" >&2
  exit 1
fi

# What a rebuild needs to give the same bytes: BUILD.txt of the release.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
info=$work/build-info.txt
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
[ -n "$same_as" ] && mode=(--rebuild --tested-as "$published_tested")
[ "$untested" = 1 ] && mode=(--untested)
out=$build/dist
[ -n "$same_as" ] && out=$build/dist-rebuild
url=$(printf '%s\n' "${values[@]}" | sed -n 's/^ORVANDEL_CREDIT_URL=//p')
# The images that ship: these, signed, or for a rebuild the published ones (make-dist.py and
# check-dist.py take them only as these images but for a signature).
declare -A exe=([x86]="$build/win32/Orvandel.exe" [x64]="$build/win64/Orvandel.exe")
arches=(x86) && [ -n "$x64" ] && arches+=(x64)
signed=()
if [ -n "$same_as" ]; then
  unzip -p "$same_as" '*/Orvandel.exe' >"$work/x86.exe"
  if [ -n "$x64" ]; then
    msiextract -C "$work/x64" "${same_as%.zip}-x64.msi" >/dev/null
    find "$work/x64" -name Orvandel.exe -exec cp {} "$work/x64.exe" \;
  fi
  for arch in "${arches[@]}"; do
    python3 "$here/check-dist.py" --same-image "${exe[$arch]}" "$work/$arch.exe"
    exe[$arch]=$work/$arch.exe
  done
elif [ -n "${ORVANDEL_SIGN_PKCS12:-}" ]; then
  for arch in "${arches[@]}"; do cp "${exe[$arch]}" "$work/$arch.exe" && exe[$arch]=$work/$arch.exe; done
  bash "$here/sign.sh" --url "$url" "${exe[@]}"
  signed=(--signed)
else
  echo "dist: the release is not signed (no ORVANDEL_SIGN_PKCS12)"
fi
zip=$(python3 "$here/make-dist.py" --exe "$build/win32/Orvandel.exe" --signed-exe "${exe[x86]}" --version "$version" \
      --source "$source" --out "$out" --build-info "$info" "${mode[@]}")
packages=()
for arch in "${arches[@]}"; do
  packages+=("$(python3 "$here/make-msi.py" --folder "${zip%.zip}" --exe "${exe[$arch]}" --arch "$arch" \
                --version "$version" --commit "$(git -C "$root" rev-parse HEAD)" --url "$url" --out "$out" \
                --registry <("$build/native/src/tools/registry-table" @PROGRAM@))")
done
if [ -n "$same_as" ]; then
  python3 "$here/check-dist.py" "$zip" --against "$same_as"
  echo "dist: $zip is the same as $same_as: $(sha256sum <"$zip" | cut -d' ' -f1)"
  for package in "${packages[@]}"; do
    published=$(dirname "$same_as")/$(basename "$package")
    python3 "$here/check-dist.py" "$package" --against "$published"
    echo "dist: $package is the same as $published but for a signature"
  done
  exit 0
fi
[ ${#signed[@]} -gt 0 ] && bash "$here/sign.sh" --url "$url" "${packages[@]}"
python3 "$here/check-dist.py" "$zip"
# The notes say how the shipped build was tested: wholly, or its main paths in an emulated machine.
tested=(--tested win32)
how=$(sed -n 's/^tests main paths, emulated: //p' "$build/win32/tested.stamp" 2>/dev/null || true)
if [ -n "$how" ]; then
  tested=(--tested "win32=main paths, emulated (${how} tests)")
  [ -f "$build/win32/main-path.txt" ] && tested+=(--main-path "$build/win32/main-path.txt")
fi
[ "$untested" = 1 ] && tested=()
python3 "$here/make-release-index.py" --out "$out" --version "$version" --zip "$zip" \
  "${packages[@]/#/--msi=}" "${tested[@]}" "${signed[@]}" \
  --url "${ORVANDEL_RELEASE_URL:-https://NOT-SET.invalid/Orvandel/$version/}" \
  --licence "${ORVANDEL_LICENCE_NAME:-Proprietary}" >/dev/null
[ -z "${ORVANDEL_RELEASE_URL:-}" ] && echo "dist: the winget manifest names no download (set ORVANDEL_RELEASE_URL before submitting it)"
for file in "$zip" "${packages[@]}"; do echo "dist: $file $(sha256sum <"$file" | cut -d' ' -f1)"; done
