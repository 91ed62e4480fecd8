#!/usr/bin/env python3
"""Checks a release zip: check-dist.py Orvandel-<version>.zip

Everything a release must hold is there under one top folder, every name shows the same in
Windows 7's Explorer on a Russian Windows as in unzippers that read Unicode names, the program is
the 32-bit one and carries no placeholder build setting, and every file matches its SHA-256 sum. Prints what is
wrong and exits with 1, or prints nothing and exits with 0."""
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

REQUIRED = ["Orvandel.exe", "ПРОЧТИ.txt", "SHA256SUMS", "THIRD-PARTY/7-Zip/License.txt",
            "THIRD-PARTY/7-Zip/copying.txt", "THIRD-PARTY/7-Zip/copyright", "THIRD-PARTY/7-Zip/README.txt",
            "THIRD-PARTY/7-Zip/source/7zip_*.dsc", "THIRD-PARTY/7-Zip/source/7zip_*.orig.tar.*",
            "THIRD-PARTY/7-Zip/source/7zip_*.debian.tar.*"]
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


def main():
    found = list(problems(sys.argv[1]))
    for problem in found:
        print(f"{sys.argv[1]}: {problem}")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
