"""The installer stub's launcher: the installer's program runs from a new private folder of the temporary
folder, which goes when the run ends, however it ends; a damaged packed program is a message and exit
code 2."""
import os
import shutil
import signal
import time
import unittest

from harness import BUILD, INSTALLER, USER_RECORD, WineTestCase

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"
PROGRAM = "VelsInstallerProgram.dll"
PACKED_PROGRAM = BUILD / "installer" / "VelsInstallerProgram.code"
CANNOT_START = "The installer cannot start: "


class Launcher(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.temp = self.prefix.unix_path(self.prefix.expand("%TEMP%"))
        self.folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.folder, ignore_errors=True)

    def temp_entries(self):
        return sorted(p.name for p in self.temp.iterdir())

    def test_runs_end_with_the_programs_exit_code_and_notes_and_leave_the_temporary_folder_as_it_was(self):
        cases = [
            ("silent installation", ["-silent", "-user"], 0, "(!) Installation successfull", None),
            ("refused folder", ["-silent", "-user", "-installpath", "C:\\"], 11, None, None),
            ("help", ["-help"], 0, "-help -- Shows this information", None),
            # The variable that makes the stub the cleaning process, set by hand: an installer all the same.
            ("stray cleaner variable", ["-silent", "-user"], 0, "(!) Installation successfull",
             {"VELS_LAUNCH_CLEANUP": "1 2 C:\\nothing"}),
        ]
        for name, args, code, note, env in cases:
            with self.subTest(case=name):
                self.setUp()
                before = self.temp_entries()
                result = self.prefix.from_console(INSTALLER, *args, env=env)
                self.assertEqual(result.code, code, result)
                if note:
                    self.assertIn(note, result.lines, "the program's notes reach the starter's console")
                self.prefix.wait_idle()
                self.assertEqual(self.temp_entries(), before)

    def test_the_program_runs_from_a_new_private_folder_that_goes_also_when_the_installer_is_killed(self):
        before = self.temp_entries()
        started = self.prefix.start(INSTALLER)
        try:
            deadline = time.monotonic() + 60
            while not [name for name in self.temp_entries() if name not in before and
                       (self.temp / name / PROGRAM).exists()]:
                self.assertLess(time.monotonic(), deadline, "the program was never unpacked")
                time.sleep(0.05)
            new = [name for name in self.temp_entries() if name not in before]
            self.assertEqual(len(new), 1, new)
            self.assertRegex(new[0], r"^[0-9a-f]{32}$", "a name nobody can guess")
            self.assertEqual(sorted(p.name for p in (self.temp / new[0]).iterdir()), [PROGRAM])
            # Ended at once, as a deployment tool does on its time limit: no code of the installer runs
            # any more, and the folder goes all the same.
            os.kill(started.pid, signal.SIGKILL)
            started.wait(timeout=30)
            self.prefix.wait_idle(timeout=30)
        finally:
            self.prefix.kill_at_once(INSTALLER.name)
        self.assertEqual(self.temp_entries(), before)

    def test_a_damaged_program_is_refused_with_2(self):
        packed = PACKED_PROGRAM.read_bytes()
        flipped = bytearray(packed)
        flipped[len(flipped) // 2] ^= 0x55
        cases = [
            ("missing", None, "it carries no program"),
            ("not packed", b"MZ" + packed[2:], "the packed program has no valid header"),
            ("cut short", packed[: len(packed) // 3], "the packed program "),
            ("a changed byte", bytes(flipped), "the packed program "),
        ]
        for name, data, message in cases:
            with self.subTest(case=name):
                source = None
                if data is not None:
                    source = self.prefix.drive_c("faults", name + ".code")
                    source.parent.mkdir(parents=True, exist_ok=True)
                    source.write_bytes(data)
                installer = self.prefix.patched_installer(name + ".exe", "CODE", source)
                before = self.temp_entries()
                result = self.prefix.from_console(installer, "-silent", "-user")
                self.assertEqual(result.code, 2, result)
                self.assertTrue(result.lines and result.lines[-1].startswith(CANNOT_START + message), result)
                self.prefix.wait_idle()
                self.assertEqual(self.temp_entries(), before)
                self.assertFalse(self.folder.exists())
                self.assertIsNone(self.prefix.reg_values(USER_RECORD))


if __name__ == "__main__":
    unittest.main()
