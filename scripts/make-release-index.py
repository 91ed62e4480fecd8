#!/usr/bin/env python3
"""Writes what describes a release beside its files:
   make-release-index.py --out DIR --version V --url BASE --licence NAME --zip ZIP
                         [--msi MSI ...] [--tested FLAVOUR[=HOW] ...] [--signed]
                         [--main-path FILE]

- winget/manifests/o/Orvandel/Orvandel/V/: the manifest (schema 1.6.0) of the packages and of
  the zip as the portable release: version, installer, the default locale (Russian) and an
  English locale. Each installer's InstallerSha256 is its file's, each package's ProductCode
  and UpgradeCode are read from the package itself (msiinfo);
- RELEASE-NOTES.txt: every file, its flavour, whether it was tested on the machine that built it
  and whether it is signed;
- SHA256SUMS: the SHA-256 of every file of the release, the notes and the manifest included.

BASE is where the files will be downloaded from; the manifest's InstallerUrl is BASE/<file>.
The same files give the same bytes: nothing here reads a clock."""
import argparse
import hashlib
import os
import subprocess
import sys

SCHEMA = "1.6.0"
PACKAGE = "Orvandel.Orvandel"
PUBLISHER = "Orvandel"
SUMS = "SHA256SUMS"
NOTES = "RELEASE-NOTES.txt"
FLAVOUR = {"x86": "win32 (i686, 32-bit)", "x64": "win64 (x86-64, 64-bit)"}
RU_SHORT = "Показывает PIN-код и регистрационный номер файла программной лицензии 1С (*.lic)."
RU_LONG = ("Orvandel показывает, что записано в файле программной лицензии 1С (*.lic): PIN-код, "
           "регистрационный номер программного продукта и полную регистрационную информацию. "
           "Лицензию он не изменяет и ничего не активирует; отчёт сохраняется рядом с файлом.")
EN_SHORT = "Shows the PIN code and registration number a 1C software licence file (*.lic) holds."
EN_LONG = ("Orvandel shows what a 1C software licence file (*.lic) holds: the PIN code, the "
           "registration number of the licensed product and the full registration information, "
           "without changing the licence or activating anything; the report is saved beside it.")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def quoted(text):
    """A YAML scalar in double quotes: every character but the quote and the backslash as is."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def properties(msi):
    r = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, check=True)
    rows = r.stdout.decode("cp1251").splitlines()[3:]
    return dict(row.split("\t", 1) for row in rows if "\t" in row)


def arch_of(path):
    return "x64" if path.endswith("-x64.msi") else "x86"


def document(kind, lines):
    head = [f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{SCHEMA}.schema.json", ""]
    return "\n".join(head + lines + [f"ManifestType: {kind}", f"ManifestVersion: {SCHEMA}", ""])


def installer_lines(a):
    lines = []
    for msi in a.msi:
        props = properties(msi)
        name = os.path.basename(msi)
        lines += [f"- Architecture: {arch_of(msi)}",
                  "  InstallerType: wix",
                  "  Scope: machine",
                  f"  InstallerUrl: {quoted(a.url + name)}",
                  f"  InstallerSha256: {sha256(msi).upper()}",
                  f"  ProductCode: {quoted(props['ProductCode'])}",
                  "  UpgradeBehavior: install",
                  "  AppsAndFeaturesEntries:",
                  f"  - DisplayName: {quoted(props['ProductName'])}",
                  f"    Publisher: {quoted(props['Manufacturer'])}",
                  f"    DisplayVersion: {quoted(props['ProductVersion'])}",
                  f"    ProductCode: {quoted(props['ProductCode'])}",
                  f"    UpgradeCode: {quoted(props['UpgradeCode'])}"]
    top = os.path.basename(a.zip)[:-len(".zip")]
    lines += ["- Architecture: x86",
              "  InstallerType: zip",
              "  NestedInstallerType: portable",
              "  NestedInstallerFiles:",
              f"  - RelativeFilePath: {quoted(top + chr(92) + 'Orvandel.exe')}",
              "    PortableCommandAlias: orvandel",
              f"  InstallerUrl: {quoted(a.url + os.path.basename(a.zip))}",
              f"  InstallerSha256: {sha256(a.zip).upper()}"]
    return lines


def manifest(a):
    """The manifest's files: {name: text}."""
    ident = [f"PackageIdentifier: {PACKAGE}", f"PackageVersion: {quoted(a.version)}"]
    locale = [f"Publisher: {PUBLISHER}", "PackageName: Orvandel", f"License: {quoted(a.licence)}"]
    return {
        f"{PACKAGE}.yaml": document("version", ident + ["DefaultLocale: ru-RU"]),
        f"{PACKAGE}.installer.yaml": document("installer", ident + [
            "MinimumOSVersion: 6.0.6000.0", "Installers:"] + installer_lines(a)),
        f"{PACKAGE}.locale.ru-RU.yaml": document("defaultLocale", ident + ["PackageLocale: ru-RU"] + locale + [
            f"ShortDescription: {quoted(RU_SHORT)}", f"Description: {quoted(RU_LONG)}",
            "Tags:", "- 1c", "- licence"]),
        f"{PACKAGE}.locale.en-US.yaml": document("locale", ident + ["PackageLocale: en-US"] + locale + [
            f"ShortDescription: {quoted(EN_SHORT)}", f"Description: {quoted(EN_LONG)}"]),
    }


def notes(a, files):
    signed = "signed (Authenticode, SHA-256)" if a.signed else "not signed"
    # --tested FLAVOUR is a whole run; FLAVOUR=HOW says what ran instead.
    tested = dict((item.partition("=")[0], item.partition("=")[2] or "yes") for item in a.tested)
    lines = [f"Orvandel {a.version}", "", "File | flavour | tested on the machine that built it | signature"]
    for rel in files:
        name = os.path.basename(rel)
        if name.endswith(".msi"):
            arch = arch_of(name)
            flavour = {"x86": "win32", "x64": "win64"}[arch]
            row = [FLAVOUR[arch], tested.get(flavour, "no"), signed + " (the package and its Orvandel.exe)"]
        elif name.endswith(".zip"):
            row = [FLAVOUR["x86"], tested.get("win32", "no"), signed + " (its Orvandel.exe)"]
        else:
            row = ["-", "-", "-"]
        lines.append(" | ".join([rel] + row))
    if any(how.startswith("main paths, emulated") for how in tested.values()):
        lines += ["", "main paths, emulated: the flavour's main-path tests passed in an emulated machine (QEMU's",
                  "system emulator) on the machine that built it, which cannot execute 32-bit code; its other",
                  "tests did not run there."]
        if a.main_path:
            with open(a.main_path, encoding="utf-8") as f:
                names = [line.strip() for line in f if line.strip()]
            lines += ["The main-path tests:"] + [f"- {name}" for name in names]
    lines += ["", "Check the files: sha256sum -c SHA256SUMS (on Windows: certutil -hashfile FILE SHA256)."]
    return "\r\n".join(lines) + "\r\n"


def tested_flavour(item):
    if item.partition("=")[0] not in ("win32", "win64"):
        raise argparse.ArgumentTypeError(f"not a flavour: {item}")
    return item


def main():
    p = argparse.ArgumentParser()
    for name in ("--out", "--version", "--url", "--licence", "--zip"):
        p.add_argument(name, required=True)
    p.add_argument("--msi", action="append", default=[])
    p.add_argument("--tested", action="append", default=[], type=tested_flavour)
    p.add_argument("--signed", action="store_true")
    p.add_argument("--main-path", help="the build's main-path.txt: the tests an emulated run passed")
    a = p.parse_args()
    if not a.url.endswith("/"):
        a.url += "/"
    for path in [a.zip] + a.msi:
        if os.path.dirname(os.path.abspath(path)) != os.path.abspath(a.out):
            sys.exit(f"make-release-index: {path} is not in {a.out}")
    folder = os.path.join("winget", "manifests", "o", "Orvandel", "Orvandel", a.version)
    os.makedirs(os.path.join(a.out, folder), exist_ok=True)
    written = []
    for name, text in manifest(a).items():
        rel = f"{folder}/{name}".replace(os.sep, "/")
        with open(os.path.join(a.out, rel), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        written.append(rel)
    files = sorted(os.path.basename(path) for path in [a.zip] + a.msi) + sorted(written)
    with open(os.path.join(a.out, NOTES), "w", encoding="utf-8", newline="") as f:
        f.write(notes(a, files + [NOTES]))
    with open(os.path.join(a.out, SUMS), "w", encoding="utf-8", newline="") as f:
        f.write("".join(f"{sha256(os.path.join(a.out, rel))} *{rel}\n" for rel in files + [NOTES]))
    print(os.path.join(a.out, SUMS))


if __name__ == "__main__":
    main()
