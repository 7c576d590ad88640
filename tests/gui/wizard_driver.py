"""Drives the real installer and uninstaller windows from outside under Xvfb.

The windows are read with the window_probe fixture (visible top-level windows with the screen
rectangle, visibility, state and text of every named control); the X pointer and keyboard
(xdotool) press what a user would press. Screenshots of a window are cropped to its rectangle and
kept in <build>/artifacts/.
"""
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import BUILD, FIND_WINE, FIXTURES  # noqa: E402
from guitools import ARTIFACTS, Shot, xdotool  # noqa: E402

WINDOW_PROBE = FIXTURES / "window_probe.exe"


class WindowGone(AssertionError):
    pass


class Window:
    """The window of a program whose title contains a text (and, if given, whose control name is
    name), as the probe sees it."""

    def __init__(self, prefix, title_part, name=None):
        self.prefix = prefix
        self.title_part = title_part
        self.name = name
        self.data = None

    def probe(self):
        code = None
        for _ in range(3):
            # Windows come and go while they are listed; a failed listing is simply taken again.
            with tempfile.TemporaryDirectory(prefix="probe-", dir=BUILD) as folder:
                listing = Path(folder) / "windows.json"
                # No pipes: the first Wine program of a session starts Wine's own background programs,
                # which would hold them open long after the probe has ended.
                code = subprocess.run([FIND_WINE, WINDOW_PROBE, self.prefix.windows_path(listing), self.title_part],
                                      env=self.prefix.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      timeout=60).returncode
                if code == 0 and listing.exists():
                    return json.loads(listing.read_text(encoding="utf-8"))
            time.sleep(0.5)
        raise AssertionError(f"window_probe failed with exit code {code}")

    def refresh(self):
        windows = [w for w in self.probe() if self.name is None or w["name"] == self.name]
        self.data = windows[0] if windows else None
        return self.data

    def wait_shown(self, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.refresh():
            if time.monotonic() > deadline:
                raise AssertionError(f"no window titled like {self.title_part!r} ({self.name}) appeared")
            time.sleep(0.5)
        return self

    def wait_closed(self, timeout=60):
        deadline = time.monotonic() + timeout
        while self.refresh():
            if time.monotonic() > deadline:
                raise AssertionError(f"the window {self.title_part!r} did not close")
            time.sleep(0.5)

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

    def wait_for(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            self.refresh()
            if self.data and condition(self):
                return
            if time.monotonic() > deadline:
                names = sorted(n for n, c in (self.data or {}).get("controls", {}).items() if c["visible"])
                raise AssertionError(f"{what}: not reached within {timeout} s; visible: {names}")
            time.sleep(0.4)

    def wait_page(self, page, timeout=30, settle=0.3):
        """Waits until a page is shown and has slid into place (its left edge at the page area's)."""
        def settled(window):
            if not window.shows(page):
                return False
            area = window.control("Panels_Container")
            rect = window.control(page)["rect"]
            return area is None or abs(rect[0] - area["rect"][0]) <= 6
        self.wait_for(settled, f"page {page}", timeout)
        time.sleep(settle)

    def centre(self, name):
        control = self.control(name)
        if not control:
            raise AssertionError(f"no control {name!r} in {self.title!r}")
        left, top, right, bottom = control["rect"]
        return (left + right) // 2, (top + bottom) // 2

    def click(self, name, wait_enabled=True):
        if wait_enabled:
            self.wait_for(lambda w: w.control(name) and w.control(name)["visible"] and w.control(name)["enabled"],
                          f"{name} clickable")
        x, y = self.centre(name)
        xdotool("mousemove", x, y)
        time.sleep(0.4)  # a press that comes at once after a window change can be lost under Wine
        xdotool("click", 1)
        time.sleep(0.3)

    def screenshot(self, name, refresh=True):
        """A picture of the window; without refresh, where the last listing found it (quicker)."""
        if refresh:
            self.refresh()
        left, top, right, bottom = self.rect
        return Shot(ARTIFACTS / f"{name}.png", crop=(max(left, 0), max(top, 0), right, bottom))
