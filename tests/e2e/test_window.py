#!/usr/bin/python3
"""End-to-end cases: the built program on its own X display, used as a person uses it.

Run one group with `/usr/bin/python3 test_window.py StartupTest` (CTest runs
each group as its own test). The program is BRIVANA_PROGRAM; the artwork it is
compared with comes from BRIVANA_EXPORT_ARTWORK. The screenshots and logs of
a failing case are copied under BRIVANA_E2E_ARTIFACTS and their paths printed
(of every case with BRIVANA_E2E_KEEP=1).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageChops, ImageStat  # noqa: E402

import harness  # noqa: E402
from brivana_window import BrivanaSession, reference_artwork  # noqa: E402
from harness import wait_until  # noqa: E402
from scenarios import (  # noqa: E402
    ChartCellsScenario,
    CloseScenario,
    DoubleClickScenario,
    HoverChecks,
    SessionCase,
    WarningScenario,
    after_warning,
    show_picture,
)
from window_model import (  # noqa: E402
    AGE_LIST_POINT,
    AGE_WARNING,
    AGES,
    BOTTOM_BAND_POINT,
    CLIENT_SIZE,
    CONFIRM_LABEL,
    CONFIRM_POINT,
    FIRST_ENTRIES,
    MONTHS,
    PANEL_PROMPT,
    RESULT_POINT,
    TOP_BAND_POINTS,
)


class E2ECase(SessionCase):
    """A case whose sessions run the program on Linux."""

    def open_session(self, arguments=()):
        return self.track(BrivanaSession()).open(arguments=arguments)


class StartupTest(E2ECase):
    """What the window is and shows right after start-up."""

    def test_window_manager_sees_one_fixed_centred_topmost_window(self):
        session = self.open_session()
        _, _, width, height = self.assertFixedTopmostWindow(session)
        allowed = session.atom_list("_NET_WM_ALLOWED_ACTIONS")
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, allowed)
        self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
        self.assertRegex(session.run(["xprop", "-id", session.window, "_NET_WM_ICON"]), r"Icon \((32 x 32|64 x 64)\)")

        # Centred either with the frame the layout was designed for (3 pixels at
        # the sides and bottom, the client area 29 pixels below the window's top)
        # or with the frame openbox actually draws.
        (outer_left, outer_top), drawn = self.centred_as_drawn(session)
        designed = ((harness.SCREEN_WIDTH - (width + 6)) / 2, (harness.SCREEN_HEIGHT - (height + 32)) / 2)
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
        self.assertEqual((session.shown_text(age), session.shown_text(month)), FIRST_ENTRIES)
        self.assertEqual(session.entries(age), AGES)
        self.assertEqual(session.entries(month), MONTHS)
        self.assertFalse(session.panel_node(tree).showing, "the warning panel is showing")
        self.assertEqual(session.result_picture("startup")[0], "empty")
        self.assertPanelShown(session, False, "startup")

        self.assertLandmarks(session.client_shot("landmarks"))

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


class ConfirmTest(ChartCellsScenario, DoubleClickScenario, E2ECase):
    """Choosing with the keyboard and clicking "CONFERMA" shows the chart's picture."""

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


class AccessibilityTest(E2ECase):
    """What a screen reader finds of the window, and "CONFERMA" pressed through its accessible action."""

    # The elements' internal names, which nothing may read out.
    INTERNAL_NAMES = {
        "Form1", "Frame1", "Combo1", "Combo2", "Command1", "Image1", "Image2",
        "Label1", "Label2", "Label3", "Label4", "Label5", "Label6",
        "Shape1", "Shape2", "Shape3", "Shape4", "Shape5",
    }  # fmt: skip
    BOTTOM_BAND_TOP = 294  # pixels: the credit line's band

    def window_node(self, session, tree=None):
        tree = tree or session.application_tree()
        frames = tree.find_all(role="frame", name="Brivana", showing=True)
        self.assertEqual(len(frames), 1, f"windows named Brivana: {frames}")
        return frames[0]

    def result_images(self, session):
        return [node for node in session.application_tree().walk() if node.role == "image"]

    def wait_for_result_image(self, session, name):
        def showing_image():
            shown = [node.name for node in self.result_images(session) if node.showing]
            return shown == [name], shown

        self.assertEventually(showing_image, f"the result area is not a showing graphic named {name}", timeout=10)

    def test_tree_holds_the_windows_elements_by_what_they_say(self):
        session = self.open_session()
        tree = session.application_tree()
        window = self.window_node(session, tree)
        shown = [node for node in window.children if node.showing]
        self.assertEqual(
            [(node.role, node.name) for node in shown[:5]],
            [
                ("label", "Età del Concepimento"),
                ("combo box", "Età del Concepimento"),
                ("label", "Mese del Concepimento"),
                ("combo box", "Mese del Concepimento"),
                ("push button", "CONFERMA"),
            ],
        )
        self.assertEqual(len(shown), 6, f"showing: {shown}")
        credit = shown[5]
        self.assertEqual(credit.role, "label")
        self.assertTrue(credit.name, "the credit line says nothing")
        self.assertGreaterEqual(credit.extents[1] - window.extents[1], self.BOTTOM_BAND_TOP - 2)

        age, month = session.combo_boxes(tree)
        self.assertEqual((session.shown_text(age), session.shown_text(month)), FIRST_ENTRIES)
        conferma = shown[4]
        self.assertEqual(conferma.actions, ["Press"])
        self.assertNotIn("focusable", conferma.states)

        # The result area, the panel and the result's announcer are there, but
        # not showing; the top band's hover area, which never holds a picture,
        # is not there at all.
        self.assertEqual([(node.name, node.showing) for node in self.result_images(session)], [("", False)])
        self.assertFalse(session.panel_node(tree).showing)
        announcers = [node for node in window.children if node.role == "notification"]
        self.assertEqual([(node.name, node.showing) for node in announcers], [("", False)])

        for node in tree.walk():
            self.assertNotIn(node.name, self.INTERNAL_NAMES, node)
            self.assertNotIn(node.description, self.INTERNAL_NAMES, node)
            if node is not conferma:
                self.assertNotEqual(node.role, "push button", f"{node} is a button to press")
                self.assertNotIn("Press", node.actions, node)

    def test_pressing_conferma_shows_the_charts_picture_and_says_so(self):
        session = self.open_session()
        heard = session.listen_to_accessibility_events()
        for month, expected, name in (("Gennaio", "Female", "Femminuccia"), ("Febbraio", "Male", "Maschietto")):
            with self.subTest(month=month):
                session.wait_for_list_texts(("18", month))
                self.assertTrue(session.press())
                self.assertResult(session, expected)
                self.wait_for_result_image(session, name)
                session.key("Tab", "Down")  # the month list's next entry, for the next round

        session.move_to(*TOP_BAND_POINTS[0])  # clears the result
        self.assertResult(session, "empty")
        self.assertEqual([node.showing for node in self.result_images(session)], [False])

        def told():
            images = [event for event in heard() if event["role"] == "image"]
            names = [event["name"] for event in images if event["type"].endswith("accessible-name")]
            showing = [event["detail1"] for event in images if event["type"].endswith("showing")]
            ok = {"Femminuccia", "Maschietto"} <= set(names) and showing[:1] == [1] and showing[-1:] == [0]
            return ok, images

        self.assertEventually(told, "the screen reader was not told of the result area's changes")

    def test_a_press_with_a_warning_due_returns_before_the_box_is_answered(self):
        session = self.open_session()
        session.replace_text("99")
        pressing = session.start_pressing()
        box = session.wait_for_message_box()
        # Nothing answers the box: the call must come back while it is open.
        outcome = session.finish_accessible_action(pressing, timeout=15, what="pressing CONFERMA with the box open")
        self.assertTrue(outcome["done"])
        self.assertEqual(session.message_boxes(), [box], "the box was closed before the press returned")
        self.assertIn(AGE_WARNING, session.message_box_node().texts())
        self.assertTrue(session.panel_showing())
        session.close_box_with_enter()
        session.wait_for_list_texts(FIRST_ENTRIES)
        self.assertEqual(session.message_boxes(), [])


class ScaleTest(E2ECase):
    """At Qt's scales 1.25, 1.5 and 2 the window is the 96-dpi window enlarged, its background smoothly."""

    SCALES = (1.25, 1.5, 2)
    # Parts of the client area at 96 dpi where no text, list or outline lies.
    REGIONS = {
        "the orange band": (2, 2, 266, 15),
        "the lace and dots right of CONFERMA": (100, 80, 266, 102),
        "the empty result area": (3, 107, 265, 291),
        "the bottom band below the credit line": (2, 313, 266, 324),
    }
    # Enlarging smoothly and reducing again with an area filter softens each
    # dot's edge over about one 96-dpi pixel: single pixels move by up to 60
    # levels, but the mean by under 2 and the 95th percentile by under 10
    # (measured). A background drawn unscaled or shifted moves the mean by 15
    # and the 95th percentile by 78 or more.
    MEAN_TOLERANCE = 4
    PERCENTILE_95_TOLERANCE = 16
    # Among neighbouring screen pixels across an edge of the picture, the
    # share that are exactly equal: none when the picture is filtered, 12 %
    # (1.25) to 76 % (2) when its pixels are repeated in blocks.
    BLOCK_SHARE_TOLERANCE = 0.02

    def client_area_at(self, scale):
        session = self.open_session(environment={"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None)
        try:
            picture = session.client_shot(f"scale-{scale}")
        finally:
            self.finish(session)
        return picture

    def open_session(self, arguments=(), environment=None):
        return self.track(BrivanaSession()).open(arguments=arguments, environment=environment)

    @staticmethod
    def differences(expected, seen):
        """The mean and the 95th percentile of the largest channel difference per pixel."""
        values = sorted(max(pixel) for pixel in ImageChops.difference(expected, seen).getdata())
        return sum(values) / len(values), values[int(len(values) * 0.95)]

    @staticmethod
    def block_share(picture):
        """The share of exactly equal neighbours among horizontal neighbours across an edge of the picture."""
        pixels = picture.load()
        width, height = picture.size
        across = equal = 0
        for y in range(height):
            for x in range(1, width - 2):
                before, first, second, after = (pixels[x + offset, y] for offset in (-1, 0, 1, 2))
                if max(abs(a - b) for a, b in zip(before, after)) > 40:
                    across += 1
                    equal += first == second
        return equal / across

    def test_each_scale_looks_like_the_96_dpi_window_enlarged(self):
        at_96_dpi = self.client_area_at(1)
        for scale in self.SCALES:
            with self.subTest(scale=scale):
                picture = self.client_area_at(scale)
                expected_size = tuple(round(side * scale) for side in CLIENT_SIZE)
                self.assertLessEqual(max(abs(a - b) for a, b in zip(picture.size, expected_size)), 1, picture.size)
                reduced = picture.resize(CLIENT_SIZE, Image.BOX)
                for region, box in self.REGIONS.items():
                    mean, percentile = self.differences(at_96_dpi.crop(box), reduced.crop(box))
                    self.assertLessEqual(mean, self.MEAN_TOLERANCE, f"{region}: mean difference {mean:.1f}")
                    self.assertLessEqual(
                        percentile, self.PERCENTILE_95_TOLERANCE, f"{region}: 95th percentile {percentile}"
                    )
                result_area = tuple(round(side * scale) for side in self.REGIONS["the empty result area"])
                share = self.block_share(picture.crop(result_area))
                self.assertLess(share, self.BLOCK_SHARE_TOLERANCE, f"the background is drawn in blocks ({share:.3f})")


    # The middle band's outline in the 96-dpi window: its top edge's row, and a
    # point on it away from CONFERMA and the lists; a row down its left edge.
    MIDDLE_BAND_TOP = 104
    MIDDLE_BAND_TOP_POINT_X = 150
    MIDDLE_BAND_LEFT_POINT_Y = 200

    @staticmethod
    def is_black(pixel):
        return max(pixel) <= 40

    def test_outlines_and_what_a_screen_reader_finds_follow_the_scale(self):
        # One screen pixel per 96 dpi, rounded, for the outlines.
        for scale, outline in ((1, 1), (2, 2)):
            with self.subTest(scale=scale):
                session = self.open_session(environment={"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None)
                try:
                    picture = session.client_shot(f"outline-scale-{scale}")
                    left, top, _, _ = session.geometry()
                    tree = session.application_tree()
                finally:
                    self.finish(session)
                top_row = round(self.MIDDLE_BAND_TOP * scale)
                column = round(self.MIDDLE_BAND_TOP_POINT_X * scale)
                rows = [self.is_black(picture.getpixel((column, y))) for y in range(top_row - 1, top_row + outline + 1)]
                self.assertEqual(rows, [False] + [True] * outline + [False], "the middle band's top edge")
                row = round(self.MIDDLE_BAND_LEFT_POINT_Y * scale)
                columns = [self.is_black(picture.getpixel((x, row))) for x in range(outline + 1)]
                self.assertEqual(columns, [True] * outline + [False], "the middle band's left edge")

                # AT-SPI's extents are screen pixels: the window where X has
                # it, CONFERMA where it is drawn.
                frame = tree.find_all(role="frame", name="Brivana", showing=True)[0]
                self.assertEqual(frame.extents[:2], [left, top])
                conferma = tree.find_all(role="push button", name="CONFERMA", showing=True)[0]
                expected = [left + round(CONFIRM_LABEL[0] * scale), top + round(CONFIRM_LABEL[1] * scale),
                            round(CONFIRM_LABEL[2] * scale), round(CONFIRM_LABEL[3] * scale)]  # fmt: skip
                self.assertEqual(conferma.extents, expected)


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
        self.assertEqual((with_options.shown_text(age), with_options.shown_text(month)), FIRST_ENTRIES)
        # The same pixels, the lists included; only the blinking text cursor
        # in the age list may differ between the two screenshots.
        difference = ImageChops.difference(plain_picture, picture).convert("L").point(lambda v: 255 if v > 40 else 0)
        changed = difference.getbbox()
        if changed:
            count = sum(1 for value in difference.getdata() if value)
            left, top, right, bottom = changed
            cursor_like = count <= 20 and right - left <= 2
            self.assertTrue(cursor_like, f"{count} pixels differ, within {changed}")


class WarningTest(WarningScenario, E2ECase):
    """A missing choice: the panel and the message box, Enter, the reset."""

    def check_message_box(self, session, warning):
        node = session.message_box_node()
        self.assertIn(warning, node.texts(), "the message box does not say the warning")
        buttons = [child.name for child in node.walk() if child.role == "push button"]
        self.assertEqual(len(buttons), 2, f"the message box has the buttons {buttons}")

    def check_warning(self, session, warning):
        super().check_warning(session, warning)
        panel = session.panel_node()
        self.assertIn(warning, panel.texts())
        self.assertIn(PANEL_PROMPT, panel.texts())


class HoverTest(HoverChecks, E2ECase):
    """The pointer over the window: the hand over "CONFERMA", the arrow and a cleared result elsewhere."""

    HAND_TOLERANCE = 8  # the cursor as the X server scales and blends it

    def hand_difference(self, session):
        art = reference_artwork()
        return session.cursor().difference(art["hand"], art["hand_hotspot"])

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
                    self.check_result_kept_over_the_result_area_and_cleared_in(session, arrow, point)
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


class CloseTest(CloseScenario, E2ECase):
    """Closing the window ends the program with status 0, whatever it showed."""

    def closings(self):
        return [
            ("at start-up, no picture", None, BrivanaSession.close_window_with_keys),
            ("with a picture shown", show_picture, BrivanaSession.close_window_with_keys),
            ("after a warning", after_warning, BrivanaSession.close_window_with_keys),
            ("with the title bar's close button", show_picture, BrivanaSession.click_close_button),
            ("from the taskbar, after a warning", after_warning, BrivanaSession.close_window_from_taskbar),
        ]


if __name__ == "__main__":
    unittest.main(verbosity=2)
