"""DLLs planted beside the programs or in the folder they are started from are never loaded.

The programs import directly only DLLs that Windows always takes from System32, delay-load every other
system library and narrow the DLL search to System32 before anything else runs. A fixture DLL that
leaves a marker when loaded is copied under each of those other names beside the installer, into the
current folder of the runs, beside a copy of the uninstaller as it runs from its private folder and
into the install folder beside "Uninstall.exe".
"""
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import (APPMODEL_INSTALLER, BUILD, FIND_WINE, FIXTURES, INSTALLER, UNINSTALLER, USER_RECORD,
                     WineTestCase)

# The system DLLs the programs load that Windows does not always take from System32: the ones they link
# (delay-loaded, see cmake/VelsDelayLoad.cmake) and the one they load by name (RichEdit). Not planted:
# propsys, windowscodecs and riched20, which only Wine's own gdiplus and msftedit load, as their
# dependencies; Wine looks for a DLL's dependencies in the program's folder whatever the program set with
# SetDefaultDllDirectories (Windows keeps to it for dependencies too), so they would tell nothing about
# the programs.
PLANTED = ["comctl32", "dwmapi", "gdiplus", "msftedit", "msimg32", "oleacc", "uxtheme"]
# DLLs Windows always loads from System32 (KnownDLLs on every supported version), whatever a folder holds.
KNOWN_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
              "oleaut32.dll", "shlwapi.dll", "comdlg32.dll", "msvcrt.dll", "ntdll.dll"}
# Wine prefers its builtin DLLs to a file in the program's folder; native first, as Windows does, or a
# planted DLL could never load and this test could not fail. The suite's own overrides stay.
OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d;" + ",".join(PLANTED) + "=n,b"
PLANTED_DLL = FIXTURES / "planted.dll"
USER_FOLDER = r"%LOCALAPPDATA%\Veltrin Software\Fennik Grabber"


def imported_dlls(path):
    """The DLL names of a PE file's import table, lower case (delay imports are not in it)."""
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE file")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError(f"{path} is not a 64-bit program")
    import_rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]  # data directory 1
    table = optional + optional_size
    spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} outside every section of {path}")

    names = []
    descriptor = offset(import_rva)
    while True:
        name_rva = struct.unpack_from("<I", data, descriptor + 12)[0]
        if name_rva == 0:
            return names
        start = offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii").lower())
        descriptor += 20


class ImportTables(unittest.TestCase):
    def test_the_programs_import_only_dlls_windows_takes_from_system32(self):
        for program in (INSTALLER, UNINSTALLER, APPMODEL_INSTALLER):
            with self.subTest(program=program.name):
                dlls = imported_dlls(program)
                self.assertIn("kernel32.dll", dlls)
                self.assertEqual(sorted(set(dlls) - KNOWN_DLLS), [], "delay-load these (cmake/VelsDelayLoad.cmake)")


class PlantedDlls(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.markers = self.prefix.drive_c("markers")
        self.markers.mkdir(exist_ok=True)
        self.downloads = self.prefix.drive_c("downloads")
        self.current = self.prefix.drive_c("current")
        for folder in (self.downloads, self.current):
            folder.mkdir(exist_ok=True)
            self.plant(folder)
        self.installer = self.downloads / INSTALLER.name
        shutil.copyfile(INSTALLER, self.installer)

    def plant(self, folder):
        for name in PLANTED:
            shutil.copyfile(PLANTED_DLL, folder / f"{name}.dll")

    def loaded(self):
        return sorted(marker.read_bytes().decode("utf-16-le").strip() for marker in self.markers.iterdir())

    def run_from(self, program, *args):
        """Runs a program from a console whose current folder holds planted DLLs; its exit code. The markers
        of earlier runs go first."""
        for old in self.markers.iterdir():
            old.unlink()
        env = self.prefix.env({"WINEDLLOVERRIDES": OVERRIDES,
                               "VELS_PLANT_MARKERS": self.prefix.windows_path(self.markers)})
        with tempfile.TemporaryFile(dir=BUILD) as output:
            return subprocess.run([FIND_WINE, "cmd", "/c", self.prefix.windows_path(program), *args],
                                  env=env, cwd=self.current, stdout=output, stderr=subprocess.DEVNULL,
                                  timeout=180).returncode

    def test_install_update_and_uninstall_load_no_planted_dll(self):
        folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        copy_folder = self.prefix.drive_c("copy", "0123456789abcdef0123456789abcdef")
        copy_folder.mkdir(parents=True)
        copy_folder.chmod(0o700)
        copy = copy_folder / "uninstaller_temp.exe"
        shutil.copyfile(UNINSTALLER, copy)
        self.plant(copy_folder)
        runs = [
            ("silent installation", self.installer, ["-silent", "-user"]),
            # The window (themes, pictures, drawing) uses every delay-loaded library.
            ("update with the window", self.installer, ["-start", "-auto-close"]),
            ("silent update", self.installer, ["-silent"]),
            # The uninstaller's copy runs from a private folder of its own; planted there, as a program of
            # the account could once the folder exists.
            ("uninstallation by the copy", copy, ["-silent"]),
            ("installation again", self.installer, ["-silent", "-user"]),
            # Planted beside Uninstall.exe too; it hands over to its copy in the temporary folder.
            ("uninstallation", folder / "Uninstall.exe", ["-silent"]),
        ]
        for name, program, args in runs:
            with self.subTest(run=name):
                if program.name == "Uninstall.exe":
                    self.plant(folder)
                self.assertEqual(self.run_from(program, *args), 0)
                self.prefix.wait_idle()
                self.assertEqual(self.loaded(), [])
        self.assertFalse(folder.exists())
        self.assertIsNone(self.prefix.reg_values(USER_RECORD))


class MissingSystemDll(WineTestCase):
    """A library of Windows that cannot be loaded ends the program with a message and exit code 2, not with
    an exception nobody handles."""

    fresh_prefix = True

    def test_a_missing_delay_loaded_library_is_named(self):
        system32 = self.prefix.drive_c("windows", "system32")
        (system32 / "dwmapi.dll").rename(system32 / "dwmapi.dll.away")
        try:
            # The window needs the library; a console run says what is missing there.
            result = self.prefix.from_console(INSTALLER, "-start", "-user")
            self.assertEqual(result.code, 2, result)
            self.assertEqual(result.lines[-1],
                             "This program cannot run: the Windows system file dwmapi.dll cannot be loaded.")
            self.prefix.wait_idle()
        finally:
            (system32 / "dwmapi.dll.away").rename(system32 / "dwmapi.dll")


if __name__ == "__main__":
    unittest.main()
