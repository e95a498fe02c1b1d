"""The program reads no file of the user's, writes none, and talks only to the X display.

Runs the program under strace on a private Xvfb (no window manager, a session
bus address naming no bus) with an empty home folder, uses it the way a person does (a result, both
warnings answered, the pointer over every area), then reads the trace:

- no open for writing, and no creating, removing or renaming of anything,
  outside the toolkit's runtime folder (XDG_RUNTIME_DIR);
- in the home folder, nothing touched but the toolkit's own configuration
  and cache places (X resources, fonts, cursor themes, Qt's logging rules);
- no file opened outside the system's folders and the program's own;
- no socket but the one to the X display.

    python3 file_and_socket_use_test.py PROGRAM
"""

import os
import re
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import harness  # noqa: E402
from harness import scaled, wait_until  # noqa: E402

PROGRAM = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/brivana")

# Places of the client area, in pixels.
CONFIRM = (48, 96)
TOP_BAND = (130, 45)
RESULT_AREA = (134, 200)
AGE_LIST_TEXT = (186, 26)
MONTH_LIST_TEXT = (186, 66)

SYSTEM_PREFIXES = ("/usr/", "/lib/", "/lib64/", "/etc/", "/proc/", "/sys/", "/dev/", "/var/cache/fontconfig/")
# Read by the toolkit's D-Bus library to name the machine.
SYSTEM_FILES = ("/var/lib/dbus/machine-id", "/etc/machine-id")
# What Xlib, fontconfig, the cursor theme loader and Qt look for in a home folder.
TOOLKIT_HOME_PATTERNS = [
    r"\.Xauthority$",
    r"\.Xdefaults(-.*)?$",
    r"\.icons(/.*)?$",
    r"\.fonts(\.conf(\.d)?)?(/.*)?$",
    r"\.fontconfig(/.*)?$",
    r"\.cache/fontconfig(/.*)?$",
    r"\.config/fontconfig(/.*)?$",
    r"\.local/share/fonts(/.*)?$",
    r"\.config/QtProject/qtlogging\.ini$",
    r"\.XCompose$",
    r"\.config/XCompose$",
    r"\.local/share/icons(/.*)?$",
]

OPEN_CALLS = {"open", "openat", "openat2", "creat"}
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
CHANGING_CALLS = {
    "mkdir", "mkdirat", "unlink", "unlinkat", "rmdir", "rename", "renameat", "renameat2",
    "link", "linkat", "symlink", "symlinkat", "truncate", "chmod", "fchmodat", "chown",
    "fchownat", "lchown", "utimensat", "utimes", "mknod", "mknodat",
}  # fmt: skip


def parse_trace(path):
    """Yields (pid, call, arguments, result) for every finished call of the trace."""
    pending = {}
    line_pattern = re.compile(r"^(\d+) +(.*)$")
    call_pattern = re.compile(r"^(\w+)\((.*)\) += (.*)$")
    with open(path, errors="replace") as trace:
        for raw in trace:
            match = line_pattern.match(raw.rstrip("\n"))
            if not match:
                continue
            pid, text = int(match.group(1)), match.group(2)
            if text.endswith("<unfinished ...>"):
                pending[pid] = text[: -len("<unfinished ...>")].rstrip()
                continue
            resumed = re.match(r"^<\.\.\. \w+ resumed>(.*)$", text)
            if resumed:
                text = pending.pop(pid, "") + resumed.group(1)
            call = call_pattern.match(text)
            if call:
                yield pid, call.group(1), call.group(2), call.group(3)


def quoted_paths(arguments):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', arguments)


class Run:
    """The program under strace on a bare X display (no window manager, no session bus), with an empty home."""

    def __init__(self):
        self.session = harness.Session(bare=True)
        self.home = None
        self.runtime = None
        self.trace = None

    @property
    def display(self):
        return self.session.display

    def start(self):
        session = self.session.start()
        self.home = os.path.join(session.workdir, "home")
        os.makedirs(self.home)
        self.runtime = session.env["XDG_RUNTIME_DIR"]
        self.trace = os.path.join(session.workdir, "trace.txt")
        # Nothing of a desktop: only what the toolkit needs to reach the display,
        # and the bare session's word that there is no session bus (left unset,
        # libdbus would have dbus-launch start one, where it is installed).
        sanitizer_settings = {
            key: value for key, value in session.env.items() if key.startswith(("ASAN_", "UBSAN_", "LSAN_"))
        }
        session.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": session.display,
            "DBUS_SESSION_BUS_ADDRESS": session.env["DBUS_SESSION_BUS_ADDRESS"],
            "LANG": "C.UTF-8",
            **sanitizer_settings,
        }
        strace = ["strace", "-f", "-qq", "-e", "signal=none", "-e", "trace=%file,%network,execve", "-o", self.trace]
        session.launch(PROGRAM, timeout=60, wrapper=strace)

    def type_over(self, point, text):
        self.session.click_at(*point)
        self.session.chord("ctrl", "a")
        self.session.type_text(text, delay_ms=20)

    def answer_warning(self, key):
        session = self.session
        wait_until(lambda: session.visible_windows("ATTENZIONE"), 20, "the warning box")
        session.key(key)
        wait_until(lambda: not session.visible_windows("ATTENZIONE"), 20, "the warning box to close")

    def use_like_a_person(self):
        session = self.session
        session.click_at(*CONFIRM)  # a result picture
        session.move_to(*RESULT_AREA)
        session.move_to(*TOP_BAND)  # clears it
        self.type_over(AGE_LIST_TEXT, "abc")
        session.click_at(*CONFIRM)
        self.answer_warning("Return")
        self.type_over(MONTH_LIST_TEXT, "xyz")
        session.click_at(*CONFIRM)
        self.answer_warning("Escape")
        session.move_to(*CONFIRM)  # the hand cursor
        session.move_to(*RESULT_AREA)

    def program_pid(self):
        for pid, call, arguments, result in parse_trace(self.trace):
            if call == "execve" and result.startswith("0"):
                return pid
        raise AssertionError("the trace shows no start of the program")

    def close(self):
        # The program is ended on its own first, so that strace sees it to the end.
        traced = self.session.app
        if traced is not None and traced.poll() is None:
            try:
                os.kill(self.program_pid(), signal.SIGTERM)
                traced.wait(timeout=scaled(30))
            except (AssertionError, ProcessLookupError, subprocess.TimeoutExpired):
                pass  # ending the session ends whatever is left
        self.session.close()

    def discard(self):
        self.session.discard()


class FileAndSocketUseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_ = Run()
        try:
            cls.run_.start()
            cls.run_.use_like_a_person()
        finally:
            cls.run_.close()
        cls.calls = list(parse_trace(cls.run_.trace))
        cls.program_dir = os.path.dirname(os.path.realpath(PROGRAM)) + "/"
        cls.program_pids = cls.own_pids()

    @classmethod
    def tearDownClass(cls):
        cls.run_.discard()

    @classmethod
    def own_pids(cls):
        """The program and its threads: every traced pid that did not start another program."""
        others = {pid for pid, call, _, result in cls.calls if call == "execve" and pid != cls.run_.program_pid()}
        return {pid for pid, _, _, _ in cls.calls} - others

    def inside(self, path, folder):
        return os.path.abspath(path).startswith(folder.rstrip("/") + "/") or os.path.abspath(path) == folder

    def test_trace_covers_the_session(self):
        # A trace that missed the session would pass every other check.
        opened = [paths for _, call, arguments, _ in self.calls if call in OPEN_CALLS for paths in quoted_paths(arguments)]
        self.assertTrue(any("libQt6Widgets" in path for path in opened), "the trace shows no start of the toolkit")
        self.assertTrue(
            any(call == "connect" and "X11-unix" in arguments for _, call, arguments, _ in self.calls),
            "the trace shows no connection to the display",
        )

    def test_opens_nothing_for_writing_outside_the_runtime_folder(self):
        offending = []
        for pid, call, arguments, result in self.calls:
            if call not in OPEN_CALLS:
                continue
            writes = call == "creat" or any(flag in arguments for flag in WRITE_FLAGS)
            for path in quoted_paths(arguments)[:1]:
                if writes and path != "/dev/null" and not self.inside(path, self.run_.runtime):
                    offending.append(f"{pid} {call}({arguments}) = {result}")
        self.assertEqual(offending, [])

    def test_creates_removes_or_renames_nothing_outside_the_runtime_folder(self):
        offending = []
        for pid, call, arguments, result in self.calls:
            if call in CHANGING_CALLS:
                paths = quoted_paths(arguments)
                if not paths or not all(self.inside(path, self.run_.runtime) for path in paths):
                    offending.append(f"{pid} {call}({arguments}) = {result}")
        self.assertEqual(offending, [])

    def test_touches_only_the_toolkits_own_places_in_the_home_folder(self):
        offending = set()
        home = self.run_.home
        for _, call, arguments, _ in self.calls:
            for path in quoted_paths(arguments):
                if self.inside(path, home) and os.path.abspath(path) != home:
                    relative = os.path.relpath(os.path.abspath(path), home)
                    if not any(re.match(pattern, relative) for pattern in TOOLKIT_HOME_PATTERNS):
                        offending.add(f"{call} {relative}")
        self.assertEqual(sorted(offending), [])

    def test_opens_no_file_outside_the_system_and_its_own_folder(self):
        offending = set()
        for pid, call, arguments, result in self.calls:
            if call not in OPEN_CALLS or result.startswith("-1") or pid not in self.program_pids:
                continue
            for path in quoted_paths(arguments)[:1]:
                path = os.path.abspath(path)
                allowed = (
                    path.startswith(SYSTEM_PREFIXES)
                    or path in SYSTEM_FILES
                    or self.inside(path, self.run_.runtime)
                    or path.startswith(self.program_dir)
                )
                if not allowed:
                    offending.add(path)
        self.assertEqual(sorted(offending), [])

    def test_no_socket_but_the_displays(self):
        display_socket = f"/tmp/.X11-unix/X{self.run_.display.lstrip(':')}"
        offending = []
        for pid, call, arguments, result in self.calls:
            if pid not in self.program_pids:
                continue
            if call == "socket" and not arguments.startswith(("AF_UNIX", "AF_LOCAL")):
                offending.append(f"{call}({arguments}) = {result}")
            elif call in ("connect", "sendto", "sendmsg") and "sun_path=" in arguments:
                if display_socket not in arguments:
                    offending.append(f"{call}({arguments}) = {result}")
            elif call in ("connect", "bind", "listen") and "sun_path=" not in arguments:
                offending.append(f"{call}({arguments}) = {result}")
        self.assertEqual(offending, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
