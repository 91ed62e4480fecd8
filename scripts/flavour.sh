#!/usr/bin/env bash
# Prints the Windows flavour that make run and make bench use here: win32, the program that
# ships, where this machine executes 32-bit code; else win64.
here=$(dirname "$(realpath "$0")")
if "$here/can-run.sh" i686 >/dev/null; then echo win32; else echo win64; fi
