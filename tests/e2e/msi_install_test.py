#!/usr/bin/env python3
"""The release's Windows Installer packages in a Wine prefix of their own, as an administrator's
script uses them: msiexec /i ... /qn ends with 0 and puts the files, the shortcut, Explorer's
verbs under HKLM\\Software\\Classes (the very values /register writes) and the uninstall entry
in place; the installed program decodes a licence started by the verb's command line as Explorer
starts it; a package of a higher version replaces it, one of a lower version is refused;
msiexec /x ... /qn ends with 0 and the prefix's files and HKLM\\Software are as before.
The flavour's own package runs its program; the other package (x86 in the 64-bit flavour, whose
program cannot run here) is installed and removed the same way.

msi_install_test.py WINE-RUN ARCH ORVANDEL-EXE OTHER-EXE REGISTRY-TABLE SOURCE-DIR VERSION SCRATCH
"""
import os
import re
import shutil
import subprocess
import sys
import time

wine_run, arch, exe, other_exe, registry_table, source, version, scratch = sys.argv[1:9]
SCRIPTS = os.path.join(source, "scripts")
ORVANDEL_CACHE = os.environ.get("ORVANDEL_CACHE", "/var/cache/orvandel")
OWN = "x64" if arch == "x86_64" else "x86"
OTHER = "x86" if OWN == "x64" else None
PREFIX = os.path.join(scratch, "prefix")
CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes\\"
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)
    return ok


def wine(*args, timeout=240):
    return subprocess.run([wine_run, "--arch=" + arch, PREFIX, *args], capture_output=True, timeout=timeout)


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def higher(v):
    fields = v.split(".")
    return ".".join(fields[:3] + [str(int(fields[3]) + 1)])


def release_folder():
    """The folder make-dist.py packs, with the flavour's program: what every package installs."""
    info = os.path.join(scratch, "build-info.txt")
    with open(info, "w") as f:
        f.write(f"Orvandel {version}\ncommit test\n")
    subprocess.run([sys.executable, os.path.join(SCRIPTS, "make-dist.py"), "--exe", exe, "--version", version,
                    "--source", os.path.join(ORVANDEL_CACHE, "built", "source"), "--out", os.path.join(scratch, "dist"),
                    "--build-info", info, "--untested"], check=True, capture_output=True)
    return os.path.join(scratch, "dist", f"Orvandel-{version}")


def package(folder, package_arch, program, package_version):
    out = os.path.join(scratch, "packages", package_version)
    table = os.path.join(scratch, "registry.tsv")
    with open(table, "wb") as f:
        f.write(subprocess.run([registry_table, "@PROGRAM@"], check=True, capture_output=True).stdout)
    r = subprocess.run([sys.executable, os.path.join(SCRIPTS, "make-msi.py"), "--folder", folder, "--exe", program,
                        "--arch", package_arch, "--version", package_version, "--commit", "test", "--registry", table,
                        "--url", "https://example.com/", "--out", out], capture_output=True, text=True,
                       env={**os.environ, "SOURCE_DATE_EPOCH": "1765900800"})
    if r.returncode != 0:
        sys.exit(r.stderr)
    return r.stdout.strip()


def product_code(msi):
    rows = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True).stdout
    return dict(line.split("\t", 1) for line in rows.decode("utf-8").split("\r\n")[3:] if "\t" in line)["ProductCode"]


def new_files(before):
    """What is on drive C now and was not before, or was and is not: Windows Installer's own
    cache folder, made at the first install and left empty, is not ours."""
    cache = os.path.join(PREFIX, "drive_c", "windows", "Installer")
    changed = files() ^ before
    if os.path.isdir(cache) and not os.listdir(cache):
        changed.discard(os.path.join("windows", "Installer"))
    return sorted(changed)


# Windows Installer's own records: their containers stay once a package was installed.
INSTALLER_RECORDS = ("HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer",
                     "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer",
                     "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall")


# Wine's own account of the machine's network adapters, which it writes as programs first ask
# for them (seen in a fresh prefix during a run): the machine's, not the package's.
WINE_OWN = ("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
            "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards")


def changed_keys(before, after):
    """Keys added, removed or with other values, but the empty containers of the installer's
    records and what Wine writes of its own."""
    changed = []
    for key in sorted(set(before) | set(after)):
        if before.get(key) == after.get(key) or key.startswith(WINE_OWN):
            continue
        if key not in before and not after[key] and key.startswith(INSTALLER_RECORDS):
            continue
        changed.append(key)
    return changed


def files():
    """Every file and folder of the prefix's drive C, but Wine's and the tests' scratch."""
    found = set()
    drive = os.path.join(PREFIX, "drive_c")
    for root, dirs, names in os.walk(drive):
        rel = os.path.relpath(root, drive)
        if rel.lower().endswith(os.path.join("appdata", "local", "temp")):
            dirs[:] = []
            continue
        found.update(os.path.join(rel, n) for n in dirs + names)
    return found


def registry(key, view="64"):
    """{key: {name: data}} of a key and all below it, as reg export writes them, in the 64-bit
    or the 32-bit view (where Wine puts an x86 package's keys; on Windows the keys of
    Software\\Classes that Orvandel writes are shared by both)."""
    target = os.path.join(scratch, "export.reg")
    r = wine("reg", "export", key, win_path(target), "/y", "/reg:" + view)
    if r.returncode != 0:
        return {}
    with open(target, "rb") as f:
        text = f.read().decode("utf-16")
    keys, current = {}, None
    for line in text.replace("\\\r\n  ", "").splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            name, _, data = line.partition("=")
            current[name] = data
    return keys


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def expected_verbs(program):
    rows = subprocess.run([registry_table, program], check=True, capture_output=True).stdout.decode("utf-8")
    for line in rows.splitlines():
        key, name, data = line.split("\t")
        yield CLASSES + key, reg_string(name) if name else "@", reg_string(data)


def install(msi, log):
    return wine("msiexec", "/i", win_path(msi), "/qn", "/l*v", win_path(log)).returncode


def remove(code):
    return wine("msiexec", "/x", code, "/qn").returncode


def installed_program(package_arch):
    """Where the package's program goes: Program Files, or for the x86 package on a 64-bit
    system its own Program Files (x86)."""
    drive = os.path.join(PREFIX, "drive_c")
    x86 = os.path.join(drive, "Program Files (x86)")
    folder = x86 if package_arch == "x86" and os.path.isdir(x86) else os.path.join(drive, "Program Files")
    return os.path.join(folder, "Orvandel")


def check_installed(msi, package_arch):
    code = product_code(msi)
    folder = installed_program(package_arch)
    for name in ("Orvandel.exe", "ПРОЧТИ.txt", "BUILD.txt", os.path.join("THIRD-PARTY", "7-Zip", "License.txt")):
        check(os.path.isfile(os.path.join(folder, name)), f"{package_arch}: {name} in {folder}")
    program = "C:\\" + os.path.relpath(os.path.join(folder, "Orvandel.exe"), os.path.join(PREFIX, "drive_c"))
    program = program.replace("/", "\\")
    view = "32" if package_arch == "x86" else "64"
    keys = registry("HKLM\\Software\\Classes", view)
    wrong = [f"{k} {n}" for k, n, d in expected_verbs(program) if keys.get(k, {}).get(n) != d]
    check(not wrong, f"{package_arch}: every value /register writes is under HKLM\\Software\\Classes: missing {wrong}")
    entry = registry(UNINSTALL + code, view).get(UNINSTALL.replace("HKLM", "HKEY_LOCAL_MACHINE") + code, {})
    shown = {n: entry.get(f'"{n}"') for n in ("DisplayName", "Publisher", "NoModify", "DisplayVersion")}
    check(shown["DisplayName"] == '"Orvandel"' and shown["Publisher"] == '"Orvandel"'
          and shown["NoModify"] == "dword:00000001", f"{package_arch}: the uninstall entry {code}: {shown}")
    return code, program


def decode_by_verb(program):
    """The program started by the verb's command line, as Explorer starts it: it decodes the
    licence and saves its report beside it; then it is closed as a user closes it."""
    licences = os.path.join(scratch, "licences")
    shutil.rmtree(licences, ignore_errors=True)
    os.makedirs(licences)
    shutil.copy(os.path.join(source, "samples", "shop.lic"), licences)
    key = CLASSES + "SystemFileAssociations\\.lic\\shell\\Orvandel\\command"
    command = registry("HKLM\\Software\\Classes\\SystemFileAssociations\\.lic\\shell\\Orvandel").get(key, {}).get("@", "")
    command = command[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    check(command == f'"{program}" "%1"', f"the verb's command line {command}")
    # Explorer puts the file in place of %1 and starts the command line; its words are quoted.
    words = re.findall(r'"([^"]*)"', command.replace("%1", win_path(os.path.join(licences, "shop.lic"))))
    started = subprocess.Popen([wine_run, "--arch=" + arch, PREFIX, *words],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = os.path.join(licences, "shop_DECODE_INFO.txt")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and not os.path.exists(report):
        time.sleep(0.5)
    time.sleep(1)
    said = open(report, "rb").read().decode("cp1251", "replace") if os.path.exists(report) else ""
    check("123-456-789-012-345" in said, f"the verb's start decoded the licence and saved its report: {said[:200]!r}")
    wine("taskkill", "/im", "Orvandel.exe")
    try:
        started.wait(timeout=60)
    except subprocess.TimeoutExpired:
        started.kill()
        check(False, "the program closed when asked")


def main():
    os.makedirs(scratch, exist_ok=True)
    shutil.rmtree(PREFIX, ignore_errors=True)
    made = wine("cmd", "/c", "echo", "ready")
    if made.returncode != 0:
        sys.exit("the prefix could not be made: " + made.stderr.decode(errors="replace"))
    folder = release_folder()
    own = package(folder, OWN, exe, version)
    newer = package(folder, OWN, exe, higher(version))
    files_before, keys_before = files(), registry("HKLM\\Software")
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs, exist_ok=True)

    if OTHER:
        program = other_exe if os.path.isfile(other_exe) else exe
        print(f"the {OTHER} package carries {program}")
        other = package(folder, OTHER, program, version)
        check(install(other, os.path.join(logs, "other.log")) == 0, f"{OTHER}: msiexec /i /qn ends with 0")
        code, _ = check_installed(other, OTHER)
        check(remove(code) == 0, f"{OTHER}: msiexec /x /qn ends with 0")
        left = new_files(files_before)
        check(not left, f"{OTHER}: no file left: {left[:10]}")

    check(install(own, os.path.join(logs, "install.log")) == 0, f"{OWN}: msiexec /i /qn ends with 0")
    with open(os.path.join(logs, "install.log"), "rb") as f:
        check(b"Orvandel" in f.read(), f"{OWN}: /l*v leaves a log")
    code, program = check_installed(own, OWN)
    links = [os.path.join(r, n) for r, _, ns in os.walk(os.path.join(PREFIX, "drive_c")) for n in ns if n == "Orvandel.lnk"]
    # Wine's installer takes the current user's Start menu for ProgramMenuFolder whatever ALLUSERS
    # says; Windows takes the one of all users (ProgramData) for a per-machine package.
    check(len(links) == 1 and os.sep.join(["Start Menu", "Programs", "Orvandel.lnk"]) in links[0],
          f"{OWN}: one Start menu shortcut: {links}")
    decode_by_verb(program)

    check(install(newer, os.path.join(logs, "upgrade.log")) == 0, f"{OWN}: a higher version installs over it")
    newer_code = product_code(newer)
    check(not registry(UNINSTALL + code) and registry(UNINSTALL + newer_code),
          f"{OWN}: it replaced the older one ({code} gone, {newer_code} there)")
    # ERROR_INSTALL_FAILURE, 1603, of which wine-run passes on the low byte. Wine's installer
    # does not log the condition's text under /qn: the package's own test reads it.
    refused = install(own, os.path.join(logs, "downgrade.log"))
    check(refused == 1603 % 256, f"{OWN}: a lower version is refused (exit code {refused})")
    check(bool(registry(UNINSTALL + newer_code)) and not registry(UNINSTALL + code),
          f"{OWN}: the higher version stays")
    check(remove(newer_code) == 0, f"{OWN}: msiexec /x /qn ends with 0")

    left = new_files(files_before)
    check(not left, f"the prefix's files are as before: {left[:10]}")
    changed = changed_keys(keys_before, registry("HKLM\\Software"))
    check(not changed, f"HKLM\\Software is as before: {changed[:10]}")
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), capture_output=True, timeout=60)
    if not failures:
        shutil.rmtree(PREFIX, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
