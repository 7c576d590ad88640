"""Gallery section "Text" under Xvfb: typing, selecting, copying and pasting in the edit fields with
the real keyboard (xdotool), number-only input, a scroll layout scrolled by the wheel and by its
bar, and screenshots of the section in the light and the dark theme (kept in <build>/artifacts/).
"""
import unittest

from guitools import BACKGROUND, GalleryTestCase, close_to, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401


class TextSection(GalleryTestCase):
    def test_typing_selection_clipboard_and_undo(self):
        run = self.start("Text")
        self.click(run.at("NameEdit"))
        self.type_text("Vels setup")
        self.wait_for_event(run, "NameEdit change Vels setup")
        # Ctrl+Left to the start of "setup", Shift+End selects it, Ctrl+X cuts it.
        self.key("ctrl+Left")
        self.key("shift+End")
        shot = self.shot("text-edit-selection", crop=run.rect("NameEdit"))
        left, top, right, bottom = run.rect("NameEdit")
        self.assertGreater(shot.count((left, top, right, bottom), run.accent, 40), 150,
                           "the selection is not filled with the accent colour")
        self.key("ctrl+x")
        self.wait_for_event(run, "NameEdit change Vels ")
        # Pasted twice at the start, then the last paste undone.
        self.key("Home")
        self.key("ctrl+v")
        self.wait_for_event(run, "NameEdit change setupVels ")
        self.key("ctrl+v")
        self.wait_for_event(run, "NameEdit change setupsetupVels ")
        self.key("ctrl+z")
        self.wait_for_event(run, "NameEdit change setupVels ")
        # Copy from the read-only field and paste into the name.
        self.click(run.at("ReadOnlyEdit"))
        self.key("ctrl+a")
        self.key("ctrl+c")
        self.type_text("ignored")
        self.key("BackSpace")
        self.click(run.at("NameEdit"))
        self.key("ctrl+a")
        self.key("ctrl+v")
        self.wait_for_event(run, "NameEdit change Read-only: select and copy only")
        self.key("Return")
        self.wait_for_event(run, "NameEdit enter Read-only: select and copy only")
        self.assertNotIn("ReadOnlyEdit change", " ".join(run.events()))

    def test_numbers_only_and_leaving_an_empty_field(self):
        run = self.start("Text")
        self.click(run.at("NumberEdit"))
        self.key("End")
        self.type_text("7x8")
        self.wait_for_event(run, "NumberEdit change 4278")
        self.key("ctrl+a")
        self.key("BackSpace")
        self.wait_for_event(run, "NumberEdit change ")
        self.key("Tab")
        self.wait_for_event(run, "NumberEdit exit 0")
        self.assertNotIn("NumberEdit change 427x", run.events())

    def test_scroll_layout_by_wheel_and_bar(self):
        run = self.start("Text")
        ranges = [e for e in run.events() if e.startswith("ScrollBox range ")]
        self.assertTrue(ranges and int(ranges[-1].split()[-1]) > 300, f"no scroll range: {run.events()}")
        left, top, right, bottom = run.rect("ScrollItem1")
        mark = (left + 6, (top + bottom) // 2 - 6)  # inside the box, away from the mark
        # Checked, the first item's box shows the accent colour at its place.
        self.click(run.at("ScrollItem1", dx=200))
        self.wait_for_event(run, "ScrollItem1 change")
        box = run.rect("ScrollBox")
        self.expect("text-scroll-start", [("checked box", mark, run.accent, 40)], crop=box)
        # The wheel goes to the focused item and on to the layout: two notches of 150 px.
        for _ in range(2):
            xdotool("click", 5)
        self.wait_for_event(run, "ScrollBox value 300", timeout=15)
        shot = self.shot("text-scrolled", crop=box)
        self.assertFalse(close_to(shot.pixel(*mark), run.accent, 40), "the first item did not scroll away")
        # A press on the bar's lower arrow steps one further.
        self.click((box[2] - 6, box[3] - 6))
        self.wait_for_event(run, "ScrollBox value 301")
        self.shot("text-scrolled-bar", crop=box)

    def test_screenshots_light_and_dark(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                run = self.start("Text", theme)
                page = run.rect("Page")
                self.click(run.at("NameEdit"))
                shot = self.expect(f"text-{theme}", [
                    ("page background", (page[0] + 375, page[1] + 500), BACKGROUND[theme], 2),
                ], crop=page)
                # The focused edit's underline is in the accent colour.
                left, top, right, bottom = run.rect("NameEdit")
                mid = (left + right) // 2
                self.assertTrue(any(close_to(shot.pixel(mid, y), run.accent, 40) for y in range(bottom - 4, bottom)),
                                "no accent underline under the focused edit")
                # The hint is drawn, faded, in the empty edit.
                hint = [shot.pixel(x, y) for x in range(left + 8, left + 120) for y in range(top + 8, bottom - 8)]
                face = shot.pixel(right - 4, (top + bottom) // 2)
                self.assertTrue(any(not close_to(p, face, 30) for p in hint), "the hint is not drawn")
                self.shot(f"text-{theme}-window", crop=page)


if __name__ == "__main__":
    unittest.main()
