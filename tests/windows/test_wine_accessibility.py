#!/usr/bin/python3
"""Brivana.exe under Wine read and pressed as a screen reader does it: through
Microsoft Active Accessibility, from another process; and the result heard as a
screen reader hears it, through a WinEvent hook in another process.

Run with `/usr/bin/python3 test_wine_accessibility.py AccessibilityTest`.
BRIVANA_ACCESSIBILITY_PROBE is the probe that walks the window's accessible
tree and presses an element by name (accessibility_probe.cpp); the rest of
the environment is test_wine_window.py's.
"""

import json
import os
import re
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# wine_session puts tests/e2e on the path, for the modules below it.
from wine_session import WineCase  # noqa: E402
from test_wine_scale import DESKTOP, ScaledSession, at_dpi  # noqa: E402
import harness  # noqa: E402
from harness import HarnessError, wait_until  # noqa: E402
from window_model import (  # noqa: E402
    AGE_WARNING,
    CLIENT_SIZE,
    CONFIRM_LABEL,
    CONFIRM_POINT,
    FIRST_ENTRIES,
    PANEL_PROMPT,
    RESULT_AREA,
    TOP_BAND_POINTS,
    WARNING_TITLE,
)

ACCESSIBILITY_PROBE = os.environ.get("BRIVANA_ACCESSIBILITY_PROBE", "")

# Roles and states as Active Accessibility numbers them.
ROLE_ALERT, ROLE_CLIENT, ROLE_GROUPING, ROLE_GRAPHIC = 8, 10, 20, 40
ROLE_STATIC_TEXT, ROLE_PUSH_BUTTON, ROLE_COMBO_BOX = 41, 43, 46
STATE_UNAVAILABLE, STATE_INVISIBLE = 0x1, 0x8000
OBJID_CLIENT, CHILDID_SELF = -4, 0

AGE_LABEL, MONTH_LABEL = "Età del Concepimento", "Mese del Concepimento"
# The element names of the window's design, which assistive technology must never read out.
INTERNAL_NAME = re.compile(r"\b(Form|Frame|Label|Combo|Command|Image|Shape)\d\b")

# How long a press may take to return: the probe's own start under Wine
# included, far longer than a press that only posts the confirm needs.
PRESS_RETURNS_WITHIN = 20


def probe(session, *arguments, timeout=30):
    if not ACCESSIBILITY_PROBE:
        raise HarnessError("BRIVANA_ACCESSIBILITY_PROBE does not name the accessibility probe")
    return session.wine([ACCESSIBILITY_PROBE, *arguments], timeout=timeout, check=False)


def accessible_tree(session):
    """The window's objects and simple children as the probe reads them, in order."""
    status, output = probe(session, "tree")
    if status != 0:
        raise HarnessError(f"the accessibility probe could not read the window (status {status}): {output}")
    return [json.loads(line) for line in output.splitlines() if line.strip()]


def children_of(tree, path=""):
    """The direct children of the node at `path` ("" is the window)."""
    depth = path.count("/") + 1 if path else 0
    prefix = path + "/" if path else ""
    return [
        node for node in tree if node["path"].startswith(prefix) and node["path"] and node["path"].count("/") == depth
    ]


class EventWatch:
    """The probe listening, as a screen reader's hook does, to the events the program raises."""

    def __init__(self, session, seconds=120):
        self.events = []
        self.process = subprocess.Popen(
            ["wine", ACCESSIBILITY_PROBE, "watch", str(harness.scaled(seconds))],
            env=session.env,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        self.listening = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.listening.wait(harness.scaled(30)):
            self.stop()
            raise HarnessError("the accessibility probe does not listen for events")

    def _read(self):
        for line in self.process.stdout:
            entry = json.loads(line)
            if entry.get("watching"):
                self.listening.set()
            elif "name" in entry:  # an announcement, with the object it names as read
                self.events.append(
                    (entry["event"], entry["window"], entry["object"], entry["child"], entry["name"], entry["role"])
                )
            else:
                self.events.append((entry["event"], entry["window"], entry["object"], entry["child"]))

    def announcements(self):
        """The alerts and live-region changes heard so far: (event, name, role)."""
        return [(event[0], event[4], event[5]) for event in self.events if len(event) == 6]

    def wait_for(self, expected, timeout=10):
        """Waits until `expected` has arrived in this order (other events may come between);
        returns what arrived, and forgets it."""

        def arrived():
            remaining = iter(self.events)
            return all(event in remaining for event in expected)

        try:
            wait_until(arrived, timeout, f"the events {expected}")
        except HarnessError as error:
            raise HarnessError(f"{error}; the probe heard {self.events}") from None
        seen, self.events = self.events, []
        return seen

    def stop(self):
        self.process.kill()
        self.process.wait()


def visible(node):
    return node["state"] is not None and not node["state"] & STATE_INVISIBLE


def on_screen(session, rect):
    """A rectangle in the window's client pixels as screen pixels."""
    left, top, _, _ = session.geometry()
    return [left + rect[0], top + rect[1], rect[2], rect[3]]


class AccessibilityTest(WineCase):
    """What a screen reader finds in the window, and "CONFERMA" pressed through it."""

    def press_confirm(self, session):
        """Presses "CONFERMA" through its default action; fails unless the call returns in time."""
        try:
            status, output = probe(session, "press", "CONFERMA", timeout=PRESS_RETURNS_WITHIN)
        except HarnessError:
            self.fail(
                f"accDoDefaultAction on CONFERMA did not return within {PRESS_RETURNS_WITHIN} s: "
                "the press waits for the confirm (and any message box) instead of returning at once"
            )
        self.assertEqual(status, 0, f"the press failed: {output}")
        self.assertEqual(json.loads(output), {"pressed": "CONFERMA", "result": 0})

    def find(self, nodes, role, name=None):
        found = [node for node in nodes if node["role"] == role and (name is None or node["name"] == name)]
        self.assertEqual(len(found), 1, f"expected one element of role {role} named {name!r} in {nodes}")
        return found[0]

    def test_tree_holds_the_window_s_elements(self):
        session = self.open_session()
        tree = accessible_tree(session)
        window, children = tree[0], children_of(tree)
        self.assertEqual((window["name"], window["role"]), ("Brivana", ROLE_CLIENT))
        self.assertEqual(window["location"], list(session.geometry()))

        # The reading order: each label before the list it names, then CONFERMA, the result
        # area, the warning panel and the credit line; nothing else (no hover area, no button).
        self.assertEqual(
            [(node["role"], node["name"]) for node in children[:5]],
            [
                (ROLE_STATIC_TEXT, AGE_LABEL),
                (ROLE_COMBO_BOX, AGE_LABEL),
                (ROLE_STATIC_TEXT, MONTH_LABEL),
                (ROLE_COMBO_BOX, MONTH_LABEL),
                (ROLE_PUSH_BUTTON, "CONFERMA"),
            ],
        )
        self.assertEqual(
            [node["role"] for node in children[5:]], [ROLE_GRAPHIC, ROLE_GROUPING, ROLE_STATIC_TEXT]
        )

        # The lists: combo boxes named by their labels, the shown text as value, where the lists lie.
        lists = {combo["text"]: combo for combo in session.combos()}
        for label, shown in zip((AGE_LABEL, MONTH_LABEL), FIRST_ENTRIES):
            with self.subTest(list=label):
                combo = self.find(children, ROLE_COMBO_BOX, label)
                self.assertTrue(combo["object"])
                self.assertEqual(combo["value"], shown)
                self.assertEqual(combo["location"], on_screen(session, lists[shown]["rect"]))

        # The labels and the credit line as static text, visible, each found where it lies.
        static = [node for node in children if node["role"] == ROLE_STATIC_TEXT]
        self.assertEqual([node["name"] for node in static[:2]], [AGE_LABEL, MONTH_LABEL])
        self.assertEqual(len(static), 3, f"static texts: {static}")
        for node in static:
            with self.subTest(text=node["name"]):
                self.assertTrue(node["name"] and visible(node))
                self.assertEqual(node["hit"], int(node["path"]), "a hit test at its centre finds another element")
        self.assertGreater(static[2]["location"][1], session.geometry()[1] + 280, "the credit line lies at the bottom")

        # CONFERMA: a push button with one default action, where the label lies.
        confirm = self.find(children, ROLE_PUSH_BUTTON)
        self.assertEqual(confirm["name"], "CONFERMA")
        self.assertTrue(confirm["action"], "CONFERMA has no default action")
        self.assertEqual(confirm["state"] & (STATE_INVISIBLE | STATE_UNAVAILABLE), 0)
        self.assertEqual(confirm["location"], on_screen(session, CONFIRM_LABEL))
        self.assertEqual(confirm["hit"], int(confirm["path"]))

        # The result area: a graphic, not visible and nameless while empty.
        graphics = [node for node in children if node["role"] == ROLE_GRAPHIC]
        self.assertTrue(graphics)
        self.assertEqual([node for node in graphics if visible(node) or node["name"]], [])

        # The panel: its own object named by its caption, hidden with its texts.
        panel = self.find(children, ROLE_GROUPING, WARNING_TITLE)
        self.assertFalse(visible(panel))
        self.assertEqual([node for node in children_of(tree, panel["path"]) if visible(node)], [])

        # No internal name anywhere, and nothing else to press.
        for node in tree:
            with self.subTest(path=node["path"]):
                self.assertIsNone(INTERNAL_NAME.search(node["name"] or ""), f"an internal name is read: {node}")
                self.assertFalse(node["role"] == ROLE_PUSH_BUTTON and node is not confirm, f"another button: {node}")

    def test_pressing_confirm_shows_the_chart_s_picture_and_names_it(self):
        session = self.open_session()
        # (steps down the month list, the chart's outcome for 18 years and that month, its name)
        for steps, outcome, name in ((0, "Female", "Femminuccia"), (1, "Male", "Maschietto")):
            with self.subTest(outcome=outcome):
                if steps:
                    session.key("Tab")
                    session.step_list(steps)
                    session.wait_for_list_texts(("18", "Febbraio"))
                self.press_confirm(session)
                self.assertResult(session, outcome)
                result = self.find(children_of(accessible_tree(session)), ROLE_GRAPHIC, name)
                self.assertTrue(visible(result))
                left, top, width, height = RESULT_AREA
                self.assertEqual(result["location"], on_screen(session, (left, top, 268 - left, height)))
                self.assertEqual(result["hit"], int(result["path"]))

    def test_press_with_a_warning_due_returns_before_the_box_is_answered(self):
        session = self.open_session()
        session.replace_text("99")
        session.wait_for_list_texts(("99", FIRST_ENTRIES[1]))
        self.press_confirm(session)
        # The probe has returned; the box is open now and nobody has answered it.
        session.wait_for_message_box()
        self.assertEqual(session.list_texts(), ("99", FIRST_ENTRIES[1]), "the box was answered already")

        # While the box is open: the panel reads the warning, CONFERMA takes no press.
        children = children_of(accessible_tree(session))
        panel = self.find(children, ROLE_GROUPING, WARNING_TITLE)
        self.assertTrue(visible(panel))
        texts = [(node["name"], visible(node)) for node in children_of(accessible_tree(session), panel["path"])]
        self.assertEqual(texts, [(AGE_WARNING, True), (PANEL_PROMPT, True)])
        self.assertTrue(self.find(children, ROLE_PUSH_BUTTON, "CONFERMA")["state"] & STATE_UNAVAILABLE)

        session.close_box_with_enter()
        session.wait_for_list_texts(FIRST_ENTRIES)
        self.assertEqual(session.message_boxes(), [])
        panel = self.find(children_of(accessible_tree(session)), ROLE_GROUPING, WARNING_TITLE)
        self.assertFalse(visible(panel))

    def test_places_and_the_press_at_192_dpi(self):
        dpi = 192
        session = self.track(ScaledSession(dpi)).start()
        session.import_registry({DESKTOP: {"LogPixels": dpi}})
        session.open_program()
        children = children_of(accessible_tree(session))
        confirm = self.find(children, ROLE_PUSH_BUTTON, "CONFERMA")
        self.assertEqual(confirm["location"], on_screen(session, [at_dpi(value, dpi) for value in CONFIRM_LABEL]))
        self.assertEqual(confirm["hit"], int(confirm["path"]))
        self.press_confirm(session)
        self.assertResult(session, "Female")
        result = self.find(children_of(accessible_tree(session)), ROLE_GRAPHIC, "Femminuccia")
        left, top, _, height = (at_dpi(value, dpi) for value in RESULT_AREA)
        width = at_dpi(CLIENT_SIZE[0], dpi) - left  # cut to the window's width
        self.assertEqual(result["location"], on_screen(session, (left, top, width, height)))

    def test_screen_readers_hear_when_the_picture_and_the_panel_change(self):
        session = self.open_session()
        watch = EventWatch(session)
        try:
            self.press_confirm(session)
            self.assertResult(session, "Female")
            result = self.find(children_of(accessible_tree(session)), ROLE_GRAPHIC, "Femminuccia")
            picture = ("form", OBJID_CLIENT, int(result["path"]))
            watch.wait_for([("show", *picture), ("name", *picture)])

            session.key("Tab", "Down")
            session.wait_for_list_texts(("18", "Febbraio"))
            self.press_confirm(session)
            self.assertResult(session, "Male")
            replaced = [event for event in watch.wait_for([("name", *picture)]) if len(event) == 4]
            self.assertEqual(replaced, [("name", *picture)], "a replaced picture changes by its name alone")

            session.move_along(CONFIRM_POINT, TOP_BAND_POINTS[0])  # clears the result
            self.assertResult(session, "empty")
            watch.wait_for([("hide", *picture), ("name", *picture)])

            session.key("Tab")
            session.replace_text("99")
            session.wait_for_list_texts(("99", "Febbraio"))
            self.press_confirm(session)
            session.wait_for_message_box()
            # The warning written into the panel, then the panel shown.
            watch.wait_for([("name", "child", OBJID_CLIENT, 1), ("show", "child", OBJID_CLIENT, CHILDID_SELF)])
            session.close_box_with_enter()
            watch.wait_for([("hide", "child", OBJID_CLIENT, CHILDID_SELF)])
        finally:
            watch.stop()

    def test_screen_readers_hear_each_result_while_the_focus_stays_in_the_list(self):
        session = self.open_session()
        watch = EventWatch(session)
        try:

            def hears(words, how):
                """One alert and one live-region change, each naming an object of role alert read
                as `words`. The listener's two hooks (system and object events) may hand them on
                in either order."""
                heard = sorted([("alert", words, ROLE_ALERT), ("live", words, ROLE_ALERT)])
                try:
                    wait_until(lambda: sorted(watch.announcements()) == heard, 10, f"{words} announced")
                except HarnessError:
                    self.fail(f"after {how} the listener heard {watch.announcements()}, not {heard}")
                finally:
                    watch.events = []

            # (how, months down from the current one, what the chart gives for 18 years, its words)
            steps = (
                ("a click on CONFERMA", 0, "Female", "Femminuccia"),
                ("CONFERMA's default action", 0, "Female", "Femminuccia"),  # the same picture again
                ("CONFERMA's default action", 1, "Male", "Maschietto"),
                ("a click on CONFERMA", 0, "Male", "Maschietto"),
            )
            for number, (how, steps_down, outcome, words) in enumerate(steps):
                with self.subTest(step=number, how=how, words=words):
                    if steps_down:
                        session.key("Tab")
                        session.step_list(steps_down)
                        session.wait_for_list_texts(("18", "Febbraio"))
                    focused = session.focused_list()
                    if how.startswith("a click"):
                        session.confirm()
                    else:
                        self.press_confirm(session)
                    self.assertResult(session, outcome)
                    hears(words, how)
                    self.assertEqual(session.focused_list(), focused, "the announcement moved the focus")

            # Clearing the result announces nothing.
            session.move_along(CONFIRM_POINT, TOP_BAND_POINTS[0])
            self.assertResult(session, "empty")
            session.confirm()  # a result after it, to know the listener has caught up
            self.assertResult(session, "Male")
            hears("Maschietto", "a clear and a click")
        finally:
            watch.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
