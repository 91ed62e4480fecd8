#!/usr/bin/env python3
"""Prints the machine type of a PE file (i686, x86_64 or the raw number): pe-machine.py FILE"""
import struct
import sys

NAMES = {0x14C: "i686", 0x8664: "x86_64"}

with open(sys.argv[1], "rb") as f:
    head = f.read(4096)
if head[:2] != b"MZ":
    sys.exit(f"{sys.argv[1]}: not a PE file")
(pe,) = struct.unpack_from("<I", head, 0x3C)
if head[pe:pe + 4] != b"PE\0\0":
    sys.exit(f"{sys.argv[1]}: not a PE file")
(machine,) = struct.unpack_from("<H", head, pe + 4)
print(NAMES.get(machine, hex(machine)))
