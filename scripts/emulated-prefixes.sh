#!/usr/bin/env bash
# Inside the emulated machine: makes the flavour's Wine prefixes that are not there yet, once,
# and keeps them under the build folder for later runs.   emulated-prefixes.sh FLAVOUR-BUILD
# Wine's first start of a prefix takes about 2 minutes on the machine's tmpfs and 5 and more on
# the shared build folder, so one prefix is made in /tmp, with the crash debugger off, and copied
# to every place the tests use.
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
no_debugger=orvandel-no-crash-debugger
loader=/usr/lib/wine/wine
[ "$arch" = x86_64 ] && loader=/usr/lib/wine/wine64 && export WINELOADER=$loader
WINEPREFIX=$template timeout -k 5 900 setarch -R env LC_ALL="$locale" "$loader" wineboot -i </dev/null >/dev/null 2>&1 || true
# Wine starts its own debugger when the AeDebug key names none, so the key names one that does
# not exist, in both views of the WoW64 prefix: a crashed program then ends at once, with its
# status. Under Xvfb Wine's debugger would wait for a person until the test's time limit.
for view in 64 32; do
  WINEPREFIX=$template timeout -k 5 300 setarch -R env LC_ALL="$locale" "$loader" reg add \
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "$no_debugger" /f /reg:$view \
    </dev/null >/dev/null 2>&1 || true
done
WINEPREFIX=$template wineserver -w 2>/dev/null || true
[ -f "$template/system.reg" ] || { echo "emulated-prefixes: Wine made no prefix in /tmp" >&2; exit 1; }
named=$(grep -c "^\"Debugger\"=\"$no_debugger\"\$" "$template/system.reg" || true)
if [ "$named" -lt 2 ] || grep -q '^"Debugger"="winedbg' "$template/system.reg"; then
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
