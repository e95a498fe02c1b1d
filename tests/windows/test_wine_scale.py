#!/usr/bin/python3
"""Brivana.exe under Wine at 120, 144 and 192 dpi, and with system colours of its own.

Run one group with `/usr/bin/python3 test_wine_scale.py Scale192Test` (CTest
runs each group as its own test). The dpi and the colours are set in the
case's Wine prefix before the program starts, as a user sets them in the
system's settings. The environment is that of test_wine_window.py.

At another dpi the window is the 96-dpi window enlarged: its client area,
scaled down to the 96-dpi size, is compared with the 96-dpi window's over the
bands and the empty result area, region by region.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageChops  # noqa: E402

# wine_session puts tests/e2e on the path, for the modules below it.
from wine_session import WineCase, WineSession, reference_artwork, rgba_difference  # noqa: E402
from window_model import (  # noqa: E402
    BLUE_BAR,
    CLIENT_SIZE,
    CONFIRM_POINT,
    LANDMARKS,
    RESULT_POINT,
    TOP_BAND_POINTS,
    classify_result_area,
)

DESKTOP = r"HKEY_CURRENT_USER\Control Panel\Desktop"
COLOURS = r"HKEY_CURRENT_USER\Control Panel\Colors"
THEME_MANAGER = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager"

HAND_HOTSPOT = (12, 1)  # the tip of the index finger, at 32 x 32

# The regions of the 96-dpi client area where no text, list or outline lies,
# (what, (left, top, right, bottom)) in its pixels: the bands and the empty
# result area.
BACKGROUND_REGIONS = [
    ("the orange band above the labels", (1, 1, 266, 16)),
    ("the lace edge between the label rows", (1, 38, 170, 55)),
    ("the dotted field right of CONFERMA", (100, 80, 266, 103)),
    ("the empty result area", (2, 106, 266, 295)),
    ("the bottom band beside the credit line", (1, 299, 15, 325)),
]

# How far a region of the enlarged window, scaled back down, may lie from the
# 96-dpi window's, per colour channel (0 to 255). Enlarging smoothly and
# shrinking again only softens the dots' edges: measured at 120, 144 and 192
# dpi, at most 1.7 on average over a region and 8 at its 95th percentile.
# The background drawn unscaled at 192 dpi puts other parts of the picture
# there: 10 to 45 on average, 74 to 125 at the 95th percentile. The limits
# lie between, well clear of both.
MEAN_TOLERANCE = 4
PERCENTILE = 0.95
PERCENTILE_TOLERANCE = 24


def region_differences(first, second, box):
    """The mean and the 95th percentile of the per-channel differences of two pictures over `box`."""
    difference = ImageChops.difference(first.crop(box), second.crop(box))
    values = sorted(value for pixel in difference.getdata() for value in pixel)
    return sum(values) / len(values), values[int(PERCENTILE * (len(values) - 1))]


def at_dpi(value, dpi):
    """A length of the 96-dpi window at `dpi`, rounded as the layout rounds twips."""
    return int(value * dpi / 96 + 0.5)


class ScaledSession(WineSession):
    """A session whose program runs at `dpi`: the places the shared scenarios use are
    scaled to it, and the result area is read from the client area scaled down to the
    96-dpi size."""

    def __init__(self, dpi):
        super().__init__()
        self.dpi = dpi

    def scaled(self, point):
        return tuple(at_dpi(value, self.dpi) for value in point)

    def shot_at_96_dpi(self, label):
        return self.client_shot(label).resize(CLIENT_SIZE, Image.BOX)

    def confirm(self):
        self.click_at(*self.scaled(CONFIRM_POINT))

    def result_picture(self, label="result"):
        return classify_result_area(self.shot_at_96_dpi(label), self.reference_artwork)


class ScaleCase(WineCase):
    """The window at `DPI`, against the window at 96 dpi."""

    DPI = 96
    CURSOR_SIZE = None  # the system's cursor size at DPI where Windows fixes it
    # The hand against the 32 x 32 picture enlarged pixel by pixel: the system
    # repeats pixels in a pattern of its own at 1.5 times (6.5 apart); the
    # arrow is 70 apart.
    HAND_TOLERANCE = 12

    def open_at(self, dpi):
        session = self.track(ScaledSession(dpi)).start()
        session.import_registry({DESKTOP: {"LogPixels": dpi}})
        return session.open_program()

    def reference_window(self):
        """The client area of the window at 96 dpi, the session closed again."""
        session = self.open_at(96)
        session.move_pointer(0, 0)
        shot = session.client_shot("96-dpi")
        self.finish(session)
        return shot

    def test_the_window_is_the_96_dpi_window_enlarged_and_works(self):
        reference = self.reference_window()
        session = self.open_at(self.DPI)
        session.move_pointer(0, 0)
        _, _, width, height = session.geometry()
        self.assertEqual((width, height), tuple(at_dpi(value, self.DPI) for value in CLIENT_SIZE))

        shrunk = session.shot_at_96_dpi(f"{self.DPI}-dpi")
        for what, box in BACKGROUND_REGIONS:
            with self.subTest(region=what):
                mean, percentile = region_differences(shrunk, reference, box)
                self.assertLess(mean, MEAN_TOLERANCE, f"mean difference {mean:.1f}")
                self.assertLess(percentile, PERCENTILE_TOLERANCE, f"95th percentile {percentile}")

        # The lists where the layout puts them at this dpi.
        age, month = session.combos()
        self.assertEqual(age["rect"][:2], list(session.scaled((176, 16))))
        self.assertEqual(month["rect"][:2], list(session.scaled((176, 56))))

        # Confirming, the hand and the result cleared from the top band, at this dpi's places.
        session.move_along(session.scaled(RESULT_POINT), session.scaled(CONFIRM_POINT))
        self.check_hand(session)
        session.confirm()
        self.assertResult(session, "Female")
        session.move_along(session.scaled(CONFIRM_POINT), session.scaled(TOP_BAND_POINTS[0]))
        self.assertResult(session, "empty")

    def check_hand(self, session):
        """The hand at the system's cursor size for the dpi, its hot spot scaled with it."""

        def probe():
            cursor = session.cursor()
            size_ok = self.CURSOR_SIZE is None or (cursor.width, cursor.height) == (self.CURSOR_SIZE,) * 2
            scale = cursor.width / 32
            hotspot_ok = all(abs(seen - wanted * scale) <= 1 for seen, wanted in zip(cursor.hotspot, HAND_HOTSPOT))
            hand = reference_artwork()["hand"].resize((cursor.width, cursor.height), Image.NEAREST)
            difference = rgba_difference(cursor.to_image(), hand)
            close = difference < self.HAND_TOLERANCE
            return size_ok and hotspot_ok and close, f"{cursor}, difference {difference:.1f}"

        self.assertEventually(probe, "the cursor over CONFERMA is not the hand at this dpi's size")


class Scale120Test(ScaleCase):
    """125 %: the cursor keeps the system's own size there."""

    DPI = 120


class Scale144Test(ScaleCase):
    """150 %."""

    DPI = 144
    CURSOR_SIZE = 48


class Scale192Test(ScaleCase):
    """200 %."""

    DPI = 192
    CURSOR_SIZE = 64


class SystemColoursTest(WineCase):
    """System colours of the user's own, outside high contrast: the window keeps the
    layout's colours and picture, the lists and the panel take the system's."""

    WINDOW = (32, 32, 32)
    WINDOW_TEXT = (0, 255, 255)
    SYSTEM_COLOURS = {
        "Window": WINDOW,
        "WindowText": WINDOW_TEXT,
        "ButtonFace": (128, 0, 128),
        "ButtonText": (255, 128, 0),
        "Hilight": (0, 128, 0),
        "HilightText": (255, 192, 255),
    }

    def count(self, picture, box, colour):
        return sum(1 for pixel in picture.crop(box).getdata() if pixel == colour)

    def test_window_keeps_its_colours_and_the_lists_take_the_systems(self):
        session = self.new_session()
        colours = {name: " ".join(map(str, value)) for name, value in self.SYSTEM_COLOURS.items()}
        session.import_registry({COLOURS: colours, THEME_MANAGER: {"ThemeActive": "0"}})
        session.open_program()
        session.move_pointer(0, 0)

        picture = session.client_shot("system-colours")
        for what, point, colour in LANDMARKS:
            with self.subTest(landmark=what):
                seen = picture.getpixel(point)
                self.assertTrue(all(abs(a - b) <= 16 for a, b in zip(seen, colour)), f"{what} is {seen}")
        self.assertEqual(session.result_picture("system-colours")[0], "empty", "the background picture is gone")

        # The month list, which has no focus: its field in the window colours.
        month_field = (178, 58, 230, 75)
        self.assertGreater(self.count(picture, month_field, self.WINDOW), 200, "the list's field")
        self.assertGreater(self.count(picture, month_field, self.WINDOW_TEXT), 20, "the list's text")

        # The warning panel: its ground in the window colour, its blue bar the layout's.
        session.replace_text("99")
        session.confirm()
        session.move_window_aside(session.wait_for_message_box())
        panel = session.client_shot("panel")
        x, y, width, _ = BLUE_BAR
        self.assertEqual(panel.getpixel((x + width - 4, y - 20)), self.WINDOW, "the panel's ground")
        self.assertEqual(panel.getpixel((x + 4, y + 10)), (0, 0, 255), "the panel's bar")
        self.assertEqual(session.list_texts()[0], "99")
        session.close_box_with_enter()
        session.wait_for_list_texts(("18", "Gennaio"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
