#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests expect it:
#   wine-run.sh [--arch=i686|x86_64] PREFIX program.exe [args...]
# One project-local prefix per flavour, ANSI code page 1251 (LC_ALL; LANG alone does not reach
# Wine), no Wine chatter. ORVANDEL_LC_ALL overrides the locale for code-page tests.
# The 32-bit flavour runs through Wine's 32-bit loader, the 64-bit one through the 64-bit loader
# alone, which works where 32-bit code cannot be executed. ORVANDEL_WINE32_LOADER and
# ORVANDEL_WINE64_LOADER replace the loaders (the harness tests break them on purpose).
# Making the prefix is bounded in time, and it counts as ready only once a program has run in it.
set -e
arch=i686
case ${1:-} in --arch=*) arch=${1#--arch=}; shift ;; esac
prefix=$1; shift
case $arch in
  i686) loader=${ORVANDEL_WINE32_LOADER:-/usr/lib/wine/wine} ;;
  x86_64) loader=${ORVANDEL_WINE64_LOADER:-/usr/lib/wine/wine64}; export WINELOADER=$loader ;;
  *) echo "wine-run: unknown architecture '$arch'" >&2; exit 2 ;;
esac
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# Set for Wine only: bash itself would warn that the Unix locale is not generated.
locale=${ORVANDEL_LC_ALL:-ru_RU.UTF-8}
# Wine maps the shared user data at one fixed address. With the address space laid out at
# random, something else is now and then there first, and the process ends at its start with
# status 1 and, under WINEDEBUG=-all, without a word ("failed to map the shared user data":
# this Wine has no preloader to reserve the address): 2 starts in about 4,400, measured.
# Without the random layout every Wine process, and every one it starts, gets the same map.
fixed=()
setarch -R true 2>/dev/null && fixed=(setarch -R)
# No Mono/Gecko install dialogs in a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
ready=$prefix/.orvandel-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  # Serialise the first creation of the prefix.
  exec 9>"$prefix.lock"
  timeout 180 flock 9 || { echo "wine-run: $prefix stays locked by another Wine start" >&2; exit 125; }
  if [ ! -f "$ready" ]; then
    timeout -k 5 90 "${fixed[@]}" env LC_ALL="$locale" "$loader" wineboot -i </dev/null >/dev/null 2>&1 || true
    # Into a file, not a pipe: Wine's services, started by this program, would hold a pipe open.
    out=$prefix.check
    if ! timeout -k 5 60 "${fixed[@]}" env LC_ALL="$locale" "$loader" cmd /c echo ready </dev/null >"$out" 2>&1 ||
       ! grep -q ready "$out"; then
      echo "wine-run: Wine ($loader) does not run a program in $prefix: $(tail -n 1 "$out")" >&2
      rm -f "$out"
      exit 125
    fi
    rm -f "$out"
    touch "$ready"
  fi
  flock -u 9
fi
# Wine's services start with the first program of a server and hold its standard output and
# error open for as long as that server lives: a test that started them would seem to run until
# its time limit. So a server that is not there (ended by another run's clean-up, or gone after
# its idle time) is started here first, with its services on /dev/null.
server_up() {
  local want pid
  want=$(printf 'server-%x-%x' "$((16#$(stat -c %D "$prefix")))" "$(stat -c %i "$prefix")")
  # A pattern, not -x: pgrep warns on a name longer than its 15 characters of process name.
  for pid in $(pgrep '^wineserver(32|64)?$' 2>/dev/null); do
    [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$want" ] && return 0
  done
  return 1
}
# The server of this Wine, beside its loader: a replaced loader (a harness test's) has none, and
# a real server started for its prefix would outlive the test that made it.
server=$(dirname "$loader")/wineserver
if [ -x "$server" ] && ! server_up; then
  "$server" -p 60 2>/dev/null || true
  timeout -k 5 60 "${fixed[@]}" env LC_ALL="$locale" "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
# Wine gives every process a program starts the program's own Unix standard error, whatever
# handles it passes: the explorer of a virtual desktop that a test opens lives on after the test
# and held CTest's pipe, once for the whole time limit. So, unless it is a terminal, the
# program's standard error goes to a file, which a tail follows until the program has ended:
# what a test said before CTest kills it at its time limit is in CTest's output too. The file
# has no name once opened, so nothing of it stays behind however this ends.
errors=2 follower=""
if [ ! -t 2 ]; then
  file=$(mktemp "${TMPDIR:-/tmp}/wine-run-stderr.XXXXXX")
  exec 4>"$file" 3<"$file"
  rm -f "$file"
  errors=4
fi
# The program runs as a child rather than in place of this script, so that a failed end is
# said with its status and time: a test program that ends in failure without a word of its own
# otherwise leaves nothing to go on. Wine ends a process with the low byte of its exit code, or
# of the exception that ended it (5: access violation).
started=$(date +%s%N)
"${fixed[@]}" env LC_ALL="$locale" "$loader" "$@" <&0 2>&"$errors" 3<&- 4>&- &
child=$!
if [ "$errors" = 4 ]; then
  # tail reads the file once more after the program has ended, and then ends.
  tail -n +1 -s 0.1 -f --pid="$child" <&3 >&2 4>&- &
  follower=$!
  exec 3<&- 4>&-
fi
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child" && status=0 || status=$?
  kill -0 "$child" 2>/dev/null || break
done
[ -z "$follower" ] || wait "$follower" || true
if [ "$status" -ne 0 ]; then
  echo "wine-run: ${1##*[\\/]} ended with status $status after $((($(date +%s%N) - started) / 1000000)) ms" >&2
fi
exit "$status"
