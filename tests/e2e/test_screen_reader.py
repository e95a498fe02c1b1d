#!/usr/bin/python3
"""End-to-end: a blind user's session with Orca, the real screen reader, at scales 1 and 2.

Run one group with `/usr/bin/python3 test_screen_reader.py ScreenReaderTest`
(CTest runs each group as its own test). The program is BRIVANA_PROGRAM. Orca
runs headless on the session's display and accessibility bus; what it says
is read from its speech log (screen_reader.py). Each key waits for Orca to
finish speaking before the next one is sent.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from scenarios import SessionCase  # noqa: E402
from harness import HarnessError  # noqa: E402
from screen_reader import (  # noqa: E402
    FLAT_REVIEW,
    REVIEW_CLICK,
    REVIEW_OBJECT,
    KeyReachedProgram,
    ScreenReaderSession,
)
from window_model import AGE_WARNING, FIRST_ENTRIES  # noqa: E402


class ScreenReaderSessionCase(SessionCase):
    """A blind user's session, from the window opening to a warning answered."""

    SCALE = 1
    ATTEMPTS = 3  # another session only when one of Orca's commands reached the program

    def open_session(self):
        environment = {"QT_SCALE_FACTOR": str(self.SCALE)} if self.SCALE != 1 else None
        return self.track(ScreenReaderSession()).open(environment=environment)

    def assertSaid(self, said, *expected):
        text = " | ".join(said)
        for words in expected:
            self.assertIn(words, text, f"Orca said {said}")

    def confirm_in_flat_review(self, session, spoken_after_click):
        """Finds CONFERMA in flat review, hears it is a button, clicks it through
        Orca and returns what Orca said after the click (or the warning box it
        read instead)."""
        session.command(FLAT_REVIEW, "Entering flat review")
        session.review_line("CONFERMA")
        self.assertSaid(session.command(REVIEW_OBJECT, "CONFERMA"), "CONFERMA push button")
        # Orca's click holds up the key's release, which Qt then hands on
        # harmlessly: not a command to note.
        return session.say_after(REVIEW_CLICK, spoken_after_click, timeout=30, instead="OK push button")

    def test_a_blind_user_hears_each_result_and_the_warning(self):
        for attempt in range(1, self.ATTEMPTS + 1):
            session = self.open_session()
            try:
                try:
                    self.blind_users_session(session)
                except (AssertionError, HarnessError):
                    # Whatever failed, a command key typed into a list spoiled the attempt.
                    session.check_commands_kept_from_program(self.expected_texts)
                    raise
                return
            except KeyReachedProgram as spoiled:
                if attempt == self.ATTEMPTS:
                    raise
                print(f"attempt {attempt} spoiled, starting again: {spoiled}", file=sys.stderr)
                self.finish(session)

    def blind_users_session(self, session):
        self.expected_texts = FIRST_ENTRIES
        # The window opens on the age list, read by its name and value.
        opening = session.wait_for_speech(0, r"Età del Concepimento editable combo box.*18")
        self.assertSaid(opening, "Brivana frame", "Età del Concepimento editable combo box", "18")

        # Tab to the month list; 18 and January is a girl.
        tab = session.say_after("Tab", "Mese del Concepimento editable combo box.*Gennaio")
        self.assertSaid(tab, "Gennaio")
        said = self.confirm_in_flat_review(session, "notification Femminuccia")
        self.assertSaid(said, "notification Femminuccia.")
        session.command(FLAT_REVIEW, "Leaving flat review")

        # Down picks February; 18 and February is a boy. The focus stayed in the list.
        self.assertSaid(session.say_after("Down", "Febbraio"), "Febbraio")
        self.expected_texts = ("18", "Febbraio")
        said = self.confirm_in_flat_review(session, "notification Maschietto")
        self.assertSaid(said, "notification Maschietto.")
        self.assertNotIn("Femminuccia", " ".join(said), "the earlier result was announced again")
        session.command(FLAT_REVIEW, "Leaving flat review")

        # Re-reading the window finds the result where it shows.
        session.command(FLAT_REVIEW, "Entering flat review")
        lines = session.review_line("Maschietto")
        self.assertIn("CONFERMA", " ".join(lines[:-1]), f"the result read before CONFERMA: {lines}")
        session.command(FLAT_REVIEW, "Leaving flat review")

        # A wrong age typed and confirmed: the warning box is read in full.
        self.assertSaid(session.say_after("shift+Tab", "Età del Concepimento"), "Età del Concepimento")
        session.say_after("ctrl+a", "control")
        for digit in "99":
            session.say_after(digit, digit)
        self.expected_texts = ("99", "Febbraio")
        self.assertEqual(session.list_texts(), self.expected_texts)
        said = self.confirm_in_flat_review(session, r"alert ATTENZIONE.*OK push button")
        self.assertSaid(said, "alert ATTENZIONE.", AGE_WARNING, "OK push button.")

        # Enter answers the box, and the age list is back on 18.
        said = session.say_after("Return", r"Età del Concepimento editable combo box.*18")
        self.assertSaid(said, "Età del Concepimento editable combo box", "18")
        self.assertEqual(session.list_texts(), (FIRST_ENTRIES[0], "Febbraio"))


class ScreenReaderTest(ScreenReaderSessionCase):
    """The session at scale 1."""


class ScreenReaderAtScale2Test(ScreenReaderSessionCase):
    """The session with Qt's scale 2, where Orca's clicks land only if the extents are screen pixels."""

    SCALE = 2


del ScreenReaderSessionCase  # only its scales run

if __name__ == "__main__":
    unittest.main(verbosity=2)
