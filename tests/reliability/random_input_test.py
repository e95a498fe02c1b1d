"""Random input on a real X display: the program stays alive, answers and never mixes up a result.

Runs the built program in an end-to-end session (tests/e2e: Xvfb, openbox, the
accessibility bus) and, until a time budget is spent, alternates two kinds of
rounds:

- a burst of random input over the whole client area in one xdotool call:
  pointer moves, left and right clicks, and keys (Enter, Escape, arrows, Tab,
  letters, digits, paste); message boxes that the burst opened are then
  answered with Enter or Escape;
- a checked confirmation: one list's text is replaced by random text (digits,
  entry names, Latin and non-Latin letters, a 1 MB paste once per run), the
  texts the lists show are read over the accessibility bus, "CONFERMA" is
  clicked, and the window must give the age warning when the age list shows
  no entry, otherwise the month warning when the month list shows none,
  otherwise the picture the chart gives for the two entries shown.

At the end the program must still run, have no message box open, answer one
more checked confirmation, and end with status 0 when its window is closed. The seed is printed first; set
BRIVANA_RANDOM_SEED to replay a run, BRIVANA_RANDOM_SECONDS to change the
budget (90 s).
"""

import os
import random
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import harness  # noqa: E402
from brivana_window import (  # noqa: E402
    AGE_WARNING,
    AGES,
    CLIENT_SIZE,
    CONFIRM_POINT,
    MONTH_WARNING,
    MONTHS,
    BrivanaSession,
)
from harness import HarnessError, wait_until  # noqa: E402

SEED = int(os.environ.get("BRIVANA_RANDOM_SEED", "20261213"))
BUDGET = float(os.environ.get("BRIVANA_RANDOM_SECONDS", "90"))
EXPECTED_OUTCOMES = os.environ.get("BRIVANA_EXPECTED_OUTCOMES", "")
BURST_ACTIONS = 1000
BURSTS_PER_CHECK = 2
PASTE_BYTES = 1 << 20

# Where a message box's title-bar buttons lie over the window, in client
# pixels: the boxes open centred over the window, and the window manager puts
# their minimise, maximise and close buttons on the top band right of
# "CONFERMA" (x 192 to 290 for the two warnings' boxes). Minimising a box
# takes the whole program off the screen (the window manager hides a dialog's
# parent with it) and would leave the burst clicking on the bare desktop, so
# bursts move over this strip but do not click in it. The window has no action
# there beyond what a move already does.
NO_CLICK_STRIP = (180, 84, 268, 110)  # left, top, right, bottom
# The narrower month warning's box puts its window icon on that band too, over
# "CONFERMA" (x 26 to 40): a left click on it opens the same window menu as a
# right click on the title bar (see below), with "Iconify" among its entries.
NO_CLICK_ICON = (20, 84, 46, 110)
# The boxes' title bars span the window's whole width there: a right click on
# one opens the window manager's window menu, whose entries the next left
# clicks could pick (roll up, move, send to the background). The window has
# no reaction to a right click there, so bursts right-click elsewhere only.
NO_RIGHT_CLICK_BAND = (0, 84, 268, 110)
# The text fields of the two lists, in client pixels (left of their arrows).
LIST_FIELDS = {"age": (184, 26), "month": (190, 66)}
NON_LATIN = ["Привет", "Ωμέγα", "日本語の月", "مرحبا", "שלום", "한국어", "ĞÜŞİÖÇ", "🙂👶🍼", "Ænør", "\u00a0"]
BURST_KEYS = [
    "Return", "KP_Enter", "Escape", "Tab", "shift+Tab", "Up", "Down", "Page_Up", "Page_Down",
    "Home", "End", "BackSpace", "Delete", "space", "a", "z", "1", "5", "9", "ctrl+a", "ctrl+v",
]  # fmt: skip


def in_strip(point, strip):
    return strip[0] <= point[0] < strip[2] and strip[1] <= point[1] < strip[3]


def expected_outcomes():
    """(age text, month text) -> 'Male' or 'Female', as the prediction core answers."""
    if not EXPECTED_OUTCOMES:
        raise HarnessError("BRIVANA_EXPECTED_OUTCOMES does not name the expected_outcomes tool")
    output = subprocess.run([EXPECTED_OUTCOMES], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in output.splitlines():
        age, month, outcome = line.split("\t")
        table[(age, month)] = outcome
    return table


def expected_answer(outcomes, age_text, month_text):
    """What a confirm must give for the texts the lists show."""
    if age_text not in AGES:
        return "age warning"
    if month_text not in MONTHS:
        return "month warning"
    return outcomes[(age_text, month_text)]


class RandomText:
    def __init__(self, generator):
        self.random = generator

    def for_list(self, which):
        choice = self.random.random()
        own, other = (AGES, MONTHS) if which == "age" else (MONTHS, AGES)
        if choice < 0.25:
            return self.random.choice(own)  # an entry: selects it
        if choice < 0.35:
            return self.random.choice(other)
        if choice < 0.5:
            return "".join(self.random.choice("0123456789") for _ in range(self.random.randint(1, 4)))
        if choice < 0.65:
            letters = "abcdefghijklmnopqrstuvwxyzàèéìòù ABCXYZ'!?"
            return "".join(self.random.choice(letters) for _ in range(self.random.randint(1, 20)))
        if choice < 0.9:
            return "".join(self.random.choice(NON_LATIN) for _ in range(self.random.randint(1, 3)))
        if choice < 0.95:
            return self.random.choice(own).lower() + " "  # near an entry, but not one
        return ""

    def megabyte(self):
        pieces = []
        size = 0
        alphabet = "abcdefghij0123456789 " + "".join(NON_LATIN)
        while size < PASTE_BYTES:
            piece = "".join(self.random.choice(alphabet) for _ in range(64))
            pieces.append(piece)
            size += len(piece.encode())
        return "".join(pieces).encode()[:PASTE_BYTES].decode(errors="ignore")


class RandomInputTest(unittest.TestCase):
    def setUp(self):
        print(f"random-input run: seed {SEED} (replay with BRIVANA_RANDOM_SEED={SEED}), budget {BUDGET:.0f} s",
              file=sys.stderr, flush=True)  # fmt: skip
        self.random = random.Random(SEED)
        self.texts = RandomText(self.random)
        self.outcomes = expected_outcomes()
        self.session = BrivanaSession()
        self.clipboard = None
        self.bursts = 0
        self.burst_actions = 0
        self.checks = 0

    def tearDown(self):
        if self.clipboard is not None:
            self.clipboard.terminate()
        self.session.close()
        self.session.discard()

    def keep_artifacts(self):
        """Keeps the session's screenshots and logs where CTest's failures are collected."""
        artifacts = os.environ.get("BRIVANA_E2E_ARTIFACTS", "")
        if not artifacts or not self.session.processes:
            return
        try:
            self.session.screenshot("final")
        except Exception:  # the display may be what failed
            pass
        for path in self.session.keep_artifacts(os.path.join(artifacts, f"random-input-{SEED}")):
            print(f"kept: {path}", file=sys.stderr)

    # Input -----------------------------------------------------------------------

    def burst(self):
        left, top, width, height = self.session.geometry()
        commands = []
        for _ in range(BURST_ACTIONS):
            x = self.random.randrange(width)
            y = self.random.randrange(height)
            commands += ["mousemove", str(left + x), str(top + y)]
            roll = self.random.random()
            if (in_strip((x, y), NO_CLICK_STRIP) or in_strip((x, y), NO_CLICK_ICON)) and roll < 0.32:
                continue
            if in_strip((x, y), NO_RIGHT_CLICK_BAND) and 0.3 <= roll < 0.32:
                continue
            # xdotool waits 100 ms after a click unless told otherwise.
            if roll < 0.3:
                commands += ["click", "--delay", "10", "1"]
            elif roll < 0.32:
                commands += ["click", "--delay", "10", "3"]
            elif roll < 0.4:
                commands += ["key", "--delay", "10", self.random.choice(BURST_KEYS)]
        self.session.run(["xdotool", *commands], timeout=120)
        self.bursts += 1
        self.burst_actions += BURST_ACTIONS
        self.session.sync()
        if os.environ.get("BRIVANA_RANDOM_SHOTS") == "1":
            self.session.screenshot(f"burst-{self.bursts}")

    def boxes_on_screen(self):
        """Waits until every message box the program has opened is on screen.

        A box's X window exists from the moment the program opens it until it
        is closed; the window manager shows it a little later.
        """

        def all_shown():
            existing = self.session.run(["xdotool", "search", "--name", "^ATTENZIONE$"], check=False).split()
            return set(existing) == set(self.session.message_boxes())

        wait_until(all_shown, 10, "the program's message boxes to be on screen")

    def settle(self):
        """Closes what a burst left open: menus and drop-down lists, then message boxes."""
        self.session.run(["xdotool", "key", "Escape"])
        self.session.sync()
        self.boxes_on_screen()
        for _ in range(20):
            boxes = self.session.message_boxes()
            if not boxes:
                break
            self.answer(boxes[0])
        self.assertEqual(self.session.message_boxes(), [], "a message box stays open")
        self.assertIsNone(self.session.app.poll(), "the program ended")
        self.assertEqual(self.session.visible_windows("Brivana"), [self.session.window], "the window left the screen")

    def answer(self, box):
        self.session.run(["xdotool", "windowactivate", "--sync", box], check=False, timeout=20)
        self.session.key(self.random.choice(["Return", "Escape"]))
        try:
            wait_until(lambda: box not in self.session.message_boxes(), 10, "the message box to close")
        except HarnessError:
            self.fail(f"the message box {box} did not close on Enter or Escape")

    def replace_list_text(self, which, text, paste=False):
        self.session.click_at(*LIST_FIELDS[which])
        self.session.key("ctrl+a")
        if paste:
            self.own_clipboard(text)
            self.session.key("ctrl+v")
            self.wait_for_paste(which, text)
        elif text:
            self.session.type_text(text, delay_ms=15)
        else:
            self.session.key("BackSpace")

    def wait_for_paste(self, which, text):
        """Waits until the list shows the pasted text (as much of it as the field holds)."""
        index = 0 if which == "age" else 1
        enough = min(len(text), 1000)

        def pasted():
            shown = self.session.list_texts()[index]
            return len(shown) >= enough and text.startswith(shown)

        wait_until(pasted, 60, f"the {which} list to show the pasted text", interval=0.5)

    def own_clipboard(self, text):
        if self.clipboard is not None:
            self.clipboard.terminate()
            self.clipboard.wait()
        path = os.path.join(self.session.workdir, "paste.txt")
        with open(path, "w", encoding="utf-8") as paste:
            paste.write(text)
        self.clipboard = self.session._spawn("xclip", ["xclip", "-quiet", "-selection", "clipboard", path])

        def owns_clipboard():
            if self.clipboard.poll() is not None:
                raise HarnessError(f"xclip ended with status {self.clipboard.returncode}")
            targets = self.session.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], check=False)
            return "UTF8_STRING" in targets

        wait_until(owns_clipboard, 10, "xclip to own the clipboard")

    # The checked confirmation ---------------------------------------------------

    def checked_confirm(self, which, text, paste=False):
        self.replace_list_text(which, text, paste)
        age_text, month_text = self.session.list_texts()
        expected = expected_answer(self.outcomes, age_text, month_text)
        shown = f"lists showing {age_text[:40]!r} ({len(age_text)} chars) and {month_text[:40]!r} ({len(month_text)} chars)"
        print(f"check {self.checks + 1}: {shown}: expecting {expected}", file=sys.stderr, flush=True)
        self.session.click_at(*CONFIRM_POINT)
        self.checks += 1
        if expected.endswith("warning"):
            warning, reset = (AGE_WARNING, "age") if expected == "age warning" else (MONTH_WARNING, "month")
            try:
                box = self.session.wait_for_message_box(timeout=15)
            except HarnessError as error:
                self.fail(f"{shown}: expected the {expected}, got no message box ({error})")
            texts = self.session.message_box_node().texts()
            self.assertIn(warning, texts, f"{shown}: the box does not give the {expected}")
            other = MONTH_WARNING if warning == AGE_WARNING else AGE_WARNING
            self.assertNotIn(other, texts, f"{shown}: the box gives the other warning")
            self.answer(box)
            after = ("18", month_text) if reset == "age" else (age_text, "Gennaio")
            self.session.wait_for_list_texts(after)
        else:
            self.session.sync()
            self.boxes_on_screen()
            self.assertEqual(self.session.message_boxes(), [], f"{shown}: a warning instead of {expected}")
            try:
                self.session.wait_for_result(expected)
            except HarnessError as error:
                self.fail(f"{shown}: {error}")

    # The run -----------------------------------------------------------------------

    def test_random_input(self):
        try:
            self.run_random_input()
        except BaseException:
            self.keep_artifacts()
            raise

    def run_random_input(self):
        self.session.open()
        deadline = time.monotonic() + BUDGET
        pasted = False
        while time.monotonic() < deadline or self.checks < 2:
            for _ in range(BURSTS_PER_CHECK):
                self.burst()
                self.settle()
            which = self.random.choice(["age", "month"])
            if not pasted:
                self.checked_confirm(which, self.texts.megabyte(), paste=True)
                pasted = True
            else:
                self.checked_confirm(which, self.texts.for_list(which))
        self.settle()
        # Still answering: a last checked confirmation with a list entry typed in.
        self.checked_confirm("age", self.random.choice(AGES))
        self.assertIsNone(self.session.app.poll(), "the program ended")
        self.assertEqual(self.session.message_boxes(), [])
        # And it ends cleanly when closed (under the sanitizers: no error, no leak).
        self.session.close_window_with_keys()
        status = self.session.wait_for_exit(timeout=60)
        self.assertEqual(status, 0, f"the program ended with status {status}:\n{self.session.program_output()[-4000:]}")
        print(
            f"random-input run: seed {SEED}, {self.bursts} bursts of {BURST_ACTIONS} random actions "
            f"({self.burst_actions} in all), {self.checks} checked confirmations",
            file=sys.stderr,
        )


if __name__ == "__main__":
    unittest.main(verbosity=2)
