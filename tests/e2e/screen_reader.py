"""A real screen reader on Brivana's session: Debian's Orca, headless, and what it says.

`ScreenReaderSession` is a `BrivanaSession` that starts Orca on the
session's display and accessibility bus before the program, with a settings
folder and a home of its own. No speech server is configured: Orca still
composes every utterance and hands it to Python's logger "speech", which a
customisation file (Orca loads orca-customizations.py from its settings
folder) routes to a file of the session, one utterance a line. What Orca said
is read from there.

A key is sent only once Orca has finished with the previous one: a key sent
while Orca still handles the one before can reach the program instead (Qt's
bridge stops waiting for Orca). `say_after` sends a key, waits for the
utterance it expects, then for Orca to fall silent.

Orca ignores SIGTERM while it waits for events; the session ends it with
SIGKILL, by the process group it started it in.
"""

import os
import re
import signal
import time

from brivana_window import BrivanaSession
from harness import HarnessError, scaled, wait_until

# Routes Orca's speech logger to a file, line-buffered; no speech server and
# no braille display, so that nothing else is started or waited for.
ORCA_CUSTOMIZATIONS = """\
import logging

import orca.settings

_speech_file = logging.FileHandler({speech_log!r}, encoding="utf-8")
_speech_file.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(_speech_file)

orca.settings.speechServerFactory = ""
orca.settings.enableBraille = False
"""

UTTERANCE = re.compile(r"^SPEECH OUTPUT: '(.*)'(?: \{.*\})?$")

# Orca has finished with a key once it has said nothing new for this long.
QUIET_SECONDS = 0.6

# Orca's desktop keyboard layout: its modifier is the keypad's Insert.
ORCA_MODIFIER = "KP_Insert"
FLAT_REVIEW = "KP_Subtract"  # enters and leaves flat review
REVIEW_TOP = f"{ORCA_MODIFIER}+KP_Home"  # the first line of the window
REVIEW_NEXT_LINE = "KP_Page_Up"
REVIEW_OBJECT = f"{ORCA_MODIFIER}+KP_Begin"  # the reviewed object, with its role
REVIEW_CLICK = "KP_Divide"  # a left click on the reviewed object


class KeyReachedProgram(Exception):
    """A key Orca took as its command also reached the program.

    Qt 6.4's bridge asks Orca about each key and waits 100 ms for the answer;
    when Orca, on a loaded machine, answers later, Qt hands the key to the
    program as well (and says "keyEventError" on its output): the keypad's
    "-" is typed into the focused list, its Page Up picks another entry, and
    the caret's move makes Orca leave flat review. Nothing the program does
    can prevent it: the attempt is spoiled, not failed.
    """


# Qt's words on the program's output for a key it handed on after 100 ms.
KEY_HANDED_ON = "keyEventError"


class ScreenReaderSession(BrivanaSession):
    """A Brivana session with Orca running, and what Orca said."""

    def __init__(self):
        super().__init__()
        self.orca = None
        self.speech_log = None
        self.commands_handed_on = []  # Orca's command keys that also reached the program

    def open(self, program=None, arguments=(), environment=None):
        """Starts the session and Orca, then the program (with `environment`,
        such as a scale, added to its environment only)."""
        self.start()
        self.start_orca()
        return super().open(program=program, arguments=arguments, environment=environment)

    def start(self):
        if not self.processes:
            super().start()
        return self

    def start_orca(self):
        prefs = os.path.join(self.workdir, "orca-settings")
        home = os.path.join(self.workdir, "orca-home")
        os.makedirs(prefs)
        os.makedirs(home)
        self.speech_log = os.path.join(self.workdir, "orca-speech.log")
        with open(os.path.join(prefs, "orca-customizations.py"), "w", encoding="utf-8") as customizations:
            customizations.write(ORCA_CUSTOMIZATIONS.format(speech_log=self.speech_log))
        environment = dict(
            self.env,
            HOME=home,
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
        )
        # Its debug output, kept with a failing case's logs, tells what it handled when.
        debug = os.path.join(self.workdir, "orca-debug.log")
        self.orca = self._spawn("orca", ["orca", "-u", prefs, "--debug-file", debug], env=environment)
        self.wait_for_speech(0, "Screen reader on", timeout=30)

    def close(self):
        # Orca ignores SIGTERM while it waits for events.
        if self.orca is not None and self.orca.poll() is None:
            try:
                os.killpg(self.orca.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.orca.wait()
        super().close()

    # What Orca said -----------------------------------------------------------

    def utterances(self):
        """Everything Orca has said so far, one utterance each."""
        try:
            with open(self.speech_log, encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        return [match.group(1) for match in map(UTTERANCE.match, lines) if match]

    def wait_for_speech(self, since, expected, timeout=20, instead=None):
        """Waits until Orca, after utterance number `since`, has said `expected`
        (a regular expression searched in the utterances joined by " | ") and has
        then fallen silent; returns what it said since. Saying `instead` (also a
        regular expression) ends the wait as well, for the caller to tell."""
        patterns = [re.compile(expected)] + ([re.compile(instead)] if instead else [])

        def said():
            text = " | ".join(self.utterances()[since:])
            if self.orca.poll() is not None:
                raise HarnessError(f"Orca ended with status {self.orca.returncode}")
            return any(pattern.search(text) for pattern in patterns)

        try:
            wait_until(said, timeout, f"Orca to say {expected!r}", interval=0.1)
        except HarnessError as error:
            raise HarnessError(f"{error}; it said {self.utterances()[since:]}") from None
        return self.wait_until_silent(since)

    def wait_until_silent(self, since):
        count = len(self.utterances())
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < scaled(QUIET_SECONDS):
            time.sleep(0.1)
            now = len(self.utterances())
            if now != count:
                count, quiet_since = now, time.monotonic()
        return self.utterances()[since:]

    def say_after(self, key, expected, timeout=20, instead=None):
        """Sends one key (or chord, "KP_Insert+KP_Begin") and returns what Orca
        said after it, once it has said `expected` (or `instead`) and fallen silent."""
        since = len(self.utterances())
        self.run(["xdotool", "key", key])
        return self.wait_for_speech(since, expected, timeout, instead)

    def keys_handed_on(self):
        return self.program_output().count(KEY_HANDED_ON)

    def command(self, key, expected, timeout=20, instead=None):
        """Sends one of Orca's commands, as say_after, noting it when Qt handed
        it to the program as well."""
        handed_on = self.keys_handed_on()
        said = self.say_after(key, expected, timeout, instead)
        if self.keys_handed_on() != handed_on:
            self.commands_handed_on.append(key)
        return said

    def check_commands_kept_from_program(self, expected_texts):
        """Raises KeyReachedProgram when one of Orca's commands reached the
        program, as far as can be seen: Qt said so, or the lists changed."""
        texts = self.list_texts()
        if self.commands_handed_on or texts != tuple(expected_texts):
            raise KeyReachedProgram(
                f"Orca's commands {self.commands_handed_on} reached the program; the lists show {texts}"
            )

    # Flat review ----------------------------------------------------------------

    def review_line(self, wanted, max_lines=10):
        """In flat review, moves to the window's first line, then line by line
        until Orca reads a line holding `wanted`; returns the lines read."""
        read = [" ".join(self.command(REVIEW_TOP, r"\S"))]
        while wanted not in read[-1]:
            try:
                if len(read) > max_lines:
                    raise HarnessError(f"more than {max_lines} lines")
                # Past the last line Orca says nothing.
                read.append(" ".join(self.command(REVIEW_NEXT_LINE, r"\S", timeout=5)))
            except HarnessError as error:
                raise HarnessError(f"flat review found no line with {wanted!r} ({error}); it read {read}") from None
        return read
