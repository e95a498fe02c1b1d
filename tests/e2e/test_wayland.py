#!/usr/bin/python3
"""End-to-end cases on a Wayland desktop: a headless weston, with and without its X server (XWayland).

Run with `/usr/bin/python3 test_wayland.py` (CTest runs it as e2e.WaylandTest).
With XWayland the program must choose X, where its window can be centred and
kept on top, and is driven with the X tools as on Xvfb; without it, or when
the user chose Wayland, it runs natively on Wayland and is driven through
AT-SPI as a screen reader or speech control does, and weston's screenshooter
takes a picture of the screen.
"""

import glob
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from brivana_window import PROGRAM, BrivanaSession  # noqa: E402
from harness import HarnessError, wait_until  # noqa: E402
from scenarios import SessionCase  # noqa: E402
from window_model import AGE_WARNING, WARNING_TITLE  # noqa: E402


class WaylandSession(BrivanaSession):
    """A session on a headless weston (its own runtime folder and socket), with XWayland if asked,
    a private session bus and the accessibility bus."""

    def __init__(self, xwayland):
        super().__init__()
        self.xwayland = xwayland

    def _start_services(self):
        self.env = self._base_environment()
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self._start_dbus()
        self._start_accessibility()
        self._start_weston()

    def _start_weston(self):
        socket = f"brivana-{os.getpid()}-{id(self)}"
        argv = [
            "weston",
            "--backend=headless-backend.so",
            f"--socket={socket}",
            "--use-pixman",  # draws the screen, so that it can be shot
            f"--width={harness.SCREEN_WIDTH}",
            f"--height={harness.SCREEN_HEIGHT}",
            "--idle-time=0",
            "--debug",  # lets weston-screenshooter take pictures
        ]
        if self.xwayland:
            argv.append("--xwayland")
        self._spawn("weston", argv)
        runtime = self.env["XDG_RUNTIME_DIR"]
        wait_until(lambda: os.path.exists(os.path.join(runtime, socket)), 15, "weston's socket")
        self.env["WAYLAND_DISPLAY"] = socket
        if self.xwayland:
            log = os.path.join(self.workdir, "weston.log")

            def x_display():
                with open(log, errors="replace") as text:
                    found = re.search(r"xserver listening on display (:\d+)", text.read())
                return found.group(1) if found else None

            self.display = wait_until(x_display, 15, "weston's X server")
            self.env["DISPLAY"] = self.display

    def open_program(self, environment=None):
        """Starts the program; with XWayland waits for its X window, without for its window on AT-SPI."""
        self.env.update(environment or {})
        if self.xwayland and not (environment or {}).get("QT_QPA_PLATFORM"):
            self.launch(PROGRAM)
        else:
            with open(self.app_log, "ab") as log:
                self.app = self._spawn("program", [PROGRAM], stdout=log, stderr=log)
        self.application_tree(timeout=30)
        return self

    def screenshot(self, label):
        """The whole Wayland screen, through weston's screenshooter (the X root window of XWayland
        does not hold the windows' pixels)."""
        before = set(glob.glob(os.path.join(self.workdir, "wayland-screenshot-*.png")))
        self.run(["weston-screenshooter"], timeout=20, cwd=self.workdir)
        taken = sorted(set(glob.glob(os.path.join(self.workdir, "wayland-screenshot-*.png"))) - before)
        if not taken:
            raise HarnessError("weston-screenshooter saved no picture")
        path = os.path.join(self.workdir, f"{len(self.screenshots):02d}-{label}.png")
        os.rename(taken[-1], path)
        self.screenshots.append(path)
        return path

    def result_image_names(self):
        return [node.name for node in self.application_tree().walk() if node.role == "image" and node.showing]

    def wait_for_result_name(self, name, timeout=10):
        wait_until(lambda: self.result_image_names() == [name], timeout, f"the result area to show {name}")


class WaylandTest(SessionCase):
    """The window appears, confirms and warns on a Wayland desktop, with and without XWayland."""

    def open_session(self, xwayland, environment=None):
        session = self.track(WaylandSession(xwayland))
        session.start()
        return session.open_program(environment)

    def confirm_through_assistive_technology(self, session):
        """18 and January, then 18 and February typed into the month list by speech control."""
        self.assertTrue(session.press())
        session.wait_for_result_name("Femminuccia")
        self.assertTrue(session.accessible_action("set-text", "Brivana", "Mese del Concepimento", "Febbraio")["done"])
        session.wait_for_list_texts(("18", "Febbraio"))
        self.assertTrue(session.press())
        session.wait_for_result_name("Maschietto")

    def warn_through_assistive_technology(self, session):
        """The age typed away, CONFERMA pressed, the box read and answered, the age list back on 18."""
        self.assertTrue(session.accessible_action("set-text", "Brivana", "Età del Concepimento", "99")["done"])
        pressing = session.start_pressing()
        box = session.message_box_node()
        if session.xwayland and not session.env.get("QT_QPA_PLATFORM"):
            session.wait_for_message_box()  # a window of its own on X
        self.assertTrue(session.finish_accessible_action(pressing, timeout=15)["done"])
        self.assertIn(AGE_WARNING, box.texts())
        self.assertIn(AGE_WARNING, session.panel_node().texts())
        session.screenshot("warning")
        self.assertTrue(session.press("OK"))
        wait_until(lambda: not self.message_box_showing(session), 10, "the message box to close")
        session.wait_for_list_texts(("18", "Febbraio"))

    @staticmethod
    def message_box_showing(session):
        return any(
            node.role in ("dialog", "alert") and node.name == WARNING_TITLE and node.showing
            for application in session.accessibility_tree()
            for node in application.walk()
        )

    def test_with_xwayland_the_window_is_an_x_window(self):
        # Xwayland on a compositor without input devices ends when sent
        # pointer input (XTEST), and the compositor gives no X window the
        # keyboard: the window is driven through AT-SPI, and seen on X.
        session = self.open_session(xwayland=True)
        self.assertEqual(len(session.visible_windows("Brivana")), 1)
        self.confirm_through_assistive_technology(session)
        self.warn_through_assistive_technology(session)
        self.assertEqual(session.message_boxes(), [])

    def test_without_x_the_window_runs_natively_on_wayland(self):
        session = self.open_session(xwayland=False)
        self.assertNotIn("DISPLAY", session.env)
        session.screenshot("started")
        self.confirm_through_assistive_technology(session)
        self.warn_through_assistive_technology(session)

    def test_a_user_who_chose_wayland_gets_wayland_even_beside_xwayland(self):
        session = self.open_session(xwayland=True, environment={"QT_QPA_PLATFORM": "wayland"})
        self.assertEqual(session.visible_windows("Brivana"), [], "the program chose X over the user's choice")
        self.confirm_through_assistive_technology(session)
        self.warn_through_assistive_technology(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
