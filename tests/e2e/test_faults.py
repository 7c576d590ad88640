"""Bad input ends with a clear note and a documented exit code, and nothing outside the product changes."""
import io
import shutil
import unittest
import zipfile

from harness import BUILD, FILE_LOCKER, INSTALLER, UNINSTALLER, USER_RECORD, WineTestCase

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"


def zip_bytes(entries):
    """A zip archive of (name, data) entries, names written exactly as given."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return buffer.getvalue()


class DamagedInstallers(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.outside = self.folder.parent  # "Veltrin Software": nothing may land here from the payload
        self.forget_installation()

    def forget_installation(self):
        """A failed run leaves its folder and record (nothing is rolled back); each case starts clean."""
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_with_payload(self, name, payload):
        self.forget_installation()
        data = self.prefix.drive_c("faults", name + ".bin")
        data.parent.mkdir(parents=True, exist_ok=True)
        data.write_bytes(payload)
        installer = self.prefix.patched_installer(name + ".exe", "PROGRAM", data)
        return self.prefix.from_console(installer, "-silent", "-user", "-force")

    def test_payloads_that_cannot_be_installed_fail_with_2(self):
        good = ("FennikGrab.exe", b"MZ" + b"\0" * 100)
        cases = {
            "random-bytes": b"this is not a zip archive at all" * 100,
            "truncated": zip_bytes([good, ("docs/a.txt", b"x" * 5000)])[:-40],
            "dot-dot": zip_bytes([good, ("../escaped.txt", b"evil")]),
            "deep-dot-dot": zip_bytes([good, ("docs/../../escaped.txt", b"evil")]),
            "absolute": zip_bytes([good, ("/escaped.txt", b"evil")]),
            "drive-letter": zip_bytes([good, ("C:/escaped.txt", b"evil")]),
            "empty": zip_bytes([]),
        }
        for name, payload in cases.items():
            with self.subTest(payload=name):
                result = self.run_with_payload(name, payload)
                self.assertEqual(result.code, 2, result)
                self.assertIn("(!) Installation has failed", result.lines)
                self.assertFalse((self.outside / "escaped.txt").exists())
                self.assertFalse(self.prefix.drive_c("escaped.txt").exists())
                self.assertFalse((self.folder / "FennikGrab.exe").exists(), "an unsafe archive writes nothing")

    def test_a_bad_crc_fails(self):
        payload = bytearray(zip_bytes([("FennikGrab.exe", b"MZ" + bytes(range(256)) * 40)]))
        payload[14] ^= 0xFF  # the CRC-32 of the local header
        central = payload.rfind(b"PK\x01\x02")
        payload[central + 16] ^= 0xFF  # and of the central directory
        result = self.run_with_payload("bad-crc", bytes(payload))
        self.assertEqual(result.code, 2, result)
        self.assertFalse((self.folder / "FennikGrab.exe").exists(), "a damaged entry leaves no file")

    def test_damaged_language_packs_end_with_a_message(self):
        pack = (BUILD / "resources" / "installer_localizations.zip").read_bytes()
        for name, data in {"garbage": b"not a language pack" * 50, "truncated": pack[: len(pack) // 2]}.items():
            with self.subTest(pack=name):
                source = self.prefix.drive_c("faults", name + ".pack")
                source.parent.mkdir(parents=True, exist_ok=True)
                source.write_bytes(data)
                installer = self.prefix.patched_installer(name + "-languages.exe", "LOCALIZATIONS", source)
                result = self.prefix.from_console(installer, "-silent", "-user")
                self.assertEqual(result.code, 2, result)
                self.assertTrue(result.lines and
                                result.lines[-1].startswith("The language packs of this program are damaged"), result)
                self.assertFalse(self.folder.exists())


class RefusedFolders(WineTestCase):
    fresh_prefix = True

    def test_a_foreign_non_empty_folder_is_refused_and_kept(self):
        foreign = self.prefix.drive_c("users", "Public", "Documents", "Projects")
        foreign.mkdir(parents=True, exist_ok=True)
        (foreign / "thesis.docx").write_text("years of work")
        result = self.prefix.from_console(INSTALLER, "-silent", "-installpath", r"C:\users\Public\Documents\Projects")
        self.assertEqual(result.code, 11, result)
        self.assertTrue((foreign / "thesis.docx").is_file())

    def test_a_record_pointing_at_a_protected_folder(self):
        profile = self.prefix.expand("%USERPROFILE%")
        marker = self.prefix.unix_path(profile) / "keep-me.txt"
        marker.write_text("mine")
        self.prefix.reg_add(USER_RECORD, "InstallLocation", profile)
        self.prefix.reg_add(USER_RECORD, "DisplayVersion", "1.0.0.0")
        try:
            result = self.prefix.from_console(INSTALLER, "-silent")
            self.assertEqual(result.code, 11, result)
            result = self.prefix.from_console(UNINSTALLER, "-silent")
            self.assertEqual(result.code, 2, result)
            self.assertIn("<!> Error: an error occured", result.lines)
            self.assertTrue(marker.is_file(), "the profile is never deleted")
        finally:
            self.prefix.reg_delete(USER_RECORD)


class UninstallFaults(WineTestCase):
    fresh_prefix = True

    def install(self):
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.prefix.unix_path(self.prefix.expand(USER_FOLDER)), ignore_errors=True)
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        return self.prefix.unix_path(self.prefix.expand(USER_FOLDER))

    def test_a_locked_file_fails_the_uninstallation(self):
        folder = self.install()
        locked = folder / "docs" / "README.txt"
        locker = self.prefix.start(FILE_LOCKER, self.prefix.expand(USER_FOLDER) + r"\docs\README.txt")
        try:
            import time
            time.sleep(3)
            result = self.prefix.from_console(UNINSTALLER, "-silent")
            self.assertEqual(result.code, 2, result)
            self.assertIn("<!> Error: an error occured", result.lines)
            self.assertTrue(locked.is_file(), "the locked file stays")
            self.assertFalse((folder / "FennikGrab.exe").exists(), "what could be deleted is deleted")
            self.assertIsNone(self.prefix.reg_values(USER_RECORD), "the record step still runs")
        finally:
            self.prefix.kill("file_locker.exe")
            locker.wait(timeout=60)

    def test_read_only_files_are_removed(self):
        folder = self.install()
        result = self.prefix.wine("cmd", "/c", "attrib", "+r", self.prefix.expand(USER_FOLDER) + r"\docs\*.txt")
        self.assertEqual(result.code, 0, result)
        result = self.prefix.from_console(UNINSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())


if __name__ == "__main__":
    unittest.main()
