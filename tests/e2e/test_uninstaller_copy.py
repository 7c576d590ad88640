"""The uninstaller's copy in the temporary folder: a new folder of its own that no other account can change,
gone with the copy; a copy in a folder that others can change refuses to run."""
import shutil
import unittest

from harness import (INSTALLER, MACHINE_RECORD, UNINSTALLER, USER_RECORD, WineTestCase)

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"
REFUSAL = "The uninstaller's temporary copy runs only from a folder that no other account can change; "


def copy_processes(prefix):
    """The Windows paths of the running "uninstaller_temp.exe" processes of the prefix."""
    return [command for _, name, command in prefix.processes() if name == "uninstaller_temp.exe"]


class CopyFolder(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.temp = self.prefix.unix_path(self.prefix.expand("%TEMP%"))
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)

    def test_the_copy_runs_alone_in_a_new_private_folder(self):
        before = sorted(p.name for p in self.temp.iterdir())
        # The window waits for the user, so the copy can be looked at while it runs.
        started = self.prefix.start(self.prefix.unix_path(self.prefix.expand(USER_FOLDER)) / "Uninstall.exe")
        try:
            self.prefix.wait_running("uninstaller_temp.exe")
            copies = copy_processes(self.prefix)
        finally:
            self.prefix.kill("uninstaller_temp.exe")
            started.wait(timeout=60)
            self.prefix.wait_idle()
        self.assertEqual(len(copies), 1, copies)
        folder = self.prefix.unix_path(copies[0]).parent
        self.assertEqual(folder.parent, self.temp)
        self.assertRegex(folder.name, r"^[0-9a-f]{32}$", "a name nobody can guess")
        self.assertNotIn(folder.name, before, "a new folder")
        self.assertEqual([p.name for p in folder.iterdir()], ["uninstaller_temp.exe"])
        # Wine keeps access as host file modes: nobody but the owner may write.
        self.assertEqual(folder.stat().st_mode & 0o022, 0, oct(folder.stat().st_mode))
        shutil.rmtree(folder)  # killed, the copy did not delete itself

    def test_the_copy_and_its_folder_go_away(self):
        before = sorted(p.name for p in self.temp.iterdir())
        result = self.prefix.from_console(self.prefix.expand(USER_FOLDER) + r"\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()  # the copy, and the shell that deletes it
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        self.assertEqual(sorted(p.name for p in self.temp.iterdir()), before)

    def test_started_through_another_spelling_of_its_folder_it_still_hands_over_to_a_copy(self):
        # Z: maps the host's root under Wine: the same folder as C:, spelt otherwise (as a subst drive or a
        # short name would be on Windows). The uninstaller must still see that it runs from the folder it
        # deletes.
        folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        other = "Z:" + str(folder.resolve()).replace("/", "\\") + r"\Uninstall.exe"
        result = self.prefix.from_console(other, "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        self.assertFalse(folder.exists())


class RefusedCopies(WineTestCase):
    """A program named like the copy checks its folder's owner and access list before anything else."""

    fresh_prefix = True

    def setUp(self):
        # A record is all the uninstaller needs before it looks at its folder; "-help" then changes nothing.
        self.prefix.reg_add(USER_RECORD, "InstallLocation", self.prefix.expand(USER_FOLDER))

    def tearDown(self):
        self.prefix.reg_delete(USER_RECORD)

    def place_copy(self, name, folder_mode, file_mode=0o755, owner=None):
        folder = self.prefix.drive_c("copies", name)
        folder.mkdir(parents=True)
        copy = folder / "uninstaller_temp.exe"
        shutil.copyfile(UNINSTALLER, copy)
        copy.chmod(file_mode)
        folder.chmod(folder_mode)
        if owner is not None:
            shutil.chown(folder, owner)
        return folder, copy

    def test_a_folder_others_can_change_is_refused(self):
        cases = [
            # (name, folder mode, file mode, folder owner, refused)
            ("private", 0o700, 0o755, None, False),
            ("readable by all", 0o755, 0o755, None, False),
            ("writable by all", 0o777, 0o755, None, True),
            ("sticky, writable by all", 0o1777, 0o755, None, True),
            ("copy writable by all", 0o700, 0o777, None, True),
            ("folder of another account", 0o700, 0o755, "nobody", True),
        ]
        for name, folder_mode, file_mode, owner, refused in cases:
            with self.subTest(case=name):
                folder, copy = self.place_copy(name, folder_mode, file_mode, owner)
                result = self.prefix.from_console(copy, "-help")
                if refused:
                    self.assertEqual(result.code, 12, result)
                    self.assertEqual(len(result.lines), 1, result)
                    self.assertTrue(result.lines[0].startswith(REFUSAL + self.prefix.windows_path(folder)), result)
                else:
                    self.assertEqual(result.code, 0, result)
                    self.assertEqual(result.lines[0], "Avalabile Parameters:", result)
                self.prefix.wait_idle()
                self.assertTrue(copy.is_file(), "a refused copy deletes nothing")

    def test_the_uninstaller_under_another_name_runs_from_anywhere(self):
        folder, copy = self.place_copy("renamed", 0o777)
        renamed = copy.rename(folder / "VelsUninstaller.exe")
        result = self.prefix.from_console(renamed, "-help")
        self.assertEqual(result.code, 0, result)


class ElevatedUninstallation(WineTestCase):
    fresh_prefix = True

    def test_an_all_users_uninstallation_without_rights_elevates_before_it_copies_itself(self):
        result = self.prefix.from_console(INSTALLER, "-silent", "-alluser")
        self.assertEqual(result.code, 0, result)
        folder = self.prefix.reg_values(MACHINE_RECORD)["InstallLocation"][1]
        temp = self.prefix.unix_path(self.prefix.expand("%TEMP%"))
        before = sorted(p.name for p in temp.iterdir())
        # From the install folder, without rights: the elevated restart comes first; the elevated uninstaller
        # makes the copy, which uninstalls and goes away with its folder.
        result = self.prefix.from_console(folder + r"\Uninstall.exe", "-silent", env={"VELS_TEST_ELEVATED": "0"})
        self.assertEqual(result.code, 3, result)
        self.prefix.wait_idle()
        self.assertIsNone(self.prefix.reg_values(MACHINE_RECORD))
        self.assertFalse(self.prefix.unix_path(folder).exists())
        self.assertEqual(sorted(p.name for p in temp.iterdir()), before)


if __name__ == "__main__":
    unittest.main()
