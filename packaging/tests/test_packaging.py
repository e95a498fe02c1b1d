#!/usr/bin/python3
"""Installation checks: the installed tree, its validators, and the Debian package.

BRIVANA_BUILD_DIR names a configured and built build folder. Run one group
with `/usr/bin/python3 test_packaging.py InstalledTreeTest`.
"""

import email.utils
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from PIL import Image  # noqa: E402

from brivana_window import BrivanaSession  # noqa: E402

BUILD_DIR = os.environ.get("BRIVANA_BUILD_DIR", "build/release")
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
APP_ID = "org.brivana.Brivana"
VERSION = "1.0.0"
DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
GZIP_FLAG_NAME = 0x08
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
APT_GET = ["apt-get", "-o", "DPkg::Lock::Timeout=300"]  # waits while another install holds the lock


def run(argv, **options):
    options.setdefault("timeout", 300)
    return subprocess.run(argv, capture_output=True, text=True, **options)


def read_deb822(text):
    """Paragraphs of a Debian control-style file: [{field: value}], continuation lines joined by newlines."""
    paragraphs, fields, name = [], {}, None
    for line in text.splitlines():
        if not line.strip():
            if fields:
                paragraphs.append(fields)
            fields, name = {}, None
        elif line[0] in " \t":
            fields[name] += "\n" + line[1:]
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    if fields:
        paragraphs.append(fields)
    return paragraphs


def licence_body():
    """LICENSE without its title and copyright line: the permission notice and the disclaimer."""
    with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as licence:
        lines = licence.read().strip().split("\n")
    return "\n".join(lines[4:])


def gzip_name_and_time(path):
    """Whether a gzip file's header names the original file, and the time it records."""
    with open(path, "rb") as compressed:
        _, _, flags, mtime = struct.unpack("<HBBI", compressed.read(8))
    return bool(flags & GZIP_FLAG_NAME), mtime


def read_desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            key, separator, value = line.rstrip("\n").partition("=")
            if separator:
                entry[key] = value
    return entry


class InstalledTreeTest(unittest.TestCase):
    """`cmake --install` puts each file where a Linux desktop looks for it, and they validate."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="brivana-install-")
        completed = run(
            ["cmake", "--install", BUILD_DIR, "--prefix", "/usr"],
            env={**os.environ, "DESTDIR": cls.root},
        )
        if completed.returncode != 0:
            raise AssertionError(f"cmake --install failed: {completed.stdout}{completed.stderr}")
        cls.share = os.path.join(cls.root, "usr", "share")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_program(self):
        program = os.path.join(self.root, "usr", "bin", "brivana")
        self.assertTrue(os.access(program, os.X_OK), program)

    def test_desktop_entry(self):
        path = os.path.join(self.share, "applications", f"{APP_ID}.desktop")
        completed = run(["desktop-file-validate", path])
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        self.assertEqual(completed.stdout.strip(), "", "desktop-file-validate has remarks")
        entry = read_desktop_entry(path)
        self.assertEqual(entry["Name"], "Brivana")
        self.assertEqual(entry["Exec"], "brivana")
        self.assertIn("Utility", entry["Categories"].split(";"))
        self.assertIn("nascituro", entry["Comment"], "the comment is not the Italian one")
        self.assertEqual(entry["Icon"], APP_ID)

    def test_theme_icons(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.share, "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")
                with Image.open(path) as icon:
                    self.assertEqual(icon.format, "PNG")
                    self.assertEqual(icon.size, (size, size))
                    rgba = icon.convert("RGBA")
                    self.assertEqual(rgba.getpixel((0, 0))[3], 0, "the icon's ground is not transparent")
                    centre = rgba.getpixel((size // 2, size // 2))
                    self.assertEqual(centre[3], 255, "the flower's centre is not opaque")
                    red, green, blue, _ = centre
                    self.assertGreater(red - blue, 60, f"the flower's centre is not orange: {centre}")

    def test_metainfo(self):
        path = os.path.join(self.share, "metainfo", f"{APP_ID}.metainfo.xml")
        completed = run(["appstreamcli", "validate", "--no-net", path])
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        launchable = component.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.assertTrue(os.path.exists(os.path.join(self.share, "applications", launchable.text)))
        images = component.findall("screenshots/screenshot/image")
        self.assertTrue(images and images[0].text.endswith("/docs/screenshot.png"), images)

        paragraphs = {}
        for paragraph in component.findall("description/p"):
            language = paragraph.get(XML_LANG, "en")
            paragraphs[language] = paragraphs.get(language, "") + " " + " ".join(paragraph.text.split())
        self.assertIn("for fun", paragraphs["en"])
        self.assertIn("not medicine", paragraphs["en"])
        self.assertIn("gioco", paragraphs["it"])
        self.assertIn("Non è medicina", paragraphs["it"])

    def test_tree_as_a_software_centre_reads_it(self):
        completed = run(["appstreamcli", "validate-tree", "--no-net", self.root])
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)

    def test_licence_at_the_root_is_the_mit_licence_of_the_developers(self):
        with open(os.path.join(SOURCE_DIR, "LICENSE"), encoding="utf-8") as licence:
            text = licence.read()
        self.assertTrue(text.startswith("MIT License\n\nCopyright the Brivana developers\n\n"), text[:80])
        self.assertIn("Permission is hereby granted, free of charge", text)
        self.assertIn('THE SOFTWARE IS PROVIDED "AS IS"', text)

    def test_copyright_is_machine_readable_and_carries_the_licence(self):
        with open(os.path.join(self.share, "doc", "brivana", "copyright"), encoding="utf-8") as copyright_file:
            header, *paragraphs = read_deb822(copyright_file.read())
        self.assertEqual(header["Format"], DEP5_FORMAT)
        self.assertEqual(header["Upstream-Name"], "Brivana")
        files = [paragraph for paragraph in paragraphs if "Files" in paragraph]
        self.assertEqual([paragraph["Files"] for paragraph in files], ["*"], "one paragraph covers every file")
        self.assertRegex(files[0]["Copyright"], r"^\d{4} the Brivana developers$")
        # Debian's name for the MIT licence's text is Expat.
        self.assertEqual(files[0]["License"], "Expat")
        licences = [paragraph["License"] for paragraph in paragraphs if "Files" not in paragraph]
        self.assertEqual(len(licences), 1, licences)
        name, _, text = licences[0].partition("\n")
        self.assertEqual(name, "Expat")
        self.assertEqual(re.sub(r"(?m)^\.$", "", text), licence_body())

    def test_changelog_in_debian_format_compressed_without_name_or_time(self):
        path = os.path.join(self.share, "doc", "brivana", "changelog.gz")
        self.assertEqual(gzip_name_and_time(path), (False, 0), "not compressed with gzip -9n")
        plain = os.path.join(self.root, "changelog")
        with gzip.open(path) as compressed, open(plain, "wb") as changelog:
            changelog.write(compressed.read())
        completed = run(["dpkg-parsechangelog", "-l", plain])
        self.assertEqual(completed.returncode, 0, completed.stderr)
        fields = read_deb822(completed.stdout)[0]
        self.assertEqual(fields["Source"], "brivana")
        self.assertEqual(fields["Version"], VERSION)
        email.utils.parsedate_to_datetime(fields["Date"])  # raises on a date Debian's tools cannot read

    def test_manual_pages_in_english_and_italian(self):
        # (page, the headings of its name and synopsis sections, words of its one-line summary)
        pages = [
            (os.path.join("man", "man1", "brivana.1.gz"), "NAME", "SYNOPSIS", "for fun"),
            (os.path.join("man", "it", "man1", "brivana.1.gz"), "NOME", "SINTASSI", "per gioco"),
        ]
        for page, name_heading, synopsis_heading, summary in pages:
            with self.subTest(page=page):
                path = os.path.join(self.share, page)
                self.assertEqual(gzip_name_and_time(path), (False, 0), "not compressed with gzip -9n")
                completed = run(
                    ["man", "--warnings", "-l", "-Tutf8", path],
                    env={**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"},
                )
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertEqual(completed.stderr, "", "groff warns about the page")
                words = " ".join(re.sub(r".\x08", "", completed.stdout).replace("\u2010 ", "").split())
                name = re.search(rf" {name_heading} (.*) {synopsis_heading} brivana ", words)
                self.assertIsNotNone(name, words)
                self.assertTrue(name.group(1).startswith("brivana - "), name.group(1))
                self.assertIn(summary, name.group(1))
                self.assertIn(f"Brivana {VERSION}", words)


# --- The Debian package ------------------------------------------------------------


def package_relations(field):
    """Package names in a Depends-style field, alternatives included."""
    names = set()
    for item in re.split(r"[,|]", field):
        item = item.strip()
        if item:
            names.add(item.split()[0].split(":")[0])
    return names


def installed_dependency_closure(roots):
    """Every installed package the given package names lead to through Depends and Pre-Depends."""
    fields = "${Package}\t${db:Status-Status}\t${Provides}\t${Depends}, ${Pre-Depends}\n"
    listing = run(["dpkg-query", "-W", "-f", fields])
    depends, provided_by = {}, {}
    for line in listing.stdout.splitlines():
        name, status, provides, relations = line.split("\t")
        if status != "installed":
            continue
        depends[name] = package_relations(relations)
        for virtual in package_relations(provides):
            provided_by.setdefault(virtual, set()).add(name)
    closure, pending = set(), list(roots)
    while pending:
        name = pending.pop()
        for real in {name} | provided_by.get(name, set()):
            if real in depends and real not in closure:
                closure.add(real)
                pending.extend(depends[real])
    return closure


def owning_package(path):
    candidates = [path, os.path.realpath(path)]
    for candidate in list(candidates):
        if candidate.startswith("/usr/lib/"):
            candidates.append(candidate[len("/usr") :])
    for candidate in candidates:
        completed = run(["dpkg-query", "-S", candidate])
        if completed.returncode == 0:
            return completed.stdout.split(":")[0].strip()
    return None


def mapped_libraries(pid):
    libraries = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split(None, 5)
            if len(fields) == 6 and ".so" in os.path.basename(fields[5]):
                libraries.add(fields[5].strip())
    return libraries


class DebianPackageTest(unittest.TestCase):
    """`make package` builds a .deb that installs, runs and names its dependencies."""

    @classmethod
    def setUpClass(cls):
        cls.output = tempfile.mkdtemp(prefix="brivana-deb-")
        completed = run(
            ["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", cls.output],
            cwd=BUILD_DIR,
        )
        packages = [name for name in os.listdir(cls.output) if name.endswith(".deb")]
        if completed.returncode != 0 or len(packages) != 1:
            shutil.rmtree(cls.output, ignore_errors=True)
            raise AssertionError(f"cpack made {packages}: {completed.stdout}{completed.stderr}")
        cls.deb = os.path.join(cls.output, packages[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.output, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_control_and_contents(self):
        self.assertEqual(self.field("Package"), "brivana")
        depends = package_relations(self.field("Depends"))
        for needed in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-liberation"):
            self.assertIn(needed, depends)
        contents = run(["dpkg-deb", "-c", self.deb]).stdout
        for path in (
            "./usr/bin/brivana",
            f"./usr/share/applications/{APP_ID}.desktop",
            f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
            f"./usr/share/icons/hicolor/48x48/apps/{APP_ID}.png",
            "./usr/share/doc/brivana/copyright",
            "./usr/share/doc/brivana/changelog.gz",
            "./usr/share/man/man1/brivana.1.gz",
            "./usr/share/man/it/man1/brivana.1.gz",
        ):
            self.assertIn(path, contents)

    def test_lintian_finds_no_error_and_no_warning(self):
        completed = run(["lintian", "--fail-on", "error,warning", "--display-info", self.deb], timeout=600)
        findings = [line for line in completed.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [], completed.stdout + completed.stderr)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        print("lintian:", completed.stdout.strip() or "nothing to report", file=sys.stderr)

    def test_installs_runs_and_needs_only_what_it_names(self):
        already = run(["dpkg-query", "-W", "-f", "${db:Status-Status}", "brivana"]).stdout.strip()
        if os.geteuid() == 0 and already != "installed":
            program = self.install_with_apt()
            root = "/"
        else:
            # Not root, or the user's own copy is installed: unpack instead of touching the system.
            print("unpacking the package instead of installing it (not root, or brivana already installed)")
            unpacked = os.path.join(self.output, "root")
            completed = run(["dpkg-deb", "-x", self.deb, unpacked])
            self.assertEqual(completed.returncode, 0, completed.stderr)
            program = os.path.join(unpacked, "usr", "bin", "brivana")
            root = unpacked

        closure = installed_dependency_closure(package_relations(self.field("Depends")))
        session = BrivanaSession()
        try:
            session.open(program)
            missing = {}
            for library in mapped_libraries(session.app.pid):
                if library.startswith(self.output):
                    continue
                owner = owning_package(library)
                if owner not in closure:
                    missing[library] = owner
            self.assertEqual(missing, {}, "libraries the program loads whose packages the .deb does not depend on")

            # A desktop matches the running window to its entry by the window's class.
            entry = read_desktop_entry(os.path.join(root, "usr", "share", "applications", f"{APP_ID}.desktop"))
            window_class = session.property("WM_CLASS").split(",")[-1].strip().strip('"')
            self.assertEqual(entry["StartupWMClass"], window_class)
            session.close_window_with_keys()
            self.assertEqual(session.wait_for_exit(), 0, session.program_output())
        finally:
            session.close()
            session.discard()

    def install_with_apt(self):
        before = self.installed_packages()
        environment = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
        self.addCleanup(self.restore, before, environment)
        completed = run([*APT_GET, "install", "-y", "-qq", "--no-install-recommends", self.deb], env=environment)
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        self.assertEqual(run(["dpkg-query", "-W", "-f", "${db:Status-Status}", "brivana"]).stdout, "installed")
        return "/usr/bin/brivana"

    @staticmethod
    def installed_packages():
        listing = run(["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Status}\n"]).stdout
        return {line.split("\t")[0] for line in listing.splitlines() if line.endswith("\tinstalled")}

    def restore(self, before, environment):
        """Purges the package and whatever its installation brought in."""
        added = sorted(self.installed_packages() - before)
        if added:
            completed = run([*APT_GET, "purge", "-y", "-qq", *added], env=environment)
            self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        self.assertEqual(self.installed_packages(), before, "the machine's packages were not restored")
        self.assertFalse(os.path.exists("/usr/bin/brivana"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
