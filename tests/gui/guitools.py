"""What the GUI tests share: an X display and a Wine prefix of each test file's own, screenshots read back
as pixels, the real X pointer and keyboard (xdotool), Windows paths of files on the host, and a running
gallery section.

Every GUI test file calls start_session() in setUpModule and end_session() in tearDownModule: it gets an
Xvfb display and a copy of the suite's prefix that nothing else uses (the end-to-end harness makes them),
so GUI test files can run side by side: the pointer, the keyboard focus and the window list are theirs.

Environment (set by CTest, see tests/gui/CMakeLists.txt):
  VELS_BUILD, VELS_WINEPREFIX, VELS_GALLERY (the gallery's .exe)
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import end_session, session, start_session  # noqa: E402,F401

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELS_BUILD", ROOT / "build"))
GALLERY = Path(os.environ.get("VELS_GALLERY", BUILD / "tests" / "gui" / "WispGallery.exe"))
ARTIFACTS = BUILD / "artifacts"
ARTIFACTS.mkdir(parents=True, exist_ok=True)
WINE_RUN = ROOT / "cmake" / "wine-run"

BACKGROUND = {"light": (0xF3, 0xF3, 0xF3), "dark": (0x20, 0x20, 0x20)}


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def png_bytes(width, height, rgb):
    """An RGB picture as a PNG file's bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    stride = width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b"")


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def blend(top, bottom, alpha):
    """top drawn over bottom with a constant alpha of 0..255."""
    return tuple(round(t * alpha / 255 + b * (255 - alpha) / 255) for t, b in zip(top, bottom))


def close_to(seen, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(seen, colour))


class Shot:
    """A screenshot of the X root window (or of a region of it), read back as RGB pixels and kept as a PNG."""

    def __init__(self, path, crop=None):
        """crop: (left, top, right, bottom) in screen pixels; the saved PNG is that region only,
        pixel() still takes screen coordinates."""
        # One import, cropped and as raw pixels: a PNG written and read back by further tools costs three
        # times as long, and a test that waits for a still picture takes many.
        command = ["import", "-window", "root"]
        self.origin = (0, 0)
        if crop:
            left, top, right, bottom = crop
            command += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]
            self.origin = (left, top)
        command += ["-depth", "8", "ppm:-"]
        for attempt in range(3):
            # A window that goes away while the root window is read makes import fail; try again.
            proc = subprocess.run(command, capture_output=True, timeout=60)
            if proc.returncode == 0 and proc.stdout:
                break
            if attempt == 2:
                raise AssertionError(f"no screenshot could be taken for {path}: {proc.stderr.decode(errors='replace')}")
            time.sleep(0.5)
        ppm = proc.stdout
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6":
            raise AssertionError(f"unexpected image format {fields[0]!r}")
        self.path = Path(path)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]
        self.path.write_bytes(png_bytes(self.width, self.height, self.data))

    def pixel(self, x, y):
        x, y = x - self.origin[0], y - self.origin[1]
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, colour, tolerance=8):
        """How many pixels of the screen rectangle (left, top, right, bottom) are close to colour."""
        left, top, right, bottom = rect
        return sum(1 for y in range(top, bottom) for x in range(left, right)
                   if close_to(self.pixel(x, y), colour, tolerance))


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=30)


class Running:
    """A started gallery section: its ready information, events and control rectangles."""

    def __init__(self, info, events_file, process):
        self.info = info
        self.rects = info["rects"]
        self.events_file = events_file
        self.process = process
        self.accent = hex_colour(info["accent"])

    def rect(self, name):
        if name not in self.rects:
            raise AssertionError(f"no control named {name!r}; named: {sorted(self.rects)}")
        return tuple(self.rects[name])

    def at(self, name, dx=None, dy=None):
        """A screen point of a control: its centre, or (dx, dy) from its top-left corner (negative
        values count from the right or bottom edge)."""
        left, top, right, bottom = self.rect(name)
        x = (left + right) // 2 if dx is None else (left + dx if dx >= 0 else right + dx)
        y = (top + bottom) // 2 if dy is None else (top + dy if dy >= 0 else bottom + dy)
        return x, y

    def events(self):
        if not self.events_file.exists():
            return []
        return self.events_file.read_text(encoding="utf-8").splitlines()


class GalleryTestCase(unittest.TestCase):
    """Base of the gallery tests: start(section, theme) runs one section until the test ends."""

    def setUp(self):
        self.prefix = session().prefix
        self.work = Path(tempfile.mkdtemp(prefix="gallery-", dir=BUILD))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.runs = 0
        self.running_finish = None

    def start(self, section, theme="light", size=None, extra=()):
        """Starts a section; one runs at a time, so the one started before ends first (two galleries
        would lie over each other, and either may come up when a dialog of the other closes)."""
        if self.running_finish:
            self.running_finish()
        self.runs += 1
        tag = f"{section}-{theme}-{self.runs}"
        ready, stop, events = self.work / f"ready-{tag}.json", self.work / f"stop-{tag}", self.work / f"events-{tag}"
        xdotool("mousemove", 1, 1)  # away from the window
        command = [str(WINE_RUN), str(self.prefix.path), str(GALLERY), "--section", section, "--theme", theme, "--ready",
                   windows_path(ready), "--stop", windows_path(stop), "--events", windows_path(events),
                   "--timeout", "300", *extra]
        if size:
            command += ["--size", f"{size[0]}x{size[1]}"]
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def finish():
            if self.running_finish is not finish:
                return
            self.running_finish = None
            stop.touch()
            try:
                process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                raise AssertionError("the gallery did not end when asked")

        self.running_finish = finish
        self.addCleanup(finish)
        deadline = time.monotonic() + 120
        while not ready.exists():
            if process.poll() is not None:
                self.fail(f"the gallery ended early with exit code {process.returncode}")
            if time.monotonic() > deadline:
                self.fail("the gallery did not report ready")
            time.sleep(0.05)
        return Running(json.loads(ready.read_text()), events, process)

    def wait_for_event(self, running, line, timeout=10):
        deadline = time.monotonic() + timeout
        while line not in running.events():
            if time.monotonic() > deadline:
                self.fail(f"event {line!r} did not come; events: {running.events()}")
            time.sleep(0.1)

    def shot(self, name, crop=None):
        return Shot(ARTIFACTS / f"{name}.png", crop)

    def expect(self, name, checks, crop=None, timeout=20):
        """Takes screenshots until every (label, (x, y), colour, tolerance) check holds, or fails."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot(name, crop)
            failures = [f"{label} at ({x}, {y}): expected {colour}, seen {shot.pixel(x, y)}"
                        for label, (x, y), colour, tolerance in checks
                        if not close_to(shot.pixel(x, y), colour, tolerance)]
            if not failures:
                return shot
            if time.monotonic() > deadline:
                self.fail(f"{name} ({shot.path}):\n  " + "\n  ".join(failures))
            time.sleep(0.3)

    @staticmethod
    def click(point, button=1):
        xdotool("mousemove", *point)
        xdotool("click", button)

    @staticmethod
    def type_text(text):
        xdotool("type", "--delay", 30, text)

    @staticmethod
    def key(*names):
        xdotool("key", *names)
