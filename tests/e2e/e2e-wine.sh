#!/usr/bin/env bash
# Runs an end-to-end test program in a Wine prefix of its own:
#   e2e-wine.sh [--arch=i686|x86_64] PREFIX DPI program.exe [args...]
# A prefix of their own keeps the started programs (and their single-instance mutex) apart from
# the other tests. It gets Wine's own fonts in its Fonts folder, which this Wine does not find
# by itself (the windows would show DejaVu and caption buttons without Marlett), and the DPI as
# LogPixels, read by every program started afterwards.
set -e
arch=--arch=i686
case ${1:-} in --arch=*) arch=$1; shift ;; esac
prefix=$1 dpi=$2
shift 2
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
marker=$prefix/.orvandel-e2e-dpi-$dpi
if [ ! -f "$marker" ]; then
  "$scripts/wine-run.sh" "$arch" "$prefix" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
  cp -n /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  timeout -k 5 60 "$scripts/wine-run.sh" "$arch" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
  touch "$marker"
fi
# wine-run.sh starts the prefix's server, and Wine's services on /dev/null, when none runs.
exec "$scripts/wine-run.sh" "$arch" "$prefix" "$@"
