#!/usr/bin/env python3
"""The release: dist.sh refuses placeholder settings, make-dist.py refuses an image no test
stamp names and packs what check-dist.py accepts, its guide named for every unzipper on a
Russian Windows, the same inputs giving the same bytes; check-dist.py catches a broken zip and
names where two builds differ. Each test makes its own build folder and stamp, from a committed
copy of the scripts: none reads the tree's build/ or depends on its uncommitted changes. Run by CTest as native.scripts.dist."""
import importlib.util
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile
import zlib

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
_spec = importlib.util.spec_from_file_location("make_dist", os.path.join(SCRIPTS, "make-dist.py"))
make_dist = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(make_dist)
SETTINGS = ["ORVANDEL_CONTACT_EMAIL", "ORVANDEL_CREDIT_TEXT", "ORVANDEL_CREDIT_URL",
            "ORVANDEL_DONATION_YANDEX", "ORVANDEL_DONATION_WMR", "ORVANDEL_DONATION_WMZ"]
REAL = {"ORVANDEL_CONTACT_EMAIL": "me@example.com", "ORVANDEL_CREDIT_TEXT": "Me, <a>site</a>",
        "ORVANDEL_CREDIT_URL": "https://example.com/", "ORVANDEL_DONATION_YANDEX": "410010000000001",
        "ORVANDEL_DONATION_WMR": "R000000000001", "ORVANDEL_DONATION_WMZ": "Z000000000001"}


def pe(machine, extra=b""):
    head = bytearray(0x200)
    head[:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x80)
    head[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", head, 0x84, machine)
    # The optional header's magic, so that the signature's place can be read (no certificate).
    struct.pack_into("<H", head, 0x98, 0x20B if machine == 0x8664 else 0x10B)
    return bytes(head) + extra


def committed_copy(folder):
    """A repository of its own under `folder` with the scripts and the guide, all committed, and
    a tracked notes.txt: a stamp names its commit whatever state the tree's own checkout is in."""
    repo = os.path.join(folder, "repo")
    for part in ("scripts", "dist"):
        shutil.copytree(os.path.join(SCRIPTS, "..", part), os.path.join(repo, part))
    # The package's icon, which make-msi.py takes from the tree.
    os.makedirs(os.path.join(repo, "resources", "app"))
    shutil.copyfile(os.path.join(SCRIPTS, "..", "resources", "app", "orvandel.ico"),
                    os.path.join(repo, "resources", "app", "orvandel.ico"))
    with open(os.path.join(repo, "notes.txt"), "w") as f:
        f.write("tracked\n")
    git = ["git", "-c", "user.name=test", "-c", "user.email=test@example.com", "-c", "commit.gpgsign=false",
           "-C", repo]
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "scratch"]):
        subprocess.run([*git, *args], check=True, capture_output=True, timeout=60)
    return repo


def stamp_of(exe, scripts=SCRIPTS):
    return subprocess.run(["bash", os.path.join(scripts, "tested-stamp.sh"), exe], capture_output=True, text=True,
                          check=True).stdout


def add(tar, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    tar.addfile(info, io.BytesIO(data))


def central_directory(path):
    """(flags, name bytes, extra fields) of every entry, read from the zip's own bytes as an
    unzipper reads them."""
    with open(path, "rb") as f:
        data = f.read()
    end = data.rindex(b"PK\x05\x06")
    count, _, offset = struct.unpack_from("<HII", data, end + 10)
    entries = []
    for _ in range(count):
        assert data[offset:offset + 4] == b"PK\x01\x02"
        flags = struct.unpack_from("<H", data, offset + 8)[0]
        name_size, extra_size, comment_size = struct.unpack_from("<HHH", data, offset + 28)
        name = data[offset + 46:offset + 46 + name_size]
        extra = data[offset + 46 + name_size:offset + 46 + name_size + extra_size]
        entries.append((flags, name, extra))
        offset += 46 + name_size + extra_size + comment_size
    return entries


def extra_fields(extra):
    fields = {}
    while extra:
        kind, size = struct.unpack_from("<HH", extra)
        fields[kind] = extra[4:4 + size]
        extra = extra[4 + size:]
    return fields


class RawEntry(zipfile.ZipInfo):
    """An entry written with exactly these name bytes and this UTF-8 flag."""

    def __init__(self, raw, utf8_flag=False, extra=b""):
        super().__init__(raw.decode("utf-8" if utf8_flag else "cp437"))
        self.raw, self.utf8_flag, self.extra = raw, utf8_flag, extra

    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits | (0x800 if self.utf8_flag else 0)


class DistSettings(unittest.TestCase):
    """dist.sh stops before building anything and names exactly the settings still to set."""

    def refused(self, env, cache=None):
        with tempfile.TemporaryDirectory() as build:
            if cache is not None:
                os.makedirs(os.path.join(build, "win32"))
                with open(os.path.join(build, "win32", "CMakeCache.txt"), "w") as f:
                    f.write("".join(f"{k}:STRING={v}\n" for k, v in cache.items()))
            clean = {k: v for k, v in os.environ.items() if k not in SETTINGS}
            r = subprocess.run(["bash", os.path.join(SCRIPTS, "dist.sh"), build], env={**clean, **env},
                               capture_output=True, text=True, timeout=60)
            self.assertFalse(os.path.exists(os.path.join(build, "dist")), "nothing is packed")
        self.assertEqual(r.returncode, 2, r.stderr)
        return {n for n in SETTINGS if n in r.stderr}

    def test_names_every_setting_that_is_missing_or_a_placeholder(self):
        placeholder = {"ORVANDEL_DONATION_WMZ": "NOT-SET-XXXXX", "ORVANDEL_CREDIT_URL": "https://NOT-SET.invalid/"}
        cases = [
            ("nothing set, no cache", {}, None, set(SETTINGS)),
            ("all but one in the environment", {k: v for k, v in REAL.items() if k != "ORVANDEL_DONATION_WMR"},
             None, {"ORVANDEL_DONATION_WMR"}),
            ("the environment gives placeholders", {**REAL, **placeholder}, None, set(placeholder)),
            ("an empty value", {**REAL, "ORVANDEL_CONTACT_EMAIL": ""}, None, {"ORVANDEL_CONTACT_EMAIL"}),
            ("the cache still holds placeholders", {}, {**REAL, **placeholder}, set(placeholder)),
            ("real values in the cache, the rest missing", {},
             {k: REAL[k] for k in SETTINGS[:4]}, set(SETTINGS[4:])),
            ("the environment wins over the cache", {"ORVANDEL_DONATION_WMZ": "NOT-SET-XXXXX"}, REAL,
             {"ORVANDEL_DONATION_WMZ"}),
        ]
        for what, env, cache, names in cases:
            with self.subTest(what):
                self.assertEqual(self.refused(env, cache), names)


class DistPackage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.scripts = os.path.join(committed_copy(self.folder), "scripts")
        self.source = os.path.join(self.folder, "source")
        os.makedirs(self.source)
        with tarfile.open(os.path.join(self.source, "7zip_1.0+dfsg.orig.tar.xz"), "w:xz") as tar:
            add(tar, "7zip-1.0/DOC/License.txt", b'the "GNU LGPL" and the "BSD 3-clause License"\r\n')
            add(tar, "7zip-1.0/DOC/copying.txt", b"GNU LESSER GENERAL PUBLIC LICENSE\r\n")
        with tarfile.open(os.path.join(self.source, "7zip_1.0+dfsg-1.debian.tar.xz"), "w:xz") as tar:
            add(tar, "debian/copyright", b"Files: *\nCopyright: Igor Pavlov\n")
        with open(os.path.join(self.source, "7zip_1.0+dfsg-1.dsc"), "w") as f:
            f.write("Source: 7zip\n")
        self.exe = os.path.join(self.folder, "Orvandel.exe")
        with open(self.exe, "wb") as f:
            f.write(pe(0x14C, b"code" * 1000))
        self.info = os.path.join(self.folder, "build-info.txt")
        with open(self.info, "w") as f:
            f.write("Orvandel 1.2.3.4\ncommit 0123abc\n")
        # The stamp a passing make test would leave for this image.
        self.stamp = os.path.join(self.folder, "tested.stamp")
        with open(self.stamp, "w") as f:
            f.write(stamp_of(self.exe, self.scripts))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def pack(self, *mode, out="out", env=None):
        return subprocess.run([sys.executable, os.path.join(self.scripts, "make-dist.py"), "--exe", self.exe, "--version",
                               "1.2.3.4", "--source", self.source, "--out", os.path.join(self.folder, out),
                               "--build-info", self.info, *(mode or ("--stamp", self.stamp))],
                              capture_output=True, text=True, env={**os.environ, **(env or {})})

    def make(self, *mode, out="out", env=None):
        r = self.pack(*mode, out=out, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def check(self, path, *against):
        r = subprocess.run([sys.executable, os.path.join(self.scripts, "check-dist.py"), path, *against],
                           capture_output=True, text=True)
        return r.returncode, r.stdout

    def test_the_zip_holds_the_release_and_passes_the_check(self):
        path = self.make()
        self.assertEqual(os.path.basename(path), "Orvandel-1.2.3.4.zip")
        self.assertEqual(self.check(path), (0, ""))
        with zipfile.ZipFile(path) as z:
            top = "Orvandel-1.2.3.4/"
            guide = z.read((top + "ПРОЧТИ.txt").encode("cp866").decode("cp437"))
            self.assertTrue(guide.startswith(b"\xef\xbb\xbf"), "Notepad reads the guide as UTF-8")
            self.assertIn("Коды завершения", guide.decode("utf-8-sig"))
            self.assertIn("1.2.3.4", guide.decode("utf-8-sig"))
            self.assertNotIn(b"\n", guide.replace(b"\r\n", b""), "CR LF line ends")
            self.assertEqual(z.read(top + "THIRD-PARTY/7-Zip/copyright"), b"Files: *\nCopyright: Igor Pavlov\n")
            with open(os.path.join(self.source, "7zip_1.0+dfsg.orig.tar.xz"), "rb") as f:
                self.assertEqual(z.read(top + "THIRD-PARTY/7-Zip/source/7zip_1.0+dfsg.orig.tar.xz"), f.read(),
                                 "the exact source goes in unchanged")

    def test_the_guide_is_named_in_866_and_in_the_unicode_path_field(self):
        # Windows 7's Explorer reads the name bytes in the OEM code page and ignores the flag and
        # the field; 7-Zip, WinRAR and unzip take the field's UTF-8 name.
        entries = {name: (flags, extra) for flags, name, extra in central_directory(self.make())}
        guide = "Orvandel-1.2.3.4/ПРОЧТИ.txt".encode("cp866")
        self.assertIn(guide, entries)
        flags, extra = entries.pop(guide)
        self.assertEqual(flags & 0x800, 0, "no UTF-8 flag")
        field = extra_fields(extra).get(0x7075)
        self.assertIsNotNone(field, "a Unicode Path field")
        self.assertEqual(field[0], 1)
        self.assertEqual(struct.unpack_from("<I", field, 1)[0], zlib.crc32(guide), "tied to the 866 name")
        self.assertEqual(field[5:].decode("utf-8"), "Orvandel-1.2.3.4/ПРОЧТИ.txt")
        for name, (flags, _) in entries.items():
            with self.subTest(name):
                self.assertTrue(name.isascii())
                self.assertEqual(flags & 0x800, 0)

    def test_an_image_no_passing_test_run_stamped_is_refused_unless_marked_untested(self):
        tested = stamp_of(self.exe, self.scripts)
        cases = [
            ("no stamp", None, "no test stamp"),
            ("the stamp of another image", tested.replace("image ", "image 0"), "the tested image was"),
            ("the stamp of another commit", tested.replace("commit ", "commit 0"), "the tests ran on commit"),
        ]
        for what, stamp, reason in cases:
            with self.subTest(what):
                if os.path.exists(self.stamp):
                    os.remove(self.stamp)
                if stamp is not None:
                    with open(self.stamp, "w") as f:
                        f.write(stamp)
                r = self.pack(out=what)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(reason, r.stderr)
                self.assertIn("ORVANDEL_DIST_UNTESTED=1", r.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.folder, what)), "nothing is packed")
        path = self.make("--untested")
        top = "Orvandel-1.2.3.4/"
        with zipfile.ZipFile(path) as z:
            guide = z.read((top + "ПРОЧТИ.txt").encode("cp866").decode("cp437")).decode("utf-8-sig")
            self.assertEqual(guide.split("\r\n")[1], make_dist.UNTESTED_WARNING, "the guide's second line warns")
            self.assertIn("tested: no", z.read(top + "BUILD.txt").decode())
        code, out = self.check(path)
        self.assertEqual(code, 0, out)
        self.assertIn("warning: the 32-bit program in it was packed untested", out)

    def test_the_same_inputs_give_the_same_zip_and_the_check_names_where_two_differ(self):
        epoch = {"SOURCE_DATE_EPOCH": "1765900800"}
        first = self.make(out="first", env=epoch)
        # Later, with other file times and another umask: the folder is packed again.
        os.utime(self.exe, (1234567890, 1234567890))
        os.chmod(self.exe, 0o600)
        second = self.make(out="second", env=epoch)
        self.assertEqual(self.check(second, "--against", first), (0, ""))
        with zipfile.ZipFile(first) as z:
            self.assertEqual({i.date_time for i in z.infolist()}, {(2025, 12, 16, 16, 0, 0)})

        with open(self.exe, "r+b") as f:
            f.seek(0x300)
            f.write(b"X")
        with open(self.stamp, "w") as f:
            f.write(stamp_of(self.exe, self.scripts))
        code, out = self.check(self.make(out="changed", env=epoch), "--against", first)
        self.assertEqual(code, 1)
        self.assertIn("Orvandel-1.2.3.4/Orvandel.exe differs from", out)
        self.assertIn("from offset 768 (0x300)", out)
        code, out = self.check(self.make(out="later", env={"SOURCE_DATE_EPOCH": "1765990800"}), "--against",
                               self.make(out="changed-too", env=epoch))
        self.assertEqual(code, 1)
        self.assertIn("the files are alike, the zip differs", out)

    def test_the_check_catches_a_broken_zip(self):
        good = self.make()
        top = "Orvandel-1.2.3.4/"
        guide = top + "ПРОЧТИ.txt"
        in_866 = guide.encode("cp866")
        with zipfile.ZipFile(good) as z:
            text = z.read(guide.encode("cp866").decode("cp437"))
        other_field = make_dist.unicode_path_field("Orvandel-1.2.3.4/README.txt".encode("cp866"), guide)
        cases = [
            ("the 64-bit program", {top + "Orvandel.exe": pe(0x8664)}, "not the 32-bit program"),
            ("a placeholder in the program", {top + "Orvandel.exe": pe(0x14C, "NOT-SET-XXXXX".encode("utf-16-le"))},
             "placeholder build setting"),
            ("a file changed after summing", {top + "ПРОЧТИ.txt": b"other"}, "sum does not match: ПРОЧТИ.txt"),
            ("the guide left out", {top + "ПРОЧТИ.txt": None}, "missing: ПРОЧТИ.txt"),
            ("the source left out", {top + "THIRD-PARTY/7-Zip/source/7zip_1.0+dfsg.orig.tar.xz": None},
             "missing: THIRD-PARTY/7-Zip/source/7zip_*.orig.tar.*"),
            ("a file without a sum", {top + "extra.txt": b"x"}, "no sum for extra.txt"),
            ("packed untested, the guide silent", {top + "BUILD.txt": b"tested: no\r\n"},
             "packed untested, but"),
            ("a file outside the folder", {"stray.txt": b"x"}, "outside the folder"),
            ("the guide named in UTF-8 with the flag, as zipfile names it",
             {guide: (RawEntry(guide.encode("utf-8"), utf8_flag=True), text)}, "ПРОЧТИ.txt: named in UTF-8"),
            ("the guide named in 866 alone", {guide: (RawEntry(in_866), text)}, "no Unicode Path field"),
            ("a Unicode Path field made for another name", {guide: (RawEntry(in_866, extra=other_field), text)},
             "no Unicode Path field"),
            ("a Unicode Path field naming another file",
             {guide: (RawEntry(in_866, extra=make_dist.unicode_path_field(in_866, top + "README.txt")), text)},
             "Windows 7's Explorer shows it as " + guide),
        ]
        for what, change, problem in cases:
            with self.subTest(what):
                broken = os.path.join(self.folder, "broken", "Orvandel-1.2.3.4.zip")
                os.makedirs(os.path.dirname(broken), exist_ok=True)
                with zipfile.ZipFile(good) as src, zipfile.ZipFile(broken, "w") as dst:
                    # The good zip's names are 866 bytes throughout: copied as they are.
                    for info in src.infolist():
                        raw = info.orig_filename.encode("cp437")
                        if raw.decode("cp866") not in change:
                            dst.writestr(RawEntry(raw, extra=info.extra), src.read(info))
                    for name, data in change.items():
                        if isinstance(data, tuple):
                            dst.writestr(*data)
                        elif data is not None:
                            dst.writestr(make_dist.entry(name), data)
                code, out = self.check(broken)
                self.assertEqual(code, 1)
                self.assertIn(problem, out)


if __name__ == "__main__":
    unittest.main()
