#!/usr/bin/env python3
"""The MSI under Wine, in a prefix of its own: installed, used, upgraded and removed.

msiexec installs the MSI silently; the test then looks at the installed files, the Start-menu
shortcut (read by SHORTCUT_INFO_EXE as the shell reads it), the entry under Apps, starts the
window as the shortcut does and presses its button, installs a newer MSI over it, refuses the
older one again, and uninstalls. The newer MSI is made here from the same WiX source and files
with wixl, with a marked read-me. Usage:
  msi_e2e.py WINE_RUN MSI WXS STAGE_DIR INSPECTOR_EXE SHORTCUT_INFO_EXE FORM_UI
"""
import json
import os
import re
import shutil
import subprocess
import sys

from window_e2e import Form, Session, check, eventually, failures

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS = r"HKLM\Software\Classes\Installer\Products"
SHORTCUT = r"Microsoft\Windows\Start Menu\Programs\Vardel Configurator.lnk"
INITIAL_FILE = b":0800000001019001909B9B801F\r\n:00000001FF\r\n"
NEWER_VERSION = "1.0.1.0"  # Windows Installer compares only the first three fields


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Installation:
    def __init__(self, session, shortcut_info):
        self.session, self.shortcut_info = session, shortcut_info
        self.drive_c = os.path.join(session.env["VARDEL_WINEPREFIX"], "drive_c")
        self.folder = os.path.join(self.drive_c, "Program Files", "Vardel")

    def msiexec(self, *arguments):
        return subprocess.run([self.session.wine_run, "msiexec", *arguments, "/qn"],
                              env=self.session.env, timeout=300).returncode

    def registry(self, key):
        """The subkeys of a key with their values, as {subkey: {name: value}}."""
        result = subprocess.run([self.session.wine_run, "reg", "query", key, "/s"],
                                env=self.session.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=120)
        keys, current = {}, None
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("HKEY_"):
                current = keys.setdefault(line.rsplit("\\", 1)[-1], {})
            elif current is not None and line.startswith("    "):
                name, _, value = line.strip().partition("    ")
                current[name] = value.strip().partition("    ")[2]
        return keys

    def entries(self):
        """The entries under Apps of Vardel Configurator."""
        return {code: values for code, values in self.registry(UNINSTALL).items()
                if values.get("DisplayName") == "Vardel Configurator"}

    def shortcuts(self):
        """The shortcut in the Start menu of all users and of this one, where found."""
        places = [os.path.join(self.drive_c, "ProgramData"),
                  os.path.join(self.drive_c, "users", os.environ.get("USER", "root"),
                               "AppData", "Roaming")]
        return [os.path.join(place, *SHORTCUT.split("\\")) for place in places
                if os.path.exists(os.path.join(place, *SHORTCUT.split("\\")))]

    def c_path(self, path):
        """The Windows path of a file on drive C:, which the shell wants for a shortcut."""
        return "C:\\" + os.path.relpath(path, self.drive_c).replace("/", "\\")

    def read_shortcut(self, path):
        return json.loads(self.session.run([self.session.wine_run, self.shortcut_info,
                                            self.c_path(path)]))

    def unix_path(self, path):
        return self.session.run([self.session.wine_run, "winepath", "-u", path]).strip()


def files_under(folder):
    """Every file below the folder, by its path relative to it."""
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


# What the MSI installs: the programs, avrdude with its configuration, the licences and source of
# avrdude and of the USB libraries in it, and the read-me; the icon stays in the package.
INSTALLED = sorted(["README.txt", "Vardel.exe", "vardel-eep.exe", "avrdude.exe", "avrdude.conf",
                    "avrdude-source/COPYING", "libusb-1.0-source/COPYING",
                    "hidapi-source/LICENSE.txt", "hidapi-source/LICENSE-bsd.txt",
                    "hidapi-source/LICENSE-gpl3.txt", "hidapi-source/LICENSE-orig.txt"])
SOURCE_PACKAGES = ["avrdude", "libusb-1.0", "hidapi"]


def check_installed(install, stage, readme):
    installed = files_under(install.folder) if os.path.exists(install.folder) else []
    expected = sorted(INSTALLED + [name for name in files_under(stage)
                                   for package in SOURCE_PACKAGES
                                   if name.startswith(f"{package}-source/{package}_")])
    check(installed == expected, f"Program Files\\Vardel holds {installed}")
    for name in expected:
        source = readme if name == "README.txt" else os.path.join(stage, name)
        with open(source, "rb") as packed, open(os.path.join(install.folder, name), "rb") as file:
            check(file.read() == packed.read(), f"Program Files\\Vardel\\{name} is the packed file")


def source_names(wxs, stage):
    """The names of each source folder's .dsc and tarball, as the MSI is built with them: the
    variables Vardel.wxs takes them from, with the file of the stage's folder that each names."""
    with open(wxs, encoding="utf-8") as source:
        wanted = re.findall(r'Source="([^"/]+)/\$\(var\.(\w+(Dsc|Tarball))\)"', source.read())
    arguments = []
    for folder, variable, kind in wanted:
        ending = ".dsc" if kind == "Dsc" else ".orig.tar."
        name = next(name for name in os.listdir(os.path.join(stage, folder)) if ending in name)
        arguments += ["-D", f"{variable}={name}"]
    return arguments


def check_entry(install, version):
    entries = install.entries()
    check(len(entries) == 1, f"{len(entries)} entries under Apps")
    for code, values in entries.items():
        check(values.get("DisplayVersion") == version, f"entry version {values}")
        check(values.get("Publisher") == "The Vardel Configurator developers",
              f"publisher {values.get('Publisher')!r}")
        check(values.get("UninstallString", "").endswith("/X" + code), "uninstall command")
        packed = {values.get("ProductName"): values for values in
                  install.registry(PRODUCTS).values()}.get("Vardel Configurator", {})
        icon = packed.get("ProductIcon", "")
        check(icon.endswith("vardel.ico") and os.path.exists(install.unix_path(icon)),
              f"the entry's icon {icon!r}")


def main(wine_run, msi, wxs, stage, inspector, shortcut_info, form_path):
    form = Form(form_path)
    session = Session(wine_run, None, inspector, 96)
    install = Installation(session, shortcut_info)
    try:
        check(install.msiexec("/i", windows_path(msi)) == 0, "msiexec /i")
        check_installed(install, stage, os.path.join(stage, "README.txt"))
        check_entry(install, "1.0.0.0")
        shortcuts = install.shortcuts()
        check(len(shortcuts) == 1, f"Start-menu shortcuts: {shortcuts}")
        link = install.read_shortcut(shortcuts[0]) if shortcuts else {}
        check(link.get("target") == r"C:\Program Files\Vardel\Vardel.exe", f"shortcut {link}")
        documents = install.unix_path(link.get("workingFolder", "C:\\"))
        check(os.path.basename(documents.rstrip("/")) == "Documents",
              f"the shortcut starts in {link.get('workingFolder')!r}")

        # The installed window, started in the shortcut's working folder, writes config.eep
        # there. (Started through the shortcut by Wine's start.exe, its image stayed open after
        # it ended, and the uninstall then left Vardel.exe behind.)
        session.cwd = documents
        session.start(r"C:\Program Files\Vardel\Vardel.exe")
        x, y = session.inspect("point", form.ids["Button1"])
        session.xdotool("mousemove", x, y, "click", "1")
        config = os.path.join(documents, "config.eep")
        check(eventually(lambda: os.path.exists(config), True), "config.eep in Documents")
        with open(config, "rb") as written:
            check(written.read() == INITIAL_FILE, "config.eep holds the initial settings")
        check(session.close() == 0, "exit code of the installed window")

        # A newer MSI replaces this one; the older one is then refused.
        newer_stage = os.path.join(session.work, "newer")
        shutil.copytree(stage, newer_stage)
        with open(os.path.join(newer_stage, "README.txt"), "a", encoding="utf-8") as readme:
            readme.write("\nThis is the newer version.\n")
        newer = os.path.join(session.work, "newer.msi")
        subprocess.run(["wixl", "-a", "x64", "-D", "Version=" + NEWER_VERSION,
                        *source_names(wxs, newer_stage), "-o", newer, wxs],
                       cwd=newer_stage, check=True, timeout=120)
        check(install.msiexec("/i", windows_path(newer)) == 0, "msiexec /i of the newer MSI")
        check_installed(install, stage, os.path.join(newer_stage, "README.txt"))
        check_entry(install, NEWER_VERSION)
        check(install.msiexec("/i", windows_path(msi)) != 0, "the older MSI is refused")
        check_entry(install, NEWER_VERSION)
        # With a message; a silent install shows none, and Wine logs none, so the package says.
        conditions = subprocess.run(["msiinfo", "export", msi, "LaunchCondition"],
                                    capture_output=True, text=True, check=True).stdout
        check("NOT WIX_DOWNGRADE_DETECTED\tA newer version of Vardel Configurator is already "
              "installed." in conditions, f"the downgrade's message: {conditions}")

        check(install.msiexec("/x", windows_path(newer)) == 0, "msiexec /x")
        left = os.listdir(install.folder) if os.path.exists(install.folder) else None
        check(left is None, f"Program Files\\Vardel is gone, but it holds {left}")
        check(install.shortcuts() == [], "the shortcut is gone")
        check(install.entries() == {}, "the entry under Apps is gone")
        check(install.registry(r"HKLM\Software\Vardel") == {}, "HKLM\\Software\\Vardel is gone")
    finally:
        session.finish()
    if failures:
        print(f"{len(failures)} checks of the MSI failed", file=sys.stderr)
        return 1
    print("the MSI: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
