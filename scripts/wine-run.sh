#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests expect it:
#   wine-run.sh PREFIX program.exe [args...]
# One project-local prefix, ANSI code page 1251 (LC_ALL; LANG alone does not reach Wine),
# no Wine chatter. ORVANDEL_LC_ALL overrides the locale for code-page tests.
set -e
prefix=$1; shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# Set for Wine only: bash itself would warn that the Unix locale is not generated.
locale=${ORVANDEL_LC_ALL:-ru_RU.UTF-8}
# No Mono/Gecko install dialogs in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # Serialise the first creation of the prefix.
  exec 9>"$prefix.lock"
  flock 9
  [ -f "$prefix/system.reg" ] || { env LC_ALL="$locale" wineboot -i >/dev/null 2>&1 || true; wineserver -w || true; }
  flock -u 9
fi
exec env LC_ALL="$locale" wine "$@"
