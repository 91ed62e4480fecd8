#!/usr/bin/env python3
"""Builds the tools archive that Orvandel carries as its TOOLS resource.

    scripts/make-tools-zip.py FOLDER ARCHIVE.zip [--store PATTERN ...] [--quiet]

FOLDER holds the three folders of the tools: java/ (the Java runtime), ring/ and
license-tools/. Every folder becomes a folder entry (empty ones included), files are
deflated except those matching a --store pattern (default: *.gif, already compressed).
The same files give the same archive: entries in name order, every entry's time that of
SOURCE_DATE_EPOCH (else 1980-01-01), fixed attributes, whoever builds it and when.
The paths the program relies on are checked before anything is written; at the end the
script prints the archive's figures and the setting to pass to the build."""
import argparse
import fnmatch
import os
import sys
import time
import zipfile

TOP_FOLDERS = ("java", "ring", "license-tools")
# What the program itself starts or names; everything else is the tools' own business.
REQUIRED = (
    ("java/bin/java.exe", "file"),
    ("ring/", "folder"),
    ("ring/lib/boot/", "folder"),
    ("license-tools/com._1c.license.activator.ring-0.12.0-3.jar", "file"),
)
# The splash screen's progress bar takes the unpacked total as a signed 32-bit number.
SIZE_LIMIT = 2**31 - 1


def check_source(folder):
    problems = []
    for path, kind in REQUIRED:
        full = os.path.join(folder, *path.rstrip("/").split("/"))
        ok = os.path.isdir(full) if kind == "folder" else os.path.isfile(full)
        if not ok:
            problems.append(f"missing {kind} {path}")
    return problems


def entries(folder):
    """(archive name, full path) in archive order; folder names end with "/"."""
    for top in TOP_FOLDERS:
        for here, folders, files in os.walk(os.path.join(folder, top)):
            folders.sort()
            relative = os.path.relpath(here, folder).replace(os.sep, "/")
            yield relative + "/", here
            for name in sorted(files):
                yield f"{relative}/{name}", os.path.join(here, name)


def entry_time():
    """The time every entry carries: SOURCE_DATE_EPOCH's (UTC), never before zip's 1980."""
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    return max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))


def zip_entry(name, stored):
    """An entry named `name` with the build's time and fixed attributes (no builder's umask)."""
    info = zipfile.ZipInfo(name, entry_time())
    info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    info.create_system = 0  # attributes as MS-DOS gives them
    info.external_attr = 0x10 if name.endswith("/") else 0x20  # directory, archive
    return info


def build(folder, target, store_patterns):
    names = list(entries(folder))
    problems = [f"entry name not ASCII: {name}" for name, _ in names if not name.isascii()]
    sizes = {name: os.path.getsize(path) for name, path in names if not name.endswith("/")}
    problems += [f"{name} is larger than {SIZE_LIMIT} bytes" for name, size in sizes.items() if size > SIZE_LIMIT]
    if sum(sizes.values()) > SIZE_LIMIT:
        problems.append(f"unpacked total {sum(sizes.values())} is larger than {SIZE_LIMIT} bytes")
    if problems:
        return problems
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, path in names:
            stored = name.endswith("/") or any(fnmatch.fnmatch(name.rsplit("/", 1)[-1], p) for p in store_patterns)
            if name.endswith("/"):
                archive.writestr(zip_entry(name, True), b"")
            else:
                with open(path, "rb") as f:
                    archive.writestr(zip_entry(name, stored), f.read())
    with zipfile.ZipFile(partial) as archive:
        bad = archive.testzip()
    if bad:
        os.remove(partial)
        return [f"the written archive fails its own check at {bad}"]
    os.replace(partial, target)
    return []


def summary(target):
    with zipfile.ZipFile(target) as archive:
        infos = archive.infolist()
    files = [i for i in infos if not i.is_dir()]
    stored = [i for i in files if i.compress_type == zipfile.ZIP_STORED]
    return (f"{len(infos)} entries: {len(infos) - len(files)} folders, {len(files)} files ({len(stored)} stored); "
            f"{sum(i.file_size for i in files):,} bytes unpacked, {sum(i.compress_size for i in files):,} packed, "
            f"largest file {max((i.file_size for i in files), default=0):,}; archive {os.path.getsize(target):,} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("archive")
    parser.add_argument("--store", action="append", metavar="PATTERN",
                        help="file name pattern to store uncompressed (default: *.gif)")
    parser.add_argument("--quiet", action="store_true", help="print nothing on success")
    args = parser.parse_args()

    problems = check_source(args.folder)
    if not problems:
        extra = sorted(set(os.listdir(args.folder)) - set(TOP_FOLDERS))
        problems = build(args.folder, args.archive, args.store or ["*.gif"])
        if extra and not args.quiet:
            print("left out (not one of java/, ring/, license-tools/):", ", ".join(extra))
    if problems:
        for problem in problems:
            print(f"make-tools-zip: {problem}", file=sys.stderr)
        return 1
    if not args.quiet:
        print(summary(args.archive))
        print("Pass it to the build:")
        print(f"  cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake "
              f"-DORVANDEL_TOOLS_ZIP={os.path.abspath(args.archive)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
