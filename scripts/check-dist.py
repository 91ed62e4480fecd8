#!/usr/bin/env python3
"""Checks a release zip: check-dist.py Orvandel-<version>.zip [--against OTHER.zip]
                  or compares a package: check-dist.py Orvandel-<version>-<arch>.msi --against OTHER.msi
                  or two images:        check-dist.py --same-image BUILT.exe SHIPPED.exe

Everything a release must hold is there under one top folder, every name shows the same in
Windows 7's Explorer on a Russian Windows as in unzippers that read Unicode names, the program is
the 32-bit one and carries no placeholder build setting, every file matches its SHA-256 sum, and
a release packed untested says so at the top of its guide. Prints what is wrong and exits with
1, or exits with 0, printing one warning line for an untested release.

--against: the zip must be OTHER's bytes exactly (a second build of the same commit made
elsewhere); when it is not, the first differing file and the offset in it are named. A signed
release is rebuilt without its key: dist.sh --same-as checks each rebuilt program against the
published one with --same-image (the same image but for a signature), packs the published
program, and then the zip must be the same bytes and each package hold the same streams but for
its signature's (a signer writes the compound file anew, in its own layout)."""
import fnmatch
import hashlib
import importlib.util
import os
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("pe_machine", os.path.join(HERE, "pe-machine.py"))
pe_machine = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pe_machine)
_spec = importlib.util.spec_from_file_location("msi_streams", os.path.join(HERE, "msi-streams.py"))
msi_streams = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(msi_streams)

REQUIRED = ["Orvandel.exe", "ПРОЧТИ.txt", "SHA256SUMS", "THIRD-PARTY/7-Zip/License.txt",
            "THIRD-PARTY/7-Zip/copying.txt", "THIRD-PARTY/7-Zip/copyright", "THIRD-PARTY/7-Zip/README.txt",
            "THIRD-PARTY/7-Zip/source/7zip_*.dsc", "THIRD-PARTY/7-Zip/source/7zip_*.orig.tar.*",
            "THIRD-PARTY/7-Zip/source/7zip_*.debian.tar.*", "BUILD.txt"]
GUIDE = "ПРОЧТИ.txt"
UNTESTED = "tested: no"
WARNING = "ВНИМАНИЕ: эта 32-разрядная сборка Orvandel.exe не проверена тестами"
# The build settings' placeholders, as the program holds them: UTF-16 in the code, Windows-1251
# in the about text.
PLACEHOLDER = [b"NOT-SET", "NOT-SET".encode("utf-16-le")]


UTF8_FLAG = 0x800
UNICODE_PATH_FIELD = 0x7075


def unicode_path(info, legacy):
    """The name of the entry's Unicode Path field, when it has one made for these name bytes
    (readers ignore a field whose CRC is not that of the name)."""
    extra = info.extra
    while len(extra) >= 4:
        kind, size = struct.unpack_from("<HH", extra)
        data = extra[4:4 + size]
        if kind == UNICODE_PATH_FIELD and len(data) >= 5 and data[0] == 1:
            if struct.unpack_from("<I", data, 1)[0] == zlib.crc32(legacy):
                return data[5:].decode("utf-8", "replace")
        extra = extra[4 + size:]
    return None


def shown_name(info):
    """The name unzippers that read Unicode names show, and what is wrong with it where Windows
    7's Explorer reads the name bytes in code page 866 (None when nothing is)."""
    flagged = info.flag_bits & UTF8_FLAG
    legacy = info.orig_filename.encode("utf-8" if flagged else "cp437")
    if legacy.isascii():
        return legacy.decode("ascii"), None
    if flagged:
        name = legacy.decode("utf-8", "replace")
        return name, f"{name}: named in UTF-8 with the flag, which Windows 7's Explorer does not read"
    in_866 = legacy.decode("cp866")
    name = unicode_path(info, legacy)
    if name is None:
        return in_866, f"{in_866}: no Unicode Path field, so unzippers outside code page 866 show other letters"
    if name != in_866:
        return name, f"{name}: Windows 7's Explorer shows it as {in_866}"
    return name, None


def problems(path):
    top = os.path.basename(path)[:-len(".zip")]
    with zipfile.ZipFile(path) as z:
        entries = {}
        for info in z.infolist():
            name, problem = shown_name(info)
            if problem:
                yield problem
            if not name.endswith("/"):
                entries[name] = info
        outside = [n for n in entries if not n.startswith(top + "/")]
        if outside:
            yield f"outside the folder {top}/: {', '.join(outside)}"
        files = {n[len(top) + 1:]: entries[n] for n in entries if n.startswith(top + "/")}
        for pattern in REQUIRED:
            if not fnmatch.filter(files, pattern):
                yield f"missing: {pattern}"
        if "Orvandel.exe" in files:
            exe = z.read(files["Orvandel.exe"])
            kind = pe_machine.machine(exe[:4096])
            if kind != "i686":
                yield f"Orvandel.exe is not the 32-bit program (machine: {kind})"
            if any(marker in exe for marker in PLACEHOLDER):
                yield "Orvandel.exe holds a placeholder build setting (NOT-SET)"
        if "THIRD-PARTY/7-Zip/License.txt" in files:
            licence = z.read(files["THIRD-PARTY/7-Zip/License.txt"])
            for words in (b"GNU LGPL", b"BSD"):
                if words not in licence:
                    yield f"License.txt does not name {words.decode()}"
        if "BUILD.txt" in files and GUIDE in files:
            untested = UNTESTED in z.read(files["BUILD.txt"]).decode("utf-8", "replace")
            lines = z.read(files[GUIDE]).decode("utf-8-sig", "replace").split("\r\n")
            warned = len(lines) > 1 and lines[1].startswith(WARNING)
            if untested and not warned:
                yield f"packed untested, but {GUIDE} does not say so in its second line"
            if warned and not untested:
                yield f"{GUIDE} says the build is untested, BUILD.txt does not"
        if "SHA256SUMS" not in files:
            return
        listed = {}
        for line in z.read(files["SHA256SUMS"]).decode("utf-8").splitlines():
            digest, _, name = line.partition(" *")
            listed[name] = digest
        for name, full in sorted(files.items()):
            if name == "SHA256SUMS":
                continue
            if name not in listed:
                yield f"no sum for {name}"
            elif hashlib.sha256(z.read(full)).hexdigest() != listed[name]:
                yield f"sum does not match: {name}"
        for name in sorted(set(listed) - set(files)):
            yield f"summed but missing: {name}"


def first_difference(a, b):
    """The first offset at which two byte strings differ, or None when they are equal."""
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return None if len(a) == len(b) else min(len(a), len(b))


def differences(path, other):
    """How the zip at `path` differs from the one at `other`: the first file that differs and
    where, else where the zips themselves do."""
    with open(path, "rb") as f:
        mine = f.read()
    with open(other, "rb") as f:
        theirs = f.read()
    if mine == theirs:
        return
    with zipfile.ZipFile(path) as a, zipfile.ZipFile(other) as b:
        names_a = [shown_name(i)[0] for i in a.infolist()]
        names_b = [shown_name(i)[0] for i in b.infolist()]
        for name in sorted(set(names_b) - set(names_a)):
            yield f"{name} is only in {other}"
        for name in sorted(set(names_a) - set(names_b)):
            yield f"{name} is not in {other}"
        if names_a != names_b:
            return
        for info_a, info_b, name in zip(a.infolist(), b.infolist(), names_a):
            at = first_difference(a.read(info_a), b.read(info_b))
            if at is not None:
                yield f"{name} differs from {other}'s from offset {at} ({at:#x})"
                return
    at = first_difference(mine, theirs)
    yield f"the files are alike, the zip differs from {other} from offset {at} ({at:#x}): entry times or attributes"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--same-image":
        if pe_machine.same_image(read(args[1]), read(args[2])):
            sys.exit(0)
        sys.exit(f"{args[2]}: not the image {args[1]}, signed or not")
    if len(args) == 3 and args[1] == "--against" and read(args[0])[:8] == msi_streams.MAGIC:
        found = msi_streams.differences(read(args[0]), read(args[2]))
        for name in found:
            print(f"{args[0]}: the stream {name} differs from {args[2]}'s")
        sys.exit(1 if found else 0)
    other = None
    if len(args) == 3 and args[1] == "--against":
        other = args[2]
    elif len(args) != 1:
        sys.exit("usage: check-dist.py ZIP [--against OTHER.zip]")
    found = list(problems(args[0]))
    if other:
        found += list(differences(args[0], other))
    for problem in found:
        print(f"{args[0]}: {problem}")
    if not found and not other:
        with zipfile.ZipFile(args[0]) as z:
            build = [i for i in z.infolist() if i.filename.endswith("/BUILD.txt")]
            if build and UNTESTED in z.read(build[0]).decode("utf-8", "replace"):
                print(f"{args[0]}: warning: the 32-bit program in it was packed untested (ORVANDEL_DIST_UNTESTED=1)")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
