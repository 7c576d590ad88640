"""Runs the real Windows programs under Wine and looks at the results from outside.

Environment (set by CTest, see tests/e2e/CMakeLists.txt):
  VELS_BUILD      the build folder (programs under installer/ and uninstaller/)
  VELS_WINEPREFIX the suite's base prefix, made once per test run
"""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELS_BUILD", ROOT / "build"))
BASE_PREFIX = Path(os.environ.get("VELS_WINEPREFIX", BUILD / "wineprefix"))
FIND_WINE = str(ROOT / "cmake" / "find-wine")
INSTALLER = BUILD / "installer" / "VelsInstaller.exe"
UNINSTALLER = BUILD / "uninstaller" / "VelsUninstaller.exe"
FIXTURES = BUILD / "tests" / "fixtures"
DEMO_PROGRAM = BUILD / "resources" / "package" / "FennikGrab.exe"
APPMODEL_INSTALLER = FIXTURES / "VelsInstallerAppModel.exe"
RESOURCE_PATCH = FIXTURES / "resource_patch.exe"
FILE_LOCKER = FIXTURES / "file_locker.exe"

APP_NAME = "Fennik Grab"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Fennik Grab"
USER_RECORD = "HKCU\\" + UNINSTALL_KEY
MACHINE_RECORD = "HKLM\\" + UNINSTALL_KEY
EXPLORER_FOLDERS = r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"


def _wineserver():
    for name in ("wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
        if shutil.which(name):
            return name
    raise RuntimeError("wineserver not found")


class Result:
    def __init__(self, code, stdout, stderr):
        self.code = code
        self.stdout = stdout
        self.stderr = stderr

    @property
    def lines(self):
        """Console output split into lines (CR LF or LF), the final line break dropped."""
        text = self.stdout.replace("\r\n", "\n")
        if text.endswith("\n"):
            text = text[:-1]
        return text.split("\n") if text else []

    def __repr__(self):
        return f"Result(code={self.code}, stdout={self.stdout!r})"


class Prefix:
    """A Wine prefix: the shared base one, or a private copy that a test may change freely."""

    def __init__(self, path, owned):
        self.path = Path(path)
        self.owned = owned

    @classmethod
    def shared(cls):
        return cls(BASE_PREFIX, owned=False)

    @classmethod
    def fresh(cls):
        target = Path(tempfile.mkdtemp(prefix="vels-prefix-", dir=BUILD))
        shutil.rmtree(target)
        subprocess.run(["cp", "-a", "--reflink=auto", str(BASE_PREFIX), str(target)], check=True)
        return cls(target, owned=True)

    def env(self, extra=None):
        env = dict(os.environ)
        env.update(WINEPREFIX=str(self.path), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        if extra:
            env.update(extra)
        return env

    def wine(self, *args, env=None, timeout=120):
        proc = subprocess.run([FIND_WINE, *map(str, args)], env=self.env(env), capture_output=True,
                              timeout=timeout)
        return Result(proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace"))

    def from_console(self, exe, *args, env=None, timeout=120):
        """Runs a program from a Wine console ("cmd /c"), so its parent process is cmd.exe."""
        return self.wine("cmd", "/c", self.windows_path(exe), *args, env=env, timeout=timeout)

    def start(self, exe, *args, env=None):
        """Starts a Windows program without waiting; returns the Popen object."""
        return subprocess.Popen([FIND_WINE, str(exe), *map(str, args)], env=self.env(env),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def patched_installer(self, name, resource, data_file=None, program=INSTALLER):
        """A copy of the installer (or another program) in the prefix with one resource replaced (or removed);
        its Unix path."""
        target = self.drive_c("faults", name)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(program, target)
        result = self.wine(RESOURCE_PATCH, self.windows_path(str(target)), resource,
                           self.windows_path(str(data_file)) if data_file else "--delete")
        if result.code != 0:
            raise RuntimeError(f"resource_patch failed: {result}")
        return target

    def kill(self, image_name):
        self.wine("taskkill", "/F", "/IM", image_name)

    def shell_folder(self, machine, name):
        """A folder from Explorer's "Shell Folders" key of the machine or the user, as a Unix path."""
        values = self.reg_values(("HKLM\\" if machine else "HKCU\\") + EXPLORER_FOLDERS)
        return self.unix_path(values[name][1])

    def windows_path(self, unix_path):
        """The Windows path of a Unix path: C: for the prefix's own files, as the programs name them, Z: for
        any other (Wine maps / to Z:); Windows paths stay."""
        if isinstance(unix_path, str) and len(unix_path) > 2 and unix_path[1] == ":":
            return unix_path
        resolved = Path(unix_path).resolve()
        if resolved.is_relative_to(self.drive_c().resolve()):
            return "C:\\" + str(resolved.relative_to(self.drive_c().resolve())).replace("/", "\\")
        return "Z:" + str(resolved).replace("/", "\\")

    def drive_c(self, *parts):
        return self.path.joinpath("drive_c", *parts)

    def unix_path(self, windows_path):
        """The file behind a Windows path of the prefix's C: drive (or Z:, the Unix root)."""
        drive, rest = windows_path[:2].upper(), windows_path[2:].lstrip("\\")
        parts = [p for p in rest.split("\\") if p]
        if drive == "Z:":
            return Path("/").joinpath(*parts)
        if drive != "C:":
            raise ValueError(f"not a path of this prefix: {windows_path}")
        return self.drive_c(*parts)

    def expand(self, text):
        """A text with %VARIABLES% expanded by a Windows console of this prefix."""
        result = self.wine("cmd", "/c", "echo", text)
        return result.stdout.strip().strip('"')

    def reg_values(self, key):
        """The values of a registry key as {name: (type, data)}; None when the key does not exist."""
        result = self.wine("reg", "query", key)
        if result.code != 0:
            return None
        values = {}
        for line in result.stdout.replace("\r\n", "\n").split("\n"):
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                name = "" if fields[0] == "(Default)" else fields[0]
                values[name] = (fields[1], fields[2] if len(fields) > 2 else "")
        return values

    def reg_add(self, key, name, data, kind="REG_SZ"):
        result = self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")
        if result.code != 0:
            raise RuntimeError(f"reg add failed: {result}")

    def reg_delete(self, key):
        self.wine("reg", "delete", key, "/f")

    def wait_idle(self):
        subprocess.run([_wineserver(), "-w"], env=self.env(), timeout=300)

    def close(self):
        subprocess.run([_wineserver(), "-k"], env=self.env(), capture_output=True)
        if self.owned:
            shutil.rmtree(self.path, ignore_errors=True)


class WineTestCase(unittest.TestCase):
    """Tests share the base prefix unless a class sets fresh_prefix = True (one private copy per class)."""

    fresh_prefix = False

    @classmethod
    def setUpClass(cls):
        cls.prefix = Prefix.fresh() if cls.fresh_prefix else Prefix.shared()

    @classmethod
    def tearDownClass(cls):
        if cls.prefix.owned:
            cls.prefix.close()
