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

from wine_session import (  # noqa: E402
    CLIENT_SIZE,
    CONFIRM_POINT,
    RESULT_POINT,
    TOP_BAND_POINT,
    WineCase,
    blue_bar_share,
    harness,
    reference_artwork,
    rgba_difference,
)

wait_until = harness.wait_until

AGES = [str(age) for age in range(18, 46)]
MONTHS = [
    "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno",
    "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre",
]  # fmt: skip
AGE_WARNING = "Inserire un Età compresa fra i 18 e i 45 anni!"
MONTH_WARNING = "Scegliere un Mese dall'elenco"
WARNING_TITLE = "ATTENZIONE"
HAND_HOTSPOT = (12, 1)  # the tip of the index finger
BUTTON_TYPE, BS_PUSHBUTTON, BS_DEFPUSHBUTTON = 0x0F, 0x00, 0x01  # a button's style bits


class StartupTest(WineCase):
    """What the window is and shows right after start-up."""

    def test_one_fixed_centred_topmost_window_with_its_icon(self):
        session = self.open_session()
        self.assertEqual(len(session.visible_windows("Brivana")), 1)
        left, top, width, height = session.geometry()
        self.assertEqual((width, height), CLIENT_SIZE)

        hints = session.run(["xprop", "-id", session.window, "WM_NORMAL_HINTS"])
        self.assertIn("program specified minimum size: 268 by 326", hints)
        self.assertIn("program specified maximum size: 268 by 326", hints)
        self.assertIn("_NET_WM_STATE_ABOVE", session.atom_list("_NET_WM_STATE"))

        # What the window asks for: no minimise (function 8, decoration 32) and
        # no maximise (function 16, decoration 64); bit 1 means "all but those listed".
        flags, functions, decorations = session.integers("_MOTIF_WM_HINTS")[:3]
        for flag_bit, value, forbidden in ((1, functions, (8, 16)), (2, decorations, (32, 64))):
            self.assertTrue(flags & flag_bit, "the window does not say which functions and decorations it has")
            for bit in forbidden:
                offered = bool(value & bit) != bool(value & 1)
                self.assertFalse(offered, f"_MOTIF_WM_HINTS offers {bit} ({flags}, {functions}, {decorations})")

        frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
        outer = (left - frame_left, top - frame_top)
        centred = (
            (harness.SCREEN_WIDTH - (width + frame_left + frame_right)) / 2,
            (harness.SCREEN_HEIGHT - (height + frame_top + frame_bottom)) / 2,
        )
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
        self.assertEqual((age["text"], age["selection"]), ("18", 0))
        self.assertEqual((month["text"], month["selection"]), ("Gennaio", 0))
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
        self.assertFalse(session.panel_visible(), "the warning panel is showing")

        picture = session.client_shot("startup")
        self.assertEqual(session.result_picture("startup")[0], "empty")
        self.assertLess(blue_bar_share(picture), 0.05, "the panel's blue bar is on screen")
        landmarks = [
            ("the light-green face of CONFERMA", (3, 92), (192, 255, 192)),
            ("the dark-blue bottom band", (6, 318), (0, 0, 192)),
            ("the orange band of the background", (100, 8), (255, 189, 131)),
        ]
        for what, point, colour in landmarks:
            with self.subTest(what):
                seen = picture.getpixel(point)
                self.assertLessEqual(max(abs(a - b) for a, b in zip(seen, colour)), 12, f"{what}: {seen}")
        # The credit line's text is yellow (255, 255, 0) on the dark-blue band.
        credit = picture.crop((16, 294, 257, 326)).getdata()
        yellow = sum(1 for red, green, blue in credit if red > 230 and green > 230 and blue < 40)
        self.assertGreater(yellow, 60, "the credit line is not written in yellow")


class OutcomeTest(WineCase):
    """Choosing with the keyboard and clicking "CONFERMA" shows the chart's picture."""

    # (age, month, outcome) from the chart; outcomes alternate, so that a
    # picture that is not replaced shows up.
    CELLS = [
        (18, "Gennaio", "Female"),
        (18, "Febbraio", "Male"),
        (21, "Dicembre", "Female"),
        (21, "Gennaio", "Male"),
        (30, "Marzo", "Female"),
        (30, "Aprile", "Male"),
        (45, "Dicembre", "Female"),
        (44, "Agosto", "Male"),
    ]

    def test_cells_across_the_chart(self):
        session = self.open_session()
        age_index, month_index = 0, 0
        for age, month, expected in self.CELLS:
            with self.subTest(age=age, month=month):
                # The focus is in the age list; Tab goes to the month list and back.
                session.step_list(AGES.index(str(age)) - age_index)
                session.key("Tab")
                session.step_list(MONTHS.index(month) - month_index)
                session.key("Tab")
                age_index, month_index = AGES.index(str(age)), MONTHS.index(month)
                session.wait_for_list_texts((str(age), month))
                session.confirm()
                self.assertResult(session, expected)


class WarningCase(WineCase):
    def check_warning(self, session, warning):
        """The box "ATTENZIONE" with the warning and two buttons, and the panel on screen under it."""
        boxes = wait_until(lambda: session.message_boxes(), 10, f'a message box titled "{WARNING_TITLE}"')
        self.assertEqual(len(boxes), 1, "expected one message box")
        self.assertNotEqual(boxes[0], session.window, "the box is not a window of its own")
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

        session.move_window_aside(boxes[0])
        self.assertTrue(session.panel_visible(), "the panel is not showing")
        self.assertEventually(
            lambda: (blue_bar_share(session.client_shot("panel")) > 0.6, "blue bar"),
            "the warning panel's blue bar is not on screen",
        )

    def close_box_with_enter(self, session):
        session.key("Return")
        wait_until(lambda: not session.message_boxes(), 10, "the message box to close")

    def assertPanelGone(self, session):
        self.assertEventually(
            lambda: (blue_bar_share(session.client_shot("after-enter")) < 0.05, "blue bar"),
            "the warning panel is still on screen",
        )
        self.assertFalse(session.panel_visible(), "the panel is still showing")


class WarningTest(WarningCase):
    """A missing choice: the panel and the box, Enter, the named list back on its first entry."""

    # (case, typed over the age list, typed over the month list,
    #  [(expected warning, list texts once the box is closed)])
    CASES = [
        ("age typed away", "99", None, [(AGE_WARNING, ("18", "Gennaio"))]),
        ("age deleted", "", None, [(AGE_WARNING, ("18", "Gennaio"))]),
        ("month typed away", None, "Brumaio", [(MONTH_WARNING, ("18", "Gennaio"))]),
        (
            "both missing",
            "",
            "Brumaio",
            [(AGE_WARNING, ("18", "Brumaio")), (MONTH_WARNING, ("18", "Gennaio"))],
        ),
    ]

    def test_missing_choices(self):
        for case, age_text, month_text, warnings in self.CASES:
            with self.subTest(case):
                session = self.open_session()
                try:
                    if age_text is not None:
                        session.replace_text(age_text)
                    if month_text is not None:
                        session.key("Tab")
                        session.replace_text(month_text)
                    for warning, texts_after in warnings:
                        session.confirm()
                        self.check_warning(session, warning)
                        self.close_box_with_enter(session)
                        session.wait_for_list_texts(texts_after)
                        self.assertPanelGone(session)
                        self.assertEqual(session.result_picture("after-warning")[0], "empty")
                finally:
                    self.finish(session)

    def test_warning_leaves_a_shown_picture_in_place(self):
        session = self.open_session()
        session.confirm()
        self.assertResult(session, "Female")
        session.replace_text("")
        session.confirm()
        self.check_warning(session, AGE_WARNING)
        self.close_box_with_enter(session)
        session.wait_for_list_texts(("18", "Gennaio"))
        self.assertResult(session, "Female")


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
                    shown = (age_text or "18", month_text or "Gennaio")
                    session.wait_for_list_texts(shown)
                    age, month = session.combos()
                    self.assertEqual((age["entries"], month["entries"]), (AGES, MONTHS), "typing changed the entries")
                    self.assertEqual(session.message_boxes(), [], "Enter did something in the window")

                    session.confirm()
                    if expected in (AGE_WARNING, MONTH_WARNING):
                        self.check_warning(session, expected)
                        self.close_box_with_enter(session)
                        reset = ("18", shown[1]) if expected == AGE_WARNING else (shown[0], "Gennaio")
                        session.wait_for_list_texts(reset)
                    else:
                        self.assertResult(session, expected)
                finally:
                    self.finish(session)


class DoubleClickTest(WineCase):
    """Every click on "CONFERMA" confirms, the second of a double click too."""

    def test_click_down_click_within_the_double_click_time(self):
        session = self.open_session()
        session.key("Tab")  # into the month list
        session.move_to(*CONFIRM_POINT)
        # (month shown after Down, the outcome for 18 years and that month,
        #  seconds between the key and the second click: all within Wine's 500 ms)
        for month, expected, gap in (("Febbraio", "Male", 0.05), ("Marzo", "Female", 0.15), ("Aprile", "Male", 0.25)):
            with self.subTest(month=month, gap=gap):
                session.wait_idle(0.6)  # longer than the double-click time: a fresh first click
                # One xdotool run, so that the timing is xdotool's alone.
                session.run(["xdotool", "click", "1", "key", "Down", "sleep", str(gap), "click", "1"])
                session.wait_for_list_texts(("18", month))
                self.assertResult(session, expected)


class HoverTest(WineCase):
    """The hand over "CONFERMA", the arrow over the result, the result cleared from the top band."""

    def hand_difference(self, session):
        art = reference_artwork()
        cursor = session.cursor()
        if (cursor.width, cursor.height, cursor.hotspot) != (32, 32, HAND_HOTSPOT):
            return None
        return rgba_difference(cursor.to_image(), art["hand"])

    def assertHand(self, session, where):
        def probe():
            difference = self.hand_difference(session)
            return difference is not None and difference < 2, f"{session.cursor()}, difference {difference}"

        self.assertEventually(probe, f"{where}: the cursor is not the hand")

    def assertArrow(self, session, arrow, where):
        def probe():
            cursor = session.cursor()
            return cursor.same_as(arrow), f"{cursor}, the arrow is {arrow}"

        self.assertEventually(probe, f"{where}: the cursor is not the arrow")

    def test_hand_arrow_and_the_result_cleared_from_the_top_band(self):
        session = self.open_session()
        session.move_to(*RESULT_POINT)
        arrow = session.cursor()
        self.assertIsNone(self.hand_difference(session), "the hand before the pointer met CONFERMA")

        session.move_along(RESULT_POINT, CONFIRM_POINT)
        self.assertHand(session, "over CONFERMA")
        session.confirm()
        self.assertResult(session, "Female")
        self.assertHand(session, "after the click on CONFERMA")

        session.move_along(CONFIRM_POINT, RESULT_POINT)
        self.assertArrow(session, arrow, "over the result area")
        self.assertResult(session, "Female")

        session.move_along(RESULT_POINT, CONFIRM_POINT)
        self.assertHand(session, "back over CONFERMA")
        session.move_along(CONFIRM_POINT, TOP_BAND_POINT)
        self.assertArrow(session, arrow, "over the top band")
        self.assertResult(session, "empty")


class CloseTest(WineCase):
    """Closing the window ends the program with status 0, whatever it showed."""

    def test_closing_ends_the_program(self):
        def show_picture(session):
            session.confirm()
            session.wait_for_result("Female")

        def after_warning(session):
            session.replace_text("")
            session.confirm()
            wait_until(lambda: session.message_boxes(), 10, "the message box")
            session.key("Return")
            wait_until(lambda: not session.message_boxes(), 10, "the message box to close")
            session.wait_for_list_texts(("18", "Gennaio"))

        def close_request(session):
            harness.request_close(session.display, session.window)

        cases = [
            ("close request at start-up", None, close_request),
            ("close request with a picture shown", show_picture, close_request),
            ("close button after a warning", after_warning, lambda session: session.click_close_button()),
            ("close button with a picture shown", show_picture, lambda session: session.click_close_button()),
        ]
        for case, prepare, close in cases:
            with self.subTest(case):
                session = self.open_session()
                try:
                    if prepare:
                        prepare(session)
                    self.assertClosesWithStatusZero(session, lambda: close(session))
                    self.assertEqual(session.visible_windows(WARNING_TITLE), [])
                finally:
                    self.finish(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
