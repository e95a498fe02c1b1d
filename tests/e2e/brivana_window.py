"""What a person sees of Brivana's window on Linux, read from outside, and how they use it.

`BrivanaSession` is a harness `Session` with the window's shared gestures and
checks (window_model): it compares the result area with the embedded artwork
(exported by brivana_export_artwork), reads what the lists, the panel and
the message box say over AT-SPI, and closes the window as a Linux user does.
"""

import atexit
import functools
import os
import shutil
import subprocess
import tempfile

from PIL import Image

import harness
from harness import HarnessError, wait_until
from window_model import (  # noqa: F401  (the window's facts, for the modules that import them from here)
    AGE_LIST_POINT,
    AGE_WARNING,
    AGES,
    BOTTOM_BAND_POINT,
    CLIENT_SIZE,
    CONFIRM_LABEL,
    CONFIRM_POINT,
    MONTH_WARNING,
    MONTHS,
    RESULT_POINT,
    TOP_BAND_POINTS,
    WARNING_TITLE,
    WindowSession,
    blue_bar_share,
)

PROGRAM = os.environ.get("BRIVANA_PROGRAM", "build/brivana")
EXPORT_ARTWORK = os.environ.get("BRIVANA_EXPORT_ARTWORK", "")


@functools.lru_cache(maxsize=1)
def reference_artwork():
    """The embedded pictures as files: bitmaps 101 and 102, the hand cursor and the background."""
    if not EXPORT_ARTWORK:
        raise HarnessError("BRIVANA_EXPORT_ARTWORK does not name the artwork export tool")
    directory = tempfile.mkdtemp(prefix="brivana-e2e-art-")
    atexit.register(shutil.rmtree, directory, True)
    subprocess.run(
        [EXPORT_ARTWORK, "references", directory],
        check=True,
        timeout=harness.scaled(60),
        env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
    )

    def load(name):
        with Image.open(os.path.join(directory, name)) as image:
            return image.copy()

    with open(os.path.join(directory, "cursor-101.hotspot")) as hotspot:
        hand_hotspot = tuple(int(value) for value in hotspot.read().split())
    return {
        "Male": load("bitmap-101.png"),
        "Female": load("bitmap-102.png"),
        "hand": load("cursor-101.png"),
        "hand_hotspot": hand_hotspot,
        "background": load("background.jpg"),
    }


def _is_combo(node):
    return node.role == "combo box"


class BrivanaSession(WindowSession, harness.Session):
    """A session that runs Brivana and reads its window the way a user sees it."""

    def open(self, program=None, arguments=(), environment=None):
        """Starts the session and the program (with `environment` added to its
        environment) and waits for its window, focused and on the accessibility bus."""
        self.start()
        self.env.update(environment or {})
        self.launch(program or PROGRAM, arguments=arguments)
        wait_until(self.has_focus, 15, "the window to have the keyboard focus")
        self.application_tree()
        return self

    reference_artwork = staticmethod(reference_artwork)

    def after_window_move(self):
        self.sync()

    # The lists -----------------------------------------------------------------

    def combo_boxes(self, tree=None):
        """The age list and the month list, in that order (the age list lies above)."""
        tree = tree or self.application_tree()
        combos = [node for node in tree.walk() if _is_combo(node) and node.showing]
        if len(combos) != 2:
            raise HarnessError(f"expected two lists on the accessibility bus, found {combos}")
        return sorted(combos, key=lambda node: (node.extents or [0, 0])[1])

    @staticmethod
    def shown_text(combo):
        """The text a list shows: its edit field's text, or its name."""
        for node in combo.walk():
            if node is not combo and node.text is not None and node.role in ("text", "entry"):
                return node.text
        return combo.name

    @staticmethod
    def entries(combo):
        for node in combo.walk():
            if node.role == "list":
                return [child.name for child in node.children]
        return None

    def list_texts(self):
        age, month = self.combo_boxes()
        return self.shown_text(age), self.shown_text(month)

    def replace_text(self, text):
        """Selects the focused list's text and types over it (empty text deletes it)."""
        self.chord("ctrl", "a")
        if text:
            self.type_text(text)
        else:
            self.key("BackSpace")
        wait_until(lambda: text in self.list_texts(), 10, f"a list to show the typed text {text!r}", interval=0.2)

    # The result and the warnings --------------------------------------------------

    def result_accessible_names(self, tree=None):
        tree = tree or self.application_tree()
        return [node.name for node in tree.walk() if node.showing and node.role != "application"]

    def message_box_node(self):
        """The message box as the accessibility bus shows it, waited for."""

        def find():
            for application in self.accessibility_tree():
                for node in application.walk():
                    if node.role in ("dialog", "alert") and node.name == WARNING_TITLE and node.showing:
                        return node
            return None

        return wait_until(find, 15, "the message box on the accessibility bus", interval=0.3)

    def panel_showing(self):
        return self.panel_node().showing

    def panel_node(self, tree=None):
        tree = tree or self.application_tree()
        panels = [node for node in tree.walk() if node.name == WARNING_TITLE and node.role not in ("dialog", "alert")]
        if not panels:
            raise HarnessError("the warning panel is not on the accessibility bus")
        return panels[0]

    # Assistive technology --------------------------------------------------------

    def start_pressing(self, name="CONFERMA"):
        """Starts pressing a button of the program through its accessible action, as a screen reader does."""
        return self.start_accessible_action("press", "Brivana", "push button", name)

    def press(self, name="CONFERMA"):
        """Presses a button through its accessible action; returns what the call returned."""
        return self.finish_accessible_action(self.start_pressing(name), what=f"pressing {name}")["done"]

    # Closing ----------------------------------------------------------------------

    def close_window_with_keys(self):
        """Alt+F4, which the window manager turns into a close request to the focused window."""
        wait_until(self.has_focus, 10, "the window to have the keyboard focus before Alt+F4")
        self.chord("alt", "F4")
