"""A tour of every page of both wizards, every dialog they raise on the way and the package information
dialog, in English and German, light and dark: the screenshots are kept in <build>/artifacts/wizard-*.png
for a person to look at. Each step also checks that the page it waited for is really the one shown.
"""
import time
import unittest

from test_wizards import WizardTestCase  # first: it makes the end-to-end harness importable
from harness import FILE_LOCKER, USER_RECORD  # noqa: E402
from wizard_driver import Window  # noqa: E402


class Tour(WizardTestCase):
    def package_info_title(self):
        return "Installationspaket" if self.language == "de" else "Installer Package"

    def next_page(self, w, page, shot, timeout=30):
        """Next, then a picture of the page it leads to."""
        w.click("Navigation_Next")
        w.wait_page(page, timeout)
        self.shot(w, shot)

    def test_every_page(self):
        self.failed_installation()
        self.installation()
        self.data_folder().mkdir(parents=True)
        self.uninstallation()
        self.failed_uninstallation()

    def failed_installation(self):
        process, w = self.installer("-user", "-start", program=self.damaged_installer())
        w.wait_page("Page_Error", 120)
        self.shot(w, "installer-9-error")
        w.click("FXButton1")
        self.dialog_answer(0, shot="dialog-delete-temporary-files")
        self.wait_until(lambda: not self.install_folder().exists(), "the install folder was not deleted")
        w.click("Navigation_Next")
        self.ended(process, 2)

    def installation(self):
        demo = self.start_demo()
        process, w = self.installer()
        w.wait_page("Page_InstallPick")
        self.shot(w, "installer-1-installpick")
        w.click("Navigation_Next")
        self.dialog_answer(0, shot="dialog-install-type")
        w.click("InstallType_ThisUser")
        self.next_page(w, "Page_Welcome", "installer-2-welcome")
        w.click("Navigation_Info")
        info = Window(self.prefix, self.package_info_title()).wait_shown()
        time.sleep(1)
        self.shot(info, "packageinfo")
        info.click("Navigation_Close")
        info.wait_closed()
        time.sleep(1.5)
        self.next_page(w, "Page_Processes", "installer-3-processes")
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        self.next_page(w, "Page_License", "installer-4-license")
        w.click("Navigation_Next")
        self.dialog_answer(0, shot="dialog-licence")
        w.click("License_Agree")
        self.next_page(w, "Page_Settings", "installer-5-settings")
        self.next_page(w, "Page_Ready", "installer-6-ready")
        self.next_page(w, "Page_Installing", "installer-7-installing")
        w.wait_page("Page_Success", 120)
        self.shot(w, "installer-8-success")
        w.click("Navigation_Next")
        self.ended(process, 0)

    def uninstallation(self):
        demo = self.start_demo()  # before the window, which then lies above it
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        self.shot(w, "uninstaller-1-welcome")
        self.next_page(w, "Page_Processes", "uninstaller-2-processes")
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        w.click("Navigation_Next")
        # The page stays while the steps run: at least four ticks of 750 ms.
        w.wait_page("Page_Uninstall", settle=0)
        self.shot(w, "uninstaller-3-uninstall", refresh=False)
        w.wait_page("Page_Success", 120)
        self.shot(w, "uninstaller-4-success")
        w.click("Navigation_Next")
        w.wait_closed()
        self.assertFalse(self.install_folder().exists())

    def failed_uninstallation(self):
        self.silent_install()
        locked = self.install_folder() / "docs" / "README.txt"
        locker = self.start(FILE_LOCKER, self.prefix.windows_path(locked))
        time.sleep(3)  # the locker has the file open
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        self.next_page(w, "Page_Error", "uninstaller-5-error", 120)
        self.assertTrue(locked.is_file(), "the locked file stays")
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        w.click("Navigation_Next")
        w.wait_closed()
        locker.kill()


class TourDark(Tour):
    theme = "dark"


class TourGerman(Tour):
    language = "de"


class TourGermanDark(Tour):
    language = "de"
    theme = "dark"


if __name__ == "__main__":
    unittest.main()
