"""The installer and uninstaller windows, driven from outside under Xvfb.

Every test starts the real program, presses its controls with the X pointer (controls are found by
name through the window_probe fixture), checks the result from outside as the silent tests do
(files, registry, exit codes), and keeps screenshots in <build>/artifacts/wizard-*.png. The tests of a
file share one prefix (guitools' session); each test starts from a clean state: no program of the
package running, nothing installed, no record, the light theme.
"""
import io
import shutil
import sys
import time
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import DEMO_PROGRAM, INSTALLER, USER_RECORD  # noqa: E402
from guitools import BACKGROUND, close_to, session, xdotool  # noqa: E402
from wizard_driver import POLL, STEADY, Probe, Window  # noqa: E402
from guitools import end_session as tearDownModule, start_session as setUpModule  # noqa: E402,F401

DEMO_TITLE = "Fennik Media Grabber"
# MSAA roles and states (oleacc.h) the accessibility walk looks at.
ROLE_CLIENT, ROLE_PANE, ROLE_DIALOG, ROLE_PROPERTYPAGE = 0x0A, 0x10, 0x12, 0x26
STATE_FOCUSED, STATE_INVISIBLE, STATE_FOCUSABLE = 0x4, 0x8000, 0x100000
# Every program a test may leave running, and what the package leaves on the user's side.
PROGRAMS = ["VelsInstaller.exe", "bad-crc.exe", "Uninstall.exe", "uninstaller_temp.exe", "FennikGrab.exe",
            "file_locker.exe"]


class WizardTestCase(unittest.TestCase):
    theme = "light"
    language = "en"
    scale = 100  # the display scale in percent (the prefix's LogPixels), read by each program at start
    both_themes = True  # shots() takes each picture in both themes
    check_accessibility = False  # shots() also checks what a screen reader learns of the window

    def setUp(self):
        self.prefix = session().prefix
        self.probe = Probe.of(self.prefix)
        if self.scale != 100 and not getattr(self.prefix, "scaled", False):
            self.prefix.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", str(self.scale * 96 // 100), "REG_DWORD")
            self.prefix.scaled = True
        self.reset()
        xdotool("mousemove", 1, 1)

    def reset(self):
        """Back to a clean state, whatever the test before left."""
        self.probe.ask("kill", "|".join(PROGRAMS))
        self.probe.ask("forget", USER_RECORD)
        self.probe.set_theme(self.theme)
        # A killed uninstaller copy leaves its folder in the temporary folder.
        copies = [copy.parent for copy in self.temp_folder().glob("*/uninstaller_temp.exe")]
        for folder in (self.install_folder().parent, self.data_folder().parent, self.prefix.drive_c("faults"), *copies):
            if folder.is_dir():
                shutil.rmtree(folder)
            elif folder.exists():
                folder.unlink()
        for links in ("Programs", "Desktop"):
            (self.shell_folder(links) / "Fennik Grab.lnk").unlink(missing_ok=True)

    # --- programs ---
    def start(self, exe, *args):
        process = self.prefix.start(exe, *args)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def language_args(self):
        return ["-language", self.language] if self.language != "en" else []

    def installer(self, *args, title="", program=INSTALLER):
        process = self.start(program, *self.language_args(), *args)
        return process, Window(self.prefix, title or self.installer_title()).wait_shown(90)

    def installer_title(self):
        return "Installation von" if self.language == "de" else "Installer"

    def uninstaller(self):
        """Starts Uninstall.exe from the install folder; the window belongs to its temporary copy."""
        self.start(self.install_folder() / "Uninstall.exe", *self.language_args())
        return Window(self.prefix, "Deinstallation" if self.language == "de" else "Uninstaller").wait_shown(90)

    def silent_install(self):
        log = self.prefix.drive_c("logs", "silent-install.log")
        log.parent.mkdir(parents=True, exist_ok=True)
        log.unlink(missing_ok=True)
        result = self.prefix.from_console(INSTALLER, "-silent", "-user", "-log", self.prefix.windows_path(log),
                                          timeout=300)
        self.assertEqual(result.code, 0, f"{result.stdout}\n{log.read_text(errors='replace') if log.exists() else ''}")

    def damaged_installer(self):
        """A copy of the installer whose payload has an entry with a wrong CRC: the extraction step fails."""
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("FennikGrab.exe", b"MZ" + bytes(range(256)) * 40)
            archive.writestr("docs/README.txt", b"read me" * 100)
        payload = bytearray(buffer.getvalue())
        payload[14] ^= 0xFF  # the CRC-32 in the first local header
        central = payload.rfind(b"PK\x01\x02", 0, payload.rfind(b"PK\x01\x02"))
        payload[central + 16] ^= 0xFF  # and in its central directory entry
        data = self.prefix.drive_c("faults", "bad-crc.bin")
        data.parent.mkdir(parents=True, exist_ok=True)
        data.write_bytes(bytes(payload))
        return self.prefix.patched_installer("bad-crc.exe", "PROGRAM", data)

    def ended(self, process, code, timeout=90):
        self.assertEqual(process.wait(timeout=timeout), code)

    def demo_running(self):
        """Whether the demo program's window is there (the probe starts no console, unlike tasklist)."""
        return any(w["title"] == DEMO_TITLE for w in Window(self.prefix, DEMO_TITLE).probe())

    def wait_until(self, condition, failure, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, failure)
            time.sleep(0.05)

    def wait_demo(self, running=True):
        self.wait_until(lambda: self.demo_running() == running,
                        "the demo program did not " + ("start" if running else "end"), timeout=60)

    def start_demo(self):
        demo = self.start(DEMO_PROGRAM)
        self.wait_demo()
        return demo

    # --- places ---
    # Read from the registry rather than through "cmd /c echo": a console started from here can hold
    # up the next program Wine starts for half a minute. They do not change, so they are read once.
    _shell_folders = {}

    def shell_folder(self, name):
        key = (self.prefix.path, name)
        if key not in self._shell_folders:
            self._shell_folders[key] = self.prefix.shell_folder(False, name)
        return self._shell_folders[key]

    def temp_folder(self):
        key = (self.prefix.path, "TEMP")
        if key not in self._shell_folders:
            self._shell_folders[key] = self.prefix.unix_path(self.prefix.reg_values(r"HKCU\Environment")["TEMP"][1])
        return self._shell_folders[key]

    def local_folder(self, *parts):
        return self.shell_folder("Local AppData").joinpath(*parts)

    def install_folder(self):
        return self.local_folder("Veltrin Software", "Fennik Grabber")

    def data_folder(self):
        return self.shell_folder("AppData") / "Veltrin Software" / "Fennik Grabber"

    # --- looking and answering ---
    def shot(self, window, name, refresh=True):
        scale = f"-{self.scale}" if self.scale != 100 else ""
        return window.screenshot(f"wizard-{name}-{self.language}-{self.theme}{scale}", refresh)

    def background(self):
        """The colour of the window's background in the theme it shows."""
        return BACKGROUND[self.theme]

    def assert_texts_fit(self, window, shot):
        """Every shown control found, when it drew, that its text fitted its place (the programs mark the
        controls where it did not)."""
        window.refresh()
        cut = sorted(n for n, c in window.data["controls"].items() if c["visible"] and c.get("textcut"))
        self.assertEqual(cut, [], f"{shot.path}: text cut off")

    def theme_shot(self, window, name, page=None, moving=False, unlike=None, timeout=10):
        """A picture of the window once it shows the current theme (its bottom-right corner in the theme's
        background, and unlike the picture taken in the other theme) and has stopped changing. A page
        whose progress moves (moving) is taken as soon as the theme shows. With page, that page must still
        be the one shown once the picture is taken."""
        window.refresh()
        left, top, right, bottom = window.rect
        corner = (right - 4, bottom - 4)
        deadline = time.monotonic() + timeout
        last = None
        while True:
            shot = self.shot(window, name, refresh=False)
            themed = close_to(shot.pixel(*corner), self.background(), 8) and (unlike is None or shot.data != unlike.data)
            if themed and (moving or (last is not None and shot.data == last.data)):
                break
            self.assertLess(time.monotonic(), deadline, f"{shot.path}: the window did not settle in the {self.theme} theme")
            last = shot
            time.sleep(0.1)
        if page:
            self.assertTrue(window.refresh() and window.shows(page), f"{shot.path}: {page} had gone when it was taken")
        if not moving:
            self.assert_texts_fit(window, shot)
        return shot

    def shots(self, window, name, page=None, moving=False):
        """Pictures of the window in both themes: first in the theme it shows, then in the other one, which
        the programs follow live (the theme manager watches the user's setting). A page whose steps run
        (moving) is taken in the theme it shows only: the steps hold the window's thread, so a theme change
        then repaints the window only in part until the page has gone."""
        shown = self.theme_shot(window, name, page, moving)
        # A page whose steps run holds the window's thread, which must answer every accessible request.
        if self.check_accessibility and not moving:
            self.assert_accessible(window, name, page)
        if moving or not self.both_themes:
            return
        self.theme = "dark" if self.theme == "light" else "light"
        self.probe.set_theme(self.theme)
        self.theme_shot(window, name, page, moving, unlike=shown)

    def assert_accessible(self, window, name, page=None):
        """Every control a user can reach with the keyboard has a name and a role of its own (not the
        anonymous client or pane), the page shown is a named property page, a message dialog is a
        dialog, and the control with the keyboard focus is the one the window's accessible object
        reports as focused."""
        listing = [w for w in self.probe.accessible(window.title_part) if window.name is None or w["name"] == window.name]
        self.assertTrue(listing, f"{name}: the window has gone")
        top = listing[0]
        reachable = {n: c for n, c in top["controls"].items()
                     if c["visible"] and c["state"] != -1 and c["state"] & STATE_FOCUSABLE and not c["state"] & STATE_INVISIBLE}
        self.assertTrue(reachable, f"{name}: no control a keyboard user can reach")
        unnamed = sorted(n for n, c in reachable.items() if not c["name"].strip())
        anonymous = sorted(n for n, c in reachable.items() if c["role"] in (-1, ROLE_CLIENT, ROLE_PANE))
        self.assertEqual(unnamed, [], f"{name}: controls without an accessible name")
        self.assertEqual(anonymous, [], f"{name}: controls without a role of their own")
        if page:
            shown = top["controls"][page]
            self.assertEqual(shown["role"], ROLE_PROPERTYPAGE, f"{name}: {page} is no property page")
            self.assertTrue(shown["name"].strip(), f"{name}: {page} has no name")
        if window.name == "DialogForm":
            self.assertEqual(top["role"], ROLE_DIALOG, f"{name}: the message dialog is no dialog")
            self.assertTrue(top["accname"].strip(), f"{name}: the dialog has no name")
        if top["focus"]:
            self.assertEqual(top["accfocus"], top["focus"], f"{name}: keyboard and accessible focus differ")

    def dialog_answer(self, index, shot=None):
        """Presses button `index` of the message dialog (its buttons in the order Yes, No, OK, Cancel)."""
        dialog = Window(self.prefix, "", name="DialogForm").wait_shown()
        dialog.wait_for(Window.takes_input, "the dialog open", steady=STEADY)
        if shot:
            self.shots(dialog, shot)
        dialog.click(f"DialogButton{index}")
        dialog.wait_closed()
        # The window below takes clicks again once its smoke has gone: every click waits for that.

    def open_language_menu(self, w):
        """Opens the language menu; its window (without named controls, narrower than the
        main window) below or above the button on short screens."""
        w.click("FXButton2")
        deadline = time.monotonic() + 20
        seen, since = None, None
        while True:
            for window in Window(self.prefix, "").probe():
                left, top, right, bottom = window["rect"]
                if not window["controls"] and 40 < right - left < 400 and bottom - top > 30:
                    # Open once it has stopped growing.
                    if window["rect"] != seen:
                        seen, since = window["rect"], time.monotonic()
                    elif time.monotonic() - since >= STEADY:
                        return window
                    break
            self.assertLess(time.monotonic(), deadline, "the language menu did not open")
            time.sleep(POLL)


class InstallerWizard(WizardTestCase):
    def test_fresh_installation_through_every_page(self):
        self.install_folder().mkdir(parents=True)  # an existing folder: the settings page asks about it
        process, w = self.installer()
        w.wait_page("Page_InstallPick")
        self.assertEqual(w.title, "Fennik Media Grabber Installer")
        w.click("Navigation_Next")  # no kind chosen yet
        self.dialog_answer(0)
        w.wait_page("Page_InstallPick")
        w.click("InstallType_ThisUser")
        w.click("Navigation_Next")
        w.wait_page("Page_Welcome")
        w.click("Navigation_Next")
        w.wait_page("Page_License")
        w.click("Navigation_Next")  # licence not accepted
        self.dialog_answer(0)
        w.click("License_Agree")
        w.click("Navigation_Next")
        w.wait_page("Page_Settings")
        w.click("Navigation_Next")
        self.dialog_answer(0, shot="dialog-directory-exists")  # Yes: a sub-folder
        w.wait_page("Page_Settings")
        w.click("Navigation_Next")
        w.wait_page("Page_Ready")
        w.click("Navigation_Next")
        w.wait_page("Page_Success", 120)
        target = self.install_folder() / "Fennik Grab"
        self.assertTrue((target / "FennikGrab.exe").is_file())
        self.assertTrue((target / "Uninstall.exe").is_file())
        record = self.prefix.reg_values(USER_RECORD)
        self.assertIsNotNone(record)
        self.assertEqual(self.prefix.unix_path(record["InstallLocation"][1].rstrip("\\")), target)
        w.click("Navigation_Run")
        self.ended(process, 0)
        self.wait_demo()
        self.probe.ask("kill", "FennikGrab.exe")

    def test_update_opens_on_the_welcome_page_without_a_path_field(self):
        self.silent_install()
        process, w = self.installer()
        w.wait_page("Page_Welcome")
        self.assertTrue(w.title.endswith(" - Update to new version"), w.title)
        self.assertFalse(w.shows("Navigation_Previous"))
        w.click("Navigation_Next")
        w.wait_page("Page_License")
        w.click("License_Agree")
        w.click("Navigation_Next")
        w.wait_page("Page_Settings")
        self.assertFalse(w.shows("Option_Path"))
        w.click("Navigation_Next")  # the recorded folder exists: no question during an update
        w.wait_page("Page_Ready")
        w.click("Navigation_Previous")
        w.wait_page("Page_Settings")
        w.click("Navigation_Previous")
        w.wait_page("Page_License")
        w.click("Navigation_Previous")
        w.wait_page("Page_Welcome")
        process.kill()

    def test_processes_page_terminates_the_running_program(self):
        demo = self.start_demo()
        process, w = self.installer("-user")
        w.wait_page("Page_Welcome")
        w.click("Navigation_Next")
        w.wait_page("Page_Processes")
        w.click("Navigation_Next")  # still running: the page stays
        time.sleep(1.5)
        self.assertTrue(w.refresh() and w.shows("Page_Processes"))
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        w.click("Navigation_Next")
        w.wait_page("Page_License")
        w.click("Navigation_Previous")  # back past the processes page
        w.wait_page("Page_Welcome")
        process.kill()

    def test_a_failed_update_shows_the_error_page_and_keeps_the_installed_version(self):
        self.silent_install()
        installed = {p.relative_to(self.install_folder()): p.read_bytes()
                     for p in self.install_folder().rglob("*") if p.is_file()}
        record = self.prefix.reg_values(USER_RECORD)
        process, w = self.installer("-user", "-start", program=self.damaged_installer())
        w.wait_page("Page_Error", 120)

        def unchanged():
            now = {p.relative_to(self.install_folder()): p.read_bytes()
                   for p in self.install_folder().rglob("*") if p.is_file()}
            return now == installed and self.prefix.reg_values(USER_RECORD) == record

        self.assertTrue(unchanged(), "the installed version and its record stay as they were")
        staging = self.install_folder().with_name(self.install_folder().name + ".~new")
        self.assertFalse(staging.exists(), "the new files of the failed run are gone")
        # Discarding the failed run takes nothing of the installed version.
        w.click("FXButton1")
        self.dialog_answer(0)  # Yes
        self.assertTrue(w.refresh() and w.shows("Page_Error"), "the window stays on the error page")
        w.click("Navigation_Next")
        self.ended(process, 2)
        self.assertTrue(unchanged())

    def test_settings_page_refuses_a_folder_the_user_keeps_with_the_reason(self):
        documents = self.shell_folder("Personal")
        marker = documents / "keep-me.txt"
        marker.write_text("mine")
        self.addCleanup(lambda: marker.unlink(missing_ok=True))
        process, w = self.installer("-user", "-installpath", self.prefix.windows_path(documents))
        w.wait_page("Page_Welcome")
        w.click("Navigation_Next")
        w.wait_page("Page_License")
        w.click("License_Agree")
        w.click("Navigation_Next")
        w.wait_page("Page_Settings")
        w.click("Navigation_Next")
        self.dialog_answer(1)  # the folder exists: No, no sub-folder
        dialog = Window(self.prefix, "", name="DialogForm").wait_shown()
        dialog.wait_for(Window.takes_input, "the refusal open", steady=STEADY)
        self.assertEqual(dialog.control("DialogTitle")["text"], "Invalid path")
        self.assertIn("belongs to Windows or to your user account", dialog.control("DialogText")["text"])
        self.dialog_answer(0)  # OK
        w.wait_page("Page_Settings")
        self.assertEqual(marker.read_text(), "mine")
        process.kill()

    def test_language_menu_restarts_in_german(self):
        process, w = self.installer("-user")
        w.wait_page("Page_Welcome")
        menu = self.open_language_menu(w)
        left, top, _, _ = menu["rect"]
        xdotool("mousemove", left + 60, top + 21)  # the first language: Deutsch
        time.sleep(0.3)
        xdotool("click", 1)
        self.ended(process, 4)
        german = Window(self.prefix, "Installation von").wait_shown(90)
        german.wait_page("Page_Welcome")
        self.assertIn("Fennik Media Grabber", german.title)
        self.probe.ask("kill", "VelsInstaller.exe")


class UninstallerWizard(WizardTestCase):
    def test_clearing_the_data_box_keeps_the_data_folder(self):
        self.silent_install()
        self.data_folder().mkdir(parents=True)
        (self.data_folder() / "settings.ini").write_text("kept")
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        self.assertTrue(w.shows("Option_RemoveProgramData"))
        w.click("Option_RemoveProgramData")
        w.click("Navigation_Next")
        w.wait_page("Page_Success", 120)
        self.shot(w, "uninstaller-4-success")
        w.click("Navigation_Next")
        w.wait_closed()
        self.assertFalse(self.install_folder().exists())
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        self.assertEqual((self.data_folder() / "settings.ini").read_text(), "kept")

    def test_default_removes_the_data_and_waits_for_the_program(self):
        self.silent_install()
        self.data_folder().mkdir(parents=True)
        w = self.uninstaller()
        w.wait_page("Page_Welcome")
        demo = self.start_demo()
        w.click("Navigation_Next")
        w.wait_page("Page_Processes")
        w.click("Navigation_Terminate")
        demo.wait(timeout=30)
        w.click("Navigation_Next")
        w.wait_page("Page_Success", 120)
        self.assertFalse(self.data_folder().exists())
        self.assertFalse(self.install_folder().exists())
        w.click("Navigation_Next")
        w.wait_closed()


if __name__ == "__main__":
    unittest.main()
