"""An update that goes wrong keeps the working version: a damaged payload, a drive without room, a file in use
or the installer killed in the middle leave the installed files byte for byte and the record as they were, and
the next run succeeds. A run killed in the middle of the swap is put right by the next run of either program."""
import random
import shutil
import struct
import subprocess
import time
import unittest
import zipfile
import zlib

from harness import FILE_LOCKER, FIND_WINE, INSTALLER, UNINSTALLER, USER_RECORD, WineTestCase

USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"
OLD_VERSION = "1.0.0.0"


def payload_zip(path, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression=method) as archive:
        for name, data in entries:
            archive.writestr(name, data)


def zip64_claiming(size):
    """A zip archive of one deflated entry whose central directory claims `size` bytes once extracted."""
    name = b"FennikGrab.exe"
    data = zlib.compressobj(9, zlib.DEFLATED, -15).compress(b"MZ") + b"\x03\x00"
    zip64 = struct.pack("<HHQQ", 1, 16, size, len(data))
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name),
                        len(zip64)) + name + zip64 + data
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                          len(name), len(zip64), 0, 0, 0, 0, 0) + name + zip64
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


class SafeUpdates(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.prefix.reg_delete(USER_RECORD)
        for path in (self.folder, self.staging(), self.retired()):
            shutil.rmtree(path, ignore_errors=True)
        # The installed version: our files plus one of its own, recorded as older, so the next run updates it.
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        (self.folder / "old-version.txt").write_text("from the version before")
        self.prefix.reg_add(USER_RECORD, "DisplayVersion", OLD_VERSION)
        self.before = self.snapshot()

    def staging(self):
        return self.folder.with_name(self.folder.name + ".~new")

    def retired(self):
        return self.folder.with_name(self.folder.name + ".~old")

    def snapshot(self):
        files = {str(p.relative_to(self.folder)): p.read_bytes() for p in sorted(self.folder.rglob("*")) if p.is_file()}
        return files, self.prefix.reg_values(USER_RECORD)

    def assert_old_version_intact(self):
        files, record = self.snapshot()
        self.assertEqual(sorted(files), sorted(self.before[0]), "the installed files")
        for name, data in self.before[0].items():
            self.assertEqual(files[name], data, name)
        self.assertEqual(record, self.before[1], "the record")

    def assert_next_run_updates(self):
        result = self.prefix.from_console(INSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertFalse((self.folder / "old-version.txt").exists())
        self.assertEqual(self.prefix.reg_values(USER_RECORD)["DisplayVersion"][1], "1.3.0.0")
        self.assertFalse(self.staging().exists(), "no staging folder stays")
        self.assertFalse(self.retired().exists(), "no previous version stays")

    def patched(self, name, build):
        source = self.prefix.drive_c("faults", name + ".zip")
        source.parent.mkdir(parents=True, exist_ok=True)
        build(source)
        return self.prefix.patched_installer(name + ".exe", "PROGRAM", source)

    def test_a_damaged_payload_keeps_the_installed_version(self):
        def build(path):
            payload_zip(path, [("FennikGrab.exe", b"MZ new"), ("docs/big.bin", bytes(range(256)) * 400),
                               ("z-last.txt", b"after the damage")])
            data = bytearray(path.read_bytes())
            central = data.find(b"PK\x01\x02", data.find(b"PK\x01\x02") + 4)  # the second entry
            data[central + 16] ^= 0xFF
            local = data.find(b"docs/big.bin") - 30
            data[local + 14] ^= 0xFF
            path.write_bytes(bytes(data))
        result = self.prefix.from_console(self.patched("bad-crc", build), "-silent")
        self.assertEqual(result.code, 2, result)
        self.assertIn("(!) Installation has failed", result.lines)
        self.assert_old_version_intact()
        self.assertFalse(self.staging().exists(), "the new files of a failed run go")
        self.assert_next_run_updates()

    def test_too_little_free_space_is_refused_before_anything_is_touched(self):
        installer = self.patched("huge", lambda path: path.write_bytes(zip64_claiming(1 << 50)))
        log = self.prefix.drive_c("faults", "huge.log")
        result = self.prefix.from_console(installer, "-silent", "-log", self.prefix.windows_path(log))
        self.assertEqual(result.code, 2, result)
        self.assertTrue(any(line.startswith("(!) Cannot prepare the install folder: Not enough free space on ")
                            for line in result.lines), result)
        # The log names the error with its Windows code (ERROR_DISK_FULL), and the exit code.
        text = log.read_bytes().decode("utf-8")
        self.assertRegex(text, r"Error: Cannot prepare the install folder: Not enough free space on .* \(Windows error 112\)")
        self.assertTrue(text.endswith("Exit code 2\r\n"), text)
        self.assertFalse(self.staging().exists())
        self.assert_old_version_intact()

    def test_a_file_in_use_keeps_the_installed_version(self):
        ready = self.prefix.drive_c("faults", "locked")
        ready.parent.mkdir(parents=True, exist_ok=True)
        ready.unlink(missing_ok=True)
        locked = self.prefix.expand(USER_FOLDER) + r"\docs\README.txt"
        locker = self.prefix.start(FILE_LOCKER, locked, self.prefix.windows_path(ready))
        try:
            self.prefix.wait_for_file(ready)
            result = self.prefix.from_console(INSTALLER, "-silent")
        finally:
            self.prefix.kill(FILE_LOCKER.name)
            locker.wait(timeout=60)
        self.assertEqual(result.code, 2, result)
        self.assertIn("(!) Cannot put the new version in place: A file of the installed version is in use: " + locked,
                      result.lines)
        self.prefix.wait_idle()
        self.assert_old_version_intact()
        self.assertFalse(self.staging().exists())
        self.assert_next_run_updates()

    def test_an_installer_killed_while_extracting_keeps_the_installed_version(self):
        noise = random.Random(7)
        entries = [("FennikGrab.exe", b"MZ new")] + [
            (f"data/part{i:03}.bin", noise.randbytes(256 * 1024)) for i in range(120)]
        installer = self.patched("large", lambda path: payload_zip(path, entries, zipfile.ZIP_STORED))
        def extracted_files():
            return len(list(self.staging().rglob("*.bin"))) if self.staging().exists() else 0

        for extracted in (1, 40, 100):
            with self.subTest(killed_after=extracted):
                shutil.rmtree(self.staging(), ignore_errors=True)  # the last kill's, cleared by the last run below
                run = self.prefix.start(installer, "-silent")
                deadline = time.monotonic() + 60
                while extracted_files() < extracted:
                    self.assertLess(time.monotonic(), deadline, "the extraction did not get that far")
                    self.assertIsNone(run.poll(), "the installer ended before it was killed")
                    time.sleep(0.01)
                self.prefix.kill_at_once(installer.name)
                run.wait(timeout=60)
                self.prefix.wait_idle()
                self.assert_old_version_intact()
        self.assert_next_run_updates()

    def test_the_next_run_of_either_program_puts_a_killed_swap_right(self):
        # What a run killed between moving the installed version aside and putting the new one in its
        # place leaves: the previous version, marked, beside a complete staging folder; no install folder.
        shutil.move(self.folder, self.retired())
        (self.retired() / ".vels-retired").write_bytes(b"")
        shutil.copytree(self.retired(), self.staging())
        (self.staging() / ".vels-retired").unlink()
        (self.staging() / ".vels-staging").write_bytes(b"")
        # The uninstaller finds the installed version where it belongs again, and removes it all.
        result = self.prefix.from_console(UNINSTALLER, "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        for path in (self.folder, self.staging(), self.retired()):
            self.assertFalse(path.exists(), path)
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))

    def test_folders_of_those_names_that_are_not_ours_stay(self):
        # Unmarked: made by someone else.
        self.retired().mkdir()
        (self.retired() / "notes.txt").write_text("mine")
        result = self.prefix.from_console(INSTALLER, "-silent")
        self.assertEqual(result.code, 2, result)
        self.assertIn("(!) Cannot put the new version in place: A folder of the name the previous version needs is "
                      "in the way: " + self.prefix.windows_path(self.retired()), result.lines)
        self.assertEqual((self.retired() / "notes.txt").read_text(), "mine")
        self.assert_old_version_intact()
        shutil.rmtree(self.retired())


class RunLogs(WineTestCase):
    fresh_prefix = True

    def test_a_log_holds_the_steps_the_errors_and_the_exit_code_after_what_was_there(self):
        log = self.prefix.drive_c("logs", "install.log")
        log.parent.mkdir(parents=True, exist_ok=True)
        log.write_bytes(b"an earlier line\r\n")
        result = self.prefix.from_console(INSTALLER, "-silent", "-user", "-log", self.prefix.windows_path(log))
        self.assertEqual(result.code, 0, result)
        # Uninstalled from the install folder: the starter and its copy append to the same log.
        folder = self.prefix.expand(USER_FOLDER)
        result = self.prefix.from_console(folder + r"\Uninstall.exe", "-silent", "-log", self.prefix.windows_path(log))
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        lines = log.read_bytes().decode("utf-8").split("\r\n")
        self.assertEqual(lines[0], "an earlier line")
        texts = [line.split("] ", 1)[1] for line in lines[1:] if line]
        for step in range(1, 6):
            self.assertIn(f"Installation step {step} started", texts)
            self.assertTrue(any(t.startswith(f"Installation step {step} ended after ") and t.endswith(" ms")
                                for t in texts), texts)
        for step in range(1, 4):
            self.assertIn(f"Uninstallation step {step} started", texts)
        self.assertIn("(!) Installation successfull", texts)
        self.assertEqual(texts.count("Exit code 0"), 3, texts)  # installer, starter, copy

    def test_a_fatal_message_reaches_the_log_and_standard_error_and_an_unwritable_log_fails_nothing(self):
        log = self.prefix.drive_c("logs", "fatal.log")
        log.parent.mkdir(parents=True, exist_ok=True)
        args = ["-silent", "-user", "-installpath", r"C:\no\such\parent\Grab", "-log", self.prefix.windows_path(log)]
        # Started by a tool, not from a console: the message goes to the standard error handle.
        run = subprocess.run([FIND_WINE, str(INSTALLER), *args], env=self.prefix.env(), capture_output=True,
                             timeout=120)
        self.assertEqual(run.returncode, 11, run)
        self.assertIn(b"The provided instalation path is invalid!", run.stderr)
        text = log.read_bytes().decode("utf-8")
        self.assertIn("Fatal: The provided instalation path is invalid!", text)
        self.assertTrue(text.endswith("Exit code 11\r\n"), text)
        # A folder cannot be a log: the run notes it and goes on.
        result = self.prefix.from_console(INSTALLER, "-silent", "-user", "-log", self.prefix.windows_path(log.parent))
        self.assertEqual(result.code, 0, result)
        self.assertTrue(any(line.startswith("(!) The log " + self.prefix.windows_path(log.parent) + " cannot be written")
                            for line in result.lines), result)


class UninstallerResult(WineTestCase):
    fresh_prefix = True

    def test_uninstall_exe_waits_for_its_copy_and_returns_its_result(self):
        folder = self.prefix.expand(USER_FOLDER)
        # Nothing in the way: 0, and the program is gone by the time the starter returns.
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        result = self.prefix.from_console(folder + r"\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(self.prefix.unix_path(folder).exists())
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))
        self.prefix.wait_idle()

        # A file in use: 2, and the copy's notes reach the console the starter was started from.
        result = self.prefix.from_console(INSTALLER, "-silent", "-user")
        self.assertEqual(result.code, 0, result)
        ready = self.prefix.drive_c("faults", "locked")
        ready.parent.mkdir(parents=True, exist_ok=True)
        locker = self.prefix.start(FILE_LOCKER, folder + r"\docs\README.txt", self.prefix.windows_path(ready))
        try:
            self.prefix.wait_for_file(ready)
            result = self.prefix.from_console(folder + r"\Uninstall.exe", "-silent")
        finally:
            self.prefix.kill(FILE_LOCKER.name)
            locker.wait(timeout=60)
        self.assertEqual(result.code, 2, result)
        self.assertIn("<!> Error: an error occured", result.lines)
        self.prefix.wait_idle()

if __name__ == "__main__":
    unittest.main()
