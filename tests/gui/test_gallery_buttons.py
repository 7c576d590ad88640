"""The "Buttons" gallery section under Xvfb: clicks with the real X pointer, the toggle group,
the drop-down button opening its menu, Space and Enter, disabled buttons ignoring clicks, the state
text's second, hover colours, and screenshots in the light and the dark theme (build/artifacts)."""
import time
import unittest

from guitools import BACKGROUND, GalleryTestCase, hex_colour, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

FACE = {"light": {"none": hex_colour("#FFFFFF"), "hover": hex_colour("#F5F5F5")},
        "dark": {"none": hex_colour("#262626"), "hover": hex_colour("#303030")}}


class GalleryButtons(GalleryTestCase):
    def count(self, running, line):
        return running.events().count(line)

    def wait_for_count(self, running, line, count, timeout=10):
        deadline = time.monotonic() + timeout
        while self.count(running, line) < count:
            if time.monotonic() > deadline:
                self.fail(f"{line!r} came {self.count(running, line)} times, not {count}; events: {running.events()}")
            time.sleep(0.1)

    @staticmethod
    def face(running, name):
        """A point of the button's face: left of the centred caption, between border and text."""
        return running.at(name, 12, 5)

    def test_clicks_reach_every_enabled_kind(self):
        run = self.start("Buttons")
        for name in ("Btn_Normal", "Btn_Accent", "Btn_Flat", "Btn_IconLeft", "Btn_IconOnly", "Btn_Outline"):
            self.click(run.at(name))
            self.wait_for_event(run, f"{name} click")
        self.click(run.at("Btn_Link"))
        self.wait_for_event(run, "Btn_Link openlink")
        self.wait_for_event(run, "Btn_Link click")

    def test_toggle_group_keeps_one_on_and_reports_its_tag(self):
        run = self.start("Buttons")
        accent = run.accent
        self.click(run.at("Toggle_ThisUser"))
        self.wait_for_event(run, "Toggle_ThisUser group 2")
        self.click(run.at("Toggle_AllUsers"))
        self.wait_for_event(run, "Toggle_AllUsers group 1")
        xdotool("mousemove", 5, 5)  # away from the buttons
        self.expect("buttons-toggle-group", [
            ("checked toggle face", self.face(run, "Toggle_AllUsers"), accent, 12),
            ("unchecked toggle face", self.face(run, "Toggle_ThisUser"), FACE["light"]["none"], 6),
        ])

    def test_dropdown_opens_its_menu_below_the_button(self):
        run = self.start("Buttons")
        left, top, right, bottom = run.rect("Btn_Dropdown")
        self.click(run.at("Btn_Dropdown"))
        self.wait_for_event(run, f"LanguageMenu popup {left} {bottom + 5} width {right - left}")
        self.wait_for_event(run, "Btn_Dropdown dropdown")
        # A drop-down button without a menu still reports the drop-down.
        self.click(run.at("Btn_DropdownNoMenu"))
        self.wait_for_event(run, "Btn_DropdownNoMenu dropdown")
        self.assertEqual(sum(1 for e in run.events() if e.startswith("LanguageMenu popup")), 1)

    def test_space_and_enter_click_the_focused_button(self):
        run = self.start("Buttons")
        self.click(run.at("Btn_Normal"))  # focuses it
        self.wait_for_count(run, "Btn_Normal click", 1)
        self.key("space")
        self.wait_for_count(run, "Btn_Normal click", 2)
        self.key("Return")
        self.wait_for_count(run, "Btn_Normal click", 3)
        self.key("a")
        time.sleep(0.5)
        self.assertEqual(self.count(run, "Btn_Normal click"), 3)

    def test_disabled_buttons_ignore_clicks(self):
        run = self.start("Buttons")
        for name in ("Btn_DisabledNormal", "Btn_DisabledAccent", "Btn_DisabledToggle", "Btn_DisabledLink"):
            self.click(run.at(name))
        self.click(run.at("Btn_Flat"))  # a later event: the earlier clicks have been handled by then
        self.wait_for_event(run, "Btn_Flat click")
        disabled = [e for e in run.events() if e.startswith("Btn_Disabled")]
        self.assertEqual(disabled, [])
        shot = self.shot("buttons-disabled")
        for name in ("Btn_DisabledAccent", "Btn_DisabledToggle"):
            r, g, b = shot.pixel(*self.face(run, name))
            self.assertTrue(max(r, g, b) - min(r, g, b) <= 3, f"{name} face is not grey: {(r, g, b)}")

    def test_state_text_shows_for_a_second_after_a_click(self):
        run = self.start("Buttons")
        self.click(run.at("Btn_State"))
        self.wait_for_event(run, "Btn_State click")
        started = time.monotonic()
        self.wait_for_event(run, "Btn_State stateended", timeout=5)
        self.assertGreater(time.monotonic() - started, 0.6)
        # On/off per click when the state has no duration.
        self.click(run.at("Btn_StateSticky"))
        self.wait_for_event(run, "Btn_StateSticky click")

    def test_hover_fades_to_the_hover_face(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                run = self.start("Buttons", theme)
                self.expect(f"buttons-{theme}-rest", [
                    ("normal face", self.face(run, "Btn_Normal"), FACE[theme]["none"], 4),
                ])
                xdotool("mousemove", *run.at("Btn_Normal"))
                self.expect(f"buttons-{theme}-hover", [
                    ("hovered face", self.face(run, "Btn_Normal"), FACE[theme]["hover"], 4),
                ])
                xdotool("mousemove", 5, 5)

    def test_screenshots_in_both_themes(self):
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                run = self.start("Buttons", theme)
                page = run.rect("Page")
                self.expect(f"gallery-buttons-{theme}", [
                    ("page", (page[0] + 5, page[3] - 5), BACKGROUND[theme], 2),
                    ("accent face", self.face(run, "Btn_Accent"), run.accent, 12),
                    ("normal face", self.face(run, "Btn_Normal"), FACE[theme]["none"], 4),
                    ("flat toggle on", self.face(run, "Btn_FlatToggle"), run.accent, 12),
                    ("flat toggle off", self.face(run, "Btn_FlatToggleOff"), BACKGROUND[theme], 4),
                ], crop=page)


if __name__ == "__main__":
    unittest.main()
