"""Brivana's window as both end-to-end suites see it, on Linux and under Wine.

What the window holds (the lists' entries, the warnings, where its elements
lie in pixels at 96 dpi), how a screenshot of its client area tells which
picture the result area shows and whether the warning panel is on screen,
and `WindowSession`: the gestures and waits a session of either suite offers
on top of what it reads in its own way (`list_texts`, `reference_artwork`).
"""

import functools

from PIL import Image, ImageChops, ImageStat

import harness
from harness import HarnessError, wait_until

CLIENT_SIZE = (268, 326)
AGES = [str(age) for age in range(18, 46)]
MONTHS = [
    "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno",
    "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre",
]  # fmt: skip
FIRST_ENTRIES = (AGES[0], MONTHS[0])
AGE_WARNING = "Inserire un Età compresa fra i 18 e i 45 anni!"
MONTH_WARNING = "Scegliere un Mese dall'elenco"
WARNING_TITLE = "ATTENZIONE"
PANEL_PROMPT = "Premi ENTER"

# Places in the client area, in pixels (15 twips each).
CONFIRM_LABEL = (0, 88, 97, 17)  # "CONFERMA"
CONFIRM_POINT = (48, 96)
AGE_LIST_POINT = (190, 26)  # in the age list's text field
MONTH_LIST_POINT = (200, 66)
RESULT_AREA = (0, 104, 273, 193)  # the result pictures are scaled to this rectangle
RESULT_POINT = (134, 200)
TOP_BAND_POINTS = [(130, 45), (250, 95), (8, 8)]  # the top band away from the lists and "CONFERMA"
BLUE_BAR = (8, 200, 257, 25)  # the panel's blue bar, with "Premi ENTER" on it
BOTTOM_BAND_POINT = (6, 318)

# Colours of the layout where no text lies: (what, point, colour).
LANDMARKS = [
    ("the light-green face of CONFERMA", (3, 92), (192, 255, 192)),
    ("the dark-blue bottom band", BOTTOM_BAND_POINT, (0, 0, 192)),
    ("the orange band of the background", (100, 8), (255, 189, 131)),
]

# The part of the result area compared with the artwork: inside the frame's outline.
COMPARED = (3, 108, 264, 292)
COMPARISON_GRID = (33, 23)  # compared as block averages, so that the scaling filter does not matter


def _compared_part(client_area_picture):
    return client_area_picture.convert("RGB").crop(COMPARED).resize(COMPARISON_GRID, Image.BOX)


@functools.lru_cache(maxsize=None)
def _expected_result_areas(load_artwork):
    """What the compared part looks like with each picture, and with none (the background)."""
    art = load_artwork()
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


def classify_result_area(client_picture, load_artwork):
    """Which picture the result area shows: 'Male', 'Female' or 'empty', with the distances.

    `load_artwork` returns the reference pictures ('Male', 'Female',
    'background'). Returns (name, distances); name is None when nothing
    matches closely.
    """
    ours = _compared_part(client_picture)
    expected_areas = _expected_result_areas(load_artwork)
    distances = {name: _difference(ours, expected) for name, expected in expected_areas.items()}
    best = min(distances, key=distances.get)
    runner_up = min(value for name, value in distances.items() if name != best)
    if distances[best] > 10 or runner_up - distances[best] < 10:
        return None, distances
    return best, distances


def blue_bar_share(client_picture):
    """The share of the panel's blue bar area that is pure blue (0, 0, 255): high while the panel shows."""
    x, y, width, height = BLUE_BAR
    region = client_picture.convert("RGB").crop((x + 2, y + 2, x + width - 2, y + height - 2))
    pixels = list(region.getdata())
    blue = sum(1 for red, green, blue_ in pixels if red < 40 and green < 40 and blue_ > 215)
    return blue / len(pixels)


def frame_box(session):
    """The screen rectangle of the program's window with the window manager's frame."""
    left, top, width, height = session.geometry()
    frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
    return (left - frame_left, top - frame_top, left + width + frame_right, top + height + frame_bottom)


def save_screenshot_after_a_prediction(session, output, pointer_away=False):
    """With the program open: 18 years and February chosen with the keyboard, CONFERMA
    clicked, the picture waited for, and the window saved as the window manager frames
    it (with `pointer_away`, once the pointer has jumped to the screen's corner)."""
    session.key("Tab", "Down", "Tab")
    session.wait_for_list_texts(("18", "Febbraio"))
    session.confirm()
    session.wait_for_result("Male")
    if pointer_away:
        session.move_pointer(0, 0)
    session.screenshot("screen").crop(frame_box(session)).save(output, optimize=True)


class WindowSession:
    """The gestures and waits both suites' sessions share, for a harness `Session`.

    A subclass gives `list_texts()` (the texts the two lists show, age first),
    `reference_artwork()` (the pictures the program carries) and
    `after_window_move()` (how it lets the program redraw what a moved window
    uncovered).
    """

    def has_focus(self):
        return self.run(["xdotool", "getactivewindow"], check=False).strip() == self.window

    # The lists -----------------------------------------------------------------

    def wait_for_list_texts(self, expected, timeout=10):
        seen = []

        def matches():
            seen[:] = [self.list_texts()]
            return seen[0] == tuple(expected)

        try:
            wait_until(matches, timeout, f"the lists to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; they show {seen[0] if seen else None}") from None

    def step_list(self, steps):
        """Moves the focused list's selection by `steps` entries with the arrow keys."""
        if steps:
            self.key(*(["Down" if steps > 0 else "Up"] * abs(steps)), delay_ms=30)

    # Confirming and the result --------------------------------------------------

    def confirm(self):
        self.click_at(*CONFIRM_POINT)

    def result_picture(self, label="result"):
        return classify_result_area(self.client_shot(label), self.reference_artwork)

    def wait_for_result(self, expected, timeout=10):
        seen = []

        def shows_expected():
            seen[:] = [self.result_picture(f"result-{expected}")]
            return seen[0][0] == expected

        try:
            wait_until(shows_expected, timeout, f"the result area to show {expected}", interval=0.2)
        except HarnessError as error:
            raise HarnessError(f"{error}; it shows {seen[0] if seen else None}") from None

    # Warnings --------------------------------------------------------------------

    def message_boxes(self):
        return self.visible_windows(WARNING_TITLE)

    def wait_for_message_box(self, timeout=10):
        boxes = wait_until(self.message_boxes, timeout, f'a message box titled "{WARNING_TITLE}"')
        if len(boxes) != 1:
            raise HarnessError(f"expected one message box, found {len(boxes)}")
        return boxes[0]

    def close_box_with_enter(self):
        """Enter, which the box takes as its default button, and the box gone."""
        self.key("Return")
        wait_until(lambda: not self.message_boxes(), 10, "the message box to close")

    def move_window_aside(self, window):
        """Moves a window to the screen's top-left corner, clear of the program's window."""
        self.run(["xdotool", "windowmove", window, "0", "0"])
        wait_until(lambda: self.geometry(window)[0] < 40 and self.geometry(window)[1] < 60, 10, "the box to move")
        self.after_window_move()

    # Closing ----------------------------------------------------------------------

    def close_window_from_taskbar(self):
        """The close request a taskbar or pager sends through the window manager."""
        harness.request_close(self.display, self.window)

    def click_close_button(self):
        """Clicks the close button at the right end of the window manager's title bar."""
        left, top, width, _ = self.geometry()
        extents = self.integers("_NET_FRAME_EXTENTS")  # left, right, top, bottom
        if len(extents) != 4 or extents[2] < 8:
            raise HarnessError(f"the window has no title bar to click (frame extents {extents})")
        # openbox puts the close button last; its buttons are about as wide as the bar is high.
        self.move_pointer(left + width + extents[1] - extents[2] // 2 - 2, top - extents[2] // 2)
        self.run(["xdotool", "click", "1"])
