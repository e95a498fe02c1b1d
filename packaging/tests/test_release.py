#!/usr/bin/python3
"""Two release builds of one commit give the same bytes.

`packaging/make-release` runs twice, from nothing, in folders of different
names, one after the other, in different time zones and with different
umasks. Each file of the release (the .deb, Brivana.exe, the Windows zip,
the unsigned installer and the web site's zip) must come out the same byte
for byte, carry the time of the last commit rather than the time it was built
at, and name no folder of the build. The web site's zip is a whole site: its
service worker stores every other file of it, as it is in the zip.

BRIVANA_BUILD_DIR names the build folder under which the two builds are made.
Run with `/usr/bin/python3 test_release.py`.
"""

import base64
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import tarfile
import time
import unittest
import zipfile

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
BUILD_DIR = os.path.abspath(os.environ.get("BRIVANA_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "release")))
WORK_DIR = os.path.join(BUILD_DIR, "reproducibility")
VERSION = "1.0.0"
TREES = ("linux", "windows", "web")  # the build folders make-release is given
RELEASE_FILES = sorted(
    [
        "brivana_1.0.0_amd64.deb",
        "Brivana.exe",
        "Brivana-1.0.0-win32.zip",
        "Brivana-1.0.0-win32-setup.exe",
        "Brivana-1.0.0-web.zip",
        "SHA256SUMS",
    ]
)

# The two builds: folder, time zone (UTC, and UTC+14, where the date is
# another day most of the time), umask.
BUILDS = [
    ("first", "UTC", 0o022),
    ("second.other-name", "Pacific/Kiritimati", 0o077),
]


def last_commit_time():
    completed = subprocess.run(
        ["git", "log", "-1", "--format=%ct"], cwd=SOURCE_DIR, capture_output=True, text=True, check=False
    )
    return int(completed.stdout) if completed.returncode == 0 and completed.stdout.strip() else None


def make_release(name, time_zone, umask):
    root = os.path.join(WORK_DIR, name)
    output = os.path.join(root, "release")
    # Nothing of the caller's choosing: the time comes from the commit, and the files are not signed.
    environment = {
        key: value for key, value in os.environ.items() if key not in ("SOURCE_DATE_EPOCH", "BRIVANA_SIGN_PKCS12")
    }
    environment.update(TZ=time_zone, JOBS="2")
    started = time.time()
    completed = subprocess.run(
        [os.path.join(SOURCE_DIR, "packaging", "make-release"), *(os.path.join(root, tree) for tree in TREES), output],
        env=environment,
        preexec_fn=lambda: os.umask(umask),
        capture_output=True,
        text=True,
        timeout=1500,
        check=False,
    )
    if completed.returncode != 0:
        raise AssertionError(f"make-release in {root} failed: {completed.stdout[-3000:]}{completed.stderr[-3000:]}")
    return {"root": root, "output": output, "started": started}


def deb_members(path):
    """The .deb's ar members as {name: (mtime, data)}."""
    with open(path, "rb") as deb:
        data = deb.read()
    assert data.startswith(b"!<arch>\n"), path
    members, offset = {}, 8
    while offset < len(data):
        header = data[offset : offset + 60]
        name = header[0:16].decode().strip().rstrip("/")
        mtime, size = int(header[16:28]), int(header[48:58])
        members[name] = (mtime, data[offset + 60 : offset + 60 + size])
        offset += 60 + size + size % 2
    return members


def deb_files(path):
    """Every file and folder in the .deb's control and data archives, as tarfile members with their contents."""
    entries = []
    for name, (_, data) in deb_members(path).items():
        if name.startswith(("control.tar", "data.tar")):
            with tarfile.open(fileobj=io.BytesIO(data)) as archive:
                for member in archive.getmembers():
                    contents = archive.extractfile(member).read() if member.isfile() else b""
                    entries.append((f"{name}:{member.name}", member, contents))
    return entries


class ReproducibleReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        cls.builds = [make_release(*build) for build in BUILDS]
        first, second = cls.builds
        cls.first, cls.second = first["output"], second["output"]

    @classmethod
    def tearDownClass(cls):
        # The release folders stay for a look; the build trees are large.
        for build in getattr(cls, "builds", []):
            for tree in TREES:
                shutil.rmtree(os.path.join(build["root"], tree), ignore_errors=True)

    def read(self, name, build=None):
        with open(os.path.join(build or self.first, name), "rb") as release_file:
            return release_file.read()

    def test_both_builds_give_the_same_bytes(self):
        self.assertGreater(self.builds[1]["started"] - self.builds[0]["started"], 1, "the builds ran in one second")
        self.assertEqual(sorted(os.listdir(self.first)), RELEASE_FILES)
        self.assertEqual(sorted(os.listdir(self.second)), RELEASE_FILES)
        for name in RELEASE_FILES:
            with self.subTest(file=name):
                first, second = self.read(name), self.read(name, self.second)
                if first != second:
                    offset = next(
                        (index for index, (a, b) in enumerate(zip(first, second)) if a != b),
                        min(len(first), len(second)),
                    )
                    self.fail(f"{name} differs from byte {offset} on ({len(first)} and {len(second)} bytes)")

    def test_checksums_list_every_file(self):
        completed = subprocess.run(
            ["sha256sum", "--check", "--strict", "SHA256SUMS"],
            cwd=self.first,
            capture_output=True,
            text=True,
            check=False,
        )
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)
        checked = sorted(line.rsplit(":", 1)[0] for line in completed.stdout.splitlines())
        self.assertEqual(checked, [name for name in RELEASE_FILES if name != "SHA256SUMS"])

    def test_files_carry_the_time_of_the_last_commit(self):
        commit_time = last_commit_time()
        if commit_time is None:
            self.skipTest("the sources are not a git checkout: no commit to take the time from")
        self.assertEqual(pefile.PE(os.path.join(self.first, "Brivana.exe")).FILE_HEADER.TimeDateStamp, commit_time)

        # A zip's times have no time zone and a resolution of two seconds.
        commit = time.gmtime(commit_time)
        expected = (*commit[:5], commit.tm_sec - commit.tm_sec % 2)
        with zipfile.ZipFile(os.path.join(self.first, f"Brivana-{VERSION}-win32.zip")) as archive:
            self.assertEqual([entry.filename for entry in archive.infolist()], ["Brivana.exe", "LEGGIMI.txt"])
        for zip_name in (f"Brivana-{VERSION}-win32.zip", f"Brivana-{VERSION}-web.zip"):
            with zipfile.ZipFile(os.path.join(self.first, zip_name)) as archive:
                for entry in archive.infolist():
                    with self.subTest(zip=zip_name, entry=entry.filename):
                        self.assertEqual(entry.date_time, expected)
                        mode = 0o100755 if entry.filename.endswith(".exe") else 0o100644
                        self.assertEqual(entry.external_attr >> 16, mode)

        deb = os.path.join(self.first, f"brivana_{VERSION}_amd64.deb")
        for name, (mtime, _) in deb_members(deb).items():
            with self.subTest(deb_member=name):
                self.assertEqual(mtime, commit_time)
        for name, member, _ in deb_files(deb):
            with self.subTest(deb_file=name):
                self.assertEqual(member.mtime, commit_time)
                self.assertEqual((member.uname, member.gname), ("root", "root"))
                expected_mode = 0o755 if member.isdir() or name.endswith("/bin/brivana") else 0o644
                self.assertEqual(member.mode & 0o7777, expected_mode)

    def test_no_file_names_a_folder_of_the_build(self):
        folders = {SOURCE_DIR, *(build["root"] for build in self.builds)}
        needles = [encoded for folder in folders for encoded in (folder.encode(), folder.encode("utf-16-le"))]
        contents = [(name, self.read(name)) for name in RELEASE_FILES]
        for zip_name in (f"Brivana-{VERSION}-win32.zip", f"Brivana-{VERSION}-web.zip"):
            with zipfile.ZipFile(os.path.join(self.first, zip_name)) as archive:
                contents += [(f"{zip_name}:{entry}", archive.read(entry)) for entry in archive.namelist()]
        deb = os.path.join(self.first, f"brivana_{VERSION}_amd64.deb")
        contents += [(name, data) for name, _, data in deb_files(deb)]
        for name, data in contents:
            with self.subTest(file=name):
                self.assertEqual([needle for needle in needles if needle in data], [])

    def test_web_zip_is_a_whole_site_its_service_worker_stores(self):
        with zipfile.ZipFile(os.path.join(self.first, f"Brivana-{VERSION}-web.zip")) as archive:
            files = {entry: archive.read(entry) for entry in archive.namelist()}
        for name in ("index.html", "manifest.webmanifest", "service-worker.js", "register-service-worker.js"):
            self.assertIn(name, files)
        worker = files.pop("service-worker.js").decode()
        listing = re.search(r"const FILES = (\[.*?\n\]);", worker, re.S)
        self.assertIsNotNone(listing, "the worker's list of files")
        stored = json.loads(re.sub(r",\s*\]$", "]", listing.group(1)))
        expected = [
            [name, "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()]
            for name, data in sorted(files.items())
        ]
        self.assertEqual(stored, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
