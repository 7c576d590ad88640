"""One installer at a time, and a silent installation that waits for the running program."""
import tempfile
import time
import unittest

from harness import BUILD, DEMO_PROGRAM, INSTALLER, USER_RECORD, WineTestCase


class RunningProgramAndSecondInstance(WineTestCase):
    fresh_prefix = True

    def test_waits_for_the_program_and_refuses_a_second_instance(self):
        program = self.prefix.start(DEMO_PROGRAM)
        output = tempfile.TemporaryFile(dir=BUILD)
        self.addCleanup(output.close)
        try:
            self.prefix.wait_running(DEMO_PROGRAM.name)
            first = self.prefix.start("cmd", "/c", self.prefix.windows_path(INSTALLER), "-silent", "-user",
                                      output=output)
            # It looks again every second and says so.
            deadline = time.monotonic() + 60
            while b"Waiting for program to quit (2)..." not in self.read(output):
                self.assertLess(time.monotonic(), deadline, f"no second wait: {self.read(output)!r}")
                time.sleep(0.05)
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
        program.wait(timeout=60)

    @staticmethod
    def read(output):
        output.seek(0)
        return output.read()


if __name__ == "__main__":
    unittest.main()
