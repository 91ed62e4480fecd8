#!/usr/bin/env python3
"""Makes the archives the deployment tests extract, with Python's zipfile (not our code).

    make_test_archives.py OUTPUT_FOLDER

progress.zip    a few files of mixed content, large enough for several progress reports; the
                files themselves are kept under progress/ for comparison
attributes.zip  a file stored with a 1999 date and read-only, hidden DOS attributes
corrupt.zip     progress.zip with a byte of deflated data changed
truncated.zip   the first two thirds of progress.zip
notzip.bin      no archive at all
slip-N.zip      a harmless file, then an item whose path would leave the folder (list below),
                made on Unix; dosslip-N.zip the same made on MS-DOS, where "\" separates levels
workers.zip     four items alike, each large enough (8 MB of text) that no worker ends its share
                before the others have started theirs
split-damaged.zip, split-slip.zip
                a largest item, then the second largest (falls to the second worker of an even
                split): a damaged one, or one whose path would leave the folder; then small ones
"""
import os
import random
import sys
import zipfile

# The same list, in the same order, is in sevenzip_test.cpp.
SLIP_NAMES = [
    "../zipslip-1",
    "..\\zipslip-2",
    "C:\\zipslip-3",
    "C:zipslip-4",
    "\\\\?\\C:\\zipslip-5",
    "\\\\server\\share\\zipslip-6",
    "/zipslip-7",
    "a/../../zipslip-8",
    "a:zipslip-9",
]


def progress_files(folder):
    rng = random.Random(7)
    files = {
        "data/random.bin": rng.randbytes(3 << 20),
        "data/text.txt": b"".join(b"line %d of the text\r\n" % i for i in range(200000)),
        "data/empty.txt": b"",
        "deep/er/still/small.txt": b"small\r\n",
        "zeros.bin": bytes(2 << 20),
    }
    for name, data in files.items():
        path = os.path.join(folder, "progress", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return files


def write_progress(folder, files):
    path = os.path.join(folder, "progress.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(zipfile.ZipInfo("data/"), b"")
        archive.writestr(zipfile.ZipInfo("empty-folder/"), b"")
        for name, data in files.items():
            archive.writestr(name, data)
    return path


def write_attributes(folder):
    info = zipfile.ZipInfo("old-readonly.txt", date_time=(1999, 1, 2, 3, 4, 6))
    info.create_system = 0  # MS-DOS: the low byte of the external attributes is the DOS one
    info.external_attr = 0x01 | 0x02  # read-only, hidden
    with zipfile.ZipFile(os.path.join(folder, "attributes.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(info, b"old content\r\n")


def write_damaged(folder, progress_path):
    data = bytearray(open(progress_path, "rb").read())
    with zipfile.ZipFile(progress_path) as archive:
        text = archive.getinfo("data/text.txt")
    # Inside the deflated data of data/text.txt: past its local header and name.
    at = text.header_offset + 30 + len(text.filename) + text.compress_size // 2
    data[at] ^= 0x55
    open(os.path.join(folder, "corrupt.zip"), "wb").write(data)
    whole = open(progress_path, "rb").read()
    open(os.path.join(folder, "truncated.zip"), "wb").write(whole[: len(whole) * 2 // 3])
    open(os.path.join(folder, "notzip.bin"), "wb").write(b"This is not an archive.\r\n" * 100)


def write_slips(folder):
    for prefix, system in (("slip", 3), ("dosslip", 0)):
        for number, name in enumerate(SLIP_NAMES, 1):
            with zipfile.ZipFile(os.path.join(folder, f"{prefix}-{number}.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
                archive.writestr("harmless.txt", b"harmless\r\n")
                item = zipfile.ZipInfo(name)
                item.create_system = system
                archive.writestr(item, b"must not be written\r\n")


def write_splits(folder):
    rng = random.Random(12)
    big = rng.randbytes(3 << 20)
    second = b"".join(b"second item, line %d\r\n" % i for i in range(100000))  # about 2.2 MB
    small = {f"small/{n}.txt": b"small %d\r\n" % n * (n + 1) for n in range(6)}
    for kind, second_name in (("damaged", "second.txt"), ("slip", "../zipslip-split")):
        path = os.path.join(folder, f"split-{kind}.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("big.bin", big)
            archive.writestr(second_name, second)
            for name, data in small.items():
                archive.writestr(name, data)
        if kind == "damaged":
            data = bytearray(open(path, "rb").read())
            with zipfile.ZipFile(path) as archive:
                info = archive.getinfo(second_name)
            data[info.header_offset + 30 + len(info.filename) + info.compress_size // 2] ^= 0x55
            open(path, "wb").write(data)


def write_workers(folder):
    with zipfile.ZipFile(os.path.join(folder, "workers.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        for n in range(4):
            archive.writestr(f"share-{n}.txt", b"".join(b"item %d, line %d\r\n" % (n, i) for i in range(500000)))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    files = progress_files(folder)
    progress_path = write_progress(folder, files)
    write_attributes(folder)
    write_damaged(folder, progress_path)
    write_slips(folder)
    write_splits(folder)
    write_workers(folder)
    open(os.path.join(folder, "stamp"), "w").write("made\n")


if __name__ == "__main__":
    main(sys.argv[1])
