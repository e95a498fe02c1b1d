#!/usr/bin/python3
"""End-to-end cases: the built program on its own X display, used as a person uses it.

Run one group with `/usr/bin/python3 test_window.py StartupTest` (CTest runs
each group as its own test). The program is BRIVANA_PROGRAM; the artwork it is
compared with comes from BRIVANA_EXPORT_ARTWORK. The screenshots and logs of
a failing case are copied under BRIVANA_E2E_ARTIFACTS and their paths printed
(of every case with BRIVANA_E2E_KEEP=1).
"""

import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import ImageChops, ImageStat  # noqa: E402

import harness  # noqa: E402
from brivana_window import (  # noqa: E402
    AGE_LIST_POINT,
    AGE_WARNING,
    AGES,
    BOTTOM_BAND_POINT,
    CLIENT_SIZE,
    CONFIRM_POINT,
    MONTH_WARNING,
    MONTHS,
    RESULT_POINT,
    TOP_BAND_POINTS,
    WARNING_TITLE,
    BrivanaSession,
    blue_bar_share,
    reference_artwork,
)
from harness import wait_until  # noqa: E402

ARTIFACTS = os.environ.get("BRIVANA_E2E_ARTIFACTS", os.path.join("build", "e2e-failures"))
KEEP_ALL = os.environ.get("BRIVANA_E2E_KEEP") == "1"  # keep the screenshots of passing cases too


class E2ECase(unittest.TestCase):
    """Gives each test its own sessions, ends them, and keeps their screenshots if it fails."""

    def setUp(self):
        self._sessions = []

    def open_session(self, arguments=()):
        session = BrivanaSession()
        self._sessions.append(session)
        return session.open(arguments=arguments)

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
                kept = session.keep_artifacts(os.path.join(case_folder, f"session-{index}"))
                for path in kept:
                    print(f"kept for {self.id()}: {path}", file=sys.stderr)
            session.discard()
        return outcome

    # Checks shared by the groups -------------------------------------------------

    def assertResult(self, session, expected):
        problem = None
        try:
            session.wait_for_result(expected)
        except harness.HarnessError as error:
            problem = str(error)
        if problem:
            self.fail(problem)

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
        except harness.HarnessError:
            last_detail = last[0] if last else None
        else:
            return
        self.fail(f"{message} ({last_detail})")

    def assertPanelShown(self, session, shown, label):
        def probe():
            share = blue_bar_share(session.client_shot(label))
            return (share > 0.6 if shown else share < 0.05), f"blue share {share:.2f}"

        self.assertEventually(
            probe, "the warning panel's blue bar is not on screen" if shown else "the warning panel is still on screen"
        )


class StartupTest(E2ECase):
    """What the window is and shows right after start-up."""

    def test_window_manager_sees_one_fixed_centred_topmost_window(self):
        session = self.open_session()
        self.assertEqual(len(session.visible_windows("Brivana")), 1)
        left, top, width, height = session.geometry()
        self.assertEqual((width, height), CLIENT_SIZE)

        hints = session.run(["xprop", "-id", session.window, "WM_NORMAL_HINTS"])
        self.assertIn("program specified minimum size: 268 by 326", hints)
        self.assertIn("program specified maximum size: 268 by 326", hints)
        allowed = session.atom_list("_NET_WM_ALLOWED_ACTIONS")
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, allowed)
        self.assertIn("_NET_WM_ACTION_CLOSE", allowed)

        # What the window asks for: no minimise (function 8, decoration 32) and
        # no maximise (function 16, decoration 64). Bit 1 means "all but those listed".
        flags, functions, decorations = session.integers("_MOTIF_WM_HINTS")[:3]
        for flag_bit, value, forbidden in ((1, functions, (8, 16)), (2, decorations, (32, 64))):
            self.assertTrue(flags & flag_bit, "the window does not say which functions and decorations it has")
            for bit in forbidden:
                offered = bool(value & bit) != bool(value & 1)
                self.assertFalse(offered, f"_MOTIF_WM_HINTS offers {bit} ({flags}, {functions}, {decorations})")

        self.assertIn("_NET_WM_STATE_ABOVE", session.atom_list("_NET_WM_STATE"))
        self.assertRegex(session.run(["xprop", "-id", session.window, "_NET_WM_ICON"]), r"Icon \((32 x 32|64 x 64)\)")

        # Centred either with the frame the layout was designed for (3 pixels at
        # the sides and bottom, the client area 29 pixels below the window's top)
        # or with the frame openbox actually draws.
        frame_left, frame_right, frame_top, frame_bottom = session.integers("_NET_FRAME_EXTENTS")
        outer_left, outer_top = left - frame_left, top - frame_top
        designed = ((harness.SCREEN_WIDTH - (width + 6)) / 2, (harness.SCREEN_HEIGHT - (height + 32)) / 2)
        drawn = (
            (harness.SCREEN_WIDTH - (width + frame_left + frame_right)) / 2,
            (harness.SCREEN_HEIGHT - (height + frame_top + frame_bottom)) / 2,
        )
        self.assertTrue(
            any(abs(outer_left - x) <= 1 and abs(outer_top - y) <= 1 for x, y in (designed, drawn)),
            f"window's top-left corner at {(outer_left, outer_top)}, centred would be {designed} or {drawn}",
        )

    def test_stays_above_a_window_activated_over_it(self):
        session = self.open_session()
        before = session.client_shot("alone")
        other = session._spawn(
            "xmessage",
            ["xmessage", "-center", "-geometry", "700x600", "-title", "Altra finestra", "Un'altra finestra"],
        )
        others = wait_until(lambda: session.visible_windows("Altra finestra"), 15, "the other window")
        session.run(["xdotool", "windowactivate", "--sync", others[0]])
        self.assertIsNone(other.poll())

        def stacking_order():
            stacking = session.property("_NET_CLIENT_LIST_STACKING", "root").replace("window id #", "")
            order = [int(item, 16) for item in stacking.split(",") if item.strip()]
            both = int(session.window) in order and int(others[0]) in order
            return both and order.index(int(session.window)) > order.index(int(others[0])), order

        self.assertEventually(stacking_order, "the program's window is not stacked above the other window")
        session.sync()
        after = session.client_shot("under-other")
        # Compared below the lists, whose look follows the keyboard focus.
        below_lists = (0, 88, *CLIENT_SIZE)
        difference = ImageChops.difference(before.crop(below_lists), after.crop(below_lists))
        self.assertLess(max(ImageStat.Stat(difference).mean), 1, "the other window covers the program")

    def test_shows_first_entries_empty_result_and_no_panel(self):
        session = self.open_session()
        tree = session.application_tree()
        age, month = session.combo_boxes(tree)
        self.assertEqual((session.shown_text(age), session.shown_text(month)), ("18", "Gennaio"))
        self.assertEqual(session.entries(age), AGES)
        self.assertEqual(session.entries(month), MONTHS)
        self.assertFalse(session.panel_node(tree).showing, "the warning panel is showing")
        self.assertEqual(session.result_picture("startup")[0], "empty")
        self.assertPanelShown(session, False, "startup")

        # A few landmarks of the layout, where no text lies.
        picture = session.client_shot("landmarks")
        landmarks = [
            ("the light-green face of CONFERMA", (3, 92), (192, 255, 192)),
            ("the dark-blue bottom band", BOTTOM_BAND_POINT, (0, 0, 192)),
            ("the orange band of the background", (100, 8), (255, 189, 131)),
        ]
        for what, point, colour in landmarks:
            with self.subTest(what):
                seen = picture.getpixel(point)
                self.assertLessEqual(max(abs(a - b) for a, b in zip(seen, colour)), 12, f"{what}: {seen}")

    def test_enter_in_the_window_neither_confirms_nor_adds_an_entry(self):
        session = self.open_session()
        session.key("Return")
        session.key("Tab", "Return")
        session.sync()  # the program has taken both keys: had they confirmed, its box would be there
        self.assertEqual(session.message_boxes(), [])
        self.assertEqual(session.result_picture("after-enter")[0], "empty")
        age, month = session.combo_boxes()
        self.assertEqual(session.entries(age), AGES)
        self.assertEqual(session.entries(month), MONTHS)


class ConfirmTest(E2ECase):
    """Choosing with the keyboard and clicking "CONFERMA" shows the chart's picture."""

    # Cells across the chart, in the order a user visits them; outcomes alternate
    # so that a picture that is not replaced shows up.
    CELLS = [
        (21, "Gennaio", "Male"),
        (21, "Dicembre", "Female"),
        (30, "Aprile", "Male"),
        (30, "Marzo", "Female"),
        (27, "Marzo", "Male"),
        (40, "Giugno", "Female"),
        (44, "Agosto", "Male"),
        (45, "Dicembre", "Female"),
    ]

    def test_confirm_at_startup_shows_female(self):
        session = self.open_session()
        session.confirm()
        self.assertResult(session, "Female")
        self.assertIn("Femminuccia", session.result_accessible_names())

    def test_eighteen_and_february_shows_male(self):
        session = self.open_session()
        session.key("Tab")
        session.step_list(1)
        session.wait_for_list_texts(("18", "Febbraio"))
        session.confirm()
        self.assertResult(session, "Male")
        self.assertIn("Maschietto", session.result_accessible_names())

    def test_cells_across_the_chart(self):
        session = self.open_session()
        age_index, month_index = 0, 0
        for age, month, expected in self.CELLS:
            with self.subTest(age=age, month=month):
                # Focus is in the age list; Tab goes to the month list and back.
                session.step_list(AGES.index(str(age)) - age_index)
                session.key("Tab")
                session.step_list(MONTHS.index(month) - month_index)
                session.key("Tab")
                age_index, month_index = AGES.index(str(age)), MONTHS.index(month)
                session.wait_for_list_texts((str(age), month))
                session.confirm()
                self.assertResult(session, expected)


    def test_each_click_of_a_double_click_confirms_the_lists_as_shown(self):
        # Click, Down in the month list, click again within the double-click
        # interval: the second click must show the picture of the new month.
        session = self.open_session()
        session.key("Tab")  # into the month list
        session.move_to(*CONFIRM_POINT)
        # (seconds from the key to the second click, the month shown after Down,
        #  the chart's outcome for 18 years and that month)
        for gap, month, expected in ((0.05, "Febbraio", "Male"), (0.15, "Marzo", "Female"), (0.25, "Aprile", "Male")):
            with self.subTest(gap=gap, month=month):
                # Longer than the double-click interval (Qt's 400 ms): the
                # round's first click starts afresh.
                session.wait_idle(0.6)
                # One xdotool run: click, Down, then the second click within the
                # interval (xdotool pauses 0.1 s after a click).
                session.run(["xdotool", "click", "1", "key", "Down", "sleep", str(gap), "click", "1"])
                session.wait_for_list_texts(("18", month))
                self.assertResult(session, expected)


class CommandLineTest(E2ECase):
    """The program reads no command line: the toolkit's own options change nothing."""

    STYLE_SHEET = "* { background: #ff00ff; color: #00ff00; font-size: 24pt; } QComboBox { min-width: 200px; }"

    def window_seen(self, session, label):
        """Where the window's client area lies and what it shows."""
        return session.geometry(), session.client_shot(label)

    def test_toolkit_options_change_nothing(self):
        plain = self.open_session()
        plain_geometry, plain_picture = self.window_seen(plain, "plain")
        self.finish(plain)

        style_sheet = os.path.join(plain.workdir, "brivana.qss")
        with open(style_sheet, "w") as sheet:
            sheet.write(self.STYLE_SHEET)
        arguments = ("-reverse", "-stylesheet", style_sheet, "-qwindowgeometry", "100x100+0+0")
        with_options = self.open_session(arguments=arguments)
        geometry, picture = self.window_seen(with_options, "with-options")

        self.assertEqual(geometry, plain_geometry, "the window moved or changed its size")
        age, month = with_options.combo_boxes()
        self.assertEqual((with_options.shown_text(age), with_options.shown_text(month)), ("18", "Gennaio"))
        # The same pixels, the lists included; only the blinking text cursor
        # in the age list may differ between the two screenshots.
        difference = ImageChops.difference(plain_picture, picture).convert("L").point(lambda v: 255 if v > 40 else 0)
        changed = difference.getbbox()
        if changed:
            count = sum(1 for value in difference.getdata() if value)
            left, top, right, bottom = changed
            cursor_like = count <= 20 and right - left <= 2
            self.assertTrue(cursor_like, f"{count} pixels differ, within {changed}")


class WarningTest(E2ECase):
    """A missing choice: the panel and the message box, Enter, the reset."""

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
                        session.key("Return")
                        wait_until(lambda: not session.message_boxes(), 10, "the message box to close")
                        session.wait_for_list_texts(texts_after)
                        self.assertPanelShown(session, False, "after-enter")
                        self.assertFalse(session.panel_node().showing, "the panel is still showing")
                        self.assertEqual(session.result_picture("after-warning")[0], "empty")
                finally:
                    self.finish(session)

    def check_warning(self, session, warning):
        box = session.wait_for_message_box()
        node = session.message_box_node()
        self.assertIn(warning, node.texts(), "the message box does not say the warning")
        buttons = [child.name for child in node.walk() if child.role == "push button"]
        self.assertEqual(len(buttons), 2, f"the message box has the buttons {buttons}")

        # The box opens over the window; drag it aside to see the panel.
        session.move_window_aside(box)
        self.assertPanelShown(session, True, "panel")
        panel = session.panel_node()
        self.assertTrue(panel.showing, "the panel is not showing on the accessibility bus")
        self.assertIn(warning, panel.texts())
        self.assertIn("Premi ENTER", panel.texts())

    def test_warning_leaves_a_shown_picture_in_place(self):
        session = self.open_session()
        session.confirm()
        self.assertResult(session, "Female")
        session.replace_text("")
        session.confirm()
        box = session.wait_for_message_box()
        session.move_window_aside(box)
        self.assertPanelShown(session, True, "panel-over-picture")
        session.key("Return")
        wait_until(lambda: not session.message_boxes(), 10, "the message box to close")
        session.wait_for_list_texts(("18", "Gennaio"))
        self.assertResult(session, "Female")


class HoverTest(E2ECase):
    """The pointer over the window: the hand over "CONFERMA", the arrow and a cleared result elsewhere."""

    def hand_difference(self, session):
        art = reference_artwork()
        return session.cursor().difference(art["hand"], art["hand_hotspot"])

    def assertHand(self, session, where):
        def probe():
            difference = self.hand_difference(session)
            return difference is not None and difference < 8, f"{session.cursor()}, difference {difference}"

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

    def test_hand_over_confirm_and_arrow_over_the_result_area(self):
        session = self.open_session()
        session.move_to(*RESULT_POINT)
        arrow = session.cursor()
        self.assertNotHand(session, "before the pointer met CONFERMA")

        session.move_along(RESULT_POINT, CONFIRM_POINT)
        self.assertHand(session, "over CONFERMA")
        session.move_along(CONFIRM_POINT, RESULT_POINT)
        self.assertArrow(session, arrow, "over the result area")

        # The lists keep their own cursor, even while the window's is the hand.
        session.move_along(RESULT_POINT, CONFIRM_POINT)
        session.move_to(*AGE_LIST_POINT)
        self.assertNotHand(session, "over the age list")
        session.move_to(*CONFIRM_POINT)
        self.assertHand(session, "back over CONFERMA")

    def test_result_survives_the_result_area_and_clears_in_the_top_band(self):
        for point in TOP_BAND_POINTS:
            with self.subTest(top_band_point=point):
                session = self.open_session()
                try:
                    session.move_to(*RESULT_POINT)
                    arrow = session.cursor()
                    session.confirm()
                    self.assertResult(session, "Female")
                    self.assertHand(session, "after the click on CONFERMA")

                    session.move_along(CONFIRM_POINT, RESULT_POINT)
                    self.assertArrow(session, arrow, "over the result area")
                    self.assertResult(session, "Female")

                    session.move_along(RESULT_POINT, CONFIRM_POINT)
                    session.move_along(CONFIRM_POINT, point)
                    self.assertArrow(session, arrow, "over the top band")
                    self.assertResult(session, "empty")
                    self.assertNotIn("Femminuccia", session.result_accessible_names())
                finally:
                    self.finish(session)

    def test_hand_stays_when_the_pointer_leaves_and_comes_back_over_the_bottom_band(self):
        session = self.open_session()
        session.move_to(*RESULT_POINT)
        arrow = session.cursor()
        session.move_to(*CONFIRM_POINT)
        self.assertHand(session, "over CONFERMA")
        # Out through the left edge, down outside the window, and back in low down.
        session.move_along(CONFIRM_POINT, (-40, CONFIRM_POINT[1]), steps=6)
        session.move_along((-40, CONFIRM_POINT[1]), (-40, BOTTOM_BAND_POINT[1]), steps=6)
        session.move_along((-40, BOTTOM_BAND_POINT[1]), BOTTOM_BAND_POINT, steps=6)
        self.assertHand(session, "over the bottom band")
        session.move_along(BOTTOM_BAND_POINT, RESULT_POINT, steps=6)
        self.assertArrow(session, arrow, "back over the result area")


class CloseTest(E2ECase):
    """Closing the window ends the program with status 0, whatever it showed."""

    def prepare_picture(self, session):
        session.confirm()
        session.wait_for_result("Female")

    def prepare_warning(self, session):
        session.replace_text("")
        session.confirm()
        session.wait_for_message_box()
        session.key("Return")
        wait_until(lambda: not session.message_boxes(), 10, "the message box to close")
        session.wait_for_list_texts(("18", "Gennaio"))

    def test_closing_ends_the_program(self):
        cases = [
            ("at start-up, no picture", None, BrivanaSession.close_window_with_keys),
            ("with a picture shown", self.prepare_picture, BrivanaSession.close_window_with_keys),
            ("after a warning", self.prepare_warning, BrivanaSession.close_window_with_keys),
            ("with the title bar's close button", self.prepare_picture, BrivanaSession.close_window_with_button),
            ("from the taskbar, after a warning", self.prepare_warning, BrivanaSession.close_window_from_taskbar),
        ]
        for case, prepare, close in cases:
            with self.subTest(case):
                session = self.open_session()
                try:
                    if prepare:
                        prepare(session)
                    close(session)
                    status = session.wait_for_exit()
                    self.assertEqual(status, 0, session.program_output())
                    self.assertEqual(session.visible_windows("Brivana"), [])
                    self.assertEqual(session.visible_windows(WARNING_TITLE), [])
                finally:
                    self.finish(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
