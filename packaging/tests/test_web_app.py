#!/usr/bin/python3
"""The installable, offline part of the web site, without a browser.

The service worker's generator: every file of the site listed once with its
SHA-256 as a subresource-integrity value, the worker itself left out, the same
bytes for the same site, a new store name for any change, and a stop on a
file the build does not declare. The web app manifest: what a browser needs to
install the site, and icons that are the files it names at the sizes it says.

Run with `/usr/bin/python3 test_web_app.py`.
"""

import base64
import hashlib
import json
import os
import re
import struct
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
WEB = os.path.join(SOURCE_DIR, "packaging", "web")
MAKER = os.path.join(WEB, "make_service_worker.py")
TEMPLATE = os.path.join(WEB, "service-worker.js.in")
ICONS = os.path.join(SOURCE_DIR, "resources", "data", "web")

# A small site: the page, a script in a subfolder, a name that needs escaping
# in an address, and binary content.
FIXTURE = {
    "index.html": b"<!DOCTYPE html><title>Brivana</title>\n",
    "brivana.wasm": bytes(range(256)) * 4,
    "scripts/start.js": b"'use strict';\n",
    "a picture#1.png": b"\x89PNG\r\n\x1a\n",
}


def sri(data):
    return "sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode()


class ServiceWorkerGeneratorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.site = self.folder.name
        self.worker = os.path.join(self.site, "service-worker.js")
        for name, data in FIXTURE.items():
            self.write(name, data)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.site, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    def generate(self, *names, check=True):
        """Runs the generator on the site; names declare its files (none: every file found)."""
        completed = subprocess.run(
            ["/usr/bin/python3", MAKER, self.site, TEMPLATE, self.worker, *(os.path.join(self.site, n) for n in names)],
            capture_output=True,
            text=True,
            check=False,
        )
        if check:
            self.assertEqual(completed.returncode, 0, completed.stderr)
        return completed

    def worker_source(self):
        with open(self.worker, encoding="utf-8") as worker:
            return worker.read()

    def listed(self):
        source = self.worker_source()
        match = re.search(r"const FILES = (\[.*?\n\]);", source, re.S)
        self.assertIsNotNone(match, source)
        # The list is JSON but for the comma after its last entry.
        return json.loads(re.sub(r",\s*\]$", "]", match.group(1)))

    def store_name(self):
        match = re.search(r'const STORE = "(brivana-[0-9a-f]{16})";', self.worker_source())
        self.assertIsNotNone(match)
        return match.group(1)

    def test_lists_every_file_once_with_its_hash_and_not_the_worker(self):
        for declared in ([], list(FIXTURE)):
            with self.subTest(declared=bool(declared)):
                self.generate(*declared)
                expected = [
                    ["a%20picture%231.png", sri(FIXTURE["a picture#1.png"])],
                    ["brivana.wasm", sri(FIXTURE["brivana.wasm"])],
                    ["index.html", sri(FIXTURE["index.html"])],
                    ["scripts/start.js", sri(FIXTURE["scripts/start.js"])],
                ]
                self.assertEqual(self.listed(), expected)
                self.assertNotIn("@", self.worker_source(), "a placeholder left in the worker")

    def test_same_site_gives_the_same_bytes(self):
        self.generate()
        first = self.worker_source()
        self.generate(*FIXTURE)
        self.assertEqual(self.worker_source(), first)

    def test_any_change_of_the_site_gives_a_new_store_name(self):
        self.generate()
        original = self.store_name()
        changes = {name: FIXTURE[name] + b" " for name in FIXTURE}
        changes["added.css"] = b"body {}"
        for name, data in changes.items():
            with self.subTest(changed=name):
                self.write(name, data)
                self.generate()
                self.assertNotEqual(self.store_name(), original)
                if name in FIXTURE:
                    self.write(name, FIXTURE[name])
                else:
                    os.remove(os.path.join(self.site, name))
                self.generate()
                self.assertEqual(self.store_name(), original, "the site is back as it was")

    def test_stops_on_a_file_of_the_folder_that_is_not_declared(self):
        self.write("left-over.js", b"old")
        completed = self.generate(*FIXTURE, check=False)
        self.assertNotEqual(completed.returncode, 0)
        self.assertIn("left-over.js", completed.stderr)
        self.assertFalse(os.path.exists(self.worker), "a worker written that leaves a file out")

    def test_stops_on_a_declared_file_that_is_missing(self):
        completed = self.generate(*FIXTURE, "missing.js", check=False)
        self.assertNotEqual(completed.returncode, 0)
        self.assertIn("missing.js", completed.stderr)
        self.assertFalse(os.path.exists(self.worker))


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", path
    return struct.unpack(">II", header[16:24])


class ManifestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(WEB, "manifest.webmanifest.in"), encoding="utf-8") as template:
            cls.manifest = json.loads(template.read().replace("@PROJECT_DESCRIPTION@", "x"))

    def test_names_language_and_display(self):
        expected = {
            "name": "Brivana",
            "short_name": "Brivana",
            "lang": "it",
            "start_url": "./",
            "scope": "./",
            "display": "standalone",
            # The top band's light orange (255, 189, 131) and the white field.
            "theme_color": "#ffbd83",
            "background_color": "#ffffff",
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(self.manifest.get(key), value)

    def test_icons_are_the_files_named_at_the_sizes_given(self):
        icons = self.manifest["icons"]
        self.assertEqual(
            sorted((icon["sizes"], icon["purpose"]) for icon in icons),
            [("192x192", "any"), ("512x512", "maskable")],
        )
        for icon in icons:
            with self.subTest(icon=icon["src"]):
                self.assertEqual(icon["type"], "image/png")
                width, height = png_size(os.path.join(ICONS, icon["src"]))
                self.assertEqual(f"{width}x{height}", icon["sizes"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
