"""A package with an App User Model ID: registered by the installer, removed by the uninstaller."""
import unittest

from harness import APPMODEL_INSTALLER, WineTestCase

AUMID = "Veltrin.FennikGrab.Studio"
CLASS_KEY = "HKCU\\Software\\Classes\\AppUserModelId\\" + AUMID
RECORD = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fennik Grab Studio"


class AppModelRegistration(WineTestCase):
    fresh_prefix = True

    def test_register_on_install_and_unregister_on_uninstall(self):
        result = self.prefix.from_console(APPMODEL_INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)

        # The Start-menu entry comes from the registration, carrying the ID; no plain shortcut is made.
        start_menu = self.prefix.unix_path(self.prefix.expand(r"%APPDATA%\Microsoft\Windows\Start Menu\Programs"))
        link = start_menu / "Fennik Grab Studio.lnk"
        self.assertTrue(link.is_file())
        self.assertIn(AUMID.encode("utf-16-le"), link.read_bytes())
        values = self.prefix.reg_values(CLASS_KEY)
        self.assertEqual(values["DisplayName"], ("REG_SZ", "Fennik Grab Studio"))
        self.assertEqual(values["ShowInSettings"], ("REG_DWORD", "0x1"))
        icon = self.prefix.unix_path(values["IconUri"][1])
        self.assertTrue(icon.is_file(), "the generated icon exists")
        self.assertEqual(icon.name, AUMID + ".ico")
        self.assertTrue(self.prefix.shell_folder(False, "Desktop").joinpath("Fennik Grab Studio.lnk").is_file())

        folder = self.prefix.reg_values(RECORD)["InstallLocation"][1]
        result = self.prefix.from_console(folder + "\\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        self.assertIsNone(self.prefix.reg_values(CLASS_KEY))
        self.assertFalse(link.exists())
        self.assertFalse(icon.exists())
        self.assertIsNone(self.prefix.reg_values(RECORD))


if __name__ == "__main__":
    unittest.main()
