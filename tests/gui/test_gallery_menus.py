"""Popup menus in the gallery's "Menus" section, driven with the real X pointer and keyboard.

A language menu (one radio item per language) opens from a drop-down button; an item is chosen
with the mouse and with the keyboard, and the check moves to it. A context menu opens on a right
click, its sub-menu opens on hover, an item of the sub-menu is chosen, and a click elsewhere closes
the menu. Menu windows are top-level: the gallery logs "<menu> open L T R B" with the screen
rectangle of each level. Screenshots in light and dark theme stay in <build>/artifacts/.
"""
import time
import unittest

from guitools import GalleryTestCase, close_to, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

ROW = 35
TOP = 5


class MenusTest(GalleryTestCase):
    def wait_open(self, running, name, timeout=15):
        """The rectangle of the latest opening of a menu level (waits for it)."""
        deadline = time.monotonic() + timeout
        while True:
            lines = [line for line in running.events() if line.startswith(f"{name} open ")]
            if lines:
                return tuple(int(v) for v in lines[-1].split()[2:6])
            if time.monotonic() > deadline:
                self.fail(f"{name} did not open; events: {running.events()}")
            time.sleep(0.1)

    def count_opens(self, running, name):
        return sum(1 for line in running.events() if line.startswith(f"{name} open "))

    def count_closes(self, running, name):
        return running.events().count(f"{name} closed")

    def wait_for_close(self, running, name, before, timeout=10):
        """Waits for a close of the menu after the Before closes already logged."""
        deadline = time.monotonic() + timeout
        while self.count_closes(running, name) <= before:
            if time.monotonic() > deadline:
                self.fail(f"{name} did not close; events: {running.events()}")
            time.sleep(0.05)

    @staticmethod
    def row_point(rect, index, dx=70):
        left, top, _, _ = rect
        return left + dx, top + TOP + ROW * index + ROW // 2

    def ink_in(self, shot, box, background):
        """Pixels in the box that clearly differ from the background (glyphs, text)."""
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right)
                   if not close_to(shot.pixel(x, y), background, 60))

    def open_language_menu(self, running):
        before = self.count_opens(running, "PickLang")
        self.click(running.at("LanguageButton"))
        deadline = time.monotonic() + 15
        while self.count_opens(running, "PickLang") == before:
            if time.monotonic() > deadline:
                self.fail(f"the language menu did not open; events: {running.events()}")
            time.sleep(0.1)
        time.sleep(0.6)  # the opening animation
        return self.wait_open(running, "PickLang")

    def check_radio_on(self, shot, rect, index, count=8):
        """The radio dot is drawn on row index and on no other row."""
        left, top, right, _ = rect
        back = shot.pixel(right - 20, top + TOP + ROW * index + ROW // 2)
        for row in range(count):
            box = (left + 22, top + TOP + ROW * row + 10, left + 38, top + TOP + ROW * row + 25)
            ink = self.ink_in(shot, box, back)
            if row == index:
                self.assertGreater(ink, 4, f"no radio dot on row {row} ({shot.path})")
            else:
                self.assertEqual(ink, 0, f"a radio dot on row {row} ({shot.path})")

    def language_menu(self, theme):
        running = self.start("Menus", theme)
        button = running.rect("LanguageButton")
        rect = self.open_language_menu(running)
        left, top, right, bottom = rect
        self.assertEqual(bottom - top, TOP + 8 * ROW + 5, "eight language rows")
        self.assertGreaterEqual(right - left, 215)
        self.assertGreaterEqual(top, button[3], "the menu opens below the button")
        shot = self.shot(f"menus-language-{theme}", crop=(left - 20, button[1] - 10, right + 20, bottom + 20))
        self.check_radio_on(shot, rect, 0)
        # The window's corners are cut round: the page shows through at the very corner.
        page = shot.pixel(left + 60, bottom + 10)
        self.assertTrue(close_to(shot.pixel(left, bottom - 1), page, 40),
                        f"square corner: {shot.pixel(left, bottom - 1)} vs page {page} ({shot.path})")

        # Mouse: hover shows the highlight, a click chooses and closes.
        xdotool_point = self.row_point(rect, 1)
        closes = self.count_closes(running, "PickLang")
        self.click(xdotool_point)
        self.wait_for_event(running, "PickLang choose Deutsch")
        self.wait_for_close(running, "PickLang", closes)
        rect = self.open_language_menu(running)
        self.check_radio_on(self.shot(f"menus-language-deutsch-{theme}"), rect, 1)

        # Keyboard: the highlight starts where it was left (Deutsch); two rows down is Español.
        xdotool("mousemove", rect[2] + 150, rect[1] + 10)  # the pointer out of the way
        time.sleep(0.3)
        self.key("Down")
        self.key("Down")
        closes = self.count_closes(running, "PickLang")
        self.key("Return")
        self.wait_for_event(running, "PickLang choose Español")
        # Not the earlier close: a click on the button while this menu is still open would only close it.
        self.wait_for_close(running, "PickLang", closes)
        rect = self.open_language_menu(running)
        self.check_radio_on(self.shot(f"menus-language-espanol-{theme}"), rect, 3)
        closes = self.count_closes(running, "PickLang")
        self.key("Escape")
        self.wait_for_close(running, "PickLang", closes)

    def test_language_menu_light(self):
        self.language_menu("light")

    def test_language_menu_dark(self):
        self.language_menu("dark")

    def context_menu(self, theme):
        running = self.start("Menus", theme)
        surface = running.at("ContextSurface")
        self.click(surface, button=3)
        rect = self.wait_open(running, "ContextMenu")
        time.sleep(0.6)
        left, top, right, bottom = rect
        # Cut, Copy, Paste, separator (1 px), Word wrap, More.
        self.assertEqual(bottom - top, TOP + 5 * ROW + 1 + 5)
        # Hovering "More" opens its sub-menu to the right, level with the row.
        more_y = top + TOP + 4 * ROW + 1 + ROW // 2
        xdotool("mousemove", left + 60, more_y - 10)
        xdotool("mousemove", left + 70, more_y)
        sub = self.wait_open(running, "More")
        time.sleep(0.6)
        self.assertEqual(sub[0], right - 10)
        self.assertEqual(sub[1], top + TOP + 4 * ROW + 1)
        self.shot(f"menus-context-{theme}", crop=(left - 20, top - 20, sub[2] + 20, max(bottom, sub[3]) + 20))
        # Into the sub-menu along the row, then down to "Zoom out".
        xdotool("mousemove", sub[0] + 40, sub[1] + TOP + ROW // 2)
        time.sleep(0.3)
        self.click((sub[0] + 60, sub[1] + TOP + ROW + ROW // 2))
        self.wait_for_event(running, "ContextMenu click Zoom out")
        self.wait_for_event(running, "More closed")
        self.wait_for_event(running, "ContextMenu closed")

        # The check item toggles with a click.
        self.click(surface, button=3)
        time.sleep(0.8)
        rect = self.wait_open(running, "ContextMenu")
        closes = running.events().count("ContextMenu closed")
        self.click((rect[0] + 70, rect[1] + TOP + 3 * ROW + 1 + ROW // 2))
        self.wait_for_event(running, "ContextMenu wrap off")
        # A check item without a click handler leaves the menu open (CloseOnCheck is off); Escape closes it.
        time.sleep(0.5)
        self.assertEqual(running.events().count("ContextMenu closed"), closes)
        self.key("Escape")
        deadline = time.monotonic() + 10
        while running.events().count("ContextMenu closed") == closes:
            self.assertLess(time.monotonic(), deadline, "Escape did not close the menu")
            time.sleep(0.1)

        # A click elsewhere (the focus leaves the menu) closes it without choosing anything.
        opens = self.count_opens(running, "ContextMenu")
        self.click(surface, button=3)
        deadline = time.monotonic() + 10
        while self.count_opens(running, "ContextMenu") == opens:
            self.assertLess(time.monotonic(), deadline, "the context menu did not open again")
            time.sleep(0.1)
        time.sleep(0.6)
        closes = running.events().count("ContextMenu closed")
        self.click(running.at("LanguageButton", dx=5, dy=-20))
        deadline = time.monotonic() + 10
        while running.events().count("ContextMenu closed") == closes:
            self.assertLess(time.monotonic(), deadline, f"focus loss did not close the menu: {running.events()}")
            time.sleep(0.1)
        self.assertNotIn("ContextMenu click Cut", running.events())

    def test_context_menu_light(self):
        self.context_menu("light")

    def test_context_menu_dark(self):
        self.context_menu("dark")


if __name__ == "__main__":
    unittest.main()
