"""One installer at a time, and a silent installation that waits for the running program."""
import time
import unittest

from harness import DEMO_PROGRAM, INSTALLER, USER_RECORD, WineTestCase


class RunningProgramAndSecondInstance(WineTestCase):
    fresh_prefix = True

    def test_waits_for_the_program_and_refuses_a_second_instance(self):
        program = self.prefix.start(DEMO_PROGRAM)
        try:
            time.sleep(3)
            first = self.prefix.start("cmd", "/c", self.prefix.windows_path(INSTALLER), "-silent", "-user")
            time.sleep(6)
            self.assertIsNone(first.poll(), "the silent installation waits while the program runs")
            self.assertIsNone(self.prefix.reg_values(USER_RECORD), "nothing is installed while it runs")

            second = self.prefix.from_console(INSTALLER, "-silent", "-user")
            self.assertEqual(second.code, 5, second)
            self.assertEqual(second.lines, ["Another instance of the installer is already running"])
            forced = self.prefix.from_console(INSTALLER, "-force", "-installpath", r"C:\no\such\parent\x")
            self.assertEqual(forced.code, 11, "with -force a second instance runs")
        finally:
            self.prefix.kill("FennikGrab.exe")
        self.assertEqual(first.wait(timeout=120), 0)
        self.assertIsNotNone(self.prefix.reg_values(USER_RECORD))


if __name__ == "__main__":
    unittest.main()
