"""Drives the real installer and uninstaller windows from outside under Xvfb.

The windows are read with the window_probe fixture (visible top-level windows with the screen
rectangle, visibility, state and text of every named control); the X pointer and keyboard
(xdotool) press what a user would press. Screenshots of a window are cropped to its rectangle and
kept in <build>/artifacts/.
"""
import json
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import FIND_WINE, WINDOW_PROBE  # noqa: E402
from guitools import ARTIFACTS, Shot, xdotool  # noqa: E402

POLL = 0.03  # seconds between two looks; a look costs the served probe a few milliseconds
STEADY = 0.15  # how long controls keep their places before a window counts as settled


class WindowGone(AssertionError):
    pass


class Probe:
    """One window_probe per prefix, served: it stays and answers each request in a few milliseconds, where
    starting a Wine program for every look would cost far more."""

    _running = {}

    @classmethod
    def of(cls, prefix):
        probe = cls._running.get(prefix.path)
        if probe is None or probe.process.poll() is not None:
            probe = cls._running[prefix.path] = cls(prefix)
        return probe

    @classmethod
    def stop(cls, prefix):
        probe = cls._running.pop(prefix.path, None)
        if probe:
            probe.close()

    def __init__(self, prefix):
        # Inside the prefix's folder: it goes when the prefix goes.
        self.folder = Path(tempfile.mkdtemp(prefix="probe-", dir=prefix.path))
        # No pipes: the first Wine program of a session starts Wine's own background programs, which would
        # hold them open long after the probe has ended.
        self.process = subprocess.Popen([FIND_WINE, WINDOW_PROBE, "--serve", prefix.windows_path(self.folder)],
                                        env=prefix.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ask(self, *fields, timeout=60):
        reply = self.folder / "reply"
        reply.unlink(missing_ok=True)
        request = self.folder / "request.part"
        request.write_text("\t".join(fields) + "\n", encoding="utf-8")
        request.rename(self.folder / "request")
        deadline = time.monotonic() + timeout
        # Every answer has a text; an empty read (seen once on a loaded machine) is read again.
        while not (text := reply.read_text(encoding="utf-8") if reply.exists() else ""):
            if self.process.poll() is not None:
                failure = self.folder / "failure"
                why = failure.read_text(encoding="utf-8") if failure.exists() else "no reason left"
                raise AssertionError(f"window_probe ended with exit code {self.process.returncode}: {why}")
            if time.monotonic() > deadline:
                raise AssertionError(f"window_probe did not answer {fields[0]!r} within {timeout} s")
            time.sleep(0.01)
        if text.startswith("error:"):
            raise AssertionError(f"window_probe: {text}")
        return text

    def windows(self, title_part):
        return json.loads(self.ask("list", title_part))

    def accessible(self, title_part):
        """What a screen reader learns of the windows: each named control's accessible name, role and
        state, and the window's keyboard and accessible focus."""
        return json.loads(self.ask("accessible", title_part))

    def set_theme(self, theme):
        self.ask("theme", theme)

    def close(self):
        if self.process.poll() is None:
            try:
                self.ask("quit", timeout=10)
                self.process.wait(timeout=10)
            except (AssertionError, subprocess.TimeoutExpired):
                self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class Window:
    """The window of a program whose title contains a text (and, if given, whose control name is
    name), as the probe sees it."""

    def __init__(self, prefix, title_part, name=None):
        self.prefix = prefix
        self.title_part = title_part
        self.name = name
        self.data = None

    def probe(self):
        return Probe.of(self.prefix).windows(self.title_part)

    def refresh(self):
        windows = [w for w in self.probe() if self.name is None or w["name"] == self.name]
        self.data = windows[0] if windows else None
        return self.data

    def wait_shown(self, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.refresh():
            if time.monotonic() > deadline:
                raise AssertionError(f"no window titled like {self.title_part!r} ({self.name}) appeared")
            time.sleep(POLL)
        return self

    def wait_closed(self, timeout=60):
        deadline = time.monotonic() + timeout
        while self.refresh():
            if time.monotonic() > deadline:
                raise AssertionError(f"the window {self.title_part!r} did not close")
            time.sleep(POLL)

    @property
    def title(self):
        return self.data["title"] if self.data else None

    @property
    def rect(self):
        return tuple(self.data["rect"])

    def control(self, name):
        if not self.data:
            raise WindowGone(f"the window {self.title_part!r} is not there")
        return self.data["controls"].get(name)

    def shows(self, name):
        """Whether the control is there and it and every window around it are visible."""
        control = self.control(name)
        return bool(control and control["visible"])

    def wait_for(self, condition, what, timeout=30, steady=0.0):
        """Waits until condition(window) holds; with steady, until it has held and the window's controls
        have kept their places for that many seconds (nothing slides or grows any more)."""
        deadline = time.monotonic() + timeout
        since, places = None, None
        while True:
            self.refresh()
            if self.data and condition(self):
                now = time.monotonic()
                current = {n: c["rect"] for n, c in self.data["controls"].items() if c["visible"]}
                if current != places:
                    since, places = now, current
                if now - since >= steady:
                    return
            else:
                since, places = None, None
            if time.monotonic() > deadline:
                names = sorted(n for n, c in (self.data or {}).get("controls", {}).items() if c["visible"])
                raise AssertionError(f"{what}: not reached within {timeout} s; visible: {names}")
            time.sleep(POLL)

    def takes_input(self):
        """Whether the window takes clicks: no modal dialog holds it and its dim overlay has gone."""
        return bool(self.data and self.data["enabled"] and not self.data["smoke"])

    def wait_page(self, page, timeout=30):
        """Waits until a page is shown, has slid into place (its left edge at the page area's) and the
        window takes input again."""
        def settled(window):
            if not window.shows(page) or not window.takes_input():
                return False
            area = window.control("Panels_Container")
            rect = window.control(page)["rect"]
            return area is None or abs(rect[0] - area["rect"][0]) <= 6
        self.wait_for(settled, f"page {page}", timeout, steady=STEADY)

    def centre(self, name):
        control = self.control(name)
        if not control:
            raise AssertionError(f"no control {name!r} in {self.title!r}")
        left, top, right, bottom = control["rect"]
        return (left + right) // 2, (top + bottom) // 2

    def click(self, name):
        """Presses a control with the pointer once it can take the press: shown, enabled, in its place, its
        window free of dialogs and overlays."""
        def clickable(window):
            control = window.control(name)
            return bool(control and control["visible"] and control["enabled"] and window.takes_input())
        self.wait_for(clickable, f"{name} clickable", steady=STEADY)
        x, y = self.centre(name)
        xdotool("mousemove", x, y)
        xdotool("click", 1)

    def screenshot(self, name, refresh=True):
        """A picture of the window; without refresh, where the last listing found it (quicker)."""
        if refresh:
            self.refresh()
        left, top, right, bottom = self.rect
        return Shot(ARTIFACTS / f"{name}.png", crop=(max(left, 0), max(top, 0), right, bottom))
