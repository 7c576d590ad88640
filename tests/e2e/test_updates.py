"""Installing over a recorded installation: the update path, the newer-version question, both hives."""
import unittest

from harness import INSTALLER, MACHINE_RECORD, USER_RECORD, WineTestCase


class UpdateTestCase(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        for key in (USER_RECORD, MACHINE_RECORD):
            self.prefix.reg_delete(key)

    def fake_record(self, key, folder_win, version, files=("FennikGrab.exe", "old-plugin.dll")):
        """An earlier installation: a record and its folder with a few files."""
        folder = self.prefix.unix_path(folder_win)
        folder.mkdir(parents=True, exist_ok=True)
        for name in files:
            (folder / name).write_text("old")
        self.prefix.reg_add(key, "InstallLocation", folder_win)
        self.prefix.reg_add(key, "DisplayVersion", version)
        return folder

    def record(self, key):
        return self.prefix.reg_values(key)


class Updates(UpdateTestCase):
    def test_update_over_an_older_version_goes_into_the_recorded_folder(self):
        recorded = r"C:\Apps\Old Grab"
        folder = self.fake_record(USER_RECORD, recorded, "1.0.0.0")
        # The recorded kind and folder win over the command line.
        result = self.prefix.from_console(INSTALLER, "-silent", "-alluser", "-installpath", r"C:\Elsewhere\Grab")
        self.assertEqual(result.code, 0, result)
        self.assertFalse((folder / "old-plugin.dll").exists(), "an update replaces the previous folder")
        self.assertTrue((folder / "FennikGrab.exe").stat().st_size > 1000)
        self.assertFalse(self.prefix.drive_c("Elsewhere").exists())
        record = self.record(USER_RECORD)
        self.assertEqual(record["DisplayVersion"][1], "1.3.0.0")
        self.assertEqual(record["InstallLocation"][1], recorded)
        self.assertIsNone(self.record(MACHINE_RECORD))

    def test_a_newer_installed_version_is_kept_unless_forced(self):
        recorded = r"C:\Apps\New Grab"
        folder = self.fake_record(USER_RECORD, recorded, "9.0.0.0")
        result = self.prefix.from_console(INSTALLER, "-silent")
        self.assertEqual(result.code, 4, result)
        self.assertTrue((folder / "old-plugin.dll").exists(), "declining writes nothing")
        self.assertEqual(self.record(USER_RECORD)["DisplayVersion"][1], "9.0.0.0")

        result = self.prefix.from_console(INSTALLER, "-silent", "-force")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.record(USER_RECORD)["DisplayVersion"][1], "1.3.0.0")
        self.assertFalse((folder / "old-plugin.dll").exists())

    def test_records_in_both_hives_the_user_one_wins(self):
        user_folder = self.fake_record(USER_RECORD, r"C:\Apps\User Grab", "1.0.0.0")
        machine_folder = self.fake_record(MACHINE_RECORD, r"C:\Apps\Machine Grab", "1.0.0.0")
        result = self.prefix.from_console(INSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertFalse((user_folder / "old-plugin.dll").exists())
        self.assertTrue((machine_folder / "old-plugin.dll").exists())
        self.assertEqual(self.record(MACHINE_RECORD)["DisplayVersion"][1], "1.0.0.0")

    def test_machine_record_without_rights_restarts_elevated(self):
        self.fake_record(MACHINE_RECORD, r"C:\Apps\Machine Grab", "1.0.0.0")
        result = self.prefix.from_console(INSTALLER, "-silent", env={"VELS_TEST_ELEVATED": "0"})
        self.assertEqual(result.code, 3, result)
        self.prefix.wait_idle()
        self.assertEqual(self.record(MACHINE_RECORD)["DisplayVersion"][1], "1.3.0.0")

    def test_a_version_that_is_not_a_version_counts_as_none(self):
        folder = self.fake_record(USER_RECORD, r"C:\Apps\Odd Grab", "garbage!")
        result = self.prefix.from_console(INSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.record(USER_RECORD)["DisplayVersion"][1], "1.3.0.0")
        self.assertFalse((folder / "old-plugin.dll").exists())


if __name__ == "__main__":
    unittest.main()
