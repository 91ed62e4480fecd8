#!/usr/bin/env python3
"""Assembles a release folder and its zip:
   make-dist.py --exe Orvandel.exe --version V --source DIR --out DIR --build-info FILE
                [--stamp FILE | --untested | --rebuild] [--signed-exe FILE]

DIR of --source holds Debian's 7zip source package (.dsc, .orig.tar.*, .debian.tar.*) that the
embedded 7z.dll was built from. The licence texts are taken from it, and it goes into the
release whole, as the exact source of the library. --build-info is what BUILD.txt says: the
commit, the time, the settings and the toolchain a rebuild needs.

The program must have been tested: --stamp names the stamp a make test in which every win32
test ran and passed left, or its main-path tests in an emulated machine (scripts/tested-stamp.sh,
scripts/run-tests.sh; BUILD.txt then says which), and it must name this commit (not a tree
with uncommitted changes) and this image. --untested packs it anyway, with a warning line at the top of the guide; --rebuild
packs a tested release again without its stamp, only to compare it with the published one.
--signed-exe is the same image signed (scripts/sign.sh): it goes into the zip in its place,
once it is known to be that image but for the signature.

The same inputs give the same zip: every entry's time is SOURCE_DATE_EPOCH's, the entries come
in one fixed order with fixed attributes."""
import argparse
import glob
import hashlib
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("pe_machine", os.path.join(HERE, "pe-machine.py"))
pe_machine = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pe_machine)
GUIDE = os.path.join(HERE, "..", "dist", "ПРОЧТИ.txt.in")
SUMS = "SHA256SUMS"
UNTESTED_WARNING = ("ВНИМАНИЕ: эта 32-разрядная сборка Orvandel.exe не проверена тестами "
                    "(выпущена с ORVANDEL_DIST_UNTESTED=1).")


def one(pattern):
    found = sorted(glob.glob(pattern))
    if len(found) != 1:
        sys.exit(f"make-dist: expected one {os.path.basename(pattern)}, found {len(found)}")
    return found[0]


def member(tarball, suffix):
    """The bytes of the one member whose path ends with `suffix`."""
    with tarfile.open(tarball) as tar:
        for info in tar.getmembers():
            if info.isfile() and ("/" + info.name).endswith("/" + suffix):
                return tar.extractfile(info).read()
    sys.exit(f"make-dist: {os.path.basename(tarball)} holds no {suffix}")


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def notice(orig, dsc):
    return crlf(f"""7-Zip
=====

Orvandel.exe carries 7-Zip's archive library as a separate library file: the RCDATA resource
7ZIP. At start it is written as 7z.dll into the program's own working folder,
%TEMP%\\tmp-1voro, loaded from there by its full path, and deleted as soon as the tools are
unpacked; the current folder is never written. Orvandel uses its ZIP handler only, through
the library's exported CreateObject.

7-Zip is Copyright (C) Igor Pavlov. It is licensed under the GNU LGPL 2.1 or later, with parts
under the BSD 3-clause and BSD 2-clause licences. License.txt here is 7-Zip's own licence text,
copying.txt the full text of the GNU LGPL, copyright the Debian package's copyright file; all
three are taken unchanged from the source below.

The library was built unmodified from Debian's 7zip source package, whose files are in source/:
  {os.path.basename(dsc)}
  {os.path.basename(orig)}
  and its Debian part (the .debian.tar file).
Debian's source has the unRAR code removed. Build, in CPP/7zip/Bundles/Format7zF of the
.orig tarball unpacked into the folder SRC, with MinGW-w64 for i686 (no build path in the
library, no link time in its header and a fixed base address, so the same source gives the
same bytes):
  make -f makefile.gcc IS_MINGW=1 MSYSTEM=1 DISABLE_RAR=1 \\
       LDFLAGS_STATIC_3=-Wl,--no-insert-timestamp,--disable-auto-image-base \\
       MY_ARCH=-ffile-prefix-map=SRC/= \\
       CC=i686-w64-mingw32-gcc-posix CXX=i686-w64-mingw32-g++-posix \\
       RC=i686-w64-mingw32-windres O=out
then strip out/7z.dll with SOURCE_DATE_EPOCH=0 in the environment (strip would stamp the
header with its own time).
""")


def write_sums(folder):
    lines = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            if rel == SUMS:
                continue
            with open(path, "rb") as f:
                lines.append(f"{hashlib.sha256(f.read()).hexdigest()} *{rel}")
    with open(os.path.join(folder, SUMS), "w", encoding="utf-8", newline="") as f:
        f.write("".join(line + "\r\n" for line in sorted(lines, key=lambda l: l.split("*", 1)[1])))


# The guide's name is Russian. Windows 7's Explorer reads every entry name in the OEM code page
# (866 on a Russian Windows) and knows neither the UTF-8 flag nor any extra field, so a name
# flagged as UTF-8, as zipfile writes it, shows there as other letters. A name that is not
# ASCII is therefore written in 866 without the flag, and again in UTF-8 in the Info-ZIP Unicode
# Path field, which 7-Zip, WinRAR and unzip read first, on any system.
OEM_CODE_PAGE = "cp866"
UNICODE_PATH_FIELD = 0x7075
UTF8_FLAG = 0x800


def unicode_path_field(legacy, name):
    """The Unicode Path extra field of `name`, tied to the `legacy` name bytes by their CRC."""
    data = struct.pack("<BI", 1, zlib.crc32(legacy)) + name.encode("utf-8")
    return struct.pack("<HH", UNICODE_PATH_FIELD, len(data)) + data


class OemNamedEntry(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        # zipfile's own choice would be UTF-8 with the flag for every name that is not ASCII.
        return self.filename.encode(OEM_CODE_PAGE), self.flag_bits & ~UTF8_FLAG


def release_time():
    """Every entry's time: SOURCE_DATE_EPOCH's (UTC), never before zip's 1980."""
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    return max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))


def entry(name, date_time=(1980, 1, 1, 0, 0, 0)):
    """A deflated zip entry named so that every unzipper on a Russian Windows shows `name`,
    with the attributes of a plain file, whoever packs it."""
    info = OemNamedEntry(name, date_time)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0
    info.external_attr = 0x20  # archive
    if not name.isascii():
        info.extra = unicode_path_field(name.encode(OEM_CODE_PAGE), name)
    return info


def make_zip(folder, path):
    base = os.path.basename(folder)
    names = []
    for root, _, files in os.walk(folder):
        names += [os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/") for name in files]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in sorted(names):
            with open(os.path.join(folder, *name.split("/")), "rb") as f:
                z.writestr(entry(base + "/" + name, release_time()), f.read(), compresslevel=9)


def stamp_of(stamp):
    """The stamp file's lines as {word: the rest}."""
    with open(stamp, encoding="utf-8") as f:
        return dict(line.split(" ", 1) for line in f.read().splitlines() if " " in line)


def tested_line(stamp):
    """BUILD.txt's word on the tests: every one of them ran ("yes", as a stamp without the line
    says too), or only the main paths in an emulated machine, with how many of them."""
    tests = stamp_of(stamp).get("tests", "all")
    if tests.startswith("main paths, emulated: "):
        ran, _, of_all = tests.split(": ", 1)[1].partition(" of ")
        return f"main paths, emulated ({ran} of {of_all} tests; a whole run on a machine that executes 32-bit code is the only yes)"
    return "yes"


def untested_reason(stamp, exe):
    """Why the image at `exe` counts as untested by the stamp file `stamp`, or None."""
    if not os.path.isfile(stamp):
        return f"no test stamp ({stamp}): no make test here ran every win32 test and passed"
    tested = stamp_of(stamp)
    now = dict(line.split(" ", 1) for line in subprocess.run(
        ["bash", os.path.join(HERE, "tested-stamp.sh"), exe], capture_output=True, text=True,
        check=True).stdout.splitlines())
    # Such a tree is no commit: a stamp of it would pass for any changes made there since.
    if tested.get("commit", "").endswith("+changes"):
        return f"the tests ran on a tree with uncommitted changes ({tested['commit']})"
    if tested.get("commit") != now["commit"]:
        return f"the tests ran on commit {tested.get('commit')}, this is {now['commit']}"
    if tested.get("image") != now["image"]:
        return f"the tested image was {tested.get('image')}, this one is {now['image']}"
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--build-info", required=True)
    p.add_argument("--stamp")
    p.add_argument("--untested", action="store_true")
    p.add_argument("--rebuild", action="store_true", help="a tested release rebuilt to compare, never shipped")
    p.add_argument("--tested-as", help="a rebuild's word on the tests: its published BUILD.txt's")
    p.add_argument("--signed-exe")
    a = p.parse_args()
    if not a.untested and not a.rebuild:
        why = untested_reason(a.stamp or "", a.exe)
        if why:
            sys.exit(f"make-dist: no release of a 32-bit build no test ran: {why}.\n"
                     "           Run make test where the 32-bit flavour runs, or set ORVANDEL_DIST_UNTESTED=1.")

    shipped = a.exe
    if a.signed_exe:
        with open(a.exe, "rb") as f, open(a.signed_exe, "rb") as g:
            if not pe_machine.same_image(f.read(), g.read()):
                sys.exit(f"make-dist: {a.signed_exe} is not {a.exe} signed")
        shipped = a.signed_exe

    dsc = one(os.path.join(a.source, "7zip_*.dsc"))
    orig = one(os.path.join(a.source, "7zip_*.orig.tar.*"))
    debian = one(os.path.join(a.source, "7zip_*.debian.tar.*"))

    name = f"Orvandel-{a.version}"
    folder = os.path.join(a.out, name)
    shutil.rmtree(folder, ignore_errors=True)
    third = os.path.join(folder, "THIRD-PARTY", "7-Zip")
    os.makedirs(os.path.join(third, "source"))
    shutil.copyfile(shipped, os.path.join(folder, "Orvandel.exe"))
    with open(GUIDE, encoding="utf-8") as f:
        guide = crlf(f.read().replace("@VERSION@", a.version))
    if a.untested:
        title, _, rest = guide.partition("\r\n")
        guide = f"{title}\r\n{UNTESTED_WARNING}\r\n{rest}"
    with open(os.path.join(folder, "ПРОЧТИ.txt"), "w", encoding="utf-8-sig", newline="") as f:
        f.write(guide)
    for text in ("License.txt", "copying.txt"):
        with open(os.path.join(third, text), "wb") as f:
            f.write(member(orig, "DOC/" + text))
    with open(os.path.join(third, "copyright"), "wb") as f:
        f.write(member(debian, "debian/copyright"))
    with open(os.path.join(third, "README.txt"), "w", encoding="utf-8", newline="") as f:
        f.write(notice(orig, dsc))
    with open(a.build_info, encoding="utf-8") as f:
        info = crlf(f.read())
    if a.untested:
        tested = "no (ORVANDEL_DIST_UNTESTED=1)"
    elif a.rebuild and a.tested_as:
        tested = a.tested_as
    else:
        tested = tested_line(a.stamp) if a.stamp and os.path.isfile(a.stamp) else "yes"
    info += f"tested: {tested}\r\n"
    with open(os.path.join(folder, "BUILD.txt"), "w", encoding="utf-8", newline="") as f:
        f.write(info)
    for source in (dsc, orig, debian):
        shutil.copyfile(source, os.path.join(third, "source", os.path.basename(source)))
    write_sums(folder)
    zip_path = os.path.join(a.out, name + ".zip")
    make_zip(folder, zip_path)
    print(zip_path)


if __name__ == "__main__":
    main()
