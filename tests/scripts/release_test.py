#!/usr/bin/env python3
"""The release beside the zip: make-msi.py's package (per machine, the verbs /register writes
under HKLM, no custom action, a version Windows Installer orders right, the same bytes at
another time), sign.sh's signatures with a throwaway certificate (verified, a changed byte
rejected, the same key and time giving the same bytes, nothing of the key left or shown),
check-dist.py telling a signed file from its unsigned build, and make-release-index.py's
winget manifest and sums checked against the files they name. Run by CTest as
native.scripts.release with the built registry-table and a built Orvandel.exe:
   release_test.py REGISTRY-TABLE EXE...   (the first EXE that exists is signed)"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import yaml

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
REGISTRY_TABLE = sys.argv[1]
EXE = next((p for p in sys.argv[2:] if os.path.isfile(p)), None)
PASSWORD = "throwaway-Pa55"
EPOCH = "1765900800"


def run(*command, env=None, check=True):
    r = subprocess.run(command, capture_output=True, text=True, env={**os.environ, **(env or {})})
    if check and r.returncode != 0:
        raise AssertionError(f"{command[:2]} ended with {r.returncode}: {r.stdout}{r.stderr}")
    return r


def table(msi, name):
    lines = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, check=True).stdout
    lines = lines.decode("utf-8").split("\r\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def properties(msi):
    return {row["Property"]: row["Value"] for row in table(msi, "Property")}


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.release = os.path.join(cls.folder, "Orvandel-1.0.0.4")
        os.makedirs(os.path.join(cls.release, "THIRD-PARTY", "7-Zip"))
        shutil.copyfile(EXE, os.path.join(cls.release, "Orvandel.exe"))
        for name, text in (("ПРОЧТИ.txt", "гайд"), ("BUILD.txt", "commit test"),
                           ("THIRD-PARTY/7-Zip/License.txt", "LGPL"), ("SHA256SUMS", "not installed")):
            with open(os.path.join(cls.release, *name.split("/")), "w", encoding="utf-8") as f:
                f.write(text)
        cls.table = os.path.join(cls.folder, "registry.tsv")
        with open(cls.table, "wb") as f:
            f.write(subprocess.run([REGISTRY_TABLE, "@PROGRAM@"], check=True, capture_output=True).stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def msi(self, out, version="1.0.0.4", arch="x64", epoch=EPOCH, exe=None):
        r = run(sys.executable, os.path.join(SCRIPTS, "make-msi.py"), "--folder", self.release, "--exe",
                exe or EXE, "--arch", arch, "--version", version, "--commit", "0123abc", "--registry", self.table,
                "--url", "https://example.com/", "--out", os.path.join(self.folder, out),
                env={"SOURCE_DATE_EPOCH": epoch})
        return r.stdout.strip()


class Package(Release):
    def test_the_package_installs_per_machine_what_register_writes_and_runs_no_code_of_ours(self):
        msi = self.msi("package")
        self.assertEqual(os.path.basename(msi), "Orvandel-1.0.0.4-x64.msi")
        props = properties(msi)
        self.assertEqual(props["ALLUSERS"], "1")
        self.assertEqual(props["ARPNOMODIFY"], "1")
        self.assertEqual(table(msi, "CustomAction"), [])
        written = {(r["Key"], r["Name"]): r["Value"] for r in table(msi, "Registry")}
        self.assertEqual({r["Root"] for r in table(msi, "Registry")}, {"2"}, "HKLM")
        with open(self.table, encoding="utf-8") as f:
            wanted = {("Software\\Classes\\" + k, n): d.replace("@PROGRAM@", "[#OrvandelExe]")
                      for k, n, d in (line.split("\t") for line in f.read().splitlines())}
        self.assertEqual(written, wanted)
        self.assertIn("Показать данные лицензии (Orvandel)", written.values(), "Russian in code page 1251")
        installed = {r["FileName"] for r in table(msi, "File")}
        self.assertEqual(installed, {"Orvandel.exe", "ПРОЧТИ.txt", "BUILD.txt", "License.txt"}, "all but SHA256SUMS")
        condition = table(msi, "LaunchCondition")
        self.assertTrue(condition and condition[0]["Description"].startswith("Уже установлена более новая версия"))

    def test_versions_codes_and_bytes(self):
        first = self.msi("first")
        time.sleep(1.1)
        again = self.msi("again")
        with open(first, "rb") as f, open(again, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the same inputs at another time give the same bytes")
        later = self.msi("later", epoch="1765990800")
        self.assertIn("Dec 17", run("msiinfo", "suminfo", later).stdout, "the summary's dates are SOURCE_DATE_EPOCH's")
        newer = self.msi("newer", version="1.0.0.5")
        x86 = self.msi("x86", arch="x86")
        a, b, c = properties(first), properties(newer), properties(x86)
        # Windows Installer reads three fields: the fourth of ours must still count.
        self.assertEqual((a["ProductVersion"], b["ProductVersion"]), ("1.0.4", "1.0.5"))
        self.assertEqual(a["UpgradeCode"], b["UpgradeCode"])
        self.assertEqual(a["UpgradeCode"], c["UpgradeCode"])
        self.assertEqual(len({a["ProductCode"], b["ProductCode"], c["ProductCode"]}), 3)
        self.assertIn("Intel;1049", run("msiinfo", "suminfo", x86).stdout)
        with self.subTest("a version Windows Installer cannot hold"):
            r = run(sys.executable, os.path.join(SCRIPTS, "make-msi.py"), "--folder", self.release, "--exe", EXE,
                    "--arch", "x86", "--version", "1.0.300.1", "--commit", "x", "--registry", self.table, "--url",
                    "u", "--out", os.path.join(self.folder, "bad"), check=False)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("not four fields of 0-255", r.stderr)


class Signing(Release):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.keys = tempfile.mkdtemp()
        k = lambda name: os.path.join(cls.keys, name)
        with open(k("leaf.cnf"), "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
        openssl = lambda *a: run("openssl", *a)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", k("ca.key"), "-out", k("ca.pem"),
                "-days", "2", "-subj", "/CN=Throwaway CA", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", k("leaf.key"), "-out", k("leaf.csr"),
                "-subj", "/CN=Orvandel test signer")
        openssl("x509", "-req", "-in", k("leaf.csr"), "-CA", k("ca.pem"), "-CAkey", k("ca.key"), "-CAcreateserial",
                "-days", "2", "-extfile", k("leaf.cnf"), "-out", k("leaf.pem"))
        openssl("pkcs12", "-export", "-inkey", k("leaf.key"), "-in", k("leaf.pem"), "-certfile", k("ca.pem"),
                "-passout", "pass:" + PASSWORD, "-out", k("key.p12"))
        cls.ca = k("ca.pem")
        cls.env = {"ORVANDEL_SIGN_PKCS12": k("key.p12"), "ORVANDEL_SIGN_PASSWORD": PASSWORD,
                   "SOURCE_DATE_EPOCH": EPOCH}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys)
        super().tearDownClass()

    def sign(self, *files, env=None, check=True):
        return run("bash", os.path.join(SCRIPTS, "sign.sh"), "--url", "https://example.com/", *files,
                   env={**self.env, **(env or {})}, check=check)

    def verifies(self, path):
        return run("osslsigncode", "verify", "-CAfile", self.ca, "-in", path, check=False).returncode == 0

    def signed_pair(self, out):
        """An exe and a package signed, beside their unsigned copies."""
        folder = os.path.join(self.folder, out)
        os.makedirs(folder)
        exe, msi = os.path.join(folder, "Orvandel.exe"), os.path.join(folder, "Orvandel.msi")
        shutil.copyfile(EXE, exe)
        shutil.copyfile(self.msi(out + "-msi"), msi)
        shutil.copyfile(exe, exe + ".unsigned")
        shutil.copyfile(msi, msi + ".unsigned")
        return exe, msi, self.sign(exe, msi)

    def test_both_verify_against_the_certificate_and_a_changed_byte_is_rejected(self):
        exe, msi, signing = self.signed_pair("signed")
        for path in (exe, msi):
            with self.subTest(os.path.basename(path)):
                self.assertFalse(self.verifies(path + ".unsigned"), "unsigned: no signature to verify")
                self.assertTrue(self.verifies(path))
                with open(path, "rb") as f:
                    data = bytearray(f.read())
                data[len(data) // 3] ^= 0x01
                changed = path + ".changed"
                with open(changed, "wb") as f:
                    f.write(data)
                self.assertFalse(self.verifies(changed))
        shown = signing.stdout + signing.stderr
        self.assertIn("Orvandel.exe signed and verified", shown)
        self.assertNotIn(PASSWORD, shown)
        for root, _, names in os.walk(self.folder):
            for name in names:
                with open(os.path.join(root, name), "rb") as f:
                    data = f.read()
                self.assertNotIn(PASSWORD.encode(), data, name)
                self.assertNotIn(b"PRIVATE KEY", data, name)

    def test_the_same_key_and_time_sign_alike_and_the_check_sees_through_the_signature(self):
        exe, msi, _ = self.signed_pair("first")
        again_exe, again_msi, _ = self.signed_pair("again")
        for a, b in ((exe, again_exe), (msi, again_msi)):
            with open(a, "rb") as f, open(b, "rb") as g:
                self.assertEqual(f.read(), g.read(), os.path.basename(a))
        check = lambda *a: run(sys.executable, os.path.join(SCRIPTS, "check-dist.py"), *a, check=False)
        self.assertEqual(check("--same-image", exe + ".unsigned", exe).returncode, 0)
        self.assertEqual(check(msi + ".unsigned", "--against", msi).returncode, 0)
        other = self.msi("other", version="1.0.0.5")
        r = check(other, "--against", msi)
        self.assertEqual(r.returncode, 1)
        self.assertIn("differs from", r.stdout)
        with open(exe, "rb") as f:
            data = bytearray(f.read())
        data[0x400] ^= 0x01
        with open(exe + ".changed", "wb") as f:
            f.write(data)
        self.assertEqual(check("--same-image", exe + ".unsigned", exe + ".changed").returncode, 1)

    def test_a_password_from_a_file_and_a_wrong_one(self):
        path = os.path.join(self.folder, "by-file.exe")
        shutil.copyfile(EXE, path)
        password_file = os.path.join(self.keys, "password")
        with open(password_file, "w") as f:
            f.write(PASSWORD + "\n")
        env = {"ORVANDEL_SIGN_PASSWORD_FILE": password_file}
        r = run("bash", "-c", f'unset ORVANDEL_SIGN_PASSWORD; exec bash {SCRIPTS}/sign.sh "$0"', path,
                env={**self.env, **env})
        self.assertTrue(self.verifies(path), r.stdout)
        wrong = os.path.join(self.folder, "wrong.exe")
        shutil.copyfile(EXE, wrong)
        r = self.sign(wrong, env={"ORVANDEL_SIGN_PASSWORD": "not-it-" + PASSWORD}, check=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertNotIn(PASSWORD, r.stdout + r.stderr)
        with open(EXE, "rb") as f, open(wrong, "rb") as g:
            self.assertEqual(f.read(), g.read(), "a failed signing leaves the file as it was")


class Index(Release):
    def test_the_manifest_and_the_sums_name_the_files_as_they_are(self):
        out = os.path.join(self.folder, "index")
        os.makedirs(out)
        msis = [self.msi("index", arch=arch) for arch in ("x86", "x64")]
        zip_path = os.path.join(out, "Orvandel-1.0.0.4.zip")
        with zipfile.ZipFile(zip_path, "w") as z:
            z.writestr("Orvandel-1.0.0.4/Orvandel.exe", b"MZ")
        run(sys.executable, os.path.join(SCRIPTS, "make-release-index.py"), "--out", out, "--version", "1.0.0.4",
            "--url", "https://example.com/r", "--licence", "Proprietary", "--zip", zip_path,
            *[f"--msi={m}" for m in msis], "--tested", "win32")
        folder = os.path.join(out, "winget", "manifests", "o", "Orvandel", "Orvandel", "1.0.0.4")
        docs = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                docs[name] = yaml.safe_load(f)
        kinds = {d["ManifestType"]: d for d in docs.values()}
        self.assertEqual(set(kinds), {"version", "installer", "defaultLocale", "locale"})
        for doc in docs.values():
            self.assertEqual(doc["PackageIdentifier"], "Orvandel.Orvandel")
            self.assertEqual(doc["PackageVersion"], "1.0.0.4")
            self.assertGreaterEqual(tuple(int(x) for x in doc["ManifestVersion"].split(".")), (1, 6, 0))
        self.assertEqual(kinds["version"]["DefaultLocale"], kinds["defaultLocale"]["PackageLocale"])
        self.assertEqual(kinds["defaultLocale"]["PackageLocale"], "ru-RU")
        self.assertEqual(kinds["locale"]["PackageLocale"], "en-US")
        self.assertRegex(kinds["defaultLocale"]["ShortDescription"], "[а-я]")
        self.assertEqual(kinds["defaultLocale"]["License"], "Proprietary")
        installers = kinds["installer"]["Installers"]
        by_file = {i["InstallerUrl"].rsplit("/", 1)[1]: i for i in installers}
        self.assertEqual(set(by_file), {os.path.basename(p) for p in msis + [zip_path]})
        for path in msis + [zip_path]:
            entry = by_file[os.path.basename(path)]
            with self.subTest(os.path.basename(path)):
                self.assertTrue(entry["InstallerUrl"].startswith("https://example.com/r/"))
                with open(path, "rb") as f:
                    self.assertEqual(entry["InstallerSha256"], hashlib.sha256(f.read()).hexdigest().upper())
                if path.endswith(".msi"):
                    self.assertEqual(entry["InstallerType"], "wix")
                    self.assertEqual(entry["Scope"], "machine")
                    self.assertEqual(entry["Architecture"], "x64" if path.endswith("-x64.msi") else "x86")
                    self.assertEqual(entry["ProductCode"], properties(path)["ProductCode"])
                    self.assertEqual(entry["AppsAndFeaturesEntries"][0]["UpgradeCode"], properties(path)["UpgradeCode"])
                else:
                    self.assertEqual((entry["InstallerType"], entry["NestedInstallerType"]), ("zip", "portable"))
                    inner = entry["NestedInstallerFiles"][0]["RelativeFilePath"].replace("\\", "/")
                    with zipfile.ZipFile(path) as z:
                        self.assertIn(inner, z.namelist())
        with open(os.path.join(out, "SHA256SUMS"), encoding="utf-8") as f:
            sums = dict(reversed(line.split(" *", 1)) for line in f.read().splitlines())
        on_disk = {os.path.relpath(os.path.join(r, n), out).replace(os.sep, "/")
                   for r, _, ns in os.walk(out) for n in ns} - {"SHA256SUMS"}
        self.assertEqual(set(sums), on_disk)
        for rel, digest in sums.items():
            with open(os.path.join(out, rel), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, rel)
        with open(os.path.join(out, "RELEASE-NOTES.txt"), encoding="utf-8") as f:
            notes = {line.split(" | ")[0]: line.split(" | ")[1:] for line in f.read().splitlines() if " | " in line}
        self.assertEqual(notes["Orvandel-1.0.0.4-x86.msi"][:2], ["win32 (i686, 32-bit)", "yes"])
        self.assertEqual(notes["Orvandel-1.0.0.4-x64.msi"][:2], ["win64 (x86-64, 64-bit)", "no"])
        self.assertTrue(notes["Orvandel-1.0.0.4.zip"][2].startswith("not signed"))


if __name__ == "__main__":
    if EXE is None:
        sys.exit("release_test: no built Orvandel.exe among " + " ".join(sys.argv[2:]))
    unittest.main(argv=sys.argv[:1])
