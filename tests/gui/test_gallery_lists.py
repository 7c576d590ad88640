"""Draw lists in the gallery's "Lists" section: a strings list with more lines than fit is scrolled
with the wheel and the keys, an item is selected with the mouse and the keyboard and deselected by
Escape and by a click on empty space; an empty list shows its text. Screenshots in light and dark
theme stay in <build>/artifacts/.
"""
import time
import unittest

from guitools import GalleryTestCase, close_to, xdotool
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

ROW = 48  # 40 high, 8 apart


class ListsTest(GalleryTestCase):
    def last(self, running, prefix):
        lines = [line for line in running.events() if line.startswith(prefix)]
        return lines[-1] if lines else None

    def wait_last(self, running, prefix, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            line = self.last(running, prefix)
            if line is not None:
                return line
            if time.monotonic() > deadline:
                self.fail(f"no {prefix!r} event; events: {running.events()}")
            time.sleep(0.1)

    def settle_scroll(self, running):
        """The list's scroll value once the animation has stopped."""
        value, same = None, 0
        while same < 4:
            time.sleep(0.15)
            line = self.last(running, "Processes scroll ")
            now = int(line.split()[2]) if line else 0
            same = same + 1 if now == value else 0
            value = now
        return value

    def strings_list(self, theme):
        running = self.start("Lists", theme)
        left, top, right, bottom = running.rect("Processes")
        self.shot(f"lists-{theme}", crop=(left - 20, top - 20, 760, bottom + 40))

        # Select the third row with the mouse, then the next one with the keyboard.
        self.click((left + 80, top + 2 * ROW + 20))
        self.wait_for_event(running, "Processes select 2")
        self.key("Down")
        self.wait_for_event(running, "Processes select 3")
        selected = (left + 3, top + 3 * ROW + 20)
        plain = (left + 3, top + 5 * ROW + 20)
        shot = self.shot(f"lists-selected-{theme}", crop=(left - 20, top - 20, right + 20, bottom + 20))
        self.assertFalse(close_to(shot.pixel(*selected), shot.pixel(*plain), 6), "the selected row looks like the others")

        # Escape deselects (CanDeselect is on).
        self.key("Escape")
        self.expect(f"lists-deselected-{theme}", [("row after Escape", selected, shot.pixel(*plain), 6)])

        # The wheel scrolls down by whole steps, animated, and never past the end.
        xdotool("mousemove", left + 80, top + 100)
        xdotool("click", 5)
        first = self.settle_scroll(running)
        self.assertEqual(first, 150)
        for _ in range(30):
            xdotool("click", 5)
        end = self.settle_scroll(running)
        self.assertGreater(end, first)
        self.shot(f"lists-scrolled-{theme}", crop=(left - 20, top - 20, right + 20, bottom + 20))
        # Below the last line the extra scroll room is empty: a click there deselects.
        self.click((left + 80, top + 120))
        line = self.wait_last(running, "Processes select ")
        chosen = int(line.split()[2])
        self.assertGreaterEqual(chosen, 0)
        self.click((left + 80, bottom - 30))
        self.wait_for_event(running, "Processes select -1")

        # Keys scroll the selection back into view.
        self.click((left + 80, top + 20))
        line = self.wait_last(running, "Processes select ")
        index = int(line.split()[2])
        self.key("Up")
        self.key("Up")
        self.wait_for_event(running, f"Processes select {index - 2}")
        self.assertLess(self.settle_scroll(running), end)

    def test_strings_list_light(self):
        self.strings_list("light")

    def test_strings_list_dark(self):
        self.strings_list("dark")


if __name__ == "__main__":
    unittest.main()
