#!/usr/bin/python3
"""The Windows packages used as a user and an administrator use them, under Wine on a private X display.

ZipTest: the zip holds the program and the Italian read-me; unpacked, the
program starts and shows its window. InstallerTest: the installer, run
silently, puts the program into Program Files with a Start-menu entry and an
entry in the list of installed programs; the installed program starts; the
uninstaller named in that entry, run silently, removes all of it; a second
install goes where the first went. OpenProgramTest: while Brivana is open,
neither the installer nor the uninstaller changes anything: silently they end
with a failure, interactively they ask to close Brivana (Riprova / Annulla).
FinishPageTest: the installer's finish page starts Brivana through the shell.
SigningTest: a build configured with a certificate signs the program, the
uninstaller and the installer, and the signed program runs.

Run one group with `/usr/bin/python3 test_wine_packages.py InstallerTest`.
BRIVANA_WINDOWS_ZIP and BRIVANA_WINDOWS_INSTALLER name the packages (at the
top of the Windows build folder), BRIVANA_EXE the program they must carry.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from wine_session import (  # noqa: E402  (puts the harness on the path)
    PROGRAM,
    SOURCE_DIR,
    WineCase,
    harness,
    stored_resource,
)

wait_until = harness.wait_until

ZIP = os.environ.get("BRIVANA_WINDOWS_ZIP", "")
INSTALLER = os.environ.get("BRIVANA_WINDOWS_INSTALLER", "")

INSTALL_DIR = r"C:\Program Files\Brivana"
UNINSTALL_KEYS = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_KEYS + r"\Brivana"
START_MENU_ENTRY = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Brivana.lnk")
INSTALLED_FILES = ["Brivana.exe", "Disinstalla.exe", "LEGGIMI.txt"]
RT_MANIFEST = 24

# The installer's and the uninstaller's window titles, which their message boxes carry too.
INSTALLER_TITLE = "Installazione di Brivana"
UNINSTALLER_TITLE = "Disinstallazione di Brivana"
# Wine speaks the language of LANG: the buttons of the system's message
# boxes then read as on an Italian Windows.
ITALIAN = {"LANG": "it_IT.UTF-8", "LC_ALL": "it_IT.UTF-8"}
# The exit status of an installer or uninstaller that changed nothing because
# Brivana was open (silent), or that the user left with Annulla.
ABORTED, CANCELLED = 2, 1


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


def unquoted(argument):
    """An argument NSIS reads only unquoted (/D=, _?=), as words: Wine quotes a word with spaces, not a row of words."""
    return argument.split(" ")


def parse_reg_query(output):
    """`reg query KEY` output as {name: (type, value)}."""
    values = {}
    for line in output.splitlines():
        parts = line.strip().split("    ")
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


def uninstall_entries(session):
    """Every entry of the list of installed programs: {key: {name: (type, value)}}."""
    _, output = session.wine(["reg", "query", UNINSTALL_KEYS, "/s"])
    keys = [line.strip() for line in output.splitlines() if line.startswith("HKEY_")]
    blocks = output.split("HKEY_")[1:]
    # The list's own key is listed too when it has values of its own.
    return {key: parse_reg_query(block) for key, block in zip(keys, blocks) if "\\Uninstall\\" in key}


def windows_processes(session):
    """The prefix's Windows processes as (name, process id, parent's process id), read with wmic."""
    completed = subprocess.run(
        ["wine", "wmic", "process", "get", "Name,ParentProcessId,ProcessId"],
        env=session.env,
        capture_output=True,
        timeout=harness.scaled(30),
    )
    text = completed.stdout.decode("utf-16", errors="replace")
    processes = []
    for line in text.splitlines()[1:]:
        fields = line.split()
        if len(fields) >= 3 and fields[-1].isdigit() and fields[-2].isdigit():
            processes.append((" ".join(fields[:-2]), int(fields[-1]), int(fields[-2])))
    return processes


def exit_status(session, argv, timeout=120):
    """Runs a Windows program in the session's prefix to its end; returns its exit status.

    Its output is not read: a program Wine starts on the way (the desktop's
    explorer) would keep a pipe open long after the program has ended.
    """
    completed = subprocess.run(
        ["wine", *argv], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        timeout=harness.scaled(timeout),
    )
    return completed.returncode


def installation_state(session, install_dir):
    """What an installer or uninstaller could change: the folder's files, the Start-menu entry and the entry."""
    files = {}
    if os.path.isdir(install_dir):
        for name in sorted(os.listdir(install_dir)):
            path = os.path.join(install_dir, name)
            with open(path, "rb") as installed:
                files[name] = (hashlib.sha256(installed.read()).hexdigest(), os.stat(path).st_mtime_ns)
    shortcut = session.drive_c(*START_MENU_ENTRY)
    return {"files": files, "start menu entry": os.path.exists(shortcut), "entries": uninstall_entries(session)}


class PackageCase(WineCase):
    """Installing, starting and finding windows, shared by the groups."""

    def install_silently(self, session, folder=None):
        command = [INSTALLER, "/S"] + (unquoted(f"/D={folder}") if folder else [])
        self.assertEqual(exit_status(session, command), 0, "the silent installer failed")

    def open_installed_program(self, session):
        session.open_program(INSTALL_DIR + r"\Brivana.exe")
        self.assertEqual(session.list_texts(), ("18", "Gennaio"))

    def installed_and_open(self):
        """A new session with Brivana installed silently in Program Files and open; returns the session, the
        installation folder and the installation's state as it then is."""
        session = self.new_session()
        install_dir = session.drive_c("Program Files", "Brivana")
        self.install_silently(session)
        self.open_installed_program(session)
        return session, install_dir, installation_state(session, install_dir)

    def start_in_italian(self, session, command):
        """Starts a Windows program of the packages without waiting for it; returns its process."""
        env = {**session.env, **ITALIAN}
        return session._spawn("package", ["wine", *command], env=env)

    def wait_for_dialog(self, session, title, buttons, timeout=30):
        """Waits for a window whose title begins with `title` (a page may add a space and more) showing `buttons`
        (their texts without & marks); returns the window, the probe's reading of it and the buttons by text."""

        def dialog():
            for window in session.visible_windows(re.escape(title) + ".*"):
                controls = session.probe_window(session.run(["xdotool", "getwindowname", window]).rstrip("\n"))
                if controls is None:
                    continue
                shown = {
                    child["text"].replace("&", ""): child
                    for child in controls["children"]
                    if child["class"].lower() == "button" and child["visible"]
                }
                if all(button in shown for button in buttons):
                    return window, controls, shown
            return None

        return wait_until(dialog, timeout, f"a window {title!r} with the buttons {buttons}")

    def click_button(self, session, window, button):
        """Clicks the middle of a button the probe found in `window` (its rectangle is in the window's client area)."""
        x, y, _, _ = session.geometry(window)
        left, top, width, height = button["rect"]
        session.move_pointer(x + left + width // 2, y + top + height // 2)
        session.run(["xdotool", "click", "1"])

    def answer_box(self, session, window, key):
        """Answers a message box from the keyboard: Return for its default button (the first), Escape for Annulla.

        Brivana stays above other windows and Wine does not raise a box asked
        to be topmost above it, so where the two overlap a click would reach Brivana.
        """
        session.run(["xdotool", "windowactivate", "--sync", window], check=False)
        active = lambda: session.run(["xdotool", "getactivewindow"], check=False).strip() == window  # noqa: E731
        wait_until(active, 10, "the box to take the keyboard focus")
        session.key(key)


class ZipTest(PackageCase):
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


class InstallerTest(PackageCase):
    def test_installer_shows_the_program_icon_and_is_dpi_aware(self):
        installer = pefile.PE(INSTALLER)
        resources = {}
        for kind in installer.DIRECTORY_ENTRY_RESOURCE.entries:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    data = installer.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                    resources.setdefault(kind.id, []).append(data)
        self.assertEqual(resources[pefile.RESOURCE_TYPE["RT_ICON"]], [stored_resource("icon_30001.bin")])

        # The system scales a program that does not declare itself dpi-aware as a blurred bitmap.
        (manifest,) = resources[RT_MANIFEST]
        declared = {
            element.tag.rpartition("}")[2]: (element.text or "").strip()
            for element in ElementTree.fromstring(manifest).iter()
        }
        self.assertEqual(declared.get("dpiAware"), "true", manifest.decode(errors="replace"))

    def test_silent_install_run_and_silent_uninstall_leave_nothing_behind(self):
        session = self.new_session()
        install_dir = session.drive_c("Program Files", "Brivana")
        shortcut = session.drive_c(*START_MENU_ENTRY)

        self.install_silently(session)
        self.assertEqual(sorted(os.listdir(install_dir)), INSTALLED_FILES)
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

        # The size the list shows, in KiB: the installed files', within rounding.
        kind, size = entry["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        installed_bytes = sum(os.path.getsize(os.path.join(install_dir, name)) for name in INSTALLED_FILES)
        self.assertAlmostEqual(int(size, 16), installed_bytes / 1024, delta=len(INSTALLED_FILES))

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

    def test_second_install_goes_where_the_first_went(self):
        session = self.new_session()
        chosen = r"C:\Altra cartella\Brivana"
        chosen_dir = session.drive_c("Altra cartella", "Brivana")
        self.install_silently(session, chosen)
        self.assertEqual(sorted(os.listdir(chosen_dir)), INSTALLED_FILES)

        self.install_silently(session)  # no folder given: an upgrade or a repair
        self.assertFalse(os.path.exists(session.drive_c("Program Files", "Brivana")), "a second copy was installed")
        self.assertEqual(sorted(os.listdir(chosen_dir)), INSTALLED_FILES)
        entries = [
            values
            for values in uninstall_entries(session).values()
            if values.get("DisplayName", ("", ""))[1] == "Brivana"
        ]
        self.assertEqual(len(entries), 1, entries)
        self.assertEqual(entries[0]["InstallLocation"], ("REG_SZ", chosen))


class OpenProgramTest(PackageCase):
    def test_silent_install_and_uninstall_change_nothing_while_brivana_is_open(self):
        session, install_dir, before = self.installed_and_open()

        status = exit_status(session, [INSTALLER, "/S"])
        self.assertEqual(status, ABORTED, "the silent install over an open Brivana did not fail")
        self.assertEqual(installation_state(session, install_dir), before)

        # Run in its folder (_?=), the uninstaller does the work itself and reports how it went.
        uninstaller = INSTALL_DIR + r"\Disinstalla.exe"
        status = exit_status(session, [uninstaller, "/S", *unquoted(f"_?={INSTALL_DIR}")])
        self.assertEqual(status, ABORTED, "the silent uninstall of an open Brivana did not fail")
        self.assertEqual(installation_state(session, install_dir), before)

        # As the system runs it: the launcher returns at once, its copy decides.
        self.assertEqual(exit_status(session, [uninstaller, "/S"]), 0)
        self.wait_for_uninstaller_to_end(session)
        self.assertEqual(installation_state(session, install_dir), before)
        self.assertEqual(session.list_texts(), ("18", "Gennaio"), "Brivana did not stay open")

    def test_install_asks_to_close_brivana_and_annulla_changes_nothing(self):
        session, install_dir, before = self.installed_and_open()

        installer = self.start_in_italian(session, [INSTALLER])
        window, controls, _ = self.wait_for_dialog(session, INSTALLER_TITLE, ["Riprova", "Annulla"])
        self.assert_asks_to_close_brivana(controls, "continuare l'installazione")
        session.screenshot("installer-asks")
        self.answer_box(session, window, "Escape")
        self.assertEqual(installer.wait(timeout=harness.scaled(30)), CANCELLED)
        self.assertEqual(installation_state(session, install_dir), before)
        self.assertEqual(session.list_texts(), ("18", "Gennaio"), "Brivana did not stay open")

    def test_uninstall_asks_until_brivana_is_closed(self):
        session, install_dir, before = self.installed_and_open()
        (entry,) = before["entries"].values()
        uninstall = split_command(entry["UninstallString"][1])

        # Riprova while Brivana is still open asks again; Annulla then leaves everything.
        self.start_in_italian(session, uninstall)
        window, controls, _ = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Riprova", "Annulla"])
        self.assert_asks_to_close_brivana(controls, "continuare la disinstallazione")
        session.screenshot("uninstaller-asks")
        self.answer_box(session, window, "Return")
        wait_until(lambda: window not in session.visible_windows(UNINSTALLER_TITLE + ".*"), 10, "the box to close")
        window, _, _ = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Riprova", "Annulla"])
        self.answer_box(session, window, "Escape")
        self.wait_for_uninstaller_to_end(session)
        self.assertEqual(installation_state(session, install_dir), before)

        # Closed while the box asks, Riprova goes on to the uninstaller's own pages.
        self.start_in_italian(session, uninstall)
        window, _, buttons = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Riprova", "Annulla"])
        self.assertClosesWithStatusZero(session, lambda: harness.request_close(session.display, session.window))
        self.click_button(session, window, buttons["Riprova"])
        window, _, buttons = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Disinstalla", "Annulla"])
        self.click_button(session, window, buttons["Disinstalla"])
        wait_until(lambda: not os.path.exists(os.path.join(install_dir, "Brivana.exe")), 30, "the program to go")
        self.wait_for_uninstaller_to_end(session)
        self.assertFalse(os.path.exists(install_dir), "the program's folder is left")
        self.assertEqual(uninstall_entries(session), {})

    def test_uninstall_stops_with_the_entry_kept_when_the_program_cannot_be_deleted(self):
        # Brivana open on a desktop of its own, whose windows the uninstaller
        # does not find (as with Brivana open in another user's session): the
        # running program still cannot be deleted.
        session = self.new_session()
        install_dir = session.drive_c("Program Files", "Brivana")
        self.install_silently(session)
        program = INSTALL_DIR + r"\Brivana.exe"
        session._spawn("elsewhere", ["wine", "explorer", "/desktop=altrove,800x600", program])
        wait_until(lambda: session.visible_windows("Brivana"), 30, "Brivana's window on the other desktop")
        before = installation_state(session, install_dir)

        uninstaller = INSTALL_DIR + r"\Disinstalla.exe"
        status = exit_status(session, [uninstaller, "/S", *unquoted(f"_?={INSTALL_DIR}")])
        self.assertEqual(status, ABORTED, "the uninstall that could not delete the program did not fail")
        self.assertEqual(installation_state(session, install_dir), before)

        self.start_in_italian(session, [uninstaller])
        window, _, buttons = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Disinstalla", "Annulla"])
        self.click_button(session, window, buttons["Disinstalla"])
        window, controls, _ = self.wait_for_dialog(session, UNINSTALLER_TITLE, ["Ok"])
        texts = " ".join(child["text"] for child in controls["children"] if child["class"].lower() == "static")
        self.assertIn(f"Impossibile rimuovere {program}.", texts)
        session.screenshot("uninstaller-cannot-delete")
        self.answer_box(session, window, "Return")
        self.wait_for_uninstaller_to_end(session)
        self.assertEqual(installation_state(session, install_dir), before)

    def assert_asks_to_close_brivana(self, controls, task):
        texts = " ".join(child["text"] for child in controls["children"] if child["class"].lower() == "static")
        self.assertIn("Brivana è aperto.", texts)
        self.assertIn(f"Chiudete Brivana e scegliete Riprova per {task}", texts)

    def wait_for_uninstaller_to_end(self, session):
        """Waits until the uninstaller's copy (which runs as Au_.exe) and its windows have gone."""

        def ended():
            names = [name.lower() for name, _, _ in windows_processes(session)]
            return not any(name in ("au_.exe", "disinstalla.exe") for name in names)

        wait_until(ended, 60, "the uninstaller to end", interval=0.5)


class FinishPageTest(PackageCase):
    def test_finish_page_starts_brivana_through_the_shell(self):
        session = self.new_session()
        self.start_in_italian(session, [INSTALLER])
        for page_button in ("Avanti >", "Installa"):
            window, _, buttons = self.wait_for_dialog(session, INSTALLER_TITLE, [page_button])
            self.click_button(session, window, buttons[page_button])
        window, controls, buttons = self.wait_for_dialog(session, INSTALLER_TITLE, ["Avvia Brivana", "Chiudi"])
        self.assertTrue(os.path.exists(session.drive_c("Program Files", "Brivana", "Brivana.exe")))
        (installer_id,) = [pid for name, pid, _ in windows_processes(session) if name.lower().endswith("-setup.exe")]
        session.screenshot("finish-page")
        self.click_button(session, window, buttons["Chiudi"])

        started = lambda: next(iter(session.visible_windows("Brivana")), None)  # noqa: E731
        session.window = wait_until(started, 30, "Brivana's window")
        session.screenshot("started-by-the-finish-page")
        (brivana,) = [process for process in windows_processes(session) if process[0].lower() == "brivana.exe"]
        self.assertNotEqual(brivana[2], installer_id, "the installer started Brivana itself, with its own rights")
        parents = [name.lower() for name, pid, _ in windows_processes(session) if pid == brivana[2]]
        self.assertIn(parents, ([], ["explorer.exe"]), "Brivana's parent is neither gone nor the shell")
        self.assertEqual(session.list_texts(), ("18", "Gennaio"))
        harness.request_close(session.display, session.window)
        wait_until(lambda: not session.visible_windows("Brivana"), 20, "Brivana to close")


class SigningTest(PackageCase):
    """The Windows build configured with a throwaway certificate made here."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="brivana-signing-", dir=os.path.dirname(os.path.abspath(ZIP)))
        cls.password = "una parola d'ordine di prova"
        cls.certificate = cls.make_certificate("Brivana test signer")
        cls.build = os.path.join(cls.work, "build")
        environment = {
            **os.environ,
            "BRIVANA_SIGN_PKCS12": os.path.join(cls.work, "Brivana test signer.p12"),
            "BRIVANA_SIGN_PASSWORD_FILE": os.path.join(cls.work, "password"),
        }
        environment.pop("BRIVANA_SIGN_TIMESTAMP_URL", None)  # no network here
        for step in (
            ["cmake", "--preset", "windows", "-B", cls.build, "-DBRIVANA_BUILD_TESTS=OFF"],
            ["cmake", "--build", cls.build, "-j", "2", "--target", "windows_zip", "windows_installer"],
        ):
            completed = subprocess.run(step, cwd=SOURCE_DIR, env=environment, capture_output=True, text=True)
            if completed.returncode != 0:
                shutil.rmtree(cls.work, ignore_errors=True)
                raise AssertionError(f"{step} failed: {completed.stdout[-3000:]}{completed.stderr[-3000:]}")
        cls.build_output = completed.stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def make_certificate(cls, name):
        """Makes a self-signed code-signing certificate and its PKCS#12 file, locked with the password.

        Returns the certificate's PEM file."""
        key, certificate = (os.path.join(cls.work, f"{name}.{kind}") for kind in ("key", "pem"))
        password_file = os.path.join(cls.work, "password")
        with open(password_file, "w") as password:
            password.write(cls.password + "\n")
        for step in (
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={name}",
             "-addext", "extendedKeyUsage=codeSigning", "-keyout", key, "-out", certificate],
            ["openssl", "pkcs12", "-export", "-inkey", key, "-in", certificate,
             "-out", os.path.join(cls.work, f"{name}.p12"), "-passout", f"file:{password_file}"],
        ):  # fmt: skip
            subprocess.run(step, check=True, capture_output=True)
        return certificate

    def verify(self, path, certificate):
        return subprocess.run(
            ["osslsigncode", "verify", "-CAfile", certificate, "-in", path], capture_output=True, text=True
        )

    def test_program_installer_and_uninstaller_are_signed_and_the_program_runs(self):
        zip_path = os.path.join(self.build, "Brivana-1.0.0-win32.zip")
        installer = os.path.join(self.build, "Brivana-1.0.0-win32-setup.exe")
        self.assertNotIn("not signed", self.build_output)

        session = self.new_session()
        folder = session.drive_c("users", "Public", "Brivana")
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(folder)
        self.assertEqual(exit_status(session, [installer, "/S"]), 0, "the signed installer failed")
        install_dir = session.drive_c("Program Files", "Brivana")

        signed = {
            "the zip's program": os.path.join(folder, "Brivana.exe"),
            "the installer": installer,
            "the installed program": os.path.join(install_dir, "Brivana.exe"),
            "the uninstaller": os.path.join(install_dir, "Disinstalla.exe"),
        }
        stranger = self.make_certificate("Someone else")
        for what, path in signed.items():
            with self.subTest(file=what):
                completed = self.verify(path, self.certificate)
                self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
                self.assertIn("Signature verification: ok", completed.stdout)
                self.assertNotEqual(self.verify(path, stranger).returncode, 0, "verifies against any certificate")

        # The password lives in its file only, never in the build's commands or files.
        for root, _, files in os.walk(self.build):
            for name in files:
                with open(os.path.join(root, name), "rb") as built:
                    self.assertNotIn(self.password.encode(), built.read(), os.path.join(root, name))

        session.open_program(session.windows_path(signed["the zip's program"]))
        self.assertEqual(session.list_texts(), ("18", "Gennaio"))
        self.assertClosesWithStatusZero(session, lambda: harness.request_close(session.display, session.window))


if __name__ == "__main__":
    unittest.main(verbosity=2)
