"""The installer's command line, run from a Wine console: help, exit codes, notes."""
import unittest

from harness import INSTALLER, WineTestCase

HELP_LINES = [
    "Avalabile Parameters:",
    "",
    "------------------------",
    "-help -- Shows this information",
    "-language <id> -- Select language",
    "-silent -- Installs the program in the background with no GUI",
    "-start -- Starts the GUI install immediately",
    "-force -- Permit multiple instances of the installer and bypass dialog confirmations",
    "-auto-delete -- Auto-delete installer when closed",
    "",
    "-auto-execute -- Close installer and execute the app after installation",
    "-auto-close -- Close the installer after installation",
    "",
    "-user -- Install application for this user",
    "-alluser -- Install application for all users",
    "-installpath <PATH> -- Set the install path",
    "-option-<ID> <BOOLEAN> --  Set one of the 3 options to a specified boolean value",
    "-log <FILE> -- Append a log of the run to a file",
    "",
]

INVALID_PATH = "The provided instalation path is invalid!"


class HelpAndInvalidPaths(WineTestCase):
    def test_help_from_a_console_prints_every_option_and_exits_zero(self):
        for switch in ("-help", "/HELP"):
            result = self.prefix.from_console(INSTALLER, switch)
            self.assertEqual(result.code, 0, result)
            self.assertEqual(result.lines, HELP_LINES)

    def test_invalid_install_paths_end_with_code_11(self):
        cases = [
            ["-installpath", r"C:\no\such\parent\Grab"],
            ["-installpath"],                      # last argument: the value is empty
            ["-silent", "-installpath"],
            ["-installpath", "C:\\"],              # a drive root has no parent folder
            ["-installpath", "relative"],
        ]
        for args in cases:
            with self.subTest(args=args):
                result = self.prefix.from_console(INSTALLER, *args)
                self.assertEqual(result.code, 11, result)
                self.assertIn(INVALID_PATH, result.lines)

    def test_help_wins_over_an_invalid_path(self):
        result = self.prefix.from_console(INSTALLER, "-installpath", r"C:\no\such\parent\x", "-help")
        self.assertEqual(result.code, 0, result)


class SilentRunNotes(WineTestCase):
    fresh_prefix = True

    def test_option_notes_and_silent_wins_over_start(self):
        result = self.prefix.from_console(
            INSTALLER, "-start", "-silent", "-installpath", r"C:\users\Public\Fresh Grab",
            "-option-1", "FALSE", "-option-3", "no", "-option-2", "0")
        notes = [line for line in result.lines if line.startswith("(!) ")]
        self.assertEqual(notes[:4], [
            "(!) Set option 1 to false",
            "(!) Set option 2 to false",
            "(!) Set option 3 to true",
            "(!) Installation type: silent",
        ], result)
        self.assertNotIn("(!) Installation type: normal", result.lines)
        self.assertEqual(result.lines[0], "", "an empty line opens the console output")

    def test_an_option_given_last_is_true(self):
        result = self.prefix.from_console(INSTALLER, "-silent", "-installpath", r"C:\users\Public\Fresh Grab",
                                          "-option-2")
        self.assertIn("(!) Set option 2 to true", result.lines, result)


if __name__ == "__main__":
    unittest.main()
