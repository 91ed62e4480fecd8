#!/usr/bin/env bash
# Runs, for the Windows tests, the few Unix commands they need (a link, a removal, a mode, a
# screenshot, a tiny file system that fills up):
#   unix-hand.sh FOLDER
# A test drops FOLDER/<name>.req, one argument per line, the program first; this runs it and
# answers FOLDER/<name>.done with its exit status. Wine can start an ELF program itself, but
# such a start now and then hangs inside Wine (in win32u, under NtGdiOpenDCW): from out here
# nothing of Wine is involved. Ends when its parent does.
set -u
folder=$1
parent=$PPID
shopt -s nullglob
while kill -0 "$parent" 2>/dev/null; do
  for request in "$folder"/*.req; do
    mapfile -t argv <"$request"
    status=127
    case ${argv[0]:-} in
      /bin/ln | /bin/rm | /bin/chmod | /bin/mount | /bin/umount | /usr/bin/import)
        status=0
        timeout -k 5 60 "${argv[@]}" </dev/null >/dev/null 2>&1 || status=$?
        ;;
    esac
    answer=${request%.req}
    echo "$status" >"$answer.answer" && mv -f "$answer.answer" "$answer.done"
    rm -f "$request"
  done
  sleep 0.02
done
