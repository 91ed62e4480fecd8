#!/usr/bin/env python3
"""Prints the machine type of a PE file (i686, x86_64 or the raw number): pe-machine.py FILE"""
import struct
import sys

NAMES = {0x14C: "i686", 0x8664: "x86_64"}


def machine(head):
    """The machine name of a PE image from its first bytes, or None when it is no PE file."""
    if head[:2] != b"MZ" or len(head) < 0x40:
        return None
    (pe,) = struct.unpack_from("<I", head, 0x3C)
    if head[pe:pe + 4] != b"PE\0\0":
        return None
    (number,) = struct.unpack_from("<H", head, pe + 4)
    return NAMES.get(number, hex(number))


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        name = machine(f.read(4096))
    if name is None:
        sys.exit(f"{sys.argv[1]}: not a PE file")
    print(name)
