"""Runs the real Windows programs under Wine and looks at the results from outside.

Every test file (one CTest test, one Python process) works in a session of its own: an Xvfb display
and a copy of the suite's template prefix that no other test file uses, so test files run side by side.
A test class that changes the prefix in ways its neighbours must not see takes a private copy of its own
(fresh_prefix = True).

Environment (set by CTest, see tests/e2e/CMakeLists.txt):
  VELS_BUILD      the build folder (programs under installer/ and uninstaller/)
  VELS_WINEPREFIX the suite's template prefix, made once per test run and never run in itself
"""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELS_BUILD", ROOT / "build"))
TEMPLATE_PREFIX = Path(os.environ.get("VELS_WINEPREFIX", BUILD / "wineprefix-template"))
FIND_WINE = str(ROOT / "cmake" / "find-wine")
INSTALLER = BUILD / "installer" / "VelsInstaller.exe"
UNINSTALLER = BUILD / "uninstaller" / "VelsUninstaller.exe"
FIXTURES = BUILD / "tests" / "fixtures"
DEMO_PROGRAM = BUILD / "resources" / "package" / "FennikGrab.exe"
APPMODEL_INSTALLER = FIXTURES / "VelsInstallerAppModel.exe"
RESOURCE_PATCH = FIXTURES / "resource_patch.exe"
FILE_LOCKER = FIXTURES / "file_locker.exe"
ARCHIVE_SWAPPER = FIXTURES / "archive_swapper.exe"
WINDOW_PROBE = FIXTURES / "window_probe.exe"
# VelsPack for Linux and for Windows, beside the two stubs.
PACKER_KIT = BUILD / "packer"
VELSPACK = PACKER_KIT / "VelsPack"
VELSPACK_EXE = PACKER_KIT / "VelsPack.exe"

APP_NAME = "Fennik Grab"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Fennik Grab"
USER_RECORD = "HKCU\\" + UNINSTALL_KEY
MACHINE_RECORD = "HKLM\\" + UNINSTALL_KEY
EXPLORER_FOLDERS = r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"


# Programs Wine runs for itself in every prefix; they stay while the prefix is in use.
WINE_SERVICES = {"services.exe", "winedevice.exe", "plugplay.exe", "explorer.exe", "rpcss.exe", "svchost.exe",
                 "wineboot.exe", "winemenubuilder.exe", "conhost.exe", "tabtip.exe", "rundll32.exe"}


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
        return f"Result(code={self.code}, stdout={self.stdout!r}, stderr={self.stderr[-2000:]!r})"


class Prefix:
    """A Wine prefix: the shared base one, or a private copy that a test may change freely."""

    def __init__(self, path, owned):
        self.path = Path(path)
        self.owned = owned

    @classmethod
    def shared(cls):
        """The prefix of this test file's session."""
        return session().prefix

    @classmethod
    def fresh(cls):
        target = Path(tempfile.mkdtemp(prefix="vels-prefix-", dir=BUILD))
        shutil.rmtree(target)
        subprocess.run(["cp", "-a", "--reflink=auto", str(TEMPLATE_PREFIX), str(target)], check=True)
        prefix = cls(target, owned=True)
        prefix.keep_running()
        return prefix

    def keep_running(self):
        """Starts the prefix's wineserver for good and Wine's services and desktop process with it, so
        every program after this starts warm (about 0.1 s instead of 1.5 s). They start here, with no
        pipe of ours: one that inherited a pipe would keep a later capture_output open for as long as
        Wine runs."""
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Now and then Wine's first start in a prefix hangs on a busy machine (seen once in two minutes
        # with no progress); the prefix's processes are then stopped and it starts once more.
        for attempt in (1, 2):
            subprocess.run([_wineserver(), "-p"], env=self.env(), timeout=60, **quiet)
            try:
                subprocess.run([FIND_WINE, WINDOW_PROBE, "--warm-up"], env=self.env(), timeout=120, **quiet)
                return
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise
                print(f"Wine did not start in {self.path} within 120 s; starting it once more", file=sys.stderr)
                subprocess.run([_wineserver(), "-k"], env=self.env(), timeout=60, **quiet)
                subprocess.run([_wineserver(), "-w"], env=self.env(), timeout=60, **quiet)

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
        """Runs a program from a Wine console ("cmd /c"), so its parent process is cmd.exe. Now and then, on
        a busy machine, Wine cannot start a program that starts the next time: cmd then prints only what
        it or start.exe (its fallback) says about that, and the command is run once more."""
        for attempt in (1, 2):
            result = self.wine("cmd", "/c", self.windows_path(exe), *args, env=env, timeout=timeout)
            said = result.stdout.strip()
            if attempt == 2 or result.code == 0 or not (said == "File not found." or
                                                        said.startswith("Application could not be started")):
                return result
            print(f"Wine did not start {exe} ({said!r}, exit code {result.code}); running it once more",
                  file=sys.stderr)

    def start(self, exe, *args, env=None, output=None):
        """Starts a Windows program without waiting; returns the Popen object. With output (a file opened
        for writing), the program's standard output goes there."""
        return subprocess.Popen([FIND_WINE, str(exe), *map(str, args)], env=self.env(env),
                                stdout=output or subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_running(self, image_name, timeout=60):
        """Waits until a program of that image name runs in the prefix."""
        deadline = time.monotonic() + timeout
        while image_name.lower() not in self.programs():
            if time.monotonic() > deadline:
                raise AssertionError(f"{image_name} did not start within {timeout} s")
            time.sleep(0.05)

    def wait_for_file(self, path, timeout=60):
        """Waits until a file exists (a fixture's sign that it is ready)."""
        deadline = time.monotonic() + timeout
        while not path.exists():
            if time.monotonic() > deadline:
                raise AssertionError(f"{path} did not appear within {timeout} s")
            time.sleep(0.05)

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

    def processes(self):
        """(Unix PID, image name, Windows path of the program) of the Windows programs running in this
        prefix, Wine's own services left out."""
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environ = (entry / "environ").read_bytes().split(b"\0")
                if f"WINEPREFIX={self.path}".encode() not in environ:
                    continue
                command = (entry / "cmdline").read_bytes().split(b"\0")[0].decode("utf-8", "replace")
            except OSError:  # ended meanwhile, or not ours to read
                continue
            name = command.replace("\\", "/").rsplit("/", 1)[-1].lower()
            if name.endswith(".exe") and name not in WINE_SERVICES:
                found.append((int(entry.name), name, command))
        return found

    def programs(self):
        """The image names of the Windows programs running in this prefix, Wine's own services left out."""
        return [name for _, name, _ in self.processes()]

    def kill_at_once(self, image_name):
        """Ends every process of that image at once, as a power cut or the task manager would: no code of
        the program runs any more."""
        for pid, name, _ in self.processes():
            if name == image_name.lower():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def wait_idle(self, timeout=120):
        """Waits until no program runs in the prefix but Wine's own services: whatever a test started has
        ended, also what those programs started in turn. Wine itself stays up for the next command."""
        deadline = time.monotonic() + timeout
        while running := self.programs():
            if time.monotonic() > deadline:
                raise AssertionError(f"programs still running after {timeout} s: {running}")
            time.sleep(0.05)

    def close(self):
        subprocess.run([_wineserver(), "-k"], env=self.env(), capture_output=True)
        if self.owned:
            shutil.rmtree(self.path, ignore_errors=True)


class Session:
    """An Xvfb display and a private copy of the suite's template prefix, for one test file."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise AssertionError("Xvfb is missing (scripts/setup-deps.sh installs it)")
        self.display = self._free_display()
        # A screen as large as a scaled window needs (VELS_SCREEN, e.g. "1600x1000" for 200 %).
        screen = os.environ.get("VELS_SCREEN", "1280x900")
        self.xvfb = subprocess.Popen(["Xvfb", f":{self.display}", "-screen", "0", f"{screen}x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not Path(f"/tmp/.X11-unix/X{self.display}").exists():
            if self.xvfb.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"Xvfb did not start on display :{self.display}")
            time.sleep(0.05)
        # xdotool, import and every Wine program started from here use it.
        os.environ["DISPLAY"] = f":{self.display}"
        self._prefix = None

    @property
    def prefix(self):
        if self._prefix is None:
            self._prefix = Prefix.fresh()
        return self._prefix

    @staticmethod
    def _free_display():
        # A claim file made with O_EXCL first: two test files that start at the same moment get two numbers.
        for number in range(100, 400):
            try:
                fd = os.open(f"/tmp/.vels-display-{number}", os.O_CREAT | os.O_EXCL | os.O_WRONLY)
            except FileExistsError:
                continue
            os.close(fd)
            if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
                continue
            return number
        raise AssertionError("no free X display number")

    def close(self):
        if self._prefix is not None:
            self._prefix.close()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
        Path(f"/tmp/.vels-display-{self.display}").unlink(missing_ok=True)


_session = None


def start_session():
    global _session
    if _session is None:
        _session = Session()
        atexit.register(end_session)


def end_session():
    global _session
    if _session is not None:
        _session.close()
        _session = None


def session():
    start_session()
    return _session


class WineTestCase(unittest.TestCase):
    """Tests share their file's session prefix unless a class sets fresh_prefix = True (one private copy per
    class)."""

    fresh_prefix = False

    @classmethod
    def setUpClass(cls):
        start_session()  # the display, also for classes with a prefix of their own
        cls.prefix = Prefix.fresh() if cls.fresh_prefix else Prefix.shared()

    @classmethod
    def tearDownClass(cls):
        if cls.fresh_prefix:
            cls.prefix.close()
