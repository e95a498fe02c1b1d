"""What a person sees of Brivana's window, read from outside, and how they use it.

`BrivanaSession` is a harness `Session` that knows the window: where its
elements lie (in pixels at 96 dpi), which picture the result area shows
(compared with the embedded artwork, exported by brivana_export_artwork),
whether the warning panel is on screen, what the lists and the message box
say over AT-SPI, and the few gestures a user makes: keys in the lists, a
click on "CONFERMA", pointer moves, Enter, closing the window.
"""

import atexit
import functools
import os
import shutil
import subprocess
import tempfile

from PIL import Image, ImageChops, ImageStat

import harness
from harness import HarnessError, wait_until

PROGRAM = os.environ.get("BRIVANA_PROGRAM", "build/brivana")
EXPORT_ARTWORK = os.environ.get("BRIVANA_EXPORT_ARTWORK", "")

CLIENT_SIZE = (268, 326)
AGES = [str(age) for age in range(18, 46)]
MONTHS = [
    "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno",
    "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre",
]  # fmt: skip
AGE_WARNING = "Inserire un Età compresa fra i 18 e i 45 anni!"
MONTH_WARNING = "Scegliere un Mese dall'elenco"
WARNING_TITLE = "ATTENZIONE"

# Places in the client area, in pixels (15 twips each).
CONFIRM_LABEL = (0, 88, 97, 17)  # "CONFERMA"
CONFIRM_POINT = (48, 96)
AGE_LIST_POINT = (190, 26)  # in the age list's text field
RESULT_AREA = (0, 104, 273, 193)  # the result pictures are scaled to this rectangle
RESULT_POINT = (134, 200)
TOP_BAND_POINTS = [(130, 45), (250, 95), (8, 8)]  # the top band away from the lists and "CONFERMA"
BLUE_BAR = (8, 200, 257, 25)  # the panel's blue bar, with "Premi ENTER" on it
BOTTOM_BAND_POINT = (6, 318)

# The part of the result area compared with the artwork: inside the frame's outline.
COMPARED = (3, 108, 264, 292)
COMPARISON_GRID = (33, 23)  # compared as block averages, so that the scaling filter does not matter


@functools.lru_cache(maxsize=1)
def reference_artwork():
    """The embedded pictures as files: bitmaps 101 and 102, the hand cursor and the background."""
    if not EXPORT_ARTWORK:
        raise HarnessError("BRIVANA_EXPORT_ARTWORK does not name the artwork export tool")
    directory = tempfile.mkdtemp(prefix="brivana-e2e-art-")
    atexit.register(shutil.rmtree, directory, True)
    subprocess.run(
        [EXPORT_ARTWORK, "references", directory],
        check=True,
        timeout=harness.scaled(60),
        env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
    )

    def load(name):
        with Image.open(os.path.join(directory, name)) as image:
            return image.copy()

    with open(os.path.join(directory, "cursor-101.hotspot")) as hotspot:
        hand_hotspot = tuple(int(value) for value in hotspot.read().split())
    return {
        "Male": load("bitmap-101.png"),
        "Female": load("bitmap-102.png"),
        "hand": load("cursor-101.png"),
        "hand_hotspot": hand_hotspot,
        "background": load("background.jpg"),
    }


def _compared_part(client_area_picture):
    return client_area_picture.convert("RGB").crop(
        (COMPARED[0], COMPARED[1], COMPARED[2], COMPARED[3])
    ).resize(COMPARISON_GRID, Image.BOX)


@functools.lru_cache(maxsize=1)
def _expected_result_areas():
    """What the compared part looks like with each picture, and with none (the background)."""
    art = reference_artwork()
    expected = {}
    for outcome in ("Male", "Female"):
        canvas = Image.new("RGB", CLIENT_SIZE, "white")
        scaled_picture = art[outcome].convert("RGB").resize(RESULT_AREA[2:], Image.BILINEAR)
        canvas.paste(scaled_picture, RESULT_AREA[:2])
        expected[outcome] = _compared_part(canvas)
    expected["empty"] = _compared_part(art["background"])
    return expected


def _difference(first, second):
    return sum(ImageStat.Stat(ImageChops.difference(first, second)).mean) / 3


def classify_result_area(client_picture):
    """Which picture the result area shows: 'Male', 'Female' or 'empty', with the distances.

    Returns (name, distances); name is None when nothing matches closely.
    """
    ours = _compared_part(client_picture)
    distances = {name: _difference(ours, expected) for name, expected in _expected_result_areas().items()}
    best = min(distances, key=distances.get)
    runner_up = min(value for name, value in distances.items() if name != best)
    if distances[best] > 10 or runner_up - distances[best] < 10:
        return None, distances
    return best, distances


def blue_bar_share(client_picture):
    """The share of the panel's blue bar area that is pure blue (0, 0, 255)."""
    x, y, width, height = BLUE_BAR
    region = client_picture.convert("RGB").crop((x + 2, y + 2, x + width - 2, y + height - 2))
    pixels = list(region.getdata())
    blue = sum(1 for red, green, blue_ in pixels if red < 40 and green < 40 and blue_ > 215)
    return blue / len(pixels)


def _is_combo(node):
    return node.role == "combo box"


class BrivanaSession(harness.Session):
    """A session that runs Brivana and reads its window the way a user sees it."""

    def open(self, program=None, arguments=()):
        self.start()
        self.launch(program or PROGRAM, arguments=arguments)
        wait_until(self._program_has_focus, 15, "the window to have the keyboard focus")
        self.application_tree()
        return self

    def _program_has_focus(self):
        active = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return active == self.window

    # The lists -----------------------------------------------------------------

    def combo_boxes(self, tree=None):
        """The age list and the month list, in that order (the age list lies above)."""
        tree = tree or self.application_tree()
        combos = [node for node in tree.walk() if _is_combo(node) and node.showing]
        if len(combos) != 2:
            raise HarnessError(f"expected two lists on the accessibility bus, found {combos}")
        return sorted(combos, key=lambda node: (node.extents or [0, 0])[1])

    @staticmethod
    def shown_text(combo):
        """The text a list shows: its edit field's text, or its name."""
        for node in combo.walk():
            if node is not combo and node.text is not None and node.role in ("text", "entry"):
                return node.text
        return combo.name

    @staticmethod
    def entries(combo):
        for node in combo.walk():
            if node.role == "list":
                return [child.name for child in node.children]
        return None

    def list_texts(self):
        age, month = self.combo_boxes()
        return self.shown_text(age), self.shown_text(month)

    def wait_for_list_texts(self, expected, timeout=10):
        last = []

        def matches():
            last[:] = [self.list_texts()]
            return last[0] == tuple(expected)

        try:
            wait_until(matches, timeout, f"the lists to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; they show {last[0] if last else None}") from None

    def step_list(self, steps):
        """Moves the focused list's selection by steps entries with the arrow keys."""
        if steps:
            key = "Down" if steps > 0 else "Up"
            self.key(*([key] * abs(steps)), delay_ms=30)

    def replace_text(self, text):
        """Selects the focused list's text and types over it (empty text deletes it)."""
        self.chord("ctrl", "a")
        if text:
            self.type_text(text)
        else:
            self.key("BackSpace")
        wait_until(lambda: text in self.list_texts(), 10, f"a list to show the typed text {text!r}", interval=0.2)

    # Confirming and the result --------------------------------------------------

    def confirm(self):
        self.click_at(*CONFIRM_POINT)

    def result_picture(self, label="result"):
        name, distances = classify_result_area(self.client_shot(label))
        return name, distances

    def wait_for_result(self, expected, timeout=10):
        seen = []

        def shows_expected():
            seen[:] = [self.result_picture(f"result-{expected}")]
            return seen[0][0] == expected

        try:
            wait_until(shows_expected, timeout, f"the result area to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; it shows {seen[0] if seen else None}") from None

    def result_accessible_names(self, tree=None):
        tree = tree or self.application_tree()
        return [node.name for node in tree.walk() if node.showing and node.role != "application"]

    # Warnings --------------------------------------------------------------------

    def message_boxes(self):
        return self.visible_windows(WARNING_TITLE)

    def wait_for_message_box(self, timeout=10):
        boxes = wait_until(self.message_boxes, timeout, f'a message box titled "{WARNING_TITLE}"')
        if len(boxes) != 1:
            raise HarnessError(f"expected one message box, found {len(boxes)}")
        return boxes[0]

    def message_box_node(self):
        """The message box as the accessibility bus shows it, waited for."""

        def find():
            for application in self.accessibility_tree():
                for node in application.walk():
                    if node.role in ("dialog", "alert") and node.name == WARNING_TITLE and node.showing:
                        return node
            return None

        return wait_until(find, 15, "the message box on the accessibility bus", interval=0.3)

    def panel_node(self, tree=None):
        tree = tree or self.application_tree()
        panels = [node for node in tree.walk() if node.name == WARNING_TITLE and node.role not in ("dialog", "alert")]
        if not panels:
            raise HarnessError("the warning panel is not on the accessibility bus")
        return panels[0]

    def move_window_aside(self, window):
        """Drags a window to the screen's top-left corner, clear of the program's window."""
        self.run(["xdotool", "windowmove", window, "0", "0"])
        wait_until(lambda: self.geometry(window)[0] < 40 and self.geometry(window)[1] < 60, 10, "the box to move")
        self.sync()

    # Closing ----------------------------------------------------------------------

    def close_window_with_keys(self):
        """Alt+F4, which the window manager turns into a close request to the focused window."""
        wait_until(self._program_has_focus, 10, "the window to have the keyboard focus before Alt+F4")
        self.chord("alt", "F4")

    def close_window_from_taskbar(self):
        """The close request a taskbar or pager sends through the window manager."""
        harness.request_close(self.display, self.window)

    def close_window_with_button(self):
        """Clicks the close button at the right end of the window manager's title bar."""
        left, top, width, _ = self.geometry()
        extents = self.integers("_NET_FRAME_EXTENTS")  # left, right, top, bottom
        if len(extents) != 4 or extents[2] < 8:
            raise HarnessError(f"the window has no title bar to click (frame extents {extents})")
        right_edge = left + width + extents[1]
        title_middle = top - extents[2] // 2
        # openbox puts the close button last; its buttons are about as wide as the bar is high.
        self.move_pointer(right_edge - extents[2] // 2 - 2, title_middle)
        self.run(["xdotool", "click", "1"])
