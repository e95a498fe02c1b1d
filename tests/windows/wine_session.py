"""Runs the Windows program under Wine on the end-to-end harness's X display.

`WineSession` is a harness `Session` (Xvfb at 96 dpi and openbox; no session
bus: Wine's programs do not speak AT-SPI) with a Wine prefix of its own,
copied from a template prefix that `make_template` builds once per test run
(`wineboot -i` takes several seconds; a copy takes a fraction of one). What
the screen cannot tell about the lists, the cross-built probe
(BRIVANA_LIST_PROBE) reads through window messages from inside the prefix.
The gestures and waits it shares with the Linux session, and the test case
base, come from the end-to-end folder (window_model, scenarios).

The reference pictures are decoded here from the stored resource files
(resources/data), the very bytes the executable carries.
"""

import atexit
import errno
import functools
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import harness  # noqa: E402
from harness import HarnessError, wait_until  # noqa: E402
from scenarios import SessionCase  # noqa: E402
from window_model import WARNING_TITLE, WindowSession  # noqa: E402

DATA_DIR = os.path.join(SOURCE_DIR, "resources", "data")
PROGRAM = os.environ.get("BRIVANA_EXE", os.path.join(SOURCE_DIR, "build", "windows", "Brivana.exe"))
LIST_PROBE = os.environ.get("BRIVANA_LIST_PROBE", "")
TEMPLATE = os.environ.get("BRIVANA_WINE_TEMPLATE", "")

WINE_SETTINGS = {
    "WINEDEBUG": "-all",
    # No offers to install .NET or Gecko, and no menu entries written into
    # the Linux user's desktop for what an installer puts in the Start menu.
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
}

# Files Wine never writes once the prefix exists: shared with the template by
# hard links. Everything else (the registry above all) is copied.
_LINKED_SUFFIXES = {
    ".dll", ".exe", ".nls", ".sys", ".drv", ".vxd", ".ocx", ".cpl", ".acm", ".tlb", ".ds",
    ".msstyles", ".com", ".mod",
}  # fmt: skip


# --- The Wine prefixes -----------------------------------------------------------


def _wine_environment(prefix, home):
    keep = ("PATH", "USER", "LOGNAME")
    env = {key: value for key, value in os.environ.items() if key in keep}
    env.update(WINE_SETTINGS, WINEPREFIX=prefix, HOME=home, LANG="C.UTF-8")
    return env


def make_template(prefix):
    """Builds a fresh Wine prefix at `prefix` (replacing one left there) and waits until Wine is done."""
    shutil.rmtree(prefix, ignore_errors=True)
    home = prefix + "-home"
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = _wine_environment(prefix, home)
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=harness.scaled(300), capture_output=True)
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=harness.scaled(120))
    return prefix


@functools.lru_cache(maxsize=1)
def template_prefix():
    """The run's template prefix: BRIVANA_WINE_TEMPLATE if it names a built one, else one made now."""
    if TEMPLATE and os.path.exists(os.path.join(TEMPLATE, "system.reg")):
        return TEMPLATE
    directory = tempfile.mkdtemp(prefix="brivana-wine-template-")
    atexit.register(shutil.rmtree, directory, True)
    return make_template(os.path.join(directory, "prefix"))


def copy_prefix(template, target):
    """A prefix of its own for one case: the template's registry and settings copied, its system files linked.

    Linking needs both on one file system; the sessions put their prefixes beside
    the template for that, and a file that cannot be linked is copied instead.
    """
    for root, directories, files in os.walk(template):
        relative = os.path.relpath(root, template)
        destination = os.path.normpath(os.path.join(target, relative))
        os.makedirs(destination, exist_ok=True)
        for name in directories + files:
            source, copy = os.path.join(root, name), os.path.join(destination, name)
            if os.path.islink(source):
                os.symlink(os.readlink(source), copy)
            elif name in files:
                if os.path.splitext(name)[1].lower() in _LINKED_SUFFIXES:
                    _link_or_copy(source, copy)
                else:
                    shutil.copy2(source, copy)
        directories[:] = [name for name in directories if not os.path.islink(os.path.join(root, name))]
    return target


def _link_or_copy(source, copy):
    try:
        os.link(source, copy)
    except OSError as error:
        if error.errno != errno.EXDEV:
            raise
        shutil.copy2(source, copy)


# --- The reference pictures, from the stored resource files ---------------------


def stored_resource(name):
    with open(os.path.join(DATA_DIR, name), "rb") as data:
        return data.read()


def decode_bitmap(dib):
    """An RT_BITMAP resource (a DIB without its file header) as a PIL image."""
    header_size, = struct.unpack_from("<I", dib, 0)
    bit_count, = struct.unpack_from("<H", dib, 14)
    colours, = struct.unpack_from("<I", dib, 32)
    if bit_count <= 8 and colours == 0:
        colours = 1 << bit_count
    pixel_offset = 14 + header_size + 4 * colours
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, pixel_offset)
    with Image.open(io.BytesIO(file_header + dib)) as image:
        return image.convert("RGB")


def _masked_image(dib):
    """A cursor or icon image (a DIB of double height: colour image, then AND mask) as RGBA."""
    _, width, double_height, _, bit_count = struct.unpack_from("<IiiHH", dib, 0)
    height = double_height // 2
    colours, = struct.unpack_from("<I", dib, 32)
    if bit_count <= 8 and colours == 0:
        colours = 1 << bit_count
    palette = [struct.unpack_from("<BBB", dib, 40 + 4 * index)[::-1] for index in range(colours)]
    colour_stride = ((width * bit_count + 31) // 32) * 4
    mask_stride = ((width + 31) // 32) * 4
    colour_start = 40 + 4 * colours
    mask_start = colour_start + colour_stride * height
    image = Image.new("RGBA", (width, height))
    for row in range(height):
        y = height - 1 - row  # rows are stored bottom-up
        colour_row = dib[colour_start + row * colour_stride :]
        mask_row = dib[mask_start + row * mask_stride :]
        for x in range(width):
            if bit_count == 24:
                blue, green, red = colour_row[3 * x : 3 * x + 3]
            elif bit_count == 4:
                nibble = colour_row[x // 2] >> (4 if x % 2 == 0 else 0) & 0x0F
                red, green, blue = palette[nibble]
            else:
                raise ValueError(f"unexpected bit count {bit_count}")
            transparent = mask_row[x // 8] >> (7 - x % 8) & 1
            image.putpixel((x, y), (red, green, blue, 0 if transparent else 255))
    return image


@functools.lru_cache(maxsize=1)
def reference_artwork():
    cursor = stored_resource("cursor_1.bin")
    hotspot = struct.unpack_from("<HH", cursor, 0)
    with Image.open(os.path.join(DATA_DIR, "background.jpg")) as background:
        background = background.convert("RGB")
    return {
        "Male": decode_bitmap(stored_resource("bitmap_101.bin")),
        "Female": decode_bitmap(stored_resource("bitmap_102.bin")),
        "hand": _masked_image(cursor[4:]),
        "hand_hotspot": hotspot,
        "icon": _masked_image(stored_resource("icon_30001.bin")),
        "background": background,
    }


def rgba_difference(first, second):
    """Mean per-channel difference of two RGBA pictures of one size; colour under full transparency is ignored."""
    total = 0
    for (r1, g1, b1, a1), (r2, g2, b2, a2) in zip(first.getdata(), second.getdata()):
        if a1 < 128 and a2 < 128:
            continue
        total += abs(r1 - r2) + abs(g1 - g2) + abs(b1 - b2) + abs(a1 - a2)
    return total / (first.width * first.height * 4)


# --- The session ------------------------------------------------------------------


class WineSession(WindowSession, harness.Session):
    """An X display with openbox and a Wine prefix of its own, for one case."""

    def __init__(self):
        super().__init__(bare=False)
        self.prefix = None
        self.prefix_parent = None

    def start(self):
        harness._live_sessions.add(self)
        try:
            self._start_xvfb()
            home = os.path.join(self.workdir, "home")
            os.makedirs(home)
            # Beside the template, on its file system, so the system files can be
            # linked rather than copied (the session's folder may be on a tmpfs).
            template = template_prefix()
            self.prefix_parent = tempfile.mkdtemp(prefix="brivana-wine-case-", dir=os.path.dirname(template))
            self.prefix = copy_prefix(template, os.path.join(self.prefix_parent, "prefix"))
            self.env.update(WINE_SETTINGS, WINEPREFIX=self.prefix, HOME=home)
            self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends the prefix's Windows processes and its wineserver, then the display."""
        if self.prefix and self.env:
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=harness.scaled(20), capture_output=True)
            except subprocess.TimeoutExpired:
                pass
        if self.prefix_parent:
            shutil.rmtree(self.prefix_parent, ignore_errors=True)
        super().close()

    def windows_path(self, path):
        """A Linux path inside the prefix's drive C: as Windows names it."""
        relative = os.path.relpath(path, os.path.join(self.prefix, "drive_c"))
        return "C:\\" + relative.replace("/", "\\")

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def wine(self, argv, timeout=120, check=True):
        """Runs a Windows program in this prefix to its end; returns (status, output)."""
        try:
            completed = subprocess.run(
                ["wine", *argv], env=self.env, capture_output=True, timeout=harness.scaled(timeout)
            )
        except subprocess.TimeoutExpired:
            raise HarnessError(f"wine {argv} did not finish within {harness.scaled(timeout):.0f} s") from None
        output = completed.stdout.decode("utf-8", errors="replace")
        if check and completed.returncode != 0:
            raise HarnessError(f"wine {argv} failed ({completed.returncode}): {completed.stderr[-2000:]!r}")
        return completed.returncode, output

    def import_registry(self, values):
        """Writes values into the prefix's registry, before the program is started:
        {key: {name: value}}, a key written out in full (HKEY_CURRENT_USER\\...), an int
        value stored as a DWORD and a text as a string. One regedit run for all of them."""
        lines = ["REGEDIT4", ""]
        for key, entries in values.items():
            lines.append(f"[{key}]")
            for name, value in entries.items():
                lines.append(f'"{name}"=dword:{value:08x}' if isinstance(value, int) else f'"{name}"="{value}"')
            lines.append("")
        path = self.drive_c("brivana-settings.reg")
        with open(path, "w", encoding="ascii", newline="\r\n") as settings:
            settings.write("\n".join(lines) + "\n")
        self.wine(["regedit", "/S", self.windows_path(path)])

    def wait_for_wine_to_finish(self, timeout=60):
        """Waits until every Windows process of the prefix has ended and its wineserver with them."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=harness.scaled(timeout))
        except subprocess.TimeoutExpired:
            raise HarnessError(f"Wine's processes still run {harness.scaled(timeout):.0f} s on") from None

    def open_program(self, program=None, timeout=60):
        """Starts the program under Wine and waits for its window and for the keyboard focus in it."""
        self.launch(program or PROGRAM, timeout=timeout, wrapper=("wine",))
        wait_until(self.has_focus, 15, "the window to have the keyboard focus")
        wait_until(lambda: self.probe_window() is not None, 30, "the list probe to find the window")
        return self

    reference_artwork = staticmethod(reference_artwork)

    def after_window_move(self):
        self.wait_idle()

    # What the probe reads ------------------------------------------------------

    def probe_window(self, title="Brivana"):
        """The window's child controls as the probe reads them, or None while there is no such window."""
        if not LIST_PROBE:
            raise HarnessError("BRIVANA_LIST_PROBE does not name the list probe")
        status, output = self.wine([LIST_PROBE, title], timeout=30, check=False)
        if status != 0:
            return None
        return json.loads(output)

    def combos(self):
        """The age list and the month list, in that order (the age list lies above)."""
        window = self.probe_window()
        if window is None:
            raise HarnessError("the probe finds no window")
        combos = [child for child in window["children"] if child["class"].lower() == "combobox"]
        if len(combos) != 2:
            raise HarnessError(f"expected two lists, the probe finds {combos}")
        return sorted(combos, key=lambda combo: combo["rect"][1])

    def list_texts(self):
        age, month = self.combos()
        return age["text"], month["text"]

    def focused_list(self):
        """Which list has the keyboard focus ('age' or 'month'; its edit field counts), or None."""
        window = self.probe_window()
        focused = [child for child in window["children"] if child["focus"]]
        if not focused:
            return None
        x, y, _, _ = focused[0]["rect"]
        for name, combo in zip(("age", "month"), self.combos()):
            left, top, width, height = combo["rect"]
            if left <= x < left + width and top <= y < top + height:
                return name
        return None

    def panel_showing(self):
        """Whether the warning panel (the child window captioned "ATTENZIONE") is showing."""
        window = self.probe_window()
        panels = [child for child in window["children"] if child["text"] == WARNING_TITLE]
        if len(panels) != 1:
            raise HarnessError(f"expected one panel captioned {WARNING_TITLE}, the probe finds {panels}")
        return panels[0]["visible"]

    # Gestures ---------------------------------------------------------------------

    def replace_text(self, text):
        """Types over the focused list's text. Wine's edit fields ignore ctrl+a: End, then shift+Home selects."""
        self.key("End")
        self.chord("shift", "Home")
        if text:
            self.type_text(text)
        else:
            self.key("BackSpace")

    # The screen -----------------------------------------------------------------------

    def window_icons(self, window=None):
        """The window's _NET_WM_ICON pictures as RGBA images."""
        output = self.run(["xprop", "-notype", "-id", window or self.window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"])
        _, _, values = output.partition("=")
        numbers = [int(item) for item in values.replace("\n", " ").split(",") if item.strip()]
        icons = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            argb = numbers[2 : 2 + width * height]
            numbers = numbers[2 + width * height :]
            pixels = bytearray()
            for value in argb:
                value &= 0xFFFFFFFF
                pixels += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, value >> 24))
            icons.append(Image.frombytes("RGBA", (width, height), bytes(pixels)))
        return icons


# --- Test cases -----------------------------------------------------------------------


class WineCase(SessionCase):
    """A case whose sessions run the program under Wine, each with a display and prefix of its own."""

    def open_session(self, program=None):
        """A new display and prefix with the program started and its window focused."""
        return self.new_session().open_program(program)

    def new_session(self):
        return self.track(WineSession()).start()


if __name__ == "__main__":
    # The CTest fixtures: `make-template DIR` builds the run's template prefix;
    # `copy-template TEMPLATE DIR` replaces DIR with a fresh copy of it.
    if len(sys.argv) == 3 and sys.argv[1] == "make-template":
        make_template(os.path.abspath(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "copy-template":
        shutil.rmtree(sys.argv[3], ignore_errors=True)
        copy_prefix(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    else:
        sys.exit(f"usage: {sys.argv[0]} make-template DIR | copy-template TEMPLATE DIR")
