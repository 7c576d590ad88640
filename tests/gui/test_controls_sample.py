"""The control base sample under Xvfb, in the light and the dark theme.

The sample is started, the real X pointer hovers one control and presses another (xdotool), and
screenshots of the root window are checked at known points: the theme's background, a control at
50% opacity over a sibling and over the page, one at 50% inside a layout at 50% (25%), the hover and
press colours, and a glyph icon drawn in its colour. The screenshots stay in <build>/artifacts/.

Environment (set by CTest, see tests/gui/CMakeLists.txt):
  VELS_BUILD, VELS_WINEPREFIX, VELS_SAMPLE (the sample's .exe); each GUI test file has a display of its own (guitools)
"""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from guitools import ARTIFACTS, BACKGROUND, BUILD, ROOT, WINE_RUN, Shot, session, blend, hex_colour, windows_path, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

SAMPLE = Path(os.environ.get("VELS_SAMPLE", BUILD / "tests" / "gui" / "WispControlsSample.exe"))

UNDER = (0xE8, 0x11, 0x23)
GLASS = (0x00, 0x50, 0xEF)
STATE_NONE = (0x8A, 0x8A, 0x8A)
STATE_HOVER = (0x10, 0x7C, 0x10)
STATE_PRESS = (0xA4, 0x26, 0x2C)


class ControlsSample(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="controls-sample-", dir=BUILD))
        self.addCleanup(shutil.rmtree, self.work, True)

    def start(self, theme):
        ready, stop = self.work / f"ready-{theme}.json", self.work / f"stop-{theme}"
        errors = self.work / f"stderr-{theme}.txt"  # shown when the sample fails
        xdotool("mousemove", 5, 5)  # away from the window
        with errors.open("wb") as sink:
            process = subprocess.Popen([str(WINE_RUN), str(session().prefix.path), str(SAMPLE), "--theme", theme,
                                        "--ready", windows_path(ready), "--stop", windows_path(stop), "--timeout", "300"],
                                       stdout=subprocess.DEVNULL, stderr=sink)

        def finish():
            stop.touch()
            try:
                code = process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                raise AssertionError("the sample did not end when asked")
            self.assertEqual(code, 0, f"the sample failed; it printed: {errors.read_text(errors='replace')!r}")

        self.addCleanup(finish)
        deadline = time.monotonic() + 120
        while not ready.exists():
            if process.poll() is not None:
                self.fail(f"the sample ended early with exit code {process.returncode}; it printed: "
                          f"{errors.read_text(errors='replace')!r}")
            if time.monotonic() > deadline:
                self.fail("the sample did not report ready")
            time.sleep(0.2)
        return json.loads(ready.read_text())

    def expect(self, theme, name, checks, timeout=20):
        """Takes screenshots until every (label, (x, y), colour, tolerance) check holds, or fails."""
        deadline = time.monotonic() + timeout
        target = ARTIFACTS / f"controls-{theme}-{name}.png"
        while True:
            shot = Shot(target)
            failures = []
            for label, (x, y), colour, tolerance in checks:
                seen = shot.pixel(x, y)
                if any(abs(a - b) > tolerance for a, b in zip(seen, colour)):
                    failures.append(f"{label} at ({x}, {y}): expected {colour}, seen {seen}")
            if not failures:
                return shot
            if time.monotonic() > deadline:
                self.fail(f"{theme} {name} ({target}):\n  " + "\n  ".join(failures))
            time.sleep(0.3)

    def run_theme(self, theme):
        info = self.start(theme)
        rects = info["rects"]
        background = BACKGROUND[theme]

        def at(name, dx, dy):
            left, top, _, _ = rects[name]
            return left + dx, top + dy

        accent = hex_colour(info["accent"])
        common = [
            ("page background", at("Page", 10, 10), background, 2),
            ("Under alone", at("Under", 20, 20), UNDER, 2),
            ("Glass at 50% over Under", at("Page", 200, 110), blend(GLASS, UNDER, 128), 4),
            ("Glass at 50% over the page", at("Page", 300, 200), blend(GLASS, background, 128), 4),
            ("Inner at 50% in a layout at 50%", at("Inner", 20, 20), blend(GLASS, background, 64), 4),
            ("the transparent layout itself", at("Layer", 230, 200), background, 2),
            ("check box glyph in the accent colour", at("Icons", 8, 8), accent, 8),
        ]

        hover_point = at("HoverTarget", 100, 20)
        xdotool("mousemove", *hover_point)
        self.expect(theme, "hover", common + [
            ("hovered control", at("HoverTarget", 15, 15), STATE_HOVER, 2),
            ("control without the pointer", at("PressTarget", 15, 15), STATE_NONE, 2),
        ])

        xdotool("mousemove", *at("PressTarget", 100, 20))
        xdotool("mousedown", 1)
        try:
            self.expect(theme, "press", common + [
                ("pressed control", at("PressTarget", 15, 15), STATE_PRESS, 2),
                ("control the pointer left", at("HoverTarget", 15, 15), STATE_NONE, 2),
            ])
        finally:
            xdotool("mouseup", 1)
        self.expect(theme, "released", [("released control hovers", at("PressTarget", 15, 15), STATE_HOVER, 2)])
        xdotool("mousemove", 5, 5)
        self.expect(theme, "left", [("left control", at("PressTarget", 15, 15), STATE_NONE, 2)])

    def test_light_theme(self):
        self.run_theme("light")

    def test_dark_theme(self):
        self.run_theme("dark")


if __name__ == "__main__":
    unittest.main()
