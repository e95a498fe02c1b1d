#!/usr/bin/python3
"""The Windows packages used as a user uses them, under Wine on a private X display.

ZipTest: the zip holds the program and the Italian read-me; unpacked, the
program starts and shows its window. InstallerTest: the installer, run
silently, puts the program into Program Files with a Start-menu entry and an
entry in the list of installed programs; the installed program starts; the
uninstaller named in that entry, run silently, removes all of it.

Run one group with `/usr/bin/python3 test_wine_packages.py InstallerTest`.
BRIVANA_WINDOWS_ZIP and BRIVANA_WINDOWS_INSTALLER name the packages,
BRIVANA_EXE the program they must carry.
"""

import os
import sys
import unittest
import zipfile

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from wine_session import PROGRAM, WineCase, harness, stored_resource  # noqa: E402  (puts the harness on the path)

wait_until = harness.wait_until

ZIP = os.environ.get("BRIVANA_WINDOWS_ZIP", "")
INSTALLER = os.environ.get("BRIVANA_WINDOWS_INSTALLER", "")

INSTALL_DIR = r"C:\Program Files\Brivana"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brivana"
START_MENU_ENTRY = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Brivana.lnk")


def read_program():
    with open(PROGRAM, "rb") as program:
        return program.read()


def split_command(command):
    """A command line as Windows splits it: a program path, quoted if it has spaces, then arguments."""
    if command.startswith('"'):
        program, _, arguments = command[1:].partition('"')
    else:
        program, _, arguments = command.partition(" ")
    return [program, *arguments.split()]


def parse_reg_query(output):
    """`reg query KEY` output as {name: (type, value)}."""
    values = {}
    for line in output.splitlines():
        parts = line.strip().split("    ")
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


class ZipTest(WineCase):
    def test_zip_holds_the_program_and_the_read_me_and_runs_unpacked(self):
        with zipfile.ZipFile(ZIP) as archive:
            self.assertEqual(sorted(archive.namelist()), ["Brivana.exe", "LEGGIMI.txt"])
            self.assertEqual(archive.read("Brivana.exe"), read_program())
            readme = archive.read("LEGGIMI.txt").decode("utf-8")
            session = self.new_session()
            folder = session.drive_c("users", "Public", "Brivana")
            archive.extractall(folder)
        lines = readme.split("\r\n")
        self.assertNotIn("\n", "".join(lines), "the read-me has line ends other than CRLF")
        self.assertTrue(lines[0].startswith("Brivana 1.0.0"), lines[0])

        session.open_program(session.windows_path(os.path.join(folder, "Brivana.exe")))
        self.assertEqual(session.list_texts(), ("18", "Gennaio"))
        self.assertClosesWithStatusZero(session, lambda: harness.request_close(session.display, session.window))
        self.assertEqual(sorted(os.listdir(folder)), ["Brivana.exe", "LEGGIMI.txt"], "the program wrote a file")


class InstallerTest(WineCase):
    def test_installer_shows_the_program_icon(self):
        installer = pefile.PE(INSTALLER)
        icons = [
            installer.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            for kind in installer.DIRECTORY_ENTRY_RESOURCE.entries
            if kind.id == pefile.RESOURCE_TYPE["RT_ICON"]
            for name in kind.directory.entries
            for language in name.directory.entries
        ]
        self.assertEqual(icons, [stored_resource("icon_30001.bin")])

    def test_silent_install_run_and_silent_uninstall_leave_nothing_behind(self):
        session = self.new_session()
        install_dir = session.drive_c("Program Files", "Brivana")
        shortcut = session.drive_c(*START_MENU_ENTRY)

        status, _ = session.wine([INSTALLER, "/S"], timeout=120, check=False)
        self.assertEqual(status, 0, "the silent installer failed")
        self.assertEqual(sorted(os.listdir(install_dir)), ["Brivana.exe", "Disinstalla.exe", "LEGGIMI.txt"])
        with open(os.path.join(install_dir, "Brivana.exe"), "rb") as installed:
            self.assertEqual(installed.read(), read_program())

        # The Start-menu entry, for every user, points at the installed program.
        with open(shortcut, "rb") as link:
            target = INSTALL_DIR + r"\Brivana.exe"
            self.assertIn(target.encode("ascii"), link.read())

        _, output = session.wine(["reg", "query", UNINSTALL_KEY])
        entry = parse_reg_query(output)
        uninstaller = f'"{INSTALL_DIR}\\Disinstalla.exe"'
        expected = {
            "DisplayName": ("REG_SZ", "Brivana"),
            "DisplayVersion": ("REG_SZ", "1.0.0"),
            "Publisher": ("REG_SZ", "Brivana"),
            "DisplayIcon": ("REG_SZ", INSTALL_DIR + r"\Brivana.exe,0"),
            "InstallLocation": ("REG_SZ", INSTALL_DIR),
            "UninstallString": ("REG_SZ", uninstaller),
            "QuietUninstallString": ("REG_SZ", uninstaller + " /S"),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        for name, value in expected.items():
            with self.subTest(value=name):
                self.assertEqual(entry.get(name), value)

        session.open_program(target)
        self.assertEqual(session.list_texts(), ("18", "Gennaio"))
        self.assertClosesWithStatusZero(session, lambda: harness.request_close(session.display, session.window))

        # Uninstall as the system does it: the registered quiet command. The
        # uninstaller copies itself elsewhere and returns at once; its copy
        # does the work, so wait until every Windows process of the prefix is done.
        status, _ = session.wine(split_command(entry["QuietUninstallString"][1]), check=False)
        self.assertEqual(status, 0, "the silent uninstaller failed")
        session.wait_for_wine_to_finish()
        wait_until(lambda: not os.path.exists(install_dir), 30, "the program's folder to go")
        self.assertFalse(os.path.exists(shortcut), "the Start-menu entry is left")
        status, output = session.wine(["reg", "query", UNINSTALL_KEY], check=False)
        self.assertNotEqual(status, 0, f"the uninstall entry is left: {output}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
