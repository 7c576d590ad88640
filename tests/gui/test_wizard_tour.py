"""A tour of every page of both wizards, every dialog they raise on the way and the package information
dialog, in English and German, light and dark, and in German at 150 % and 200 % display scale: the
screenshots are kept in <build>/artifacts/wizard-*.png for a person to look at. No shown text may be cut. Each step also checks that the page it waited for is really the one shown.
One walk per language: every picture is taken in the theme the window shows, then the user's theme is
switched and the window, which follows it live, is taken again.
"""
import time
import unittest

from test_wizards import WizardTestCase  # first: it makes the end-to-end harness importable
from harness import FILE_LOCKER, USER_RECORD  # noqa: E402
from wizard_driver import STEADY, Window  # noqa: E402
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401


class Tour(WizardTestCase):
    # The English walk also reads every page and dialog as a screen reader does.
    check_accessibility = True

    def package_info_title(self):
        return "Installationspaket" if self.language == "de" else "Installer Package"

    def next_page(self, w, page, shot, timeout=30, moving=False):
        """Next, then pictures of the page it leads to."""
        w.click("Navigation_Next")
        if moving:
            w.wait_for(lambda window: window.shows(page), f"page {page}", timeout)
        else:
            w.wait_page(page, timeout)
        self.shots(w, shot, page, moving)

    def test_every_page(self):
        self.failed_installation()
        self.installation()
        self.data_folder().mkdir(parents=True)
        self.uninstallation()
        self.failed_uninstallation()

    def failed_installation(self):
        process, w = self.installer("-user", "-start", program=self.damaged_installer())
        w.wait_page("Page_Error", 120)
        self.shots(w, "installer-9-error", "Page_Error")
        w.click("FXButton1")
        self.dialog_answer(0, shot="dialog-delete-temporary-files")
        self.wait_until(lambda: not self.install_folder().exists(), "the install folder was not deleted")
        w.click("Navigation_Next")
        self.ended(process, 2)

    def installation(self):
        demo = self.start_demo()
        process, w = self.installer()
        w.wait_page("Page_InstallPick")
        self.shots(w, "installer-1-installpick", "Page_InstallPick")
        w.click("Navigation_Next")
        self.dialog_answer(0, shot="dialog-install-type")
        w.click("InstallType_ThisUser")
        self.next_page(w, "Page_Welcome", "installer-2-welcome")
        w.click("Navigation_Info")
        info = Window(self.prefix, self.package_info_title()).wait_shown()
        info.wait_for(Window.takes_input, "the package information open", steady=STEADY)
        self.shots(info, "packageinfo")
        info.click("Navigation_Close")
        info.wait_closed()
        self.next_page(w, "Page_Processes", "installer-3-processes")
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        self.next_page(w, "Page_License", "installer-4-license")
        w.click("Navigation_Next")
        self.dialog_answer(0, shot="dialog-licence")
        w.click("License_Agree")
        self.next_page(w, "Page_Settings", "installer-5-settings")
        self.next_page(w, "Page_Ready", "installer-6-ready")
        # The page stays while the steps run (five ticks of 750 ms); its progress moves.
        self.next_page(w, "Page_Installing", "installer-7-installing", moving=True)
        w.wait_page("Page_Success", 120)
        self.shots(w, "installer-8-success", "Page_Success")
        w.click("Navigation_Next")
        self.ended(process, 0)

    def uninstallation(self):
        demo = self.start_demo()  # before the window, which then lies above it
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        self.shots(w, "uninstaller-1-welcome", "Page_Welcome")
        self.next_page(w, "Page_Processes", "uninstaller-2-processes")
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        # The page stays while the steps run: at least four ticks of 750 ms.
        self.next_page(w, "Page_Uninstall", "uninstaller-3-uninstall", moving=True)
        w.wait_page("Page_Success", 120)
        self.shots(w, "uninstaller-4-success", "Page_Success")
        w.click("Navigation_Next")
        w.wait_closed()
        self.assertFalse(self.install_folder().exists())

    def failed_uninstallation(self):
        self.silent_install()
        locked = self.install_folder() / "docs" / "README.txt"
        ready = self.prefix.drive_c("faults", "locked")
        ready.parent.mkdir(parents=True, exist_ok=True)
        locker = self.start(FILE_LOCKER, self.prefix.windows_path(locked), self.prefix.windows_path(ready))
        self.wait_until(ready.exists, "the locker did not open the file")
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        self.next_page(w, "Page_Error", "uninstaller-5-error", 120)
        self.assertTrue(locked.is_file(), "the locked file stays")
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        w.click("Navigation_Next")
        w.wait_closed()
        locker.kill()


class TourGerman(Tour):
    # Starts in the other theme, so the pages taken in one theme only (the working pages) come in the
    # theme the English walk does not show.
    language = "de"
    theme = "dark"
    check_accessibility = False


# High contrast, the way a user switches it on: the setting and the scheme's system colours, where
# Windows keeps them (HKCU\Control Panel\Accessibility\HighContrast, Flags; HKCU\Control Panel\Colors),
# read by each program when it starts. Both wizards in the black scheme (white on black), then in the
# white one; the pages an installation and an uninstallation pass through.
SCHEMES = {
    "black": {"Window": (0, 0, 0), "WindowText": (255, 255, 255), "Hilight": (0x1A, 0xEB, 0xFF),
              "HilightText": (0, 0, 0), "ButtonFace": (0, 0, 0), "ButtonText": (255, 255, 255),
              "GrayText": (0x3F, 0xF2, 0x3F), "HotTrackingColor": (255, 255, 0)},
    "white": {"Window": (255, 255, 255), "WindowText": (0, 0, 0), "Hilight": (0x37, 0x00, 0x6E),
              "HilightText": (255, 255, 255), "ButtonFace": (255, 255, 255), "ButtonText": (0, 0, 0),
              "GrayText": (0x60, 0, 0), "HotTrackingColor": (0, 0, 0x9F)},
}


class TourHighContrast(Tour):
    both_themes = False
    check_accessibility = False
    scheme = None

    def background(self):
        return SCHEMES[self.scheme]["Window"]

    def shot(self, window, name, refresh=True):
        return window.screenshot(f"wizard-{name}-{self.language}-highcontrast-{self.scheme}", refresh)

    def use_scheme(self, scheme):
        self.scheme = scheme
        self.prefix.reg_add(r"HKCU\Control Panel\Accessibility\HighContrast", "Flags", "127", "REG_SZ")
        for name, rgb in SCHEMES[scheme].items():
            self.prefix.reg_add(r"HKCU\Control Panel\Colors", name, " ".join(map(str, rgb)), "REG_SZ")

    def test_every_page(self):
        for scheme in SCHEMES:
            with self.subTest(scheme=scheme):
                self.reset()
                self.use_scheme(scheme)
                self.installation()
                self.data_folder().mkdir(parents=True, exist_ok=True)
                self.uninstallation()


# Scaled displays, in the language with the longest texts, light only: every length grows with the
# scale, and no text may be cut off (each shot checks that).
class TourScaled150(Tour):
    language = "de"
    scale = 150
    both_themes = False
    check_accessibility = False


class TourScaled200(Tour):
    language = "de"
    scale = 200
    both_themes = False
    check_accessibility = False


if __name__ == "__main__":
    unittest.main()
