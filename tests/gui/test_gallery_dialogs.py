"""The toolkit form and its dialogs under Xvfb, driven by the real pointer and keyboard.

The gallery window is itself a toolkit form: its own title bar (caption and caption buttons) is all
the frame there is without a window manager. Sections "Forms" and "Dialogs" open dialogs, which
are top-level windows: their controls are found through the gallery's --windows file.
Screenshots stay in <build>/artifacts/.
"""
import json
import time
import unittest

from guitools import BACKGROUND, GalleryTestCase, blend, close_to, windows_path, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

SMOKE_ALPHA = 150
TITLE_BAR = 32
CAPTION_BUTTON = 46
CLOSE_HOVER = (0xC4, 0x2B, 0x1C)
CONTENT = {"light": (0xFB, 0xFB, 0xFB), "dark": (0x2B, 0x2B, 0x2B)}


class DialogTestCase(GalleryTestCase):
    def start(self, section, theme="light", size=None, extra=()):
        self.windows_file = self.work / f"windows-{section}-{theme}-{self.runs + 1}.json"
        return super().start(section, theme, size, ("--windows", windows_path(self.windows_file), *extra))

    def windows(self):
        try:
            return json.loads(self.windows_file.read_text())["windows"]
        except (OSError, ValueError, KeyError):
            return []

    def wait_for_window(self, name, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            for window in self.windows():
                if window["name"] == name:
                    return window
            if time.monotonic() > deadline:
                self.fail(f"window {name!r} did not show; windows: {[w['name'] for w in self.windows()]}")
            time.sleep(0.2)

    def wait_until_gone(self, name, timeout=15):
        deadline = time.monotonic() + timeout
        while any(w["name"] == name for w in self.windows()):
            if time.monotonic() > deadline:
                self.fail(f"window {name!r} is still shown")
            time.sleep(0.2)

    @staticmethod
    def centre(rect):
        return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2

    def press(self, point):
        """A deliberate click: the pointer rests on the target first (a window that has just
        appeared under Wine needs a moment before it takes a click)."""
        xdotool("mousemove", *point)
        time.sleep(0.4)
        xdotool("mousedown", 1)
        time.sleep(0.1)
        xdotool("mouseup", 1)


class ThemedForm(DialogTestCase):
    def test_title_bar_draws_the_caption_buttons_and_its_close_button_closes(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                running = self.start("Forms", theme)
                window = self.wait_for_window("Gallery")
                left, top, right, bottom = window["rect"]
                self.assertEqual(running.rect("Page")[1], top + TITLE_BAR, "the page starts below the title bar")
                close = (right - CAPTION_BUTTON // 2, top + TITLE_BAR // 2)
                # The bar is in the window colour; hovering the close box turns it red.
                self.expect(f"forms-titlebar-{theme}", [
                    ("title bar", (left + 300, top + 4), BACKGROUND[theme], 6),
                    ("page", (left + 300, top + TITLE_BAR + 200), BACKGROUND[theme], 6),
                ], crop=(left, top, right, bottom))
                xdotool("mousemove", *close)
                self.expect(f"forms-close-hover-{theme}", [
                    ("close box hovered", (close[0] - 15, close[1] - 10), CLOSE_HOVER, 12),
                ], crop=(left, top, right, top + TITLE_BAR))
                self.press(close)
                deadline = time.monotonic() + 20
                while running.process.poll() is None:
                    if time.monotonic() > deadline:
                        self.fail("the gallery did not end when its close box was clicked")
                    time.sleep(0.2)
                self.assertEqual(running.process.returncode, 0)

    def test_a_dialog_form_smokes_its_parent_while_open(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                running = self.start("Forms", theme)
                gallery = self.wait_for_window("Gallery")
                left, top, right, bottom = gallery["rect"]
                probe = (left + 30, bottom - 30)
                self.expect(f"forms-before-smoke-{theme}", [("page", probe, BACKGROUND[theme], 6)])
                self.press(running.at("OpenDialog"))
                dialog = self.wait_for_window("SampleDialog")
                dl, dt, dr, db = dialog["rect"]
                # Centred on the parent.
                self.assertLessEqual(abs((dl + dr) - (left + right)), 1)
                self.assertLessEqual(abs((dt + db) - (top + bottom)), 1)
                smoked = blend((0, 0, 0), BACKGROUND[theme], SMOKE_ALPHA)
                self.expect(f"forms-smoke-{theme}", [
                    ("smoked page", probe, smoked, 8),
                    ("dialog content", (dl + 20, dt + 60), CONTENT[theme], 6),
                ], crop=(left, top, right, bottom))
                self.press(self.centre(dialog["rects"]["DialogCancel"]))
                self.wait_for_event(running, "SampleDialog result 2")
                self.wait_until_gone("SampleDialog")
                self.expect(f"forms-after-smoke-{theme}", [("page again", probe, BACKGROUND[theme], 6)])

    def test_hovering_a_control_with_a_hint_shows_a_themed_tooltip(self):
        running = self.start("Forms", "dark")
        target = running.at("HintTarget")
        xdotool("mousemove", target[0] - 20, target[1])
        time.sleep(0.3)
        xdotool("mousemove", *target)
        # The tooltip shows below the pointer, in the window colour with a border in the interior
        # colour and light text.
        below = (target[0] - 10, target[1] + 18, target[0] + 200, target[1] + 60)
        self.assertGreaterEqual(below[1], running.rect("HintTarget")[3], "the probe must lie below the control")
        deadline = time.monotonic() + 10
        while True:
            shot = self.shot("forms-tooltip-dark", crop=(below[0] - 30, below[1] - 40, below[2], below[3] + 10))
            border = shot.count(below, CONTENT["dark"], 3)
            text = shot.count(below, (0xFF, 0xFF, 0xFF), 60)
            if border >= 100 and text >= 10:
                break
            if time.monotonic() > deadline:
                self.fail(f"no tooltip seen below the pointer ({shot.path}): {border} border and {text} text pixels")
            time.sleep(0.3)
        self.key("Escape")


class Dialogs(DialogTestCase):
    def open_dialog(self, running, button):
        self.press(running.at(button))
        return self.wait_for_window("DialogForm")

    def test_yes_no_cancel_answers_by_click_and_by_key(self):
        running = self.start("Dialogs", "light")
        gallery = self.wait_for_window("Gallery")
        left, top, right, bottom = gallery["rect"]
        probe = (left + 30, bottom - 30)
        answers = [("DialogButton0", 6), ("DialogButton1", 7), ("DialogButton2", 2)]
        for count, (name, result) in enumerate(answers, start=1):
            dialog = self.open_dialog(running, "ShowYesNoCancel")
            if count == 1:
                # The parent is darkened for as long as the dialog is open.
                self.expect("dialogs-smoke-light", [
                    ("smoked gallery", probe, blend((0, 0, 0), BACKGROUND["light"], SMOKE_ALPHA), 8),
                ])
            self.press(self.centre(dialog["rects"][name]))
            self.wait_until_gone("DialogForm")
            self.wait_for_event(running, f"YesNoCancel result {result}")
            self.assertEqual(running.events().count(f"YesNoCancel result {result}"), 1)
        self.expect("dialogs-smoke-gone-light", [("gallery again", probe, BACKGROUND["light"], 6)])
        for key, result in (("Escape", 2), ("Return", 6)):
            before = running.events().count(f"YesNoCancel result {result}")
            self.open_dialog(running, "ShowYesNoCancel")
            time.sleep(0.5)
            self.key(key)
            self.wait_until_gone("DialogForm")
            deadline = time.monotonic() + 10
            while running.events().count(f"YesNoCancel result {result}") == before:
                if time.monotonic() > deadline:
                    self.fail(f"{key} did not answer {result}: {running.events()}")
                time.sleep(0.1)

    def test_yes_is_the_accent_button_rightmost_and_escape_answers_no(self):
        running = self.start("Dialogs", "dark")
        dialog = self.open_dialog(running, "ShowYesNo")
        yes, no = dialog["rects"]["DialogButton0"], dialog["rects"]["DialogButton1"]
        self.assertGreater(yes[0], no[2], "Yes stands right of No")
        # The accent button is filled with the accent colour; the other one is not.
        self.expect("dialogs-yesno-dark", [
            ("accent Yes", (yes[0] + 10, (yes[1] + yes[3]) // 2), running.accent, 40),
        ], crop=tuple(dialog["rect"]))
        shot = self.shot("dialogs-yesno-dark-no", crop=tuple(dialog["rect"]))
        self.assertFalse(close_to(shot.pixel(no[0] + 10, (no[1] + no[3]) // 2), running.accent, 40))
        time.sleep(0.3)
        self.key("Escape")
        self.wait_for_event(running, "YesNo result 7")

    def test_screenshots_of_each_dialog_kind(self):
        buttons = ["ShowYesNoCancel", "ShowOk", "ShowLongText", "ShowIconInformation", "ShowIconError",
                   "ShowIconQuestion", "ShowIconSuccess", "ShowIconWarning", "ShowIconStar"]
        for theme in ("light", "dark"):
            running = self.start("Dialogs", theme)
            for button in buttons:
                dialog = self.open_dialog(running, button)
                left, top, right, bottom = dialog["rect"]
                title_bar = (left + 5, top + 5)
                content = (left + 8, top + 40)
                self.expect(f"dialog-{button}-{theme}", [
                    ("content colour", content, CONTENT[theme], 6),
                    ("title bar", title_bar, CONTENT[theme], 6),
                ], crop=(left, top, right, bottom))
                if button.startswith("ShowIcon"):
                    self.assertIn("DialogIcon", dialog["rects"])
                    icon = dialog["rects"]["DialogIcon"]
                    self.assertLess(icon[2], dialog["rects"]["DialogTitle"][0])
                if button == "ShowLongText":
                    width = right - left
                    self.assertGreater(width, 440)
                    self.assertLessEqual(width, 1040)
                self.press(self.centre(dialog["rects"]["DialogButton0"]))
                self.wait_until_gone("DialogForm")
            expected = ["YesNoCancel result 6", "Ok result 1", "LongText result 1", "IconInformation result 0",
                        "IconError result 0", "IconQuestion result 0", "IconSuccess result 0", "IconWarning result 0",
                        "IconStar result 0"]
            deadline = time.monotonic() + 10
            while running.events() != expected and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertEqual(running.events(), expected)

    def test_an_error_in_a_handler_shows_the_application_error_dialog(self):
        running = self.start("Dialogs", "light")
        self.press(running.at("RaiseError"))
        dialog = self.wait_for_window("DialogForm")
        self.assertIn("DialogIcon", dialog["rects"])
        left, top, right, bottom = dialog["rect"]
        self.shot("dialog-application-error-light", crop=(left, top, right, bottom))
        # "Close" is the first button.
        self.press(self.centre(dialog["rects"]["DialogButton0"]))
        self.wait_until_gone("DialogForm")
        self.assertIsNone(running.process.poll(), "closing the error dialog keeps the program running")


if __name__ == "__main__":
    unittest.main()
