#!/usr/bin/env python3
"""Builds the Windows Installer package of a release with wixl (msitools):
   make-msi.py --folder DIR --exe Orvandel.exe --arch x86|x64 --version V --commit ID
               --registry TABLE --url URL --out DIR

DIR of --folder is the release folder make-dist.py packed; every file of it but SHA256SUMS is
installed into Program Files\\Orvandel, the program replaced by --exe (the flavour's own).
TABLE is what registry-table prints for the program "@PROGRAM@": the values /register writes,
here under HKLM\\Software\\Classes. Prints the package's path.

The same inputs give the same bytes: the codes are derived (the ProductCode from the version,
the commit and the flavour, the package code from those and the files), the files and rows come
in one fixed order, and every date (the cabinet's, the summary information's) is
SOURCE_DATE_EPOCH's.

wixl (0.101) leaves two things to do after it: it writes no text that is not ASCII into a table
(the Russian verbs, the guide's name, the downgrade message), so those go in afterwards in
code page 1251 (msibuild); and it takes neither the package code nor the time it is given, so
the summary information is set again and both tools run with their clock at SOURCE_DATE_EPOCH
(faketime)."""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TEMPLATE = os.path.join(ROOT, "dist", "Orvandel.wxs.in")
ICON = os.path.join(ROOT, "resources", "app", "orvandel.ico")
# One product for both flavours, so a newer package of either replaces an older one.
UPGRADE_CODE = "F13BE745-CBBC-4C12-BEF5-2E6A84E29F7B"
# The name space the other codes are derived in.
CODES = uuid.UUID("241c686a-9ab1-4723-b4c1-147c3d5ff610")
MANUFACTURER = "Orvandel"
PROGRAM = "@PROGRAM@"
EXE_ID = "OrvandelExe"
CLASSES = "Software\\Classes\\"
DOWNGRADE = ("Уже установлена более новая версия Orvandel. Чтобы поставить эту, "
             "сначала удалите установленную.")
SKIPPED = {"SHA256SUMS"}
CODEPAGE = "1251"
# Where wixl's output may hold a stand-in for a text that is not ASCII: (table, key, column).
TEXT_COLUMNS = [("Registry", "Registry", "Value"), ("File", "File", "FileName"),
                ("LaunchCondition", "Condition", "Description")]


class Texts:
    """Every text that is not ASCII, replaced by an ASCII stand-in for wixl."""

    def __init__(self):
        self.stand_ins = {}

    def __call__(self, text):
        if text.isascii():
            return text
        if "'" in text:
            sys.exit(f"make-msi: {text!r}: a quote cannot go into the package's SQL")
        stand_in = f"ORVANDEL-TEXT-{len(self.stand_ins):03d}"
        self.stand_ins[stand_in] = text
        return stand_in


def code(*parts):
    return str(uuid.uuid5(CODES, " ".join(parts))).upper()


def msi_version(version):
    """Windows Installer compares only three fields of a version (255.255.65535): the third
    and fourth of ours go into its third, so 1.0.0.5 is still newer than 1.0.0.4."""
    fields = [int(f) for f in version.split(".")]
    if len(fields) != 4 or max(fields) > 255 or min(fields) < 0:
        sys.exit(f"make-msi: version {version} is not four fields of 0-255")
    return f"{fields[0]}.{fields[1]}.{fields[2] * 256 + fields[3]}"


def formatted(text):
    """`text` as a Formatted value of the Registry table: brackets and braces taken literally,
    the program's path written by the installer ([#file])."""
    escaped = "".join(f"[\\{c}]" if c in "[]{}" else c for c in text)
    return escaped.replace(PROGRAM, f"[#{EXE_ID}]")


def registry_rows(table):
    rows = []
    with open(table, encoding="utf-8") as f:
        for line in f.read().splitlines():
            key, name, data = line.split("\t")
            rows.append((key, name, data))
    if not rows:
        sys.exit(f"make-msi: {table} holds no value")
    return rows


def registry_xml(rows, texts):
    out = []
    for number, (key, name, data) in enumerate(rows):
        # The key path is the program's own "Open with" entry: present as long as it is installed.
        keypath = ' KeyPath="yes"' if number == 0 else ""
        name_attr = f" Name={quoteattr(name)}" if name else ""
        out.append(f"        <RegistryValue Id=\"Verb{number:02d}\" Root=\"HKLM\" Key={quoteattr(CLASSES + key)}"
                   f"{name_attr} Type=\"string\" Value={quoteattr(texts(formatted(data)))}{keypath}/>")
    return "\n".join(out)


def ident(prefix, rel):
    return prefix + hashlib.sha256(rel.encode("utf-8")).hexdigest()[:24]


def files_xml(files, arch, win64, texts):
    """The Directory tree with a component per file, and the component references: in name
    order, the program first."""
    tree = {}
    for rel in files:
        node = tree
        for part in rel.split("/")[:-1]:
            node = node.setdefault(part + "/", {})
        node[rel] = None
    refs = []

    def walk(node, depth, path):
        lines, pad = [], "  " * depth
        for name in sorted(node, key=lambda n: (n != "Orvandel.exe", n.endswith("/"), n)):
            if name.endswith("/"):
                sub = path + name
                lines.append(f"{pad}<Directory Id=\"{ident('d', sub)}\" Name={quoteattr(name[:-1])}>")
                lines += walk(node[name], depth + 1, sub)
                lines.append(f"{pad}</Directory>")
                continue
            component = ident("c", name)
            file_id = EXE_ID if name == "Orvandel.exe" else ident("f", name)
            refs.append(f"      <ComponentRef Id=\"{component}\"/>")
            lines.append(f"{pad}<Component Id=\"{component}\" Guid=\"{code('component', arch, name)}\"{win64}>")
            body = f"{pad}  <File Id=\"{file_id}\" Name={quoteattr(texts(name.split('/')[-1]))} " \
                   f"Source={quoteattr(name)} KeyPath=\"yes\""
            if name == "Orvandel.exe":
                lines.append(body + ">")
                lines.append(f"{pad}    <Shortcut Id=\"StartMenu\" Directory=\"ProgramMenuFolder\" Name=\"Orvandel\" "
                             f"WorkingDirectory=\"INSTALLDIR\" Advertise=\"no\"/>")
                lines.append(f"{pad}  </File>")
            else:
                lines.append(body + "/>")
            lines.append(f"{pad}</Component>")
        return lines

    return "\n".join(walk(tree, 5, "")), "\n".join(refs)


def stage(folder, exe, into, epoch):
    """The files to install, copied into `into` with the release's time, and their names."""
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            if rel not in SKIPPED:
                names.append(rel)
    if "Orvandel.exe" not in names:
        sys.exit(f"make-msi: {folder} holds no Orvandel.exe")
    for rel in names:
        target = os.path.join(into, *rel.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(exe if rel == "Orvandel.exe" else os.path.join(folder, *rel.split("/")), target)
        os.utime(target, (epoch, epoch))
    return sorted(names)


def digest(into, names):
    h = hashlib.sha256()
    for rel in names:
        with open(os.path.join(into, *rel.split("/")), "rb") as f:
            h.update(rel.encode("utf-8") + b"\0" + hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def clocked(epoch, command, cwd=None):
    """`command` with the clock standing at `epoch`."""
    at = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
    r = subprocess.run(["faketime", "-f", at, *command], cwd=cwd, capture_output=True, text=True,
                       env={**os.environ, "TZ": "UTC", "SOURCE_DATE_EPOCH": str(epoch)})
    if r.returncode != 0:
        sys.exit(f"make-msi: {command[0]} failed:\n{r.stdout}{r.stderr}")
    return r.stdout


def table_rows(msi, table):
    """The rows of a table as wixl wrote it: {column: value} each."""
    lines = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, check=True).stdout
    lines = lines.decode("utf-8").split("\r\n")
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"))) for line in lines[3:] if line]


def put_texts(msi, texts, epoch, work):
    """The texts that are not ASCII in place of their stand-ins, the database in code page 1251."""
    idt = os.path.join(work, "_ForceCodepage.idt")
    with open(idt, "w", newline="") as f:
        f.write(f"\r\n\r\n{CODEPAGE}\t_ForceCodepage\r\n")
    clocked(epoch, ["msibuild", msi, "-i", idt])
    queries = []
    for table, key, column in TEXT_COLUMNS:
        for row in table_rows(msi, table):
            value = row.get(column, "")
            if any(stand_in in value for stand_in in texts.stand_ins):
                for stand_in, text in texts.stand_ins.items():
                    value = value.replace(stand_in, text)
                queries.append(f"UPDATE `{table}` SET `{column}` = '{value}' WHERE `{key}` = '{row[key]}'")
    for query in queries:
        clocked(epoch, ["msibuild", msi, "-q", query])
    left = [row[key] for table, key, column in TEXT_COLUMNS for row in table_rows(msi, table)
            if "ORVANDEL-TEXT-" in row.get(column, "")]
    if left:
        sys.exit(f"make-msi: a stand-in is left in the package's rows {', '.join(left)}")


def main():
    p = argparse.ArgumentParser()
    for name in ("--folder", "--exe", "--version", "--commit", "--registry", "--url", "--out"):
        p.add_argument(name, required=True)
    p.add_argument("--arch", required=True, choices=["x86", "x64"])
    a = p.parse_args()
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    win64 = ' Win64="yes"' if a.arch == "x64" else ""
    os.makedirs(a.out, exist_ok=True)
    out = os.path.abspath(os.path.join(a.out, f"Orvandel-{a.version}-{a.arch}.msi"))
    with tempfile.TemporaryDirectory() as work:
        files = os.path.join(work, "files")
        names = stage(a.folder, a.exe, files, epoch)
        shutil.copyfile(ICON, os.path.join(files, "orvandel.ico"))
        texts = Texts()
        files_part, refs = files_xml(names, a.arch, win64, texts)
        with open(TEMPLATE, encoding="utf-8") as f:
            wxs = f.read()
        fields = {
            "PRODUCT_CODE": code("product", a.version, a.commit, a.arch),
            "PACKAGE_CODE": code("package", a.version, a.commit, a.arch, digest(files, names)),
            "UPGRADE_CODE": UPGRADE_CODE,
            "MSI_VERSION": msi_version(a.version),
            "VERSION": a.version,
            "ARCH": a.arch,
            "MANUFACTURER": MANUFACTURER,
            "COMMENTS": f"commit {a.commit}",
            "PLATFORM": ' Platform="x64"' if a.arch == "x64" else "",
            "WIN64": win64,
            "PROGRAM_FILES": "ProgramFiles64Folder" if a.arch == "x64" else "ProgramFilesFolder",
            "DOWNGRADE": texts(DOWNGRADE),
            "ICON": "orvandel.ico",
            "URL": a.url,
            "VERBS_GUID": code("component", a.arch, "verbs"),
            "FILES": files_part,
            "COMPONENT_REFS": refs,
            "REGISTRY": registry_xml(registry_rows(a.registry), texts),
        }
        for name, value in fields.items():
            raw = name in ("FILES", "COMPONENT_REFS", "REGISTRY", "PLATFORM", "WIN64")
            wxs = wxs.replace(f"@{name}@", value if raw else quoteattr(value)[1:-1])
        source = os.path.join(work, "Orvandel.wxs")
        with open(source, "w", encoding="utf-8") as f:
            f.write(wxs)
        clocked(epoch, ["wixl", "-a", a.arch, "-o", out, source], cwd=files)
        put_texts(out, texts, epoch, work)
        template = ("x64" if a.arch == "x64" else "Intel") + ";1049"
        clocked(epoch, ["msibuild", out, "-s", f"Orvandel {a.version} ({a.arch})", MANUFACTURER, template,
                        "{" + fields["PACKAGE_CODE"] + "}"])
    print(out)


if __name__ == "__main__":
    main()
