"""Silent installation and uninstallation of the demo package, checked from outside the programs."""
import unittest

from harness import (APP_NAME, INSTALLER, MACHINE_RECORD, UNINSTALLER, USER_RECORD, WineTestCase)

PAYLOAD_FILES = ["FennikGrab.exe", "Uninstall.exe", "data/presets/default.json", "data/presets/audio-only.json",
                 "docs/README.txt", "docs/CHANGES.txt"]


def folder_size(path):
    return sum(p.stat().st_size for p in path.rglob("*") if p.is_file())


class InstallationChecks(WineTestCase):
    fresh_prefix = True

    def assert_installed(self, folder_win, record_key, programs, desktop):
        folder = self.prefix.unix_path(folder_win)
        for name in PAYLOAD_FILES:
            self.assertTrue((folder / name).is_file(), name)
        for links in (programs, desktop):
            self.assertTrue((links / f"{APP_NAME}.lnk").is_file(), links)
        values = self.prefix.reg_values(record_key)
        self.assertIsNotNone(values, record_key)
        exe = folder_win + "\\FennikGrab.exe"
        uninstaller = folder_win + "\\Uninstall.exe"
        expected = {
            "DisplayIcon": ("REG_SZ", exe),
            "DisplayName": ("REG_SZ", "Fennik Media Grabber"),
            "DisplayVersion": ("REG_SZ", "1.3.0.0"),
            "EstimatedSize": ("REG_DWORD", hex(folder_size(folder) // 1024)),
            "InstallLocation": ("REG_SZ", folder_win),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
            "Publisher": ("REG_SZ", "Veltrin Software"),
            "UninstallString": ("REG_SZ", uninstaller),
            "QuietUninstallString": ("REG_SZ", f'"{uninstaller}" -silent'),
            "URLInfoAbout": ("REG_SZ", "https://veltrin.example/fennik-grab"),
            "HelpLink": ("REG_SZ", "https://veltrin.example/contact"),
            "URLUpdateInfo": ("REG_SZ", "https://veltrin.example/fennik-grab"),
        }
        self.assertEqual(values, expected)

    def assert_removed(self, folder_win, record_key, programs, desktop):
        self.assertFalse(self.prefix.unix_path(folder_win).exists(), folder_win)
        self.assertIsNone(self.prefix.reg_values(record_key))
        for links in (programs, desktop):
            self.assertFalse((links / f"{APP_NAME}.lnk").exists(), links)


class PerUserInstallation(InstallationChecks):
    def test_install_then_uninstall_from_the_install_folder(self):
        folder = self.prefix.expand(r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber")
        programs = self.prefix.shell_folder(False, "Programs")
        desktop = self.prefix.shell_folder(False, "Desktop")

        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.lines, ["", "(!) Installation type: silent", "(!) Installation successfull"])
        self.assert_installed(folder, USER_RECORD, programs, desktop)
        self.assertIsNone(self.prefix.reg_values(MACHINE_RECORD))
        work = self.prefix.unix_path(self.prefix.expand(r"%LOCALAPPDATA%\Veltrin Software\Veltrin Installer\Temp"))
        self.assertTrue(work.is_dir())
        self.assertEqual(list(work.iterdir()), [], "the archive and its private folder are removed after extraction")

        data = self.prefix.unix_path(self.prefix.expand(r"%APPDATA%\Veltrin Software\Fennik Grabber"))
        data.mkdir(parents=True)
        (data / "settings.ini").write_text("volume=7\n")
        neighbour = data.parent / "Other Product"
        neighbour.mkdir()

        # Started from the install folder: it hands over to a copy in a folder of its own in the temporary
        # folder and ends with 0.
        temp = self.prefix.unix_path(self.prefix.expand("%TEMP%"))
        temp_before = sorted(p.name for p in temp.iterdir())
        result = self.prefix.from_console(folder + "\\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()  # the copy, and the shell that deletes it
        self.assert_removed(folder, USER_RECORD, programs, desktop)
        self.assertFalse(data.exists())
        self.assertTrue(neighbour.is_dir(), "only the program's own data folder goes")
        self.assertFalse((temp / "uninstaller_temp.exe").exists(), "the temporary copy deletes itself")
        self.assertEqual(sorted(p.name for p in temp.iterdir()), temp_before, "and its folder")


class AllUsersInstallation(InstallationChecks):
    def test_install_for_all_users_then_uninstall_keeping_data(self):
        folder = self.prefix.expand(r"%PROGRAMFILES%\Veltrin Software\Fennik Grabber")
        programs = self.prefix.shell_folder(True, "Common Programs")
        desktop = self.prefix.shell_folder(True, "Common Desktop")

        result = self.prefix.from_console(INSTALLER, "-silent", "-alluser", "-user")
        self.assertEqual(result.code, 0, result)
        self.assert_installed(folder, MACHINE_RECORD, programs, desktop)
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))

        data = self.prefix.unix_path(self.prefix.expand(r"%APPDATA%\Veltrin Software\Fennik Grabber"))
        data.mkdir(parents=True)
        (data / "settings.ini").write_text("volume=7\n")

        # Started from elsewhere: no copy, the notes reach the console.
        result = self.prefix.from_console(UNINSTALLER, "-silent", "-keep-app-data")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.lines, ["", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"])
        self.assert_removed(folder, MACHINE_RECORD, programs, desktop)
        self.assertTrue((data / "settings.ini").is_file(), "-keep-app-data keeps the data folder")


class ElevationHandOver(WineTestCase):
    fresh_prefix = True

    def test_all_users_without_rights_restarts_elevated(self):
        result = self.prefix.from_console(INSTALLER, "-silent", "/alluser", env={"VELS_TEST_ELEVATED": "0"})
        self.assertEqual(result.code, 3, result)
        self.prefix.wait_idle()
        # The elevated copy ("-alluser -force -silent -alluser") installed for all users.
        values = self.prefix.reg_values(MACHINE_RECORD)
        self.assertIsNotNone(values)
        self.assertTrue(self.prefix.unix_path(values["InstallLocation"][1]).is_dir())


class NoRecord(WineTestCase):
    def test_uninstaller_without_record_ends_with_10(self):
        for args in ([], ["-help"], ["-silent"]):
            with self.subTest(args=args):
                result = self.prefix.from_console(UNINSTALLER, *args)
                self.assertEqual(result.code, 10, result)
                self.assertEqual(result.lines, ["There is no version of this software installed."])

    def test_the_language_option_chooses_the_console_text(self):
        cases = [
            (["-language", "de"], "Es ist keine Version dieser Software installiert."),
            (["-language", "ja"], "このソフトウェアはどのバージョンもインストールされていません。"),
            (["/LANGUAGE", "fr-CA"], "Aucune version de ce logiciel n'est installée."),  # first two characters
            (["-language", "DE"], "There is no version of this software installed."),  # codes are not lowered
            (["-language", "xx"], "There is no version of this software installed."),  # not in the packs
            (["-language"], "There is no version of this software installed."),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                result = self.prefix.from_console(UNINSTALLER, *args)
                self.assertEqual(result.code, 10, result)
                self.assertEqual(result.lines, [text])

    def test_the_user_locale_chooses_the_language(self):
        result = self.prefix.from_console(UNINSTALLER, env={"LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"})
        self.assertEqual(result.code, 10, result)
        self.assertEqual(result.lines, ["Es ist keine Version dieser Software installiert."])


if __name__ == "__main__":
    unittest.main()
