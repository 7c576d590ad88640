"""Both wizards with the keyboard alone, on a German keyboard layout: Tab and Shift+Tab walk the controls
in reading order and every control they reach shows that it has the focus, the arrow keys move within a
radio group, Enter presses the page's default button, Escape closes a message dialog, Escape and Alt+F4
close the wizard as its close box does, the language menu opens and closes with keys, and the install
path is typed with AltGr characters. Pictures
of each focused control are kept in <build>/artifacts/keyboard-*.png.
"""
import subprocess
import time
import unittest

from test_wizards import WizardTestCase  # first: it makes the end-to-end harness importable
from harness import USER_RECORD  # noqa: E402
from guitools import xdotool  # noqa: E402
from wizard_driver import POLL, STEADY, Window  # noqa: E402
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

# What the keys type on a German layout: AltGr with the key of the character in the second column.
ALTGR = {"\\": "ssharp", "@": "q", "{": "7", "[": "8", "]": "9", "}": "0"}


class KeyboardOnly(WizardTestCase):
    def setUp(self):
        super().setUp()
        # Wine reads the layout when a program starts: set before any is.
        subprocess.run(["setxkbmap", "de"], check=True, timeout=30)
        self.addCleanup(subprocess.run, ["setxkbmap", "us"], timeout=30)
        self.shots_taken = 0

    # --- keys ---
    def keys(self, *names):
        xdotool("key", "--delay", "40", *names)

    def type_text(self, w, field, text):
        """Types text key by key as a German keyboard would: AltGr for the characters that need it. Each
        key waits until the field shows its character: Wine reads AltGr from the keyboard's state when
        it gets to a key, so keys queued behind a busy program may be read with the wrong modifiers."""
        for count, ch in enumerate(text, 1):
            if ch in ALTGR:
                self.keys(f"ISO_Level3_Shift+{ALTGR[ch]}")
            else:
                xdotool("type", "--delay", "40", ch)
            w.wait_for(lambda w: w.control(field)["text"] == text[:count], f"{text[:count]!r} in {field}", timeout=10)

    def focus_of(self, w):
        w.refresh()
        return w.data["focus"] if w.data else None

    def wait_focus(self, w, condition, what, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            focus = self.focus_of(w)
            if focus is not None and condition(focus):
                return focus
            self.assertLess(time.monotonic(), deadline, f"{what}; the focus is on {focus!r}")
            time.sleep(POLL)

    def still_picture(self, w, name):
        """A picture of the window once two in a row are the same (the focus ring has been drawn)."""
        last = None
        deadline = time.monotonic() + 10
        while True:
            shot = w.screenshot(name)
            if last is not None and shot.data == last.data:
                return shot
            self.assertLess(time.monotonic(), deadline, f"{name}: the window did not settle")
            last = shot
            time.sleep(0.1)

    def tab_once(self, w, backwards=False):
        """One Tab (or Shift+Tab); the control it reaches must look different once it has the focus (its
        focus ring): its edges are compared with the picture before the key. Answers its name."""
        before = self.still_picture(w, "keyboard-before")
        old = self.focus_of(w)
        self.keys("shift+Tab" if backwards else "Tab")
        focus = self.wait_focus(w, lambda f: f and f != old, "Tab did not move the focus")
        self.shots_taken += 1
        after = self.still_picture(w, f"keyboard-{self.shots_taken:02d}-{focus}")
        left, top, right, bottom = w.control(focus)["rect"]
        # The ring lies along the control's edges, inside it (or, for a system control, just outside).
        rows = (top - 2, top - 1, top + 1, top + 2, bottom - 3, bottom - 2, bottom, bottom + 1)
        region = [(x, y) for x in range(left, right, 2) for y in rows]
        changed = sum(after.pixel(x, y) != before.pixel(x, y) for x, y in region)
        self.assertGreater(changed, len(region) // 10, f"{after.path}: {focus} shows no sign of the focus")
        return focus

    def tab_to(self, w, target, backwards=False, limit=25):
        for _ in range(limit):
            if self.tab_once(w, backwards) == target:
                return
        self.fail(f"{target} was not reached with Tab; the focus is on {self.focus_of(w)!r}")

    def tab_cycle(self, w):
        """The controls Tab reaches, once round, starting after the one that has the focus now."""
        seen = []
        while True:
            focus = self.tab_once(w)
            if focus in seen:
                return seen[seen.index(focus):] + seen[:seen.index(focus)]
            seen.append(focus)
            self.assertLess(len(seen), 25, "Tab never came round")

    def escape_dialog(self, w):
        """A message dialog is open over the wizard: Escape closes it and leaves the wizard as it was."""
        dialog = Window(self.prefix, "", name="DialogForm").wait_shown()
        dialog.wait_for(Window.takes_input, "the dialog open", steady=STEADY)
        self.keys("Escape")
        dialog.wait_closed()
        w.wait_for(Window.takes_input, "the wizard free again", steady=STEADY)

    # --- the walk ---
    def test_install_and_uninstall_with_the_keyboard_alone(self):
        folder = "C:\\faults\\Fennik@Grab\\{Test}[1]"
        process, w = self.installer()
        w.wait_page("Page_InstallPick")
        # Reading order: the page, then the buttons below it from left to right.
        cycle = self.tab_cycle(w)
        start = cycle.index("InstallType_AllUser")
        self.assertEqual(cycle[start:] + cycle[:start],
                         ["InstallType_AllUser", "InstallType_ThisUser", "Navigation_Info", "FXButton2", "Navigation_Next"])
        # Next without a choice: the dialog that says so goes with Escape.
        self.tab_to(w, "Navigation_Next")
        self.keys("Return")
        self.escape_dialog(w)
        self.assertTrue(w.shows("Page_InstallPick"))
        self.tab_to(w, "InstallType_ThisUser", backwards=True)
        self.keys("space")
        self.tab_to(w, "Navigation_Next")
        self.keys("Return")
        w.wait_page("Page_Welcome")

        # The language menu opens from its button and closes with Escape.
        self.tab_to(w, "FXButton2", backwards=True)
        self.keys("Return")
        self.wait_until(lambda: any(not m["controls"] for m in Window(self.prefix, "").probe()), "no language menu")
        self.keys("Escape")
        self.wait_until(lambda: not any(not m["controls"] for m in Window(self.prefix, "").probe()),
                        "the language menu stayed open")
        w.wait_for(Window.takes_input, "the wizard free again", steady=STEADY)

        self.tab_to(w, "Navigation_Next")
        self.keys("Return")
        w.wait_page("Page_License")
        # The licence choice is one tab stop; the arrow keys move within it and choose.
        self.tab_to(w, "License_Agree")
        self.keys("Down")
        self.wait_focus(w, lambda f: f == "License_Disagree", "Down did not move to the next choice")
        self.keys("Up")
        self.wait_focus(w, lambda f: f == "License_Agree", "Up did not move back")
        self.tab_to(w, "Navigation_Next")
        self.keys("Return")
        w.wait_page("Page_Settings")

        # The path, typed with AltGr characters; Enter in the field presses Next.
        self.tab_to(w, "Option_SetPath")
        self.keys("ctrl+a", "BackSpace")
        self.type_text(w, "Option_SetPath", folder)
        self.assertEqual(w.refresh() and w.control("Option_SetPath")["text"], folder)
        # Browse opens the system's folder picker; cancelled, it leaves the path as it was.
        self.tab_to(w, "Option_Browse")
        self.keys("space")
        picker = Window(self.prefix, "Installation path").wait_shown()
        self.keys("Escape")
        picker.wait_closed()
        w.wait_for(Window.takes_input, "the wizard free again", steady=STEADY)
        # Without a window manager nobody activates the wizard's window again once the system dialog has
        # gone (on a desktop the owner is activated again; here Wine may even hand the foreground to the
        # desktop after the wizard took it back). Done here as a user would: the X keyboard focus, and when
        # Wine leaves the window inactive all the same, a click on its cover picture, which takes no focus.
        xdotool("search", "--name", w.title, "windowfocus", "--sync")
        for attempt in range(3):
            try:
                self.wait_focus(w, lambda f: f == "Option_Browse", "the focus did not come back to Browse", timeout=5)
                break
            except AssertionError:
                if attempt == 2:
                    raise
                left, top = w.data["rect"][:2]
                xdotool("mousemove", left + 100, top + 200)
                xdotool("click", 1)
        self.assertEqual(w.control("Option_SetPath")["text"], folder)
        self.tab_to(w, "Option_SetPath", backwards=True)
        self.keys("Return")
        w.wait_page("Page_Ready")
        self.keys("Return")
        w.wait_page("Page_Success", 120)
        self.keys("Return")
        self.ended(process, 0)
        self.assertEqual(self.prefix.reg_values(USER_RECORD)["InstallLocation"][1], folder)
        installed = self.prefix.drive_c("faults", "Fennik@Grab", "{Test}[1]")
        self.assertTrue((installed / "FennikGrab.exe").is_file())

        # The uninstaller: Enter takes it from the first page to the last, and closes it.
        self.start(installed / "Uninstall.exe")
        u = Window(self.prefix, "Uninstaller").wait_shown(90)
        u.wait_page("Page_Welcome")
        self.keys("Return")
        u.wait_page("Page_Success", 120)
        self.keys("Return")
        u.wait_closed()
        self.wait_until(lambda: not installed.exists(), "the program was not removed", timeout=60)
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))

    def test_escape_and_alt_f4_close_the_wizard_as_its_close_box_does(self):
        for key in ("Escape", "alt+F4"):
            with self.subTest(key=key):
                process, w = self.installer()
                w.wait_page("Page_InstallPick")
                self.keys(key)
                self.ended(process, 1)  # not installed


if __name__ == "__main__":
    unittest.main()
