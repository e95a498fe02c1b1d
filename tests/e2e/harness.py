"""Runs Brivana on a private X display and drives it only from outside.

A `Session` owns, for one test case: a virtual X server (Xvfb, 96 dpi), the
openbox window manager, a private D-Bus session bus with the accessibility bus
switched on, and the program under test. Input goes in as real X events
(xdotool); everything is read from outside: screenshots of the root window,
window properties (xprop, xwininfo), the pointer's cursor image (XFixes) and
the accessibility tree over AT-SPI.

After each input step the harness waits until the program has taken the
events (`Session.sync`, a ping round trip through the X server); what the
program then shows is waited for where it is checked, never slept for.

Every process a session starts runs in its own process group and is ended by
`close()` (also when the test process is stopped by SIGTERM, SIGHUP or
SIGINT: importing this module installs handlers that end every live session
first); every wait has a deadline. Timeouts are multiplied by the
environment variable BRIVANA_E2E_TIMEOUT_SCALE (default 1), so that slow
builds (sanitizers) can be given more time without touching the tests.
"""

import ctypes
import ctypes.util
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # the interpreter that has python3-pyatspi
TIMEOUT_SCALE = float(os.environ.get("BRIVANA_E2E_TIMEOUT_SCALE", "1"))

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768

# A session bus address that names no bus: libdbus knows no transport called
# "disabled" and fails to connect at once, instead of the X11 autolaunch
# (dbus-launch, where installed) it tries when the variable is unset.
NO_SESSION_BUS = "disabled:"


class HarnessError(AssertionError):
    """The program or its surroundings did not do what a step waited for."""


def scaled(seconds):
    return seconds * TIMEOUT_SCALE


def wait_until(probe, timeout, what, interval=0.05):
    """Calls probe until it returns something true; returns that value.

    Raises HarnessError naming `what` when `timeout` seconds (scaled) pass first.
    """
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {scaled(timeout):.0f} s waiting for {what}")
        time.sleep(interval)


# --- The cursor image, through XFixes ----------------------------------------


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def _load_xlibs():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [
        ctypes.c_void_p,
        ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_int),
    ]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    return x11, xfixes


class CursorImage:
    """The pointer's current cursor: size, hotspot and straight-alpha RGBA pixels."""

    def __init__(self, width, height, hotspot, rgba):
        self.width = width
        self.height = height
        self.hotspot = hotspot
        self.rgba = rgba  # bytes, width * height * 4

    def to_image(self):
        return Image.frombytes("RGBA", (self.width, self.height), self.rgba)

    def difference(self, image, hotspot):
        """Mean per-channel difference from a reference RGBA picture with its hotspot.

        Returns None when sizes or hotspots differ: then it is another cursor.
        """
        if (self.width, self.height) != image.size or self.hotspot != tuple(hotspot):
            return None
        ours = self.to_image().getdata()
        theirs = image.convert("RGBA").getdata()
        total = 0
        for (r1, g1, b1, a1), (r2, g2, b2, a2) in zip(ours, theirs):
            if a1 == 0 and a2 == 0:
                continue  # colour under full transparency does not show
            total += abs(r1 - r2) + abs(g1 - g2) + abs(b1 - b2) + abs(a1 - a2)
        return total / (self.width * self.height * 4)

    def same_as(self, other):
        return (
            (self.width, self.height, self.hotspot) == (other.width, other.height, other.hotspot)
            and self.rgba == other.rgba
        )

    def __repr__(self):
        return f"CursorImage({self.width}x{self.height}, hotspot {self.hotspot})"


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def request_close(display_name, window):
    """Asks the window manager to close a window, as a taskbar's "Close" does (_NET_CLOSE_WINDOW)."""
    x11, _ = _load_xlibs()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
        event.xclient.format = 32
        event.xclient.data[0] = 0  # timestamp: now
        event.xclient.data[1] = 2  # source: a pager or taskbar
        substructure_redirect_and_notify = (1 << 20) | (1 << 19)
        root = x11.XDefaultRootWindow(display)
        x11.XSendEvent(display, root, 0, substructure_redirect_and_notify, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


def _note_x_error(_display, _event):
    """Notes an X error instead of Xlib's default, which ends the process."""
    _x_errors.append(True)
    return 0


_x_error_handler = _XErrorHandler(_note_x_error)


def ping(display_name, window, timeout):
    """Sends the window manager's ping (_NET_WM_PING) to a window and waits for the answer.

    A client answers a ping when it takes the ping from its queue of X events,
    so an answer means it has taken every event sent to it before. Returns
    False at once when the window does not take part in the protocol; raises
    HarnessError when it does and stays silent for `timeout` seconds (scaled).
    """
    x11, _ = _load_xlibs()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XGetWMProtocols.argtypes = [
        ctypes.c_void_p,
        ctypes.c_ulong,
        ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
        ctypes.POINTER(ctypes.c_int),
    ]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSetErrorHandler.argtypes = [_XErrorHandler]
    x11.XSetErrorHandler(_x_error_handler)
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")

    def window_exists():
        # A window that has gone (the program closed it) answers no more pings.
        del _x_errors[:]
        protocols, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        found = x11.XGetWMProtocols(display, int(window), ctypes.byref(protocols), ctypes.byref(count))
        x11.XSync(display, 0)
        if found:
            x11.XFree(protocols)
        return not _x_errors

    try:
        ping_atom = x11.XInternAtom(display, b"_NET_WM_PING", 0)
        protocols, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
        del _x_errors[:]
        found = x11.XGetWMProtocols(display, int(window), ctypes.byref(protocols), ctypes.byref(count))
        x11.XSync(display, 0)
        if not found or _x_errors:
            return False
        supported = any(protocols[index] == ping_atom for index in range(count.value))
        x11.XFree(protocols)
        if not supported:
            return False
        root = x11.XDefaultRootWindow(display)
        # Clients answer to the root window for structure (Qt) or substructure
        # (Wine, Xlib programs) notifications: listen for both.
        structure_notify, substructure_notify = 1 << 17, 1 << 19
        x11.XSelectInput(display, root, structure_notify | substructure_notify)
        token = int(time.monotonic() * 1000) & 0x7FFFFFFF  # told apart from earlier pings
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = ping_atom
        event.xclient.data[1] = token
        event.xclient.data[2] = int(window)
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        deadline = time.monotonic() + scaled(timeout)
        answer = _XEvent()
        while True:
            while x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(answer))
                reply = answer.xclient
                if (
                    reply.type == 33
                    and reply.window == root
                    and reply.data[0] == ping_atom
                    and reply.data[1] == token
                    and reply.data[2] == int(window)
                ):
                    return True
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise HarnessError(f"window {window} did not answer a ping within {scaled(timeout):.0f} s")
            if not select.select([x11.XConnectionNumber(display)], [], [], min(remaining, 0.2))[0]:
                if not window_exists():
                    return False
    finally:
        x11.XCloseDisplay(display)


def read_cursor(display_name):
    x11, xfixes = _load_xlibs()
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not xfixes.XFixesQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise HarnessError("the X server has no XFixes extension")
        pointer = xfixes.XFixesGetCursorImage(display)
        if not pointer:
            raise HarnessError("XFixesGetCursorImage returned nothing")
        try:
            cursor = pointer.contents
            width, height = cursor.width, cursor.height
            rgba = bytearray(width * height * 4)
            for index in range(width * height):
                argb = cursor.pixels[index] & 0xFFFFFFFF
                alpha = argb >> 24
                red, green, blue = (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF
                if alpha:  # XFixes gives premultiplied colour
                    red, green, blue = (min(255, c * 255 // alpha) for c in (red, green, blue))
                rgba[index * 4 : index * 4 + 4] = bytes((red, green, blue, alpha))
            return CursorImage(width, height, (cursor.xhot, cursor.yhot), bytes(rgba))
        finally:
            x11.XFree(pointer)
    finally:
        x11.XCloseDisplay(display)


# --- Accessibility tree --------------------------------------------------------


class AccessibleNode:
    def __init__(self, data, parent=None):
        self.role = data["role"]
        self.name = data["name"]
        self.description = data.get("description", "")
        self.states = set(data["states"])
        self.text = data["text"]
        self.actions = data.get("actions", [])
        self.extents = data["extents"]
        self.parent = parent
        self.children = [AccessibleNode(child, self) for child in data["children"]]

    @property
    def showing(self):
        return "showing" in self.states

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None, showing=None):
        return [
            node
            for node in self.walk()
            if (role is None or node.role == role)
            and (name is None or node.name == name)
            and (showing is None or node.showing == showing)
        ]

    def texts(self):
        """Every name and text in this subtree, for matching what a screen reader would say."""
        found = []
        for node in self.walk():
            for value in (node.name, node.text):
                if value:
                    found.append(value)
        return found

    def __repr__(self):
        return f"<{self.role} {self.name!r} text={self.text!r} states={sorted(self.states)}>"


# --- The session ---------------------------------------------------------------


_live_sessions = set()


def _end_live_sessions(signum, _frame):
    """Ends every session's processes when the test runner itself is stopped."""
    for session in list(_live_sessions):
        session.close()
    os._exit(128 + signum)


for _signal in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
    signal.signal(_signal, _end_live_sessions)


class Session:
    """One private X display with a window manager, an accessibility bus and the program.

    A bare session has the X display alone: no window manager, and a session
    bus address that says plainly there is no bus, so that nothing starts one.
    """

    def __init__(self, bare=False):
        self.bare = bare
        self.workdir = tempfile.mkdtemp(prefix="brivana-e2e-")
        self.processes = []  # (name, Popen), in start order
        self.screenshots = []  # paths inside workdir, in the order taken
        self.display = None
        self.env = None
        self.app = None
        self.app_log = os.path.join(self.workdir, "program.log")
        self.window = None

    # Starting and ending ---------------------------------------------------

    def start(self):
        _live_sessions.add(self)
        try:
            self._start_services()
        except BaseException:
            self.close()
            raise
        return self

    def _start_services(self):
        """The display and whatever runs beside it; a session of another kind starts its own."""
        self._start_xvfb()
        if self.bare:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = NO_SESSION_BUS
        else:
            self._start_dbus()
            self._start_window_manager()
            self._start_accessibility()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, name, argv, **options):
        """Starts a process of this session (in its own process group, logged to <name>.log)."""
        log = open(os.path.join(self.workdir, f"{name}.log"), "wb")
        options.setdefault("stdout", log)
        options.setdefault("stderr", log)
        options.setdefault("env", self.env)
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True, **options)
        log.close()
        self.processes.append((name, process))
        return process

    def _base_environment(self):
        # The program gets a clean environment: no desktop's variables leak in,
        # only the sanitizers' settings of a sanitizer build.
        keep = ("PATH", "HOME", "USER", "LOGNAME")
        env = {
            key: value
            for key, value in os.environ.items()
            if key in keep or key.startswith(("ASAN_", "UBSAN_", "LSAN_"))
        }
        runtime = os.path.join(self.workdir, "runtime")
        config = os.path.join(self.workdir, "config")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(config)
        env.update(
            LANG="C.UTF-8",
            XDG_RUNTIME_DIR=runtime,
            XDG_CONFIG_HOME=config,
            XDG_SESSION_TYPE="x11",
            NO_AT_BRIDGE="0",
        )
        return env

    def _start_xvfb(self):
        self.env = self._base_environment()
        reader, writer = os.pipe()
        try:
            self._spawn(
                "xvfb",
                [
                    "Xvfb",
                    "-displayfd",
                    str(writer),
                    "-screen",
                    "0",
                    f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                    "-dpi",
                    "96",
                    "-nolisten",
                    "tcp",
                    "-noreset",
                ],
                pass_fds=(writer,),
            )
            os.close(writer)
            writer = None
            number = self._read_line(reader, 15, "Xvfb to report its display number")
        finally:
            if writer is not None:
                os.close(writer)
            os.close(reader)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    @staticmethod
    def _read_line(fd, timeout, what):
        deadline = time.monotonic() + scaled(timeout)
        data = b""
        while b"\n" not in data:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise HarnessError(f"timed out waiting for {what}")
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    raise HarnessError(f"{what}: the process ended first")
                data += chunk
        return data.split(b"\n", 1)[0].decode().strip()

    def _start_dbus(self):
        reader, writer = os.pipe()
        try:
            self._spawn(
                "dbus",
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={writer}"],
                pass_fds=(writer,),
            )
            os.close(writer)
            writer = None
            address = self._read_line(reader, 15, "the session bus to report its address")
        finally:
            if writer is not None:
                os.close(writer)
            os.close(reader)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_until(
            lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
            15,
            "openbox to manage the screen",
        )

    def _start_accessibility(self):
        self._spawn("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

        def bus_ready():
            reply = self.run(
                [
                    "dbus-send",
                    "--session",
                    "--print-reply",
                    "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.NameHasOwner",
                    "string:org.a11y.Bus",
                ],
                check=False,
            )
            return "boolean true" in reply

        wait_until(bus_ready, 15, "the accessibility bus")
        # What a running screen reader does: programs started from now on
        # expose their widgets.
        self.run(
            [
                "dbus-send",
                "--session",
                "--print-reply",
                "--dest=org.a11y.Bus",
                "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set",
                "string:org.a11y.Status",
                "string:IsEnabled",
                "variant:boolean:true",
            ]
        )

    def close(self):
        """Ends every process of the session, the program first, the X server last."""
        for name, process in reversed(self.processes):
            self._end(process)
        self.processes = []
        _live_sessions.discard(self)

    @staticmethod
    def _end(process):
        if process.poll() is None:
            for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    process.wait(timeout=grace)
                    break
                except subprocess.TimeoutExpired:
                    continue
        else:
            # The leader has ended; helpers it started may still run in its group.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass

    def discard(self):
        shutil.rmtree(self.workdir, ignore_errors=True)

    def keep_artifacts(self, directory):
        """Copies the screenshots and logs of this session into `directory`; returns their paths."""
        os.makedirs(directory, exist_ok=True)
        kept = []
        for name in sorted(os.listdir(self.workdir)):
            source = os.path.join(self.workdir, name)
            if os.path.isfile(source) and (name.endswith(".png") or name.endswith(".log")):
                target = os.path.join(directory, name)
                shutil.copyfile(source, target)
                kept.append(target)
        return kept

    # Commands -----------------------------------------------------------------

    def run(self, argv, check=True, timeout=10, input_text=None, cwd=None):
        """Runs a short command on this session's display and bus (in `cwd`, if given); returns its output."""
        try:
            completed = subprocess.run(
                argv,
                env=self.env,
                cwd=cwd,
                input=input_text,
                capture_output=True,
                text=True,
                timeout=scaled(timeout),
            )
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{argv[0]} did not finish within {scaled(timeout):.0f} s: {argv}")
        if check and completed.returncode != 0:
            raise HarnessError(f"{argv} failed ({completed.returncode}): {completed.stderr.strip()}")
        return completed.stdout

    # The program ----------------------------------------------------------------

    def launch(self, program, title="Brivana", timeout=30, wrapper=(), arguments=()):
        """Starts the program (under `wrapper`, a command such as strace, if given;
        with `arguments` on its command line) and waits for its one visible
        top-level window."""
        with open(self.app_log, "ab") as log:
            self.app = self._spawn(
                "program", [*wrapper, program, *arguments], stdout=log, stderr=subprocess.STDOUT
            )

        def mapped_window():
            if self.app.poll() is not None:
                raise HarnessError(f"the program ended with status {self.app.returncode} before showing a window")
            windows = self.visible_windows(title)
            return windows[0] if windows else None

        self.window = wait_until(mapped_window, timeout, f'a visible window titled "{title}"')
        self.sync()
        return self.window

    def visible_windows(self, title):
        output = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], check=False)
        return [line.strip() for line in output.splitlines() if line.strip()]

    def wait_for_exit(self, timeout=20):
        try:
            return self.app.wait(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            active = self.run(["xdotool", "getactivewindow"], check=False).strip() or "none"
            mapped = "still" if self.window in self.visible_windows(".*") else "not"
            raise HarnessError(
                f"the program still runs {scaled(timeout):.0f} s after it was asked to close "
                f"(its window {self.window} is {mapped} mapped, the active window is {active})"
            ) from None

    def program_output(self):
        with open(self.app_log, "rb") as log:
            return log.read().decode(errors="replace")

    def wait_idle(self, seconds=0.3):
        """Lets `seconds` (scaled) pass: only where time itself matters, such as a
        pause longer than the double-click interval. To wait for the program,
        use sync() or wait for the state that is due."""
        time.sleep(scaled(seconds))

    def sync(self, timeout=10):
        """Waits until the program has taken every X event sent to its window so far.

        Two pings in turn: a client answers a ping as it reads it from its
        event queue and hands the input read before it to its widgets right
        after, so the second answer comes once the first batch was delivered.
        What the program then draws is waited for where it is checked. Does
        nothing before the program's window is known, or for a window that does
        not answer pings.
        """
        if self.window is None:
            return
        for _ in range(2):
            if not ping(self.display, self.window, timeout):
                return

    # Window properties ------------------------------------------------------

    def geometry(self, window=None):
        """The client area of a window: absolute x, y, width, height."""
        info = self.run(["xwininfo", "-id", window or self.window])
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (
            int(values["Absolute upper-left X"]),
            int(values["Absolute upper-left Y"]),
            int(values["Width"]),
            int(values["Height"]),
        )

    def property(self, name, window=None):
        """The raw xprop text of one property of a window (or of the root window with window='root')."""
        target = ["-root"] if window == "root" else ["-id", window or self.window]
        output = self.run(["xprop", *target, name], check=False)
        _, _, value = output.partition("=")
        if not value:
            _, _, value = output.partition(":")
        return value.strip()

    def atom_list(self, name, window=None):
        return [item.strip() for item in self.property(name, window).split(",") if item.strip()]

    def integers(self, name, window=None):
        values = []
        for item in self.property(name, window).split(","):
            item = item.strip()
            if item:
                values.append(int(item, 0))
        return values

    # Input ------------------------------------------------------------------

    def key(self, *keys, delay_ms=40):
        self.run(["xdotool", "key", "--delay", str(delay_ms), *keys])
        self.sync()

    def chord(self, modifier, key):
        """Holds a modifier while pressing a key, as a hand does: modifier down, key, modifier up.

        Sent as one xdotool chord ("alt+F4"), such a press was now and then
        missed by the window manager; held apart, it never was.
        """
        self.run(["xdotool", "keydown", modifier])
        self.wait_idle(0.1)
        self.run(["xdotool", "key", key])
        self.wait_idle(0.1)
        self.run(["xdotool", "keyup", modifier])
        self.sync()

    def type_text(self, text, delay_ms=40):
        self.run(["xdotool", "type", "--delay", str(delay_ms), text])
        self.sync()

    def move_to(self, x, y):
        """Moves the pointer to a point of the client area."""
        left, top, _, _ = self.geometry()
        self.move_pointer(left + x, top + y)
        self.sync()

    def pointer(self):
        output = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in output.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        """Moves the pointer to a point of the screen and waits until the server has it there."""
        # Not `mousemove --sync`: that waits for a movement forever when the
        # pointer already stands on the point.
        self.run(["xdotool", "mousemove", str(x), str(y)])
        wait_until(lambda: self.pointer() == (x, y), 10, f"the pointer to reach {(x, y)}")

    def move_along(self, start, end, steps=12):
        """Moves the pointer in small steps, as a hand would, from start to end (client coordinates)."""
        for step in range(steps + 1):
            x = round(start[0] + (end[0] - start[0]) * step / steps)
            y = round(start[1] + (end[1] - start[1]) * step / steps)
            self.move_to(x, y)

    def click_at(self, x, y):
        self.move_to(x, y)
        self.run(["xdotool", "click", "1"])
        self.sync()

    # Reading the screen -----------------------------------------------------

    def screenshot(self, label):
        """Saves the whole screen as <label>.png in the session's folder and returns it as an RGB image."""
        path = os.path.join(self.workdir, f"{len(self.screenshots):02d}-{label}.png")
        self.run(["import", "-window", "root", f"png:{path}"], timeout=20)
        self.screenshots.append(path)
        with Image.open(path) as image:
            return image.convert("RGB")

    def client_shot(self, label):
        """A screenshot cropped to the program window's client area."""
        left, top, width, height = self.geometry()
        return self.screenshot(label).crop((left, top, left + width, top + height))

    def cursor(self):
        return read_cursor(self.display)

    def accessibility_tree(self, timeout=20):
        """The accessibility trees of the applications on the bus, read by a separate process."""
        try:
            completed = subprocess.run(
                [SYSTEM_PYTHON, os.path.join(HERE, "atspi_dump.py")],
                env=self.env,
                capture_output=True,
                text=True,
                timeout=scaled(timeout),
            )
        except subprocess.TimeoutExpired:
            raise HarnessError("reading the accessibility tree did not finish in time")
        if completed.returncode != 0:
            raise HarnessError(f"reading the accessibility tree failed: {completed.stderr.strip()}")
        return [AccessibleNode(application) for application in json.loads(completed.stdout)]

    def start_accessible_action(self, *arguments):
        """Starts atspi_act.py (see there) in the background, as a screen reader's call; returns the process."""
        return subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, "atspi_act.py"), *arguments],
            env=self.env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )

    def finish_accessible_action(self, process, timeout=30, what="the accessible action"):
        """Waits for a call started by start_accessible_action to return; returns what it printed."""
        try:
            output, errors = process.communicate(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise HarnessError(f"{what} did not return within {scaled(timeout):.0f} s") from None
        if process.returncode != 0:
            raise HarnessError(f"{what} failed: {errors.strip()}")
        return json.loads(output)

    def accessible_action(self, *arguments, timeout=30):
        return self.finish_accessible_action(self.start_accessible_action(*arguments), timeout)

    def listen_to_accessibility_events(self, timeout=15):
        """Starts a listener for name and showing changes on the bus (atspi_events.py).

        Returns a function that gives the events heard so far, oldest first.
        """
        path = os.path.join(self.workdir, "atspi-events.log")
        with open(path, "wb") as output:
            self._spawn("atspi-events", [SYSTEM_PYTHON, os.path.join(HERE, "atspi_events.py")], stdout=output)

        def lines():
            with open(path, encoding="utf-8", errors="replace") as heard:
                return heard.read().splitlines()

        wait_until(lambda: "listening" in lines(), timeout, "the accessibility event listener")
        return lambda: [json.loads(line) for line in lines() if line.startswith("{")]

    def application_tree(self, timeout=20):
        """The program's own accessibility tree, waited for until its window is showing."""

        def program_with_frame():
            for application in self.accessibility_tree():
                if any(window.showing for window in application.children):
                    return application
            return None

        return wait_until(program_with_frame, timeout, "the program's window on the accessibility bus", interval=0.3)
