"""Gallery section "Checks" under Xvfb: check boxes and radio groups by mouse and keyboard,
progress values set by clicks, the indeterminate bar started and stopped, and screenshots in the
light and the dark theme (kept in <build>/artifacts/).
"""
import time
import unittest

from guitools import BACKGROUND, GalleryTestCase, close_to
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401


def box_centre(run, name):
    """The middle of a check box's or radio button's box (at its left)."""
    left, top, right, bottom = run.rect(name)
    return left + 17, (top + bottom) // 2


class ChecksSection(GalleryTestCase):
    def accent_in_box(self, shot, run, name):
        x, y = box_centre(run, name)
        return shot.count((x - 7, y - 7, x + 8, y + 8), run.accent, 40)

    def test_check_boxes_by_mouse_and_keyboard(self):
        run = self.start("Checks")
        self.click(run.at("CheckPlain"))
        self.wait_for_event(run, "CheckPlain change Checked")
        time.sleep(0.6)  # the mark animation
        shot = self.shot("checks-plain-checked", crop=run.rect("Page"))
        self.assertGreater(self.accent_in_box(shot, run, "CheckPlain"), 40)
        self.key("space")
        self.wait_for_event(run, "CheckPlain change Unchecked")
        shot = self.expect("checks-plain-unchecked", [], crop=run.rect("Page"))
        self.assertEqual(self.accent_in_box(shot, run, "CheckPlain"), 0)
        # Three states: checked -> grayed -> unchecked.
        self.click(run.at("CheckGrayed"))
        self.wait_for_event(run, "CheckGrayed change Grayed")
        self.key("Return")
        self.wait_for_event(run, "CheckGrayed change Unchecked")
        # A disabled box does not react.
        self.click(run.at("CheckDisabled"))
        time.sleep(0.5)
        self.assertFalse(any(e.startswith("CheckDisabled") for e in run.events()))

    def test_radio_groups_by_mouse_and_keyboard(self):
        run = self.start("Checks")
        before = len(run.events())  # the section checks RadioA1 and RadioB2 when it builds
        shot = self.shot("checks-radio-start", crop=run.rect("Page"))
        self.assertGreater(self.accent_in_box(shot, run, "RadioA1"), 20)
        self.click(run.at("RadioA2"))
        self.wait_for_event(run, "RadioA2 check")
        shot = self.shot("checks-radio-a2", crop=run.rect("Page"))
        self.assertEqual(self.accent_in_box(shot, run, "RadioA1"), 0)
        self.assertGreater(self.accent_in_box(shot, run, "RadioA2"), 20)
        self.assertGreater(self.accent_in_box(shot, run, "RadioB2"), 20, "the other group changed")
        # The arrow key moves the focus to the next button; Space checks it.
        self.key("Down")
        self.key("space")
        self.wait_for_event(run, "RadioA3 check")
        shot = self.shot("checks-radio-a3", crop=run.rect("Page"))
        self.assertEqual(self.accent_in_box(shot, run, "RadioA2"), 0)
        self.assertEqual([e for e in run.events()[before:] if e.endswith(" check")], ["RadioA2 check", "RadioA3 check"])

    def test_progress_values(self):
        run = self.start("Checks")
        left, top, right, bottom = run.rect("ProgressMain")
        y = (top + bottom) // 2
        width = right - left
        for name, value in (("Set50", 50), ("Set100", 100), ("Set0", 0), ("Set50", 50)):
            self.click(run.at(name))
            self.wait_for_event(run, f"ProgressMain value {value}")
        checks = [("filled at 40%", (left + width * 40 // 100, y), run.accent, 40),
                  ("filled at 48%", (left + width * 48 // 100, y), run.accent, 40)]
        shot = self.expect("checks-progress-50", checks, crop=run.rect("Page"))
        self.assertFalse(close_to(shot.pixel(left + width * 60 // 100, y), run.accent, 40), "filled past 50%")

    def test_indeterminate_bar_runs_and_stops(self):
        run = self.start("Checks")
        rect = run.rect("ProgressBusy")
        y = (rect[1] + rect[3]) // 2
        row = (rect[0], y - 1, rect[2], y + 1)
        seen = set()
        for i in range(6):
            shot = self.shot(f"checks-busy-{i}", crop=run.rect("Page"))
            seen.add(tuple(x for x in range(rect[0], rect[2]) if close_to(shot.pixel(x, y), run.accent, 40)))
            time.sleep(0.15)
        self.assertGreater(len(seen), 2, "the segment does not move")
        self.click(run.at("ToggleBusy"))
        self.wait_for_event(run, "ProgressBusy stopped")
        time.sleep(0.3)
        a = self.shot("checks-busy-stopped-a", crop=run.rect("Page"))
        time.sleep(0.3)
        b = self.shot("checks-busy-stopped-b", crop=run.rect("Page"))
        self.assertEqual([a.pixel(x, y) for x in range(row[0], row[2])], [b.pixel(x, y) for x in range(row[0], row[2])])

    def test_screenshots_light_and_dark(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                run = self.start("Checks", theme)
                page = run.rect("Page")
                time.sleep(0.6)
                shot = self.expect(f"checks-{theme}", [
                    ("page background", (page[0] + 5, page[3] - 5), BACKGROUND[theme], 2),
                ], crop=page)
                self.assertGreater(self.accent_in_box(shot, run, "CheckChecked"), 40)
                self.assertGreater(self.accent_in_box(shot, run, "CheckStill"), 40)
                left, top, right, bottom = run.rect("ProgressError")
                error = (0xFF, 0x99, 0xA4) if theme == "dark" else (0xC4, 0x2B, 0x1C)
                self.assertTrue(close_to(shot.pixel(left + 20, (top + bottom) // 2), error, 30))


if __name__ == "__main__":
    unittest.main()
