"""Bad input ends with a clear note and a documented exit code, and nothing outside the product changes."""
import contextlib
import io
import os
import shutil
import struct
import unittest
import zipfile
from pathlib import Path

from harness import APP_NAME, BUILD, FILE_LOCKER, INSTALLER, UNINSTALLER, USER_RECORD, WineTestCase
from solid import solid_archive

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"
DATA_FOLDER = r"%APPDATA%\Veltrin Software\Fennik Grabber"
WORK_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Veltrin Installer"


def zip_bytes(entries):
    """A zip archive of (name, data) entries, names written exactly as given."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return buffer.getvalue()


def damaged_page(pack, page, damage):
    """The language pack (bytes) with that page of every language damaged where it is stored: "crc" gives it
    a wrong CRC-32, "data" compressed data that cannot be inflated (a block of the reserved type)."""
    data = bytearray(pack)
    end = data.rfind(b"PK\x05\x06")
    count, _, pos = struct.unpack_from("<HII", data, end + 10)
    damaged = 0
    for _ in range(count):
        name_size, extra_size, comment_size = struct.unpack_from("<HHH", data, pos + 28)
        name = bytes(data[pos + 46:pos + 46 + name_size]).decode("utf-8")
        if name.endswith("/" + page + ".locbin"):
            if damage == "crc":
                data[pos + 16] ^= 0xFF
            else:
                local = struct.unpack_from("<I", data, pos + 42)[0]
                local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
                data[local + 30 + local_name + local_extra] = 0xFF
            damaged += 1
        pos += 46 + name_size + extra_size + comment_size
    assert damaged, f"no page {page} in the pack"
    return bytes(data)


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
        shutil.rmtree(self.folder.with_name(self.folder.name + ".~new"), ignore_errors=True)

    def run_with_payload(self, name, payload, resource="PROGRAM"):
        self.forget_installation()
        data = self.prefix.drive_c("faults", name + ".bin")
        data.parent.mkdir(parents=True, exist_ok=True)
        data.write_bytes(payload)
        installer = self.prefix.patched_installer(name + ".exe", resource, data)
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

    def test_a_damaged_uninstaller_fails_and_puts_nothing_in_place(self):
        program = b"MZ" + bytes(range(256)) * 40

        def flip_crc(header, blocks, records):
            records[0]["crc"] ^= 1

        cases = {
            "uninstaller-bad-crc": solid_archive([("Uninstall.exe", program)], [1], change=flip_crc),
            "uninstaller-not-an-archive": program,
            "uninstaller-a-zip-archive": zip_bytes([("Uninstall.exe", program)]),
            "uninstaller-other-entries": solid_archive([("Uninstall.exe", program), ("extra.exe", program)], [2]),
            "uninstaller-other-name": solid_archive([("Setup.exe", program)], [1]),
        }
        for name, data in cases.items():
            with self.subTest(uninstaller=name):
                result = self.run_with_payload(name, data, resource="UNINSTALL")
                self.assertEqual(result.code, 2, result)
                self.assertIn("(!) Installation has failed", result.lines)
                self.assertFalse((self.folder / "FennikGrab.exe").exists(), "the new version is not put in place")
                self.assertFalse((self.folder / "Uninstall.exe").exists())
                self.assertFalse((self.folder / "extra.exe").exists())

    def test_a_failed_run_in_the_window_leaves_nothing_behind(self):
        # The window's steps end with the one after a failure: a failure before the second step ends them
        # before the write step, which would have cleared the archive and the new files. The licence is
        # loaded before the first step (the window opens on the installing page and never shows it); a
        # payload whose catalogue cannot be read fails the first step, and the export after it still runs.
        damaged = self.prefix.drive_c("faults", "not-a-zip.bin")
        damaged.parent.mkdir(parents=True, exist_ok=True)
        damaged.write_bytes(b"this is not a zip archive at all" * 100)
        cases = {  # the installer, the note that gives the reason
            "no-licence": (self.prefix.patched_installer("no-licence.exe", "LICENSE"), "(!) Cannot load the licence: "),
            "damaged-payload": (self.prefix.patched_installer("damaged-payload.exe", "PROGRAM", damaged),
                                "(!) Cannot prepare the install folder: "),
        }
        work = self.prefix.unix_path(self.prefix.expand(WORK_FOLDER))
        for name, (installer, note) in cases.items():
            with self.subTest(case=name):
                self.forget_installation()
                result = self.prefix.from_console(installer, "-start", "-user", "-auto-close")
                self.assertEqual(result.code, 2, result)
                self.assertTrue(any(line.startswith(note) for line in result.lines), result)
                self.assertFalse(self.folder.exists(), "nothing is installed")
                self.assertFalse(self.folder.with_name(self.folder.name + ".~new").exists(), "no new files stay")
                self.assertEqual(list(work.rglob("program.zip")), [], "no archive stays in the work folder")
                self.assertIsNone(self.prefix.reg_values(USER_RECORD))

    def test_damaged_language_packs_end_with_a_message(self):
        installer_pack = (BUILD / "resources" / "installer_localizations.zip").read_bytes()
        uninstaller_pack = (BUILD / "resources" / "uninstaller_localizations.zip").read_bytes()
        cases = [
            ("garbage", INSTALLER, b"not a language pack" * 50, ["-silent", "-user"]),
            ("truncated", INSTALLER, installer_pack[: len(installer_pack) // 2], ["-silent", "-user"]),
            # A page whose stored data is damaged, found where the program first needs a text of it: the
            # installer's window, the uninstaller's message that nothing is installed.
            ("installer-page-crc", INSTALLER, damaged_page(installer_pack, "mainui", "crc"), ["-start", "-user"]),
            ("installer-page-data", INSTALLER, damaged_page(installer_pack, "mainui", "data"), ["-start", "-user"]),
            ("uninstaller-page-crc", UNINSTALLER, damaged_page(uninstaller_pack, "DIALOGS", "crc"), ["-silent"]),
            ("uninstaller-page-data", UNINSTALLER, damaged_page(uninstaller_pack, "DIALOGS", "data"), ["-silent"]),
        ]
        for name, program, data, args in cases:
            with self.subTest(pack=name):
                source = self.prefix.drive_c("faults", name + ".pack")
                source.parent.mkdir(parents=True, exist_ok=True)
                source.write_bytes(data)
                exe = self.prefix.patched_installer(name + "-languages.exe", "LOCALIZATIONS", source, program=program)
                result = self.prefix.from_console(exe, *args)
                self.assertEqual(result.code, 2, result)
                self.assertTrue(result.lines and
                                result.lines[-1].startswith("The language packs of this program are damaged"), result)
                self.assertFalse(self.folder.exists())


def rebuilt_pack(source, change):
    """The language pack zip with change(name, data) applied to every entry (None drops the entry)."""
    out = io.BytesIO()
    with zipfile.ZipFile(source) as original, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as pack:
        for info in original.infolist():
            data = change(info.filename, original.read(info))
            if data is not None:
                pack.writestr(info.filename, data)
    return out.getvalue()


class Outside:
    """The files of the C: drive and the user's registry, less the product's own folders and record and what
    Wine and these tests change, so that a run can be checked to have changed nothing else."""

    def __init__(self, prefix):
        self.prefix = prefix
        root = prefix.drive_c()
        own = [prefix.unix_path(prefix.expand(folder)) for folder in (USER_FOLDER, DATA_FOLDER, WORK_FOLDER, "%TEMP%")]
        self.skipped = [root / "windows", root / "faults"] + own

    def files(self):
        found = {}
        for folder, subfolders, names in os.walk(self.prefix.drive_c()):
            if any(Path(folder) == skip or skip in Path(folder).parents for skip in self.skipped):
                subfolders[:] = []
                continue
            for name in names:
                if name == APP_NAME + ".lnk":
                    continue  # the product's shortcuts, wherever the shell keeps them
                path = Path(folder, name)
                info = path.lstat()
                found[str(path)] = (info.st_size, info.st_mtime_ns)
        return found

    def registry(self):
        export = self.prefix.drive_c("faults", "user.reg")
        export.parent.mkdir(parents=True, exist_ok=True)
        result = self.prefix.wine("reg", "export", "HKCU\\Software", self.prefix.windows_path(str(export)), "/y")
        if result.code != 0:
            raise RuntimeError(f"reg export failed: {result}")
        sections, current = {}, None
        for line in export.read_bytes().decode("utf-16", "replace").splitlines():
            if line.startswith("["):
                current = line
                sections[current] = []
            elif current and line.strip():
                sections[current].append(line)
        record = "[" + USER_RECORD.replace("HKCU", "HKEY_CURRENT_USER")
        # The record's key, and the empty keys above it that writing it may create (Windows has them anyway).
        own = lambda key: key.startswith(record) or (record.startswith(key[:-1] + "\\") and not sections[key])
        return {key: values for key, values in sections.items()
                if not own(key) and not key.startswith("[HKEY_CURRENT_USER\\Software\\Wine")}

    def snapshot(self):
        return self.files(), self.registry()

    def assert_unchanged(self, test, before):
        files, registry = self.snapshot()
        changed = sorted(path for path in set(files) | set(before[0]) if files.get(path) != before[0].get(path))
        test.assertEqual(changed, [], "files outside the product changed")
        keys = sorted(key for key in set(registry) | set(before[1]) if registry.get(key) != before[1].get(key))
        test.assertEqual(keys, [], "registry keys outside the product changed")


class ResourceAndRecordFaults(WineTestCase):
    """A damaged installer file, damaged language packs and a record with garbage values: each ends with its
    exit code and console note, and changes nothing outside the product's own folders and record."""

    fresh_prefix = True

    def setUp(self):
        self.outside = Outside(self.prefix)
        self.folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.folder, ignore_errors=True)

    def program_with_pack(self, program, name, change):
        source = self.prefix.drive_c("faults", name + ".pack")
        source.parent.mkdir(parents=True, exist_ok=True)
        packs = "installer_localizations.zip" if program == INSTALLER else "uninstaller_localizations.zip"
        source.write_bytes(rebuilt_pack(BUILD / "resources" / packs, change))
        return self.prefix.patched_installer(name + ".exe", "LOCALIZATIONS", source, program=program)

    def truncated_installer(self):
        target = self.prefix.drive_c("faults", "truncated-installer.exe")
        target.parent.mkdir(parents=True, exist_ok=True)
        data = INSTALLER.read_bytes()
        target.write_bytes(data[: len(data) // 2])
        return target

    def test_damaged_programs(self):
        cut_page = lambda name, data: data[:-3] if name.endswith("/DIALOGS.locbin") else data
        no_page = lambda name, data: None if name.endswith("/DIALOGS.locbin") else data
        damaged = "The language packs of this program are damaged: Language page ends inside an entry"
        cases = [
            # The loader refuses a cut file: none of our code runs, nothing is written.
            ("truncated installer", lambda: self.truncated_installer(), ["-silent", "-user"],
             lambda code: code != 0, lambda lines: "(!) Installation successfull" not in lines),
            # Without a record the uninstaller needs its first text, from the damaged page.
            ("uninstaller page cut inside an entry", lambda: self.program_with_pack(UNINSTALLER, "cut", cut_page),
             ["-silent"], lambda code: code == 2, lambda lines: lines and lines[-1].startswith(damaged)),
            ("uninstaller page missing", lambda: self.program_with_pack(UNINSTALLER, "missing", no_page),
             ["-silent"], lambda code: code == 10, lambda lines: len(lines) == 1),
            # A silent installation shows no text, so a damaged page it never reads does not stop it.
            ("installer page cut inside an entry", lambda: self.program_with_pack(INSTALLER, "cut-i", cut_page),
             ["-silent", "-user"], lambda code: code == 0, lambda lines: "(!) Installation successfull" in lines),
        ]
        for name, program, args, code_ok, note_ok in cases:
            with self.subTest(case=name):
                self.setUp()
                exe = program()
                before = self.outside.snapshot()
                result = self.prefix.from_console(exe, *args)
                self.assertTrue(code_ok(result.code), result)
                self.assertTrue(note_ok(result.lines), result)
                self.prefix.wait_idle()
                self.outside.assert_unchanged(self, before)
                if result.code != 0:
                    self.assertFalse(self.folder.exists())
                    self.assertIsNone(self.prefix.reg_values(USER_RECORD))

    def test_records_with_garbage_values(self):
        folder = self.prefix.expand(USER_FOLDER)
        cases = [
            # (name, values, installer code, installer note start, uninstaller code, uninstaller note)
            # No folder to read: said as such, not as a refusal of an empty path.
            ("location not a string", [("InstallLocation", "12345", "REG_DWORD")],
             11, "The uninstall record of the earlier installation of Fennik Grab names no install folder to update",
             0, "(!) Successfully uninstalled!"),
            # The current folder of whoever started the program: refused, never emptied.
            ("relative location", [("InstallLocation", ".", "REG_SZ")],
             11, "The install folder is not empty", 2, "<!> Error: an error occured"),
            ("location with forbidden characters", [("InstallLocation", "C:\\a<b>|c?", "REG_SZ"),
                                                     ("DisplayVersion", "1.0.0.0", "REG_SZ")],
             2, "(!) Installation has failed", 0, "(!) Successfully uninstalled!"),
            ("version of garbage", [("InstallLocation", folder, "REG_SZ"), ("DisplayVersion", "deadbeef", "REG_BINARY")],
             0, "(!) Installation successfull", 0, "(!) Successfully uninstalled!"),
            ("version past every range", [("InstallLocation", folder, "REG_SZ"),
                                          ("DisplayVersion", "99999999999.-1.x", "REG_SZ")],
             0, "(!) Installation successfull", 0, "(!) Successfully uninstalled!"),
        ]
        for name, values, install_code, install_note, uninstall_code, uninstall_note in cases:
            for program, args, code, note in ((INSTALLER, ["-silent"], install_code, install_note),
                                              (UNINSTALLER, ["-silent"], uninstall_code, uninstall_note)):
                with self.subTest(case=name, program=program.name):
                    self.setUp()
                    for value, data, kind in values:
                        self.prefix.reg_add(USER_RECORD, value, data, kind)
                    before = self.outside.snapshot()
                    result = self.prefix.from_console(program, *args)
                    self.assertEqual(result.code, code, result)
                    self.assertTrue(any(line.startswith(note) for line in result.lines), result)
                    self.prefix.wait_idle()
                    self.outside.assert_unchanged(self, before)
        self.setUp()


class RefusedFolders(WineTestCase):
    fresh_prefix = True

    def test_a_foreign_non_empty_folder_is_refused_and_kept(self):
        foreign = self.prefix.drive_c("users", "Public", "Documents", "Projects")
        foreign.mkdir(parents=True, exist_ok=True)
        (foreign / "thesis.docx").write_text("years of work")
        result = self.prefix.from_console(INSTALLER, "-silent", "-installpath", r"C:\users\Public\Documents\Projects")
        self.assertEqual(result.code, 11, result)
        self.assertTrue((foreign / "thesis.docx").is_file())

    def test_the_products_own_leftovers_count_as_an_earlier_installation(self):
        # An uninstallation that failed after deleting its record leaves files of ours and no record: a silent
        # reinstall takes such a folder, and refuses it as soon as anything else is in it.
        folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.addCleanup(lambda: (self.prefix.reg_delete(USER_RECORD), shutil.rmtree(folder, ignore_errors=True)))
        ours = ["Uninstall.exe", "FennikGrab.exe", "docs/README.txt"]
        cases = [
            ("the uninstaller and the program", ["Uninstall.exe", "FennikGrab.exe"], 0),
            ("with a file of the payload", ours, 0),
            ("with a foreign file", ours + ["thesis.docx"], 11),
            ("with a foreign folder", ours + ["Projects/plan.txt"], 11),
            ("without our uninstaller", ["FennikGrab.exe", "docs/README.txt"], 11),
        ]
        for name, files, code in cases:
            with self.subTest(case=name):
                self.prefix.reg_delete(USER_RECORD)
                shutil.rmtree(folder, ignore_errors=True)
                for relative in files:
                    (folder / relative).parent.mkdir(parents=True, exist_ok=True)
                    (folder / relative).write_bytes(b"left behind")
                result = self.prefix.from_console(INSTALLER, "-silent", "-user")
                self.assertEqual(result.code, code, result)
                if code == 0:
                    self.assertNotEqual((folder / "FennikGrab.exe").read_bytes(), b"left behind")
                    self.assertTrue((folder / "data" / "presets" / "default.json").is_file())
                    self.assertIsNotNone(self.prefix.reg_values(USER_RECORD))
                else:
                    self.assertTrue(result.lines and "holds no earlier installation" in result.lines[-1], result)
                    for relative in files:
                        self.assertEqual((folder / relative).read_bytes(), b"left behind", relative)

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

    @contextlib.contextmanager
    def locked(self, path):
        """Holds the file (a Unix path of the prefix) open without sharing while the block runs."""
        ready = self.prefix.drive_c("faults", "locked")
        ready.parent.mkdir(parents=True, exist_ok=True)
        ready.unlink(missing_ok=True)
        locker = self.prefix.start(FILE_LOCKER, self.prefix.windows_path(str(path)), self.prefix.windows_path(ready))
        try:
            self.prefix.wait_for_file(ready)
            yield
        finally:
            self.prefix.kill("file_locker.exe")
            locker.wait(timeout=60)

    def test_a_locked_file_fails_the_uninstallation(self):
        folder = self.install()
        locked = folder / "docs" / "README.txt"
        with self.locked(locked):
            result = self.prefix.from_console(UNINSTALLER, "-silent")
            self.assertEqual(result.code, 2, result)
            self.assertIn("<!> Error: an error occured", result.lines)
            self.assertTrue(locked.is_file(), "the locked file stays")
            self.assertFalse((folder / "FennikGrab.exe").exists(), "what could be deleted is deleted")
            self.assertIsNone(self.prefix.reg_values(USER_RECORD), "the record step still runs")

    def test_a_shortcut_that_cannot_be_deleted_does_not_keep_the_record(self):
        # The silent run and the window take the steps through the same code; both are run.
        shortcut = self.prefix.shell_folder(False, "Desktop") / (APP_NAME + ".lnk")
        for mode, args in (("silent", ["-silent"]), ("window", ["-start", "-auto-close"])):
            with self.subTest(mode=mode):
                folder = self.install()
                self.assertTrue(shortcut.is_file(), "the installation made a desktop shortcut")
                with self.locked(shortcut):
                    result = self.prefix.from_console(UNINSTALLER, *args)
                    self.assertEqual(result.code, 0, result)
                    self.assertTrue(any(line.startswith("<!> Cannot remove the shortcuts: ") for line in result.lines),
                                    result)
                    self.assertTrue(shortcut.is_file(), "the locked shortcut stays")
                    self.assertFalse(folder.exists(), "the files go")
                    self.assertIsNone(self.prefix.reg_values(USER_RECORD), "the record follows the files")
                self.prefix.wait_idle()
                shortcut.unlink(missing_ok=True)

    def test_read_only_files_are_removed(self):
        folder = self.install()
        result = self.prefix.wine("cmd", "/c", "attrib", "+r", self.prefix.expand(USER_FOLDER) + r"\docs\*.txt")
        self.assertEqual(result.code, 0, result)
        result = self.prefix.from_console(UNINSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(folder.exists())


if __name__ == "__main__":
    unittest.main()
