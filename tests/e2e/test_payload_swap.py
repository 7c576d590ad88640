"""The installer extracts the payload it carries, never a file another program put in the archive's place.

A program of the same account (archive_swapper) watches the installer's work folder and, the moment a
"program.zip" appears, tries every way to put a foreign archive there: writing over it, replacing it,
deleting it and writing a new one, and moving its folder away for a new one. The installation either
installs our files or fails; foreign files never land in the install folder.
"""
import io
import shutil
import zipfile

from harness import ARCHIVE_SWAPPER, DEMO_PROGRAM, USER_RECORD, INSTALLER, WineTestCase

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"
WORK_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Veltrin Installer\Temp"
FOREIGN_PROGRAM = b"MZ foreign program"
RACES = 6


def foreign_archive():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(DEMO_PROGRAM.name, FOREIGN_PROGRAM)
        archive.writestr("foreign.txt", b"not ours")
    return buffer.getvalue()


class SwappedArchive(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        # Each test installs into an empty place.
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.prefix.unix_path(self.prefix.expand(USER_FOLDER)), ignore_errors=True)

    def test_a_racing_program_never_gets_its_archive_installed(self):
        folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        work = self.prefix.expand(WORK_FOLDER)
        race = self.prefix.drive_c("race")
        race.mkdir()
        foreign = race / "foreign.zip"
        foreign.write_bytes(foreign_archive())
        ours = DEMO_PROGRAM.read_bytes()
        for attempt in range(RACES):
            with self.subTest(race=attempt):
                ready, report = race / f"ready{attempt}", race / f"report{attempt}.txt"
                swapper = self.prefix.start(ARCHIVE_SWAPPER, work, self.prefix.windows_path(foreign),
                                            self.prefix.windows_path(ready), self.prefix.windows_path(report))
                try:
                    self.prefix.wait_for_file(ready)
                    result = self.prefix.from_console(INSTALLER, "-silent", "-user")
                finally:
                    self.prefix.kill(ARCHIVE_SWAPPER.name)
                    swapper.wait(timeout=60)
                self.prefix.wait_idle()
                installed = folder / DEMO_PROGRAM.name
                self.assertFalse((folder / "foreign.txt").exists(), "a foreign file was installed")
                if result.code == 0:
                    self.assertEqual(installed.read_bytes(), ours, "the installed program is ours")
                else:
                    self.assertFalse(installed.exists() and installed.read_bytes() == FOREIGN_PROGRAM, result)

    def test_the_archive_a_killed_run_left_goes_and_nothing_else(self):
        work = self.prefix.unix_path(self.prefix.expand(WORK_FOLDER))
        left = work / "0123456789abcdef0123456789abcdef"  # a killed run's private folder
        other = work / "0123456789abcdef0123456789abcdeg"  # not a name the installer makes
        mixed = work / "fedcba9876543210fedcba9876543210"  # holds more than an archive
        for folder in (left, other, mixed):
            folder.mkdir(parents=True)
            (folder / "program.zip").write_bytes(b"left")
        (mixed / "notes.txt").write_text("not the installer's")
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(left.exists())
        self.assertTrue((other / "program.zip").is_file())
        self.assertEqual(sorted(p.name for p in mixed.iterdir()), ["notes.txt"])


if __name__ == "__main__":
    import unittest
    unittest.main()
