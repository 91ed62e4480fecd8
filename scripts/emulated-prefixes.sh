#!/usr/bin/env bash
# Inside the emulated machine: makes the flavour's Wine prefixes that are not there yet, once,
# and keeps them under the build folder for later runs.   emulated-prefixes.sh FLAVOUR-BUILD
# Wine's first start of a prefix takes about 2 minutes on the machine's tmpfs and 5 and more on
# the shared build folder, so one prefix is made in /tmp and copied to every place the tests use. Its crash debugger is off: under Xvfb
# it would wait for a person until the test's time limit.
set -euo pipefail
flavour_build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
arch=i686
[ "$(basename "$flavour_build")" = win64 ] && arch=x86_64
places=("$flavour_build/wineprefix" "$flavour_build/wineprefix-e2e-96" "$flavour_build/wineprefix-e2e-144")
missing=()
for place in "${places[@]}"; do
  [ -f "$place/.orvandel-ready" ] || missing+=("$place")
done
[ ${#missing[@]} -gt 0 ] || exit 0

template=$(mktemp -d /tmp/prefix.XXXXXX)
trap 'WINEPREFIX=$template wineserver -k 2>/dev/null || true; rm -rf "$template"' EXIT
started=$(date +%s)
echo "emulated-prefixes: making a $arch prefix for ${missing[*]}"
# wine-run.sh makes it (bounded there for a real machine) only if it has no ready mark yet.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
locale=${ORVANDEL_LC_ALL:-ru_RU.UTF-8}
loader=/usr/lib/wine/wine
[ "$arch" = x86_64 ] && loader=/usr/lib/wine/wine64 && export WINELOADER=$loader
WINEPREFIX=$template timeout -k 5 900 setarch -R env LC_ALL="$locale" "$loader" wineboot -i </dev/null >/dev/null 2>&1 || true
WINEPREFIX=$template wineserver -w 2>/dev/null || true
[ -f "$template/system.reg" ] || { echo "emulated-prefixes: Wine made no prefix in /tmp" >&2; exit 1; }
# Wine's 32-bit loader makes a WoW64 prefix: the debugger is named in the 64-bit key and in its
# Wow6432Node twin. The server has ended, so its registry file is edited as text.
awk '/^\[/ { inside = /\\\\CurrentVersion\\\\AeDebug\]/ }
     !(inside && /^"Debugger"=/)' "$template/system.reg" >"$template/system.reg.new"
mv "$template/system.reg.new" "$template/system.reg"
if grep -q '^"Debugger"="winedbg' "$template/system.reg"; then
  echo "emulated-prefixes: the crash debugger could not be turned off" >&2
  exit 1
fi
# The first is a copy; the others share its files by hard links, which take no time on the
# share, but for the registry, which each prefix writes as its own.
first=${missing[0]}
for place in "${missing[@]}"; do
  rm -rf "$place"
  mkdir -p "$place"
  if [ "$place" = "$first" ]; then
    cp -a "$template/." "$place/"
  else
    cp -al "$first/." "$place/"
    for hive in "$first"/*.reg; do cp --remove-destination -p "$hive" "$place/"; done
  fi
done
# Each is ready once a program has run in it, as wine-run.sh asks of a prefix it makes itself.
for place in "${missing[@]}"; do
  touch "$place/.orvandel-ready"
  "$here/wine-run.sh" --arch=$arch "$place" cmd /c echo ready </dev/null >"$place.check" 2>&1 || true
  if ! grep -q ready "$place.check"; then
    rm -f "$place/.orvandel-ready"
    echo "emulated-prefixes: no program runs in $place: $(tail -n 1 "$place.check")" >&2
    exit 1
  fi
  rm -f "$place.check"
done
echo "emulated-prefixes: ready in $(($(date +%s) - started)) s"
