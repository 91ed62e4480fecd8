#!/usr/bin/env python3
"""The streams of a Windows Installer package (a compound file), to compare two packages but for
their Authenticode signature: msi-streams.py A.msi B.msi prints the streams that differ.

A signer adds the signature's streams and writes the compound file anew, in its own layout: the
same package signed and unsigned differ in their bytes but not in any other stream."""
import struct
import sys

MAGIC = bytes.fromhex("d0cf11e0a1b11ae1")
FREE, END = 0xFFFFFFFF, 0xFFFFFFFE
SIGNATURE = {"\x05DigitalSignature", "\x05MsiDigitalSignatureEx"}


def streams(data):
    """{path: bytes} of every stream, and "" for the root's class id."""
    if data[:8] != MAGIC:
        raise ValueError("not a compound file")
    sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini = 1 << struct.unpack_from("<H", data, 0x20)[0]
    cutoff, = struct.unpack_from("<I", data, 0x38)
    first_dir, = struct.unpack_from("<I", data, 0x30)
    first_minifat, = struct.unpack_from("<I", data, 0x3C)
    first_difat, = struct.unpack_from("<I", data, 0x44)
    fat_sectors = [n for n in struct.unpack_from("<109I", data, 0x4C) if n not in (FREE, END)]
    while first_difat not in (FREE, END):
        at = (first_difat + 1) * sector
        entries = struct.unpack_from(f"<{sector // 4}I", data, at)
        fat_sectors += [n for n in entries[:-1] if n not in (FREE, END)]
        first_difat = entries[-1]
    fat = []
    for n in fat_sectors:
        fat += struct.unpack_from(f"<{sector // 4}I", data, (n + 1) * sector)

    def chain(start, table):
        seen = []
        while start not in (FREE, END):
            if len(seen) > len(table):
                raise ValueError("a sector chain loops")
            seen.append(start)
            start = table[start]
        return seen

    def read(start):
        return b"".join(data[(n + 1) * sector:(n + 2) * sector] for n in chain(start, fat))

    directory = read(first_dir)
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    root = entries[0]
    mini_stream = read(struct.unpack_from("<I", root, 116)[0])
    minifat_bytes = read(first_minifat) if first_minifat not in (FREE, END) else b""
    minifat = list(struct.unpack_from(f"<{len(minifat_bytes) // 4}I", minifat_bytes))
    found = {"": root[80:96]}

    def walk(index, path):
        if index in (FREE, END) or index >= len(entries):
            return
        entry = entries[index]
        length, = struct.unpack_from("<H", entry, 64)
        name = entry[:max(length - 2, 0)].decode("utf-16-le")
        kind = entry[66]
        left, right, child = struct.unpack_from("<III", entry, 68)
        start, = struct.unpack_from("<I", entry, 116)
        size, = struct.unpack_from("<Q", entry, 120)
        walk(left, path)
        walk(right, path)
        if kind == 2:
            if size < cutoff:
                body = b"".join(mini_stream[n * mini:(n + 1) * mini] for n in chain(start, minifat))
            else:
                body = read(start)
            found[path + name] = body[:size]
        elif kind == 1:
            found[path + name + "/"] = entry[80:96]
            walk(child, path + name + "/")

    walk(struct.unpack_from("<I", root, 76)[0], "")
    return found


# Windows Installer packs two characters of a stream's name into one (0x3800-0x47FF), one into
# 0x4800-0x483F, and marks a table's stream with 0x4840.
NAME_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._"


def readable(name):
    out = []
    for c in name:
        n = ord(c)
        if 0x3800 <= n < 0x4800:
            out += [NAME_CHARACTERS[(n - 0x3800) & 0x3F], NAME_CHARACTERS[((n - 0x3800) >> 6) & 0x3F]]
        elif 0x4800 <= n < 0x4840:
            out.append(NAME_CHARACTERS[n - 0x4800])
        elif n == 0x4840:
            out.append("table ")
        else:
            out.append(c if c.isprintable() else f"\\x{n:02x}")
    return "".join(out)


def differences(a, b):
    """The names of the streams in which two packages differ, their signatures left out."""
    mine = {k: v for k, v in streams(a).items() if k not in SIGNATURE}
    theirs = {k: v for k, v in streams(b).items() if k not in SIGNATURE}
    return sorted(readable(k) for k in set(mine) | set(theirs) if mine.get(k) != theirs.get(k))


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f, open(sys.argv[2], "rb") as g:
        found = differences(f.read(), g.read())
    for name in found:
        print(name)
    sys.exit(1 if found else 0)
