#!/usr/bin/env python3
"""Prints the machine type of a PE file (i686, x86_64 or the raw number): pe-machine.py FILE
The module also tells a signed image from the image it was signed from (same_image)."""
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


# Where the optional header's checksum and the certificate table's directory entry lie.
CHECKSUM_AT = 64
SECURITY_ENTRY_AT = {0x10B: 128, 0x20B: 144}


def certificate_table(data):
    """(offset of the checksum, of the security directory entry, the table's file offset and
    size) of a PE image."""
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    entry = optional + SECURITY_ENTRY_AT[magic]
    offset, size = struct.unpack_from("<II", data, entry)
    return optional + CHECKSUM_AT, entry, offset, size


def signed(data):
    return certificate_table(data)[3] != 0


def without_signature(data):
    """The image with its Authenticode signature taken out as the signer put it in: no
    certificate table, no checksum (the signer sets it), padded to 8 bytes as the signer pads."""
    checksum, entry, offset, size = certificate_table(data)
    image = bytearray(data[:offset] if size else data)
    image[checksum:checksum + 4] = bytes(4)
    image[entry:entry + 8] = bytes(8)
    return bytes(image) + bytes(-len(image) % 8)


def same_image(a, b):
    """Whether two PE images are the same but for a signature."""
    return without_signature(a) == without_signature(b)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        name = machine(f.read(4096))
    if name is None:
        sys.exit(f"{sys.argv[1]}: not a PE file")
    print(name)
