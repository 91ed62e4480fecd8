#!/usr/bin/env python3
"""Makes a ZIP shaped like the vendor's tools archive, for the deployment benchmark:

    make_payload_zip.py ARCHIVE.zip

362 entries (28 folders, one of them empty; 334 files, 7 of them stored pictures), 205,721,854
bytes unpacked, the largest file 63,883,087 bytes, and content that mixes incompressible
blocks with text-like ones so that deflate packs it to about 92 MB, as the real one."""
import os
import random
import sys
import zipfile

TOTAL = 205_721_854
LARGEST = 63_883_087
BLOCK = 64 * 1024
RANDOM_SHARE = 0.121  # of the blocks; the text-like rest deflates to about 37 %

FOLDERS = {
    "java": ["", "bin/", "bin/client/", "bin/plugin2/", "bin/dtplugin/", "lib/", "lib/applet/", "lib/images/",
             "lib/images/cursors/", "lib/ext/", "lib/security/", "lib/fonts/", "lib/cmm/", "lib/i386/", "lib/jfr/",
             "lib/management/", "lib/deploy/", "lib/zi/"],
    "ring": ["", "lib/", "lib/boot/", "lib/compat-0.11/", "lib/latest/", "lib/latest/cli/", "lib/latest/framework/"],
    "license-tools": ["", "lib/", "conf/"],
}
FILE_COUNTS = {"java": 238, "ring": 49, "license-tools": 47}
FIXED = ["java/bin/java.exe", "java/lib/rt.jar", "ring/lib/boot/com.e1c.ring.cli.boot-0.17.0-1.jar",
         "license-tools/com._1c.license.activator.ring-0.12.0-3.jar"]
PICTURES = [f"java/lib/images/cursors/cursor{n}_32x32.gif" for n in range(7)]


def file_names(rng):
    names = list(FIXED) + PICTURES
    for top, count in FILE_COUNTS.items():
        folders = [f"{top}/{sub}" for sub in FOLDERS[top] if sub != "lib/applet/" and "cursors" not in sub]
        while sum(n.startswith(top + "/") for n in names) < count:
            name = f"{rng.choice(folders)}file{len(names):03d}.{rng.choice(['jar', 'dll', 'dat', 'properties'])}"
            names.append(name)
    return names


def sizes_for(names, rng):
    sizes = {n: rng.randint(120, 400) for n in PICTURES}
    sizes["java/lib/rt.jar"] = LARGEST
    rest = [n for n in names if n not in sizes]
    raw = {n: min(max(int(rng.lognormvariate(10.0, 2.0)), 60), 20 << 20) for n in rest}
    budget = TOTAL - sum(sizes.values())
    scale = budget / sum(raw.values())
    for n in rest:
        sizes[n] = max(1, int(raw[n] * scale))
    sizes[rest[-1]] += TOTAL - sum(sizes.values())  # exact total
    return sizes


def content(size, rng, pool):
    parts = []
    for start in range(0, size, BLOCK):
        length = min(BLOCK, size - start)
        if rng.random() < RANDOM_SHARE:
            parts.append(rng.randbytes(length))
        else:
            at = rng.randrange(len(pool) - length)
            parts.append(pool[at:at + length])
    return b"".join(parts)


def main(target):
    rng = random.Random(20190416)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10))) for _ in range(2000)]
    pool = b" ".join(rng.choice(words) for _ in range(300_000))[: 2 << 20]
    names = file_names(rng)
    sizes = sizes_for(names, rng)
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for top, subs in FOLDERS.items():
            for sub in subs:
                archive.writestr(zipfile.ZipInfo(f"{top}/{sub}"), b"")
            for name in (n for n in names if n.startswith(top + "/")):
                kind = zipfile.ZIP_STORED if name.endswith(".gif") else zipfile.ZIP_DEFLATED
                archive.writestr(name, content(sizes[name], rng, pool), kind)
    os.replace(partial, target)
    with zipfile.ZipFile(target) as archive:
        infos = archive.infolist()
    files = [i for i in infos if not i.is_dir()]
    print(f"{target}: {len(infos)} entries ({len(infos) - len(files)} folders, {len(files)} files, "
          f"{sum(i.compress_type == zipfile.ZIP_STORED for i in files)} stored), "
          f"{sum(i.file_size for i in files):,} bytes unpacked, {sum(i.compress_size for i in files):,} packed, "
          f"largest {max(i.file_size for i in files):,}; archive {os.path.getsize(target):,} bytes")


if __name__ == "__main__":
    main(sys.argv[1])
