#!/usr/bin/env python3
"""Checks a Windows image that was built but not run against its sibling of the other flavour:
   check-image.py build/win32/Orvandel.exe build/win64/Orvandel.exe
   check-image.py --alone build/win64/Orvandel.exe    (the build's invariants alone)

The first must be an i386 (i686) image, the second an x86-64 one; the first must carry the
same resources (type, name and language), a manifest that differs only in naming its own
architecture ("x86" where the other says "amd64"), and import the same libraries and the same
functions from each, apart from those the 32-bit C runtime and unwinder name otherwise. Each
image must also be built as the release is: its COFF TimeDateStamp 0 (--no-insert-timestamp)
and neither the source folder nor its own build folder anywhere in its bytes, in ANSI or in
UTF-16 (-ffile-prefix-map). Prints every difference and exits with 1, or prints nothing and
exits with 0."""
import os
import struct
import sys

I386, AMD64 = 0x14C, 0x8664
MANIFEST = 24
# What the two MinGW runtimes import differently for the same program: the 64-bit one unwinds
# by tables (RtlVirtualUnwind and its kin), the 32-bit one by frames; each C runtime names a
# few of its functions its own way. Compared case-insensitively by name, within these DLLs.
RUNTIME_LIBRARIES = {"msvcrt.dll", "kernel32.dll"}


def as_32_bit(name):
    """The name a 32-bit program imports for a function of the 64-bit one: windows.h maps
    Get/SetWindowLongPtr and their kin to the functions without "Ptr" there."""
    return name.replace("LongPtr", "Long")


class Image:
    def __init__(self, data):
        if data[:2] != b"MZ":
            raise ValueError("not a PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.data = data
        self.machine, sections, self.timestamp, _, _, optional_size = struct.unpack_from("<HHIIIH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        self.wide = magic == 0x20B
        directories = optional + (112 if self.wide else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def imports(self):
        """{library (lower case): set of function names or ordinals}"""
        rva, size = self.directories[1]
        found = {}
        at = self.offset(rva) if size else None
        while at is not None:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if not name:
                break
            functions = found.setdefault(self.string(name).lower(), set())
            entry = self.offset(lookup or thunks)
            width, flag = (8, 1 << 63) if self.wide else (4, 1 << 31)
            while True:
                value = int.from_bytes(self.data[entry:entry + width], "little")
                if not value:
                    break
                functions.add(f"#{value & 0xFFFF}" if value & flag else self.string((value & 0x7FFFFFFF) + 2))
                entry += width
            at += 20
        return found

    def resources(self):
        """{(type, name, language): bytes}"""
        rva, size = self.directories[2]
        if not size:
            return {}
        base = self.offset(rva)

        def label(entry):
            if entry & 0x80000000:
                at = base + (entry & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return entry

        def walk(at, path):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                if target & 0x80000000:
                    yield from walk(base + (target & 0x7FFFFFFF), path + (label(name),))
                else:
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(data_rva)
                    yield path + (label(name),), self.data[start:start + data_size]

        return dict(walk(base, ()))


SOURCE = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))


def build_problems(path, image):
    """What of the build machine is left in an image: the time of the link, the folders."""
    if image.timestamp:
        yield f"{path}: its COFF TimeDateStamp is {image.timestamp:#x}, not 0"
    build = os.path.dirname(os.path.realpath(path))
    for what, folder in (("the source folder", SOURCE), ("its build folder", build)):
        for encoding in ("latin-1", "utf-16-le"):
            if folder.encode(encoding) in image.data:
                yield f"{path}: {what} {folder} is in its bytes ({'UTF-16' if encoding != 'latin-1' else 'ANSI'})"


def alone_problems(path):
    with open(path, "rb") as f:
        yield from build_problems(path, Image(f.read()))


def problems(shipped_path, other_path):
    with open(shipped_path, "rb") as f:
        shipped = Image(f.read())
    with open(other_path, "rb") as f:
        other = Image(f.read())
    yield from build_problems(shipped_path, shipped)
    yield from build_problems(other_path, other)
    if shipped.machine != I386:
        yield f"{shipped_path} is not an i386 image (machine {shipped.machine:#x})"
    if other.machine != AMD64:
        yield f"{other_path} is not an x86-64 image (machine {other.machine:#x})"
    ours, theirs = shipped.resources(), other.resources()
    for key in sorted(set(theirs) - set(ours), key=str):
        yield f"resource {key} of the 64-bit image is missing"
    for key in sorted(set(ours) - set(theirs), key=str):
        yield f"resource {key} is not in the 64-bit image"
    manifests = [k for k in ours if k[0] == MANIFEST]
    if not manifests:
        yield "no manifest"
    for key in manifests:
        if key in theirs:
            mine, its = ours[key], theirs[key]
            if b'processorArchitecture="x86"' not in mine:
                yield 'the manifest does not say processorArchitecture="x86"'
            if b'processorArchitecture="amd64"' not in its:
                yield 'the 64-bit manifest does not say processorArchitecture="amd64"'
            if mine != its.replace(b'processorArchitecture="amd64"', b'processorArchitecture="x86"'):
                yield "the manifest differs from the 64-bit one by more than its architecture"
    imports, other_imports = shipped.imports(), other.imports()
    for library in sorted(set(imports) | set(other_imports)):
        if library not in imports:
            yield f"imports nothing from {library}, which the 64-bit image needs"
        elif library not in other_imports:
            yield f"imports {library}, which the 64-bit image does not"
        elif library not in RUNTIME_LIBRARIES:
            expected = {as_32_bit(name): name for name in other_imports[library]}
            for name in sorted(set(expected) - imports[library]):
                yield f"does not import {library}!{name}, which the 64-bit image does ({expected[name]})"
            for name in sorted(imports[library] - set(expected)):
                yield f"imports {library}!{name}, which the 64-bit image does not"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check-image.py WIN32-IMAGE WIN64-IMAGE | --alone IMAGE")
    try:
        found = list(alone_problems(sys.argv[2]) if sys.argv[1] == "--alone" else problems(sys.argv[1], sys.argv[2]))
    except (OSError, ValueError, struct.error) as e:
        found = [str(e)]
    for problem in found:
        print(f"check-image: {problem}")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
