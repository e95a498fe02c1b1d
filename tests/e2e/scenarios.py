"""The end-to-end cases both suites run, on Linux and under Wine, written once.

`SessionCase` gives each test its own sessions, ends them and keeps their
screenshots and logs when it fails; a suite's own case class says how a
session is opened (`open_session`). The scenario classes below are mixins
put before that class: they use only what both suites' sessions offer
(`window_model.WindowSession` and the harness `Session`) and a few checks
each suite writes for what it reads in its own way (`check_message_box`,
`hand_difference`, `HAND_TOLERANCE`).
"""

import os
import re
import shutil
import sys
import unittest

import harness
from harness import HarnessError, wait_until
from window_model import (
    AGE_WARNING,
    AGES,
    CLIENT_SIZE,
    CONFIRM_POINT,
    FIRST_ENTRIES,
    LANDMARKS,
    MONTH_WARNING,
    MONTHS,
    RESULT_POINT,
    WARNING_TITLE,
    blue_bar_share,
)

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ARTIFACTS = os.environ.get("BRIVANA_E2E_ARTIFACTS", os.path.join(SOURCE_DIR, "build", "e2e-failures"))
KEEP_ALL = os.environ.get("BRIVANA_E2E_KEEP") == "1"  # keep the screenshots of passing cases too


class SessionCase(unittest.TestCase):
    """Gives each test its own sessions, ends them, and keeps their screenshots and logs if it fails."""

    def setUp(self):
        self._sessions = []

    def track(self, session):
        """Registers a session to be ended with the test and kept if it fails."""
        self._sessions.append(session)
        return session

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

    # Checks shared by the groups -------------------------------------------------

    def assertEventually(self, probe, message, timeout=5):
        """Polls probe() -> (ok, detail) until ok; fails with the last detail after timeout seconds.

        The program takes its events in its own time: a check made right after
        an input waits for the state it expects, within a bound.
        """
        last = []

        def holds():
            ok, detail = probe()
            last[:] = [detail]
            return ok

        try:
            wait_until(holds, timeout, message, interval=0.1)
        except HarnessError:
            last_detail = last[0] if last else None
        else:
            return
        self.fail(f"{message} ({last_detail})")

    def assertResult(self, session, expected):
        problem = None
        try:
            session.wait_for_result(expected)
        except HarnessError as error:
            problem = str(error)
        if problem:
            self.fail(problem)

    def assertPanelShown(self, session, shown, label):
        """The panel's blue bar on screen (or gone), waited for."""

        def probe():
            share = blue_bar_share(session.client_shot(label))
            return (share > 0.6 if shown else share < 0.05), f"blue share {share:.2f}"

        self.assertEventually(
            probe, "the warning panel's blue bar is not on screen" if shown else "the warning panel is still on screen"
        )

    def assertLandmarks(self, picture):
        """The layout's colours where no text lies, in a screenshot of the client area."""
        for what, point, colour in LANDMARKS:
            with self.subTest(what):
                seen = picture.getpixel(point)
                self.assertLessEqual(max(abs(a - b) for a, b in zip(seen, colour)), 12, f"{what}: {seen}")

    def assertFixedTopmostWindow(self, session):
        """One window "Brivana" of the layout's size that cannot be resized, minimised or
        maximised and stays above others; returns its client area (x, y, width, height)."""
        self.assertEqual(len(session.visible_windows("Brivana")), 1)
        geometry = session.geometry()
        self.assertEqual(geometry[2:], CLIENT_SIZE)

        hints = session.run(["xprop", "-id", session.window, "WM_NORMAL_HINTS"])
        self.assertIn("program specified minimum size: 268 by 326", hints)
        self.assertIn("program specified maximum size: 268 by 326", hints)
        self.assertIn("_NET_WM_STATE_ABOVE", session.atom_list("_NET_WM_STATE"))

        # What the window asks for: no minimise (function 8, decoration 32) and
        # no maximise (function 16, decoration 64). Bit 1 means "all but those listed".
        flags, functions, decorations = session.integers("_MOTIF_WM_HINTS")[:3]
        for flag_bit, value, forbidden in ((1, functions, (8, 16)), (2, decorations, (32, 64))):
            self.assertTrue(flags & flag_bit, "the window does not say which functions and decorations it has")
            for bit in forbidden:
                offered = bool(value & bit) != bool(value & 1)
                self.assertFalse(offered, f"_MOTIF_WM_HINTS offers {bit} ({flags}, {functions}, {decorations})")
        return geometry

    def centred_as_drawn(self, session):
        """Where the window's top-left corner lies with its frame, and where it would lie
        centred on the screen with the frame the window manager draws."""
        left, top, width, height = session.geometry()
        frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
        outer = (left - frame_left, top - frame_top)
        centred = (
            (harness.SCREEN_WIDTH - (width + frame_left + frame_right)) / 2,
            (harness.SCREEN_HEIGHT - (height + frame_top + frame_bottom)) / 2,
        )
        return outer, centred

    def assertClosesWithStatusZero(self, session, close):
        close()
        status = session.wait_for_exit()
        self.assertEqual(status, 0, session.program_output())
        self.assertEqual(session.visible_windows("Brivana"), [])

    # Warnings ----------------------------------------------------------------------

    def check_warning(self, session, warning):
        """The box "ATTENZIONE" with the warning, a window of its own, and the panel on screen under it.

        What the box says and which buttons it has, the suite reads in its own
        way (`check_message_box`).
        """
        box = session.wait_for_message_box()
        self.assertNotEqual(box, session.window, "the box is not a window of its own")
        self.check_message_box(session, warning)
        # The box opens over the window; move it aside to see the panel.
        session.move_window_aside(box)
        self.assertTrue(session.panel_showing(), "the panel is not showing")
        self.assertPanelShown(session, True, "panel")

    def assertPanelGone(self, session):
        self.assertPanelShown(session, False, "after-enter")
        self.assertFalse(session.panel_showing(), "the panel is still showing")


# Preparations, before a case closes the window --------------------------------------


def show_picture(session):
    """CONFERMA at start-up: the picture of 18 years and January."""
    session.confirm()
    session.wait_for_result("Female")


def after_warning(session):
    """The age deleted, CONFERMA, the warning closed with Enter and the age list reset."""
    session.replace_text("")
    session.confirm()
    session.wait_for_message_box()
    session.close_box_with_enter()
    session.wait_for_list_texts(FIRST_ENTRIES)


# Scenarios ---------------------------------------------------------------------------


class ChartCellsScenario:
    """Choosing with the keyboard and clicking "CONFERMA" shows the chart's picture."""

    # (age, month, outcome) from the chart, in the order a user visits them;
    # outcomes alternate, so that a picture that is not replaced shows up.
    CELLS = [
        (18, "Gennaio", "Female"),
        (18, "Febbraio", "Male"),
        (21, "Dicembre", "Female"),
        (21, "Gennaio", "Male"),
        (30, "Marzo", "Female"),
        (30, "Aprile", "Male"),
        (40, "Giugno", "Female"),
        (27, "Marzo", "Male"),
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


class DoubleClickScenario:
    """Every click on "CONFERMA" confirms, the second of a double click too."""

    # (seconds from the key to the second click, the month shown after Down,
    #  the chart's outcome for 18 years and that month); every gap lies within
    #  the double-click time (Qt's 400 ms, Wine's 500 ms).
    ROUNDS = [(0.05, "Febbraio", "Male"), (0.15, "Marzo", "Female"), (0.25, "Aprile", "Male")]

    def test_each_click_of_a_double_click_confirms_the_lists_as_shown(self):
        # Click, Down in the month list, click again within the double-click
        # time: the second click must show the picture of the new month.
        session = self.open_session()
        session.key("Tab")  # into the month list
        session.move_to(*CONFIRM_POINT)
        for gap, month, expected in self.ROUNDS:
            with self.subTest(gap=gap, month=month):
                # Longer than the double-click time: the round's first click starts afresh.
                session.wait_idle(0.6)
                # One xdotool run, so that the timing is xdotool's alone (it
                # pauses 0.1 s after a click).
                session.run(["xdotool", "click", "1", "key", "Down", "sleep", str(gap), "click", "1"])
                session.wait_for_list_texts(("18", month))
                self.assertResult(session, expected)


class WarningScenario:
    """A missing choice: the panel and the box, Enter, the named list back on its first entry."""

    # (case, typed over the age list, typed over the month list,
    #  [(expected warning, list texts once the box is closed)])
    CASES = [
        ("age typed away", "99", None, [(AGE_WARNING, FIRST_ENTRIES)]),
        ("age deleted", "", None, [(AGE_WARNING, FIRST_ENTRIES)]),
        ("month typed away", None, "Brumaio", [(MONTH_WARNING, FIRST_ENTRIES)]),
        (
            "both missing",
            "",
            "Brumaio",
            [(AGE_WARNING, ("18", "Brumaio")), (MONTH_WARNING, FIRST_ENTRIES)],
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
                        session.close_box_with_enter()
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
        session.close_box_with_enter()
        session.wait_for_list_texts(FIRST_ENTRIES)
        self.assertResult(session, "Female")


class HoverChecks:
    """The cursor over the window: the hand over "CONFERMA", the arrow elsewhere.

    The suite says how far the cursor is from the hand (`hand_difference`,
    None when it is not the hand at all) and how far it may be (`HAND_TOLERANCE`).
    """

    def assertHand(self, session, where):
        def probe():
            difference = self.hand_difference(session)
            is_hand = difference is not None and difference < self.HAND_TOLERANCE
            return is_hand, f"{session.cursor()}, difference {difference}"

        self.assertEventually(probe, f"{where}: the cursor is not the hand")

    def assertNotHand(self, session, where):
        self.assertEventually(
            lambda: (self.hand_difference(session) is None, session.cursor()), f"{where}: the cursor is the hand"
        )

    def assertArrow(self, session, arrow, where):
        def probe():
            cursor = session.cursor()
            return cursor.same_as(arrow), f"{cursor}, the arrow is {arrow}"

        self.assertEventually(probe, f"{where}: the cursor is not the arrow")

    def check_result_kept_over_the_result_area_and_cleared_in(self, session, arrow, top_band_point):
        """A click on CONFERMA shows the picture under the hand; the pointer over the result
        area shows the arrow and keeps the picture; back over CONFERMA the hand, and on to
        `top_band_point` the arrow and the result area cleared."""
        session.confirm()
        self.assertResult(session, "Female")
        self.assertHand(session, "after the click on CONFERMA")

        session.move_along(CONFIRM_POINT, RESULT_POINT)
        self.assertArrow(session, arrow, "over the result area")
        self.assertResult(session, "Female")

        session.move_along(RESULT_POINT, CONFIRM_POINT)
        self.assertHand(session, "back over CONFERMA")
        session.move_along(CONFIRM_POINT, top_band_point)
        self.assertArrow(session, arrow, "over the top band")
        self.assertResult(session, "empty")


class CloseScenario:
    """Closing the window ends the program with status 0, whatever it showed.

    The suite lists its cases in `closings()`: (case, what is done first or
    None, how the window is closed).
    """

    def test_closing_ends_the_program(self):
        for case, prepare, close in self.closings():
            with self.subTest(case):
                session = self.open_session()
                try:
                    if prepare:
                        prepare(session)
                    self.assertClosesWithStatusZero(session, lambda: close(session))
                    self.assertEqual(session.visible_windows(WARNING_TITLE), [])
                finally:
                    self.finish(session)
