#!/usr/bin/python3
"""Writes the site's service worker from its template and the site's files.

    make_service_worker.py SITE TEMPLATE OUTPUT [FILE...]

FILE... are every file of the site but the worker (OUTPUT) itself, each in
the folder SITE; without them, every file found in SITE is taken. They are listed by their addresses relative to SITE, in
code-point order, each with its SHA-256 as a subresource-integrity value: the
template's @FILES@ becomes that list and @CONTENT_HASH@ a hash of the list and
of the template, so that any change of the site gives the worker a new store
name. The same files always give the same bytes.

A file in SITE that is not among FILE... stops it: the worker would leave it
out of the store (and the zip of the site would lack it), so it is either a
file of an earlier build, to be deleted, or one the build does not declare.
"""

import base64
import hashlib
import json
import os
import sys
from urllib.parse import quote


def relative_paths(site, paths):
    """The paths relative to site, with '/' between folders; each must lie in it."""
    site = os.path.abspath(site)
    relative = []
    for path in paths:
        inside = os.path.relpath(os.path.abspath(path), site)
        if inside.startswith(os.pardir) or not os.path.isfile(os.path.join(site, inside)):
            raise SystemExit(f"make_service_worker.py: {path} is not a file in {site}")
        relative.append(inside.replace(os.sep, "/"))
    return sorted(set(relative))


def undeclared_files(site, declared, output):
    """Files found in the site folder that are neither declared nor the worker."""
    known = {os.path.abspath(os.path.join(site, path)) for path in declared}
    known |= {os.path.abspath(output), os.path.abspath(output) + ".part"}
    return sorted(
        os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
        for folder, _, names in os.walk(site)
        for name in names
        if os.path.abspath(os.path.join(folder, name)) not in known
    )


def integrity(path):
    with open(path, "rb") as source:
        return "sha256-" + base64.b64encode(hashlib.sha256(source.read()).digest()).decode()


def worker_source(site, template, files):
    # One file a line: its address relative to the worker, and its hash.
    entries = [json.dumps([quote(path), integrity(os.path.join(site, path))]) for path in files]
    listing = "[\n" + "".join(f"    {entry},\n" for entry in entries) + "]"
    content = hashlib.sha256(listing.encode() + b"\0" + template.encode()).hexdigest()[:16]
    return template.replace("@CONTENT_HASH@", content).replace("@FILES@", listing)


def main(site, template_path, output, *paths):
    files = relative_paths(site, paths) if paths else undeclared_files(site, [], output)
    strays = undeclared_files(site, files, output)
    if strays:
        raise SystemExit(
            f"make_service_worker.py: {', '.join(strays)} in {site} "
            "is no file of the site: left from an earlier build (delete it) or not declared by the build"
        )
    with open(template_path, encoding="utf-8") as template:
        source = worker_source(site, template.read(), files)
    unfinished = output + ".part"
    with open(unfinished, "w", encoding="utf-8", newline="\n") as worker:
        worker.write(source)
    os.replace(unfinished, output)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
