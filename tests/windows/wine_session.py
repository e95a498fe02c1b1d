"""Runs the Windows program under Wine on the end-to-end harness's X display.

`WineSession` is a harness `Session` (Xvfb at 96 dpi and openbox; no session
bus: Wine's programs do not speak AT-SPI) with a Wine prefix of its own,
copied from a template prefix that `make_template` builds once per test run
(`wineboot -i` takes several seconds; a copy takes a fraction of one). What
the screen cannot tell about the lists, the cross-built probe
(BRIVANA_LIST_PROBE) reads through window messages from inside the prefix.

The reference pictures are decoded here from the stored resource files
(resources/data), the very bytes the executable carries.
"""

import atexit
import functools
import io
import json
import os
import shutil
import struct
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import harness  # noqa: E402
from harness import HarnessError, wait_until  # noqa: E402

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
    """A prefix of its own for one case: the template's registry and settings copied, its system files linked."""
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
                    os.link(source, copy)
                else:
                    shutil.copy2(source, copy)
        directories[:] = [name for name in directories if not os.path.islink(os.path.join(root, name))]
    return target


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


# --- The window's places, in pixels at 96 dpi (15 twips to the pixel) -------------

CLIENT_SIZE = (268, 326)
CONFIRM_POINT = (48, 96)  # on "CONFERMA", 0-97 across, 88-105 down
AGE_LIST_POINT = (190, 26)
MONTH_LIST_POINT = (200, 66)
RESULT_AREA = (0, 104, 273, 193)  # a picture is scaled to this rectangle
RESULT_POINT = (134, 200)
TOP_BAND_POINT = (130, 45)  # the top band, away from the lists and "CONFERMA"
BLUE_BAR = (8, 200, 257, 25)  # the panel's blue bar, "Premi ENTER" on it
COMPARED = (3, 108, 264, 292)  # the part of the result area compared, inside the frame's outline
COMPARISON_GRID = (33, 23)  # compared as block averages, so that the scaling filter does not matter


def _compared_part(client_picture):
    return client_picture.convert("RGB").crop(COMPARED).resize(COMPARISON_GRID, Image.BOX)


@functools.lru_cache(maxsize=1)
def _expected_result_areas():
    art = reference_artwork()
    expected = {}
    for outcome in ("Male", "Female"):
        canvas = Image.new("RGB", CLIENT_SIZE, "white")
        canvas.paste(art[outcome].resize(RESULT_AREA[2:], Image.BILINEAR), RESULT_AREA[:2])
        expected[outcome] = _compared_part(canvas)
    expected["empty"] = _compared_part(art["background"])
    return expected


def classify_result_area(client_picture):
    """Which picture the result area shows ('Male', 'Female', 'empty'), or None, with the distances."""
    ours = _compared_part(client_picture)
    distances = {
        name: sum(ImageStat.Stat(ImageChops.difference(ours, expected)).mean) / 3
        for name, expected in _expected_result_areas().items()
    }
    best = min(distances, key=distances.get)
    runner_up = min(value for name, value in distances.items() if name != best)
    if distances[best] > 10 or runner_up - distances[best] < 10:
        return None, distances
    return best, distances


def blue_bar_share(client_picture):
    """The share of the panel's blue bar that is pure blue: high while the panel shows."""
    x, y, width, height = BLUE_BAR
    region = client_picture.convert("RGB").crop((x + 2, y + 2, x + width - 2, y + height - 2))
    pixels = list(region.getdata())
    return sum(1 for red, green, blue in pixels if red < 40 and green < 40 and blue > 215) / len(pixels)


# --- The session ------------------------------------------------------------------


class WineSession(harness.Session):
    """An X display with openbox and a Wine prefix of its own, for one case."""

    def __init__(self):
        super().__init__(bare=False)
        self.prefix = None

    def start(self):
        harness._live_sessions.add(self)
        try:
            self._start_xvfb()
            home = os.path.join(self.workdir, "home")
            os.makedirs(home)
            self.prefix = copy_prefix(template_prefix(), os.path.join(self.workdir, "prefix"))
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

    def has_focus(self):
        return self.run(["xdotool", "getactivewindow"], check=False).strip() == self.window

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

    def wait_for_list_texts(self, expected, timeout=10):
        seen = []

        def matches():
            seen[:] = [self.list_texts()]
            return seen[0] == tuple(expected)

        try:
            wait_until(matches, timeout, f"the lists to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; they show {seen[0] if seen else None}") from None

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

    def panel_visible(self):
        """Whether the warning panel (the child window captioned "ATTENZIONE") is showing."""
        window = self.probe_window()
        panels = [child for child in window["children"] if child["text"] == "ATTENZIONE"]
        if len(panels) != 1:
            raise HarnessError(f"expected one panel captioned ATTENZIONE, the probe finds {panels}")
        return panels[0]["visible"]

    # Gestures ---------------------------------------------------------------------

    def click_close_button(self):
        """Clicks the close button at the right end of the window manager's title bar."""
        left, top, width, _ = self.geometry()
        extents = self.integers("_NET_FRAME_EXTENTS")  # left, right, top, bottom
        if len(extents) != 4 or extents[2] < 8:
            raise HarnessError(f"the window has no title bar to click (frame extents {extents})")
        # openbox puts the close button last; its buttons are about as wide as the bar is high.
        self.move_pointer(left + width + extents[1] - extents[2] // 2 - 2, top - extents[2] // 2)
        self.run(["xdotool", "click", "1"])

    def confirm(self):
        self.click_at(*CONFIRM_POINT)

    def step_list(self, steps):
        """Moves the focused list's selection by `steps` entries with the arrow keys."""
        if steps:
            self.key(*(["Down" if steps > 0 else "Up"] * abs(steps)), delay_ms=30)

    def replace_text(self, text):
        """Types over the focused list's text. Wine's edit fields ignore ctrl+a: End, then shift+Home selects."""
        self.key("End")
        self.chord("shift", "Home")
        if text:
            self.type_text(text)
        else:
            self.key("BackSpace")

    # The screen -----------------------------------------------------------------------

    def result_picture(self, label="result"):
        return classify_result_area(self.client_shot(label))

    def wait_for_result(self, expected, timeout=10):
        seen = []

        def shows_expected():
            seen[:] = [self.result_picture(f"result-{expected}")]
            return seen[0][0] == expected

        try:
            wait_until(shows_expected, timeout, f"the result area to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; it shows {seen[0] if seen else None}") from None

    def message_boxes(self, title="ATTENZIONE"):
        return self.visible_windows(title)

    def move_window_aside(self, window):
        """Moves a window to the screen's top-left corner, clear of the program's window."""
        self.run(["xdotool", "windowmove", window, "0", "0"])
        wait_until(lambda: self.geometry(window)[0] < 40 and self.geometry(window)[1] < 60, 10, "the box to move")
        self.wait_idle()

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

ARTIFACTS = os.environ.get("BRIVANA_E2E_ARTIFACTS", os.path.join(SOURCE_DIR, "build", "e2e-failures"))
KEEP_ALL = os.environ.get("BRIVANA_E2E_KEEP") == "1"  # keep the screenshots of passing cases too


class WineCase(unittest.TestCase):
    """Gives each test its own sessions, ends them, and keeps their screenshots and logs if it fails."""

    def setUp(self):
        self._sessions = []

    def open_session(self, program=None):
        """A new display and prefix with the program started and its window focused."""
        return self.new_session().open_program(program)

    def new_session(self):
        session = WineSession()
        self._sessions.append(session)
        return session.start()

    def finish(self, session):
        """Takes a last screenshot (kept if the case fails) and ends the session."""
        if session.processes:
            try:
                session.screenshot("final")
            except Exception:  # the display may be what failed
                pass
        session.close()

    def tearDown(self):
        for session in self._sessions:
            self.finish(session)

    def run(self, result=None):
        result = result or self.defaultTestResult()
        problems_before = len(result.failures) + len(result.errors)
        outcome = super().run(result)
        failed = len(result.failures) + len(result.errors) > problems_before
        case_folder = os.path.abspath(os.path.join(ARTIFACTS, re.sub(r"[^A-Za-z0-9_.-]", "_", self.id())))
        if failed or KEEP_ALL:
            shutil.rmtree(case_folder, ignore_errors=True)  # nothing left from an earlier run
        for index, session in enumerate(getattr(self, "_sessions", [])):
            if failed or KEEP_ALL:
                for path in session.keep_artifacts(os.path.join(case_folder, f"session-{index}")):
                    print(f"kept for {self.id()}: {path}", file=sys.stderr)
            session.discard()
        return outcome

    def assertEventually(self, probe, message, timeout=5):
        """Polls probe() -> (ok, detail) until ok; fails with the last detail after timeout seconds."""
        last = []

        def holds():
            ok, detail = probe()
            last[:] = [detail]
            return ok

        try:
            wait_until(holds, timeout, message, interval=0.1)
        except HarnessError:
            self.fail(f"{message} ({last[0] if last else None})")

    def assertResult(self, session, expected):
        problem = None
        try:
            session.wait_for_result(expected)
        except HarnessError as error:
            problem = str(error)
        if problem:
            self.fail(problem)

    def assertClosesWithStatusZero(self, session, close):
        close()
        status = session.wait_for_exit()
        self.assertEqual(status, 0, session.program_output())
        self.assertEqual(session.visible_windows("Brivana"), [])


if __name__ == "__main__":
    # `wine_session.py make-template DIR`: the CTest fixture that builds the run's template prefix.
    if len(sys.argv) == 3 and sys.argv[1] == "make-template":
        make_template(os.path.abspath(sys.argv[2]))
    else:
        sys.exit(f"usage: {sys.argv[0]} make-template DIR")
