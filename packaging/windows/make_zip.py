#!/usr/bin/python3
"""Packs files into a zip the same way on every build.

    make_zip.py OUTPUT SOURCE_DATE_EPOCH FILE...

Each file is stored under its own name, in the order given, deflated, with
the time SOURCE_DATE_EPOCH (in UTC: a zip's times name no time zone) and
fixed permissions (executables 755, others 644) instead of the file's own
time, owner and permissions.
"""

import os
import sys
import time
import zipfile

UNIX = 3  # the "made by" system whose permission bits unpacking tools apply
EARLIEST_ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def entry(name, epoch):
    info = zipfile.ZipInfo(name, max(time.gmtime(epoch)[:6], EARLIEST_ZIP_TIME))
    info.create_system = UNIX
    mode = 0o755 if name.lower().endswith(".exe") else 0o644
    info.external_attr = (0o100000 | mode) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main(output, epoch, *paths):
    unfinished = output + ".part"  # a failed run leaves no zip that looks finished
    with zipfile.ZipFile(unfinished, "w") as archive:
        for path in paths:
            with open(path, "rb") as source:
                archive.writestr(entry(os.path.basename(path), int(epoch)), source.read(), compresslevel=9)
    os.replace(unfinished, output)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
