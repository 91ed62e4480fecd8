#!/usr/bin/env bash
# Brings a Debian machine (as root) to a working toolchain: MinGW-w64 for i686 and x86-64,
# Wine, Xvfb, ImageMagick, msitools, wixl, faketime and osslsigncode for the release's packages and
# signatures, and 7-Zip's 7z.dll built for both from Debian's 7-Zip source
# package into a cache outside the source tree, keyed by source version, build rule and
# architecture, with that source package beside it; $CACHE/built names the one in use.
# 7zz.exe (the benchmark's and a test's yardstick) is built only for the architectures this
# machine can run, or run in the emulated machine (scripts/emulated.sh), whose QEMU, kernel and
# busybox it installs only where 32-bit code cannot run. Quick when all is there.
set -euo pipefail

CACHE=${ORVANDEL_CACHE:-/var/cache/orvandel}
here=$(dirname "$(realpath "$0")")
PKGS=(wine wine32:i386 wine64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools xvfb xauth
      imagemagick fonts-wine xdotool zip unzip python3 cmake make g++ googletest locales ccache
      clang-format msitools wixl faketime osslsigncode openssl python3-yaml)

need_pkgs() {
  dpkg --print-foreign-architectures | grep -qx i386 || return 0
  for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 0
  done
  return 1
}

if need_pkgs; then
  echo "setup: installing packages"
  dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${PKGS[@]}" >/dev/null
fi

# Where this machine cannot execute 32-bit code, the 32-bit flavour's tests run in an emulated
# machine (scripts/emulated.sh): QEMU, Debian's kernel (its modules go into our own initramfs;
# nothing is added to this machine's boot), a static busybox and cpio. Only there.
VM_PKGS=(qemu-system-x86 linux-image-amd64 busybox-static cpio)
status=0 emulated=""
"$here/can-run.sh" i686 >/dev/null 2>&1 || status=$?
{ [ "$status" -eq 1 ] || [ "${ORVANDEL_EMULATE_WIN32:-}" = 1 ]; } && emulated=i686
if [ -n "$emulated" ]; then
  for p in "${VM_PKGS[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "setup: installing the emulated machine for the 32-bit flavour (${VM_PKGS[*]})"
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${VM_PKGS[@]}" >/dev/null
      break
    fi
  done
fi

# Wine names Unix files in the Unix locale's charset: without ru_RU.UTF-8 generated, Cyrillic
# file names come out garbled (the code page itself comes from LC_ALL either way).
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  echo "setup: generating the ru_RU.UTF-8 locale"
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi

# 7z.dll for both architectures, 7zz.exe for those that run here; keyed by the source version.
src_list=/etc/apt/sources.list.d/orvandel-src.sources
if [ ! -f "$src_list" ]; then
  sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$src_list"
  apt-get update -qq
fi
# apt-get source takes the newest version: key the cache by that one.
newest() { apt-cache showsrc 7zip 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n 1; }
ver=$(newest)
if [ -z "$ver" ]; then apt-get update -qq; ver=$(newest); fi
base="$CACHE/7zip-$ver"
# The library is built as the program is: no build path in it (the source is unpacked in a
# temporary folder), no link time in its header, and ld's fixed base address, not one it
# derives from the output's path (in the temporary folder). The same source and toolchain give
# the same bytes on every machine. The rule is part of the cache's key, so a worktree that builds by
# another rule keeps its own library under its own name.
rule=(IS_MINGW=1 MSYSTEM=1 DISABLE_RAR=1 LDFLAGS_STATIC_3=-Wl,--no-insert-timestamp,--disable-auto-image-base)
# strip stamps the header with its own time unless SOURCE_DATE_EPOCH says otherwise.
strip_time=SOURCE_DATE_EPOCH=0
out="$base/build-$(printf '%s ' "${rule[@]}" -ffile-prefix-map strip "$strip_time" | sha256sum | cut -c1-12)"

# Debian's source package of that version, kept whole: the release carries it as the library's
# exact source and takes 7-Zip's licence text from it.
source="$base/source"
if ! ls "$source"/7zip_*.dsc >/dev/null 2>&1; then
  echo "setup: fetching Debian's 7zip $ver source package"
  mkdir -p "$source.part"
  (cd "$source.part" && apt-get source --download-only -qq "7zip=$ver" >/dev/null)
  rm -rf "$source" && mv "$source.part" "$source"
fi

wanted=()
for arch in i686 x86_64; do
  [ -f "$out/$arch/7z.dll" ] || wanted+=("$arch:Format7zF:7z.dll")
  # The emulated machine runs the 32-bit tests that compare with it.
  if [ ! -f "$out/$arch/7zz.exe" ] && { [ "$arch" = "$emulated" ] || "$here/can-run.sh" "$arch" >/dev/null 2>&1; }; then
    wanted+=("$arch:Alone2:7zz.exe")
  fi
done
if [ ${#wanted[@]} -gt 0 ]; then
  echo "setup: building ${wanted[*]} from 7zip $ver (about a minute each)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/src"
  tar -xf "$source"/7zip_*.orig.tar.* -C "$work/src"
  top=$(find "$work/src" -maxdepth 3 -type d -name CPP -printf '%h\n' | head -n 1)
  for item in "${wanted[@]}"; do
    IFS=: read -r arch bundle file <<<"$item"
    t=$arch-w64-mingw32
    (cd "$top/CPP/7zip/Bundles/$bundle" &&
     make -s -j"$(nproc)" -f makefile.gcc "${rule[@]}" MY_ARCH="-ffile-prefix-map=$work/src/=" \
       CC=$t-gcc-posix CXX=$t-g++-posix RC=$t-windres \
       O="$work/$arch-$bundle" >"$work/$arch-$bundle.log" 2>&1) ||
      { tail -n 30 "$work/$arch-$bundle.log"; exit 1; }
    mkdir -p "$out/$arch"
    env "$strip_time" $t-strip -o "$out/$arch/$file" "$work/$arch-$bundle/$file"
  done
fi
ln -sfn ../source "$out/source"
ln -sfn "$out" "$CACHE/built"
echo "setup: ready (7-Zip $ver in $CACHE/built: $(cd "$out" && echo i686/* x86_64/*), its source in source/)"
