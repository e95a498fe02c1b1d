#!/usr/bin/python3
"""End-to-end cases for Brivana.exe under Wine, on a private X display with openbox.

Run one group with `/usr/bin/python3 test_wine_window.py StartupTest` (CTest
runs each group as its own test). Each case has its own display and its own
Wine prefix. BRIVANA_EXE is the program, BRIVANA_LIST_PROBE the probe that
reads the lists, BRIVANA_WINE_TEMPLATE the template prefix. The screenshots
and logs of a failing case are copied under BRIVANA_E2E_ARTIFACTS.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

# wine_session puts tests/e2e on the path, for the modules below it.
from wine_session import WineCase, WineSession, reference_artwork, rgba_difference  # noqa: E402
from scenarios import (  # noqa: E402
    ChartCellsScenario,
    CloseScenario,
    DoubleClickScenario,
    HoverChecks,
    WarningScenario,
    after_warning,
    show_picture,
)
from window_model import (  # noqa: E402
    AGE_WARNING,
    AGES,
    CONFIRM_POINT,
    FIRST_ENTRIES,
    MONTH_WARNING,
    MONTHS,
    RESULT_POINT,
    TOP_BAND_POINTS,
    WARNING_TITLE,
    blue_bar_share,
)

HAND_HOTSPOT = (12, 1)  # the tip of the index finger
BUTTON_TYPE, BS_PUSHBUTTON, BS_DEFPUSHBUTTON = 0x0F, 0x00, 0x01  # a button's style bits


class StartupTest(WineCase):
    """What the window is and shows right after start-up."""

    def test_one_fixed_centred_topmost_window_with_its_icon(self):
        session = self.open_session()
        self.assertFixedTopmostWindow(session)
        outer, centred = self.centred_as_drawn(session)
        self.assertTrue(
            all(abs(a - b) <= 1 for a, b in zip(outer, centred)),
            f"the window's top-left corner is at {outer}, centred it would be at {centred}",
        )

        # Wine gives a window without an icon a default one: compare the pixels.
        # The program icon is 64 x 64 with every pixel doubled, so at 32 x 32 it is exact.
        reference = reference_artwork()["icon"].resize((32, 32), Image.NEAREST)
        icons = {icon.size: icon for icon in session.window_icons()}
        self.assertIn((32, 32), icons, f"the window's icons are {list(icons)}")
        self.assertLess(rgba_difference(icons[(32, 32)], reference), 2, "the window shows another icon")

    def test_lists_show_their_first_entries_the_result_area_is_empty_and_no_panel(self):
        session = self.open_session()
        age, month = session.combos()
        self.assertEqual((age["text"], month["text"]), FIRST_ENTRIES)
        self.assertEqual((age["selection"], month["selection"]), (0, 0))
        self.assertEqual(age["entries"], AGES)
        self.assertEqual(month["entries"], MONTHS)
        # The focus starts in the age list; Tab moves between the two lists only.
        for presses, expected in ((0, "age"), (1, "month"), (2, "age"), (3, "month")):
            with self.subTest(tab_presses=presses):
                if presses:
                    session.key("Tab")
                self.assertEventually(
                    lambda: (session.focused_list() == expected, session.focused_list()),
                    f"the keyboard focus is not in the {expected} list",
                )
        self.assertFalse(session.panel_showing(), "the warning panel is showing")

        picture = session.client_shot("startup")
        self.assertEqual(session.result_picture("startup")[0], "empty")
        self.assertLess(blue_bar_share(picture), 0.05, "the panel's blue bar is on screen")
        self.assertLandmarks(picture)
        # The credit line's text is yellow (255, 255, 0) on the dark-blue band.
        credit = picture.crop((16, 294, 257, 326)).getdata()
        yellow = sum(1 for red, green, blue in credit if red > 230 and green > 230 and blue < 40)
        self.assertGreater(yellow, 60, "the credit line is not written in yellow")


class OutcomeTest(ChartCellsScenario, WineCase):
    """Choosing with the keyboard and clicking "CONFERMA" shows the chart's picture."""


class WarningCase(WineCase):
    def check_message_box(self, session, warning):
        """The box's texts and its buttons as the probe reads them: OK the default, Cancel, no icon."""
        box = session.probe_window(WARNING_TITLE)
        texts = [child["text"] for child in box["children"]]
        self.assertIn(warning, texts, "the message box does not say the warning")
        buttons = [child for child in box["children"] if child["class"].lower() == "button" and child["visible"]]
        self.assertEqual(len(buttons), 2, f"the message box's buttons are {buttons}")
        ok, cancel = sorted(buttons, key=lambda button: button["id"])  # IDOK 1, IDCANCEL 2
        self.assertEqual((ok["id"], ok["text"], cancel["id"]), (1, "OK", 2))
        self.assertEqual(ok["style"] & BUTTON_TYPE, BS_DEFPUSHBUTTON, "OK is not the default button")
        self.assertEqual(cancel["style"] & BUTTON_TYPE, BS_PUSHBUTTON)
        icons = [child for child in box["children"] if child.get("icon")]
        self.assertEqual(icons, [], "the message box shows an icon")


class WarningTest(WarningScenario, WarningCase):
    """A missing choice: the panel and the box, Enter, the named list back on its first entry."""


class TypedTextTest(WarningCase):
    """Text typed into a list counts only when it equals an entry exactly, case included."""

    # (age text or None, month text or None, what a confirm gives: a warning or a picture)
    CASES = [
        ("99", None, AGE_WARNING),
        ("4", None, AGE_WARNING),  # the start of "40" to "45" is no entry
        (None, "marzo", MONTH_WARNING),  # "Marzo" in the wrong case
        (None, "Mar", MONTH_WARNING),
        ("19", "Marzo", "Male"),
        ("21", None, "Male"),
        (None, "Marzo", "Female"),
    ]

    def test_typed_texts(self):
        for age_text, month_text, expected in self.CASES:
            with self.subTest(age=age_text, month=month_text):
                session = self.open_session()
                try:
                    if age_text is not None:
                        session.replace_text(age_text)
                        session.key("Return")  # does nothing in the window; adds no entry
                    session.key("Tab")
                    if month_text is not None:
                        session.replace_text(month_text)
                        session.key("Return")
                    shown = (age_text or FIRST_ENTRIES[0], month_text or FIRST_ENTRIES[1])
                    session.wait_for_list_texts(shown)
                    age, month = session.combos()
                    self.assertEqual((age["entries"], month["entries"]), (AGES, MONTHS), "typing changed the entries")
                    self.assertEqual(session.message_boxes(), [], "Enter did something in the window")

                    session.confirm()
                    if expected in (AGE_WARNING, MONTH_WARNING):
                        self.check_warning(session, expected)
                        session.close_box_with_enter()
                        age_reset = expected == AGE_WARNING
                        reset = (FIRST_ENTRIES[0], shown[1]) if age_reset else (shown[0], FIRST_ENTRIES[1])
                        session.wait_for_list_texts(reset)
                    else:
                        self.assertResult(session, expected)
                finally:
                    self.finish(session)


class DoubleClickTest(DoubleClickScenario, WineCase):
    """Every click on "CONFERMA" confirms, the second of a double click too."""


class HoverTest(HoverChecks, WineCase):
    """The hand over "CONFERMA", the arrow over the result, the result cleared from the top band."""

    HAND_TOLERANCE = 2  # the cursor's own pixels, unscaled

    def hand_difference(self, session):
        art = reference_artwork()
        cursor = session.cursor()
        if (cursor.width, cursor.height, cursor.hotspot) != (32, 32, HAND_HOTSPOT):
            return None
        return rgba_difference(cursor.to_image(), art["hand"])

    def test_hand_arrow_and_the_result_cleared_from_the_top_band(self):
        session = self.open_session()
        session.move_to(*RESULT_POINT)
        arrow = session.cursor()
        self.assertIsNone(self.hand_difference(session), "the hand before the pointer met CONFERMA")

        session.move_along(RESULT_POINT, CONFIRM_POINT)
        self.assertHand(session, "over CONFERMA")
        self.check_result_kept_over_the_result_area_and_cleared_in(session, arrow, TOP_BAND_POINTS[0])


class CloseTest(CloseScenario, WineCase):
    """Closing the window ends the program with status 0, whatever it showed."""

    def closings(self):
        return [
            ("close request at start-up", None, WineSession.close_window_from_taskbar),
            ("close request with a picture shown", show_picture, WineSession.close_window_from_taskbar),
            ("close button after a warning", after_warning, WineSession.click_close_button),
            ("close button with a picture shown", show_picture, WineSession.click_close_button),
        ]


class StartFailureTest(WineCase):
    """When the window cannot be made: a box says so in Italian, and the program ends with a failure status.

    BRIVANA_START_FAILURE_EXE is the program built with the form's creation refused.
    """

    PROGRAM = os.environ.get("BRIVANA_START_FAILURE_EXE", "")
    MESSAGE = "Impossibile avviare Brivana: non \u00e8 stato possibile creare la finestra."

    def test_a_box_says_the_program_cannot_start_and_it_ends_with_a_failure_status(self):
        self.assertTrue(self.PROGRAM, "BRIVANA_START_FAILURE_EXE does not name the program")
        session = self.new_session()
        try:
            box = session.launch(self.PROGRAM, title="Brivana", wrapper=("wine",))
            shown = session.probe_window("Brivana")
            self.assertIsNotNone(shown, "the probe finds no box")
            classes = [child["class"].lower() for child in shown["children"]]
            self.assertNotIn("combobox", classes, "the window was made after all")
            texts = [child["text"] for child in shown["children"]]
            self.assertIn(self.MESSAGE, texts)
            buttons = [child for child in shown["children"] if child["class"].lower() == "button" and child["visible"]]
            self.assertEqual([button["id"] for button in buttons], [1], "the box's only button is OK")
            session.screenshot("start-failure")
            session.key("Return")
            status = session.wait_for_exit()
            self.assertNotEqual(status, 0, "the program ends as if it had run")
            self.assertNotIn(box, session.visible_windows("Brivana"))
        finally:
            self.finish(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
