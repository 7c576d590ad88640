#!/usr/bin/env python3
"""Installs and uninstalls payloads of several shapes with our installer and with an NSIS installer of the
same files, under Wine, and prints medians and ratios (ours / NSIS); times the start-up of our installer's
wizard against a minimal window program. See bench/README.md.

Usage: bench/run_benchmark.py [--runs N] [--shapes mixed,small,large] [--startup | --no-startup]
                              [--build DIR [--no-build]] [--work DIR] [--lzma] [--profile] ...
"""
import argparse
import io
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import peinfo  # noqa: E402  (the tests' reader of resources)
FIND_WINE = ROOT / "cmake" / "find-wine"
PREFIX_SCRIPT = ROOT / "tests" / "prefix.sh"

APP_NAME = "Vels Bench"
NSIS_NAME = "Vels Bench NSIS"
OURS_FOLDER = r"%LOCALAPPDATA%\Vels Bench"
NSIS_FOLDER = r"%LOCALAPPDATA%\Vels Bench NSIS"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
MAIN_EXE = "BenchApp.exe"
MIB = 1 << 20

# Processes every prefix runs on its own; they are not part of an installation.
WINE_SERVICES = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe", "explorer.exe",
                 "conhost.exe", "wineboot.exe", "start.exe", "tabtip.exe", "winemenubuilder.exe"}
# Our uninstaller's detached self-deletion ("cmd /c timeout /t 3 && del ...") only waits to delete the
# temporary copy after the work is done; it is left out of the uninstall time.
SELF_DELETION = {"cmd.exe", "timeout.exe"}


def log(text):
    print(text, flush=True)


def run(cmd, **kwargs):
    return subprocess.run([str(c) for c in cmd], check=True, **kwargs)


# ---------------------------------------------------------------------------------------------------
# Payload


def text_corpus(rng):
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 11))) for _ in range(5000)]
    return " ".join(rng.choice(words) for _ in range(250_000)).encode()


def compressible(rng, corpus, size):
    """Text-like bytes (deflate takes them to about a third): slices of a word corpus with numbers between."""
    pieces, length = [], 0
    while length < size:
        start = rng.randrange(len(corpus) - 16384)
        piece = corpus[start:start + rng.randint(512, 16384)] + b"\n%d\n" % rng.getrandbits(40)
        pieces.append(piece)
        length += len(piece)
    return b"".join(pieces)[:size]


def generate_payload(folder, seed, total, files, big):
    """Files in nested folders, one big file, every third file random bytes. Same seed, same bytes."""
    recipe = json.dumps({"seed": seed, "total": total, "files": files, "big": big, "version": 1})
    if fresh(folder, recipe):
        return
    rng = random.Random(seed)
    corpus = text_corpus(rng)

    folders = [Path(".")]
    for i in range(max(8, files // 12)):
        parent = rng.choice(folders[: 1 + len(folders) // 2]) if len(folders) > 1 else folders[0]
        if len(parent.parts) >= 5:
            parent = folders[0]
        folders.append(parent / f"{rng.choice(['lib', 'data', 'res', 'mod', 'pkg', 'share'])}{i:03d}")

    # Sizes: log-uniform, then scaled so that all files together (with the big one) reach the total.
    small_count = files - 2  # the big file and the main program come on top
    weights = [2 ** rng.uniform(8, 20) for _ in range(small_count)]
    scale = (total - big - 4096) / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]

    entries = [(Path(MAIN_EXE), b"MZ" + rng.randbytes(4094)),]
    big_data = bytearray()
    while len(big_data) < big:  # half random, half text, in 64 KiB blocks
        block = rng.randbytes(65536) if len(big_data) // 65536 % 2 else compressible(rng, corpus, 65536)
        big_data += block
    entries.append((Path("data") / "archive" / "assets.pak", bytes(big_data[:big])))
    for i, size in enumerate(sizes):
        random_bytes = i % 3 == 0
        name = f"file{i:04d}.{'bin' if random_bytes else 'txt'}"
        data = rng.randbytes(size) if random_bytes else compressible(rng, corpus, size)
        entries.append((rng.choice(folders) / name, data))

    write_entries(folder, entries)
    stamp(folder, recipe)


def write_entries(folder, entries):
    for path, data in entries:
        target = folder / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)


def fresh(folder, recipe):
    """True when the folder already holds the payload of this recipe; otherwise empties it for a new one."""
    stamp = folder.parent / (folder.name + ".stamp")
    if stamp.is_file() and stamp.read_text() == recipe and folder.is_dir():
        return True
    shutil.rmtree(folder, ignore_errors=True)
    stamp.unlink(missing_ok=True)
    return False


def stamp(folder, recipe):
    (folder.parent / (folder.name + ".stamp")).write_text(recipe)


def generate_small_files(folder, seed, files):
    """Many small files (1-20 KiB) in deep folders (6 to 10 levels), every third one random bytes, the rest
    text-like. Same seed, same bytes."""
    recipe = json.dumps({"shape": "small", "seed": seed, "files": files, "version": 1})
    if fresh(folder, recipe):
        return
    rng = random.Random(seed)
    corpus = text_corpus(rng)
    names = ["src", "lib", "include", "assets", "locale", "plugins", "themes", "icons", "docs", "data", "modules",
             "core", "ui", "net", "util", "gen"]
    children = {Path("."): []}
    folders = []
    for _ in range(max(1, files // 16)):  # about 16 files a folder
        path = Path(".")
        for _ in range(rng.randint(6, 10)):  # down an existing branch most of the time, else a new one
            kids = children[path]
            if kids and rng.random() < 0.75:
                path = rng.choice(kids)
            else:
                path = path / f"{rng.choice(names)}{len(kids)}"
                kids.append(path)
                children[path] = []
        folders.append(path)
    entries = [(Path(MAIN_EXE), b"MZ" + rng.randbytes(4094))]
    for i in range(files - 1):
        size = rng.randint(1024, 20 * 1024)
        if i % 3 == 0:
            entries.append((rng.choice(folders) / f"f{i:05d}.{rng.choice(['png', 'bin', 'dat'])}", rng.randbytes(size)))
        else:
            entries.append((rng.choice(folders) / f"f{i:05d}.{rng.choice(['txt', 'xml', 'js'])}",
                            compressible(rng, corpus, size)))
    write_entries(folder, entries)
    stamp(folder, recipe)


def records(rng, size):
    """A table of 16-byte records (a running number, a slowly rising time, a category, a small value):
    binary, and deflate takes it to a fraction."""
    row = struct.Struct("<IIHHI")
    out = bytearray(size + row.size)
    when = 1_700_000_000
    for i in range(0, size, row.size):
        when += rng.randrange(4)
        row.pack_into(out, i, i // row.size, when, rng.randrange(12), rng.randrange(1000), 0)
    return bytes(out[:size])


def generate_large_files(folder, seed, total):
    """A few large files: text, random bytes, half-and-half blocks, a record table, and random bytes again
    (together total bytes), and the main program. Same seed, same bytes."""
    recipe = json.dumps({"shape": "large", "seed": seed, "total": total, "version": 1})
    if fresh(folder, recipe):
        return
    rng = random.Random(seed)
    corpus = text_corpus(rng)

    def blocks(size):  # 64 KiB blocks, random and text by turns
        data = bytearray()
        while len(data) < size:
            data += rng.randbytes(65536) if len(data) // 65536 % 2 else compressible(rng, corpus, 65536)
        return bytes(data[:size])

    parts = [("docs/manual/corpus.txt", 0.30, lambda n: compressible(rng, corpus, n)),
             ("media/intro.video", 0.25, rng.randbytes),
             ("data/assets.pak", 0.20, blocks),
             ("data/db/records.dat", 0.15, lambda n: records(rng, n)),
             ("bin/engine.dll", 0.10, rng.randbytes)]
    entries = [(Path(MAIN_EXE), b"MZ" + rng.randbytes(4094))]
    for name, share, make in parts:
        entries.append((Path(name), make(int(total * share))))
    write_entries(folder, entries)
    stamp(folder, recipe)


def write_definition(work, payload, name, compression="deflate"):
    definition = {
        "AppName": APP_NAME, "AppDescription": "Benchmark payload", "AppFullName": APP_NAME,
        "AppDataPath": r"%APPDATA%\Vels Bench", "ExeOfPath": MAIN_EXE,
        "AppModelID": "", "AppModelCustomIcon": "", "AppModelShowSettings": False,
        "AppModelUninstallUnregister": True, "ProgramVersion": "1.0.0.0", "Publisher": "Vels Bench",
        "HelpLink": "", "UpdateLink": "", "SupportLink": "",
        "InstallPathAll": r"%PROGRAMFILES%\Vels Bench", "InstallPathUser": OURS_FOLDER,
        "EnableUninstaller": True, "AddRecordToRegistry": True, "InstallSupport": "Both", "CanBeRun": True,
        "HasEULA": True, "AllowCreateShortcut": False, "AllowCustomPath": True, "AllowExtensions": False,
        "AllowOptions": False, "Compression": compression,
        "Payload": str(payload),
        "License": str(ROOT / "resources" / "package" / "license.txt"),
        "Logo": str(ROOT / "resources" / "package" / "logo.png"),
    }
    path = work / f"{name}.json"
    path.write_text(json.dumps(definition, indent=2))
    return path


def folder_stats(folder):
    count = size = 0
    for path in folder.rglob("*"):
        if path.is_file():
            count += 1
            size += path.stat().st_size
    return count, size


# ---------------------------------------------------------------------------------------------------
# Builds


def build_kit(build, jobs, as_it_is=False):
    """The stubs and the Linux VelsPack, built (or brought up to date) in the given build folder; as_it_is
    takes what the folder holds (someone may be editing the sources the build would pick up)."""
    if as_it_is:
        kit = [build / "packer" / "VelsPack", build / "tests" / "fixtures" / "timeout.exe",
               build / "tests" / "fixtures" / "window_probe.exe"]
        missing = [str(path) for path in kit if not path.is_file()]
        if missing:
            sys.exit("not built: " + ", ".join(missing))
        return kit[0], kit[1]
    if not (build / "CMakeCache.txt").is_file():
        run(["cmake", "--preset", "windows", "-S", ROOT, "-B", build], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "--parallel", str(jobs), "--target", "VelsInstaller", "VelsUninstaller",
         "VelsPackNative", "timeout_standin", "window_probe"], stdout=subprocess.DEVNULL)
    return build / "packer" / "VelsPack", build / "tests" / "fixtures" / "timeout.exe"


def pack_ours(velspack, definition, output):
    """Our installer of the definition, packed by VelsPack as a publisher would; (seconds, compressed
    payload bytes)."""
    start = time.monotonic()
    run([velspack, definition, "-o", output], stdout=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    program = peinfo.resources(output.read_bytes())[(peinfo.RT_RCDATA, "PROGRAM")]
    if program[:4] == b"VLZA":  # the solid archive of "lzma": its blocks and catalogue
        return seconds, len(program)
    with zipfile.ZipFile(io.BytesIO(program)) as archive:
        compressed = sum(info.compress_size for info in archive.infolist())
    return seconds, compressed


def ensure_nsis():
    if shutil.which("makensis"):
        return
    log("Installing Debian's nsis ...")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run(sudo + ["apt-get", "update", "-qq"], env=env)
    run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "nsis"], env=env,
        stdout=subprocess.DEVNULL)


def build_nsis(work, payload, output, compressor="zlib"):
    """An NSIS installer of the same files: amd64, Unicode, zlib (not solid) unless another compressor is
    given, per user, no shortcuts."""
    key = f"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{NSIS_NAME}"
    script = work / "bench.nsi"
    script.write_text(f"""Unicode true
Target amd64-unicode
SetCompressor {compressor}
Name "{NSIS_NAME}"
OutFile "{output}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\\{NSIS_NAME}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Section
  SetOutPath "$INSTDIR"
  File /r "{payload}/*"
  WriteUninstaller "$INSTDIR\\Uninstall.exe"
  WriteRegStr HKCU "{key}" "DisplayName" "{NSIS_NAME}"
  WriteRegStr HKCU "{key}" "DisplayVersion" "1.0.0.0"
  WriteRegStr HKCU "{key}" "Publisher" "Vels Bench"
  WriteRegStr HKCU "{key}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "{key}" "UninstallString" '"$INSTDIR\\Uninstall.exe"'
  WriteRegStr HKCU "{key}" "QuietUninstallString" '"$INSTDIR\\Uninstall.exe" /S'
SectionEnd

Section "Uninstall"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "{key}"
SectionEnd
""")
    # The full report (-V4) names the compressed install data; printing it costs next to nothing beside the
    # compression, so the one timed run gives both (a second run took as long again: minutes with lzma).
    start = time.monotonic()
    result = subprocess.run(["makensis", "-V4", str(script)], capture_output=True, text=True)
    seconds = time.monotonic() - start
    if result.returncode != 0:
        sys.exit("makensis failed:\n" + result.stdout[-4000:] + result.stderr)
    report = result.stdout
    # "Install data: <compressed> / <size> bytes"; solid: "Install data: (<size> bytes)", then the
    # compressed size of the solid block under "Total size:" less the stub's.
    for line in report.splitlines():
        if line.startswith("Install data:") and "/" in line:
            return seconds, int(line.split(":")[1].split("/")[0].strip().split()[0])
    return seconds, output.stat().st_size


# ---------------------------------------------------------------------------------------------------
# Wine


class Prefix:
    def __init__(self, path):
        self.path = Path(path)
        self.env = dict(os.environ, WINEPREFIX=str(self.path), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.marker = b"WINEPREFIX=" + str(self.path).encode()
        self.known = {}  # (pid, start time) -> whether it belongs to this prefix

    def setup(self, timeout_exe):
        # The script's arguments: the prefix, a template copy (unused here), the stand-in timeout.exe and the
        # window probe it warms the display up with (beside timeout.exe); it needs DISPLAY.
        run([PREFIX_SCRIPT, "setup", self.path, f"{self.path}-template", timeout_exe,
             Path(timeout_exe).parent / "window_probe.exe"], stdout=subprocess.DEVNULL)
        # A wineserver that stays up: no run pays for starting it, or its services. It goes to the
        # background by itself and must not hold on to any pipe of ours.
        # (The setup script starts one already; a second start then fails harmlessly.)
        subprocess.run([wineserver(), "-p"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.wine("cmd", "/c", "echo")

    def close(self):
        subprocess.run([wineserver(), "-k"], env=self.env, capture_output=True)

    def wine(self, *args):
        # Output goes through a file: a pipe would stay open while any program it started lives on.
        with tempfile.TemporaryFile() as out:
            result = subprocess.run([str(FIND_WINE), *map(str, args)], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL)
            out.seek(0)
            return result.returncode, out.read().decode("utf-8", "replace").strip()

    def expand(self, text):
        return self.wine("cmd", "/c", "echo", text)[1].strip('"')

    def unix(self, windows_path):
        rest = windows_path[2:].lstrip("\\")
        return self.path.joinpath("drive_c", *[p for p in rest.split("\\") if p])

    def windows(self, unix_path):
        return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")

    def key_exists(self, key):
        return self.wine("reg", "query", key)[0] == 0

    def processes(self):
        """(pid, image name) of the Windows programs running in this prefix, wine's own services left out."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                # Keyed by start time too: process numbers come round again on a busy machine.
                with open(f"/proc/{entry}/stat", "rb") as f:
                    key = (entry, f.read().rsplit(b")", 1)[1].split()[19])
                if key not in self.known:
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        environ = f.read()
                    if not environ:
                        continue  # between fork and exec: ask again next time
                    self.known[key] = self.marker in environ.split(b"\0")
                if not self.known[key]:
                    continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    first = f.read().split(b"\0")[0].decode("utf-8", "replace")
            except (OSError, IndexError):
                continue
            pid = int(entry)
            name = first.replace("/", "\\").rsplit("\\", 1)[-1].lower()
            if name.endswith(".exe") and name not in WINE_SERVICES and "wineserver" not in first:
                found.append((pid, name))
        return found

    def timed(self, args, ignore=frozenset(), watch=None):
        """Runs a program and waits until it and every program it started (but those in ignore) have ended.
        Returns (seconds, exit code, peak working set, peak private memory) - memory of the image watch."""
        peak_ws = peak_private = 0
        start = time.perf_counter()
        proc = subprocess.Popen([str(FIND_WINE), *map(str, args)], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            running = [(pid, name) for pid, name in self.processes() if name not in ignore]
            if watch:
                for pid, name in running:
                    if name == watch:
                        ws, private = memory_of(pid)
                        peak_ws, peak_private = max(peak_ws, ws), max(peak_private, private)
            if proc.poll() is not None and not running:
                break
            # Looking through /proc costs a core's time on a small machine: look every 20 ms while the
            # program runs (its end wakes the wait at once), more often once only its children are left.
            if proc.poll() is None:
                try:
                    proc.wait(timeout=0.02)
                except subprocess.TimeoutExpired:
                    pass
            else:
                time.sleep(0.005)
        return time.perf_counter() - start, proc.returncode, peak_ws, peak_private


def memory_of(pid):
    """The process's peak resident set (its working set's high-water mark) and its current private
    (anonymous) resident memory, in bytes."""
    ws = private = 0
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    ws = int(line.split()[1]) * 1024
                elif line.startswith("RssAnon:"):
                    private = int(line.split()[1]) * 1024
    except OSError:
        pass
    return ws, private


def wineserver():
    for name in ("wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
        if shutil.which(name):
            return name
    sys.exit("wineserver not found")


# ---------------------------------------------------------------------------------------------------
# Runs


class Product:
    def __init__(self, prefix, label, installer, install_args, folder, key, uninstall_args, expected):
        self.prefix, self.label, self.installer = prefix, label, installer
        self.install_args, self.uninstall_args = install_args, uninstall_args
        self.folder_text = prefix.expand(folder)
        self.folder = prefix.unix(self.folder_text)
        self.key = f"{UNINSTALL_KEY}\\{key}"
        self.expected = expected  # (files, bytes) of the payload
        self.install_times, self.uninstall_times, self.peak_ws, self.peak_private = [], [], [], []

    def clean(self):
        if self.folder.exists():
            shutil.rmtree(self.folder)
        self.prefix.wine("reg", "delete", self.key, "/f")

    def install(self):
        seconds, code, ws, private = self.prefix.timed([self.installer, *self.install_args],
                                                       watch=Path(self.installer).name.lower())
        if code != 0:
            sys.exit(f"{self.label}: the installation ended with {code}")
        files, size = folder_stats(self.folder)
        # Both write an uninstaller beside the payload.
        if files != self.expected[0] + 1 or size < self.expected[1]:
            sys.exit(f"{self.label}: installed {files} files / {size} bytes, expected {self.expected}")
        if not self.prefix.key_exists(self.key):
            sys.exit(f"{self.label}: no uninstall record")
        return seconds, ws, private

    def uninstall(self):
        seconds, code, _, _ = self.prefix.timed([self.folder_text + r"\Uninstall.exe", *self.uninstall_args],
                                                ignore=SELF_DELETION)
        if code != 0:
            sys.exit(f"{self.label}: the uninstallation ended with {code}")
        if self.folder.exists() or self.prefix.key_exists(self.key):
            sys.exit(f"{self.label}: the uninstallation left the folder or the record")
        return seconds

    def round(self, timed=True):
        self.clean()
        seconds, ws, private = self.install()
        gone = self.uninstall()
        if timed:
            self.install_times.append(seconds)
            self.uninstall_times.append(gone)
            self.peak_ws.append(ws)
            self.peak_private.append(private)
        log(f"  {self.label:<12} install {seconds:6.2f} s   uninstall {gone:6.2f} s"
            + (f"   peak working set {ws / MIB:6.1f} MiB, private {private / MIB:6.1f} MiB" if ws else ""))


def profile(prefix, work):
    """Times the installer's export and extraction steps one by one on the large payload's archive."""
    exe = work / "profile_extract.exe"
    run(["x86_64-w64-mingw32-g++-posix", "-O2", "-std=c++20", "-municode", "-DUNICODE", "-D_UNICODE", "-DNOMINMAX",
         f"-I{ROOT / 'core'}", ROOT / "bench" / "profile_extract.cpp",
         work / "build" / "core" / "libVelsCore.a", "-l:libz.a", "-static", "-o", exe])
    log("Profile of the export and extraction steps:")
    code, out = prefix.wine(exe, prefix.windows(work / "build" / "packages" / "main" / "program.zip"),
                            r"C:\vels-bench-profile")
    log("\n".join("  " + line for line in out.splitlines()))
    if code != 0:
        sys.exit("the profile run failed")


def dll_payload(folder, limit):
    """Real Windows binaries: the PE DLLs that Debian's Wine packages install, in name order up to Limit
    bytes, and a copy of the first as the main program."""
    stamp = folder / ".recipe"
    recipe = f"wine dlls {limit}"
    if stamp.is_file() and stamp.read_text() == recipe:
        return
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    listed = subprocess.run(["dpkg", "-L", "libwine", "wine64", "wine32:i386", "wine"], capture_output=True,
                            text=True).stdout.split()
    dlls = sorted({Path(p) for p in listed if p.endswith(".dll") and "-windows/" in p and Path(p).is_file()})
    total = 0
    for dll in dlls:
        data = dll.read_bytes()
        if data[:2] != b"MZ" or total + len(data) > limit:
            continue
        target = folder / dll.parent.name / dll.name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        if total == 0:
            (folder / MAIN_EXE).write_bytes(data)
        total += len(data)
    if total == 0:
        sys.exit("no Windows DLLs of Wine found (dpkg -L libwine wine64)")
    stamp.write_text(recipe)


def memory_table(rows):
    """Peak memory of the installers, one row a payload: (name, (files, bytes), ours product, NSIS product or
    None)."""
    log("Peak memory of the installer process during the installation (medians; working set includes mapped "
        "files):")
    log(f"{'':<26}{'files':>8}{'MiB':>9}{'ours WS':>10}{'ours priv':>11}{'NSIS priv':>11}   (MiB)")
    for name, stats, mine, theirs in rows:
        nsis = f"{median(theirs.peak_private) / MIB:>11.1f}" if theirs else f"{'':>11}"
        log(f"{name:<26}{stats[0]:>8}{stats[1] / MIB:>9.1f}{median(mine.peak_ws) / MIB:>10.1f}"
            f"{median(mine.peak_private) / MIB:>11.1f}{nsis}")


def lzma_comparison(args, work):
    """Our "lzma" installer against NSIS with SetCompressor /SOLID lzma, on real Windows binaries."""
    payload = work / "payload-dlls"
    dll_payload(payload, args.dll_mib * MIB)
    stats = folder_stats(payload)
    # A smaller set of the same kind of files, for our peak memory against the payload's size.
    payload_mem = work / "payload-dlls-memory"
    dll_payload(payload_mem, args.lzma_memory_mib * MIB)
    stats_mem = folder_stats(payload_mem)
    log(f"  real binaries: {stats[0]} files, {stats[1] / MIB:.1f} MiB; for the memory comparison "
        f"{stats_mem[0]} files, {stats_mem[1] / MIB:.1f} MiB")
    log("Building the stubs and VelsPack ...")
    velspack, timeout_exe = build_kit(Path(args.build).resolve() if args.build else work / "build", args.jobs,
                                      args.no_build)
    ours, nsis = work / "VelsInstaller-lzma.exe", work / "nsis-lzma-setup.exe"
    ours_mem = work / "VelsInstaller-lzma-memory.exe"
    log("Packing: VelsPack (Compression lzma) and makensis (SetCompressor /SOLID lzma) ...")
    pack_seconds, ours_payload = pack_ours(velspack, write_definition(work, payload, "package-dlls", "lzma"), ours)
    nsis_seconds, nsis_payload = build_nsis(work, payload, nsis, "/SOLID lzma")
    ours_size, nsis_size = ours.stat().st_size, nsis.stat().st_size
    log(f"  VelsPack {pack_seconds:.1f} s, installer {ours_size / MIB:.2f} MiB (payload {ours_payload / MIB:.2f} MiB); "
        f"makensis {nsis_seconds:.1f} s, installer {nsis_size / MIB:.2f} MiB (data {nsis_payload / MIB:.2f} MiB)")
    if args.pack_only:
        return
    mem_seconds, _ = pack_ours(velspack, write_definition(work, payload_mem, "package-dlls-memory", "lzma"), ours_mem)
    log(f"  VelsPack {mem_seconds:.1f} s for the {stats_mem[1] / MIB:.1f} MiB memory payload")
    prefix = Prefix(work / "prefix")
    log(f"Making the Wine prefix {prefix.path} ...")
    prefix.setup(timeout_exe)
    try:
        mine = Product(prefix, "ours lzma", ours, ["-silent", "-user"], OURS_FOLDER, APP_NAME, ["-silent"], stats)
        theirs = Product(prefix, "NSIS lzma", nsis, ["/S"], NSIS_FOLDER, NSIS_NAME, ["/S"], stats)
        mine_mem = Product(prefix, "ours lzma-mem", ours_mem, ["-silent", "-user"], OURS_FOLDER, APP_NAME,
                           ["-silent"], stats_mem)
        alternate_rounds(mine, theirs, args.runs, "", also=mine_mem)
        mine.clean()
        theirs.clean()
    finally:
        prefix.close()
    size_ratio = ours_size / nsis_size
    install_ratio = median(mine.install_times) / median(theirs.install_times)
    log("")
    log(f"Real binaries: {stats[0]} files, {stats[1] / MIB:.1f} MiB; medians of {args.runs} runs")
    log(f"{'':<38}{'ours':>12}{'NSIS':>12}{'ours/NSIS':>12}")
    for name, a, b in [("installer size (MiB)", ours_size / MIB, nsis_size / MIB),
                       ("install time (s)", median(mine.install_times), median(theirs.install_times)),
                       ("uninstall time (s)", median(mine.uninstall_times), median(theirs.uninstall_times)),
                       ("packing time (s)", pack_seconds, nsis_seconds)]:
        log(f"{name:<38}{a:>12.2f}{b:>12.2f}{a / b:>12.2f}")
    log(f"Goal size <= 1.10 x NSIS lzma: {size_ratio:.2f} {'met' if size_ratio <= 1.1 else 'NOT met'}; "
        f"install <= 0.70 x NSIS lzma: {install_ratio:.2f} {'met' if install_ratio <= 0.7 else 'NOT met'}")
    log("")
    memory_table([(f"lzma, {stats[1] / MIB:.0f} MiB of DLLs", stats, mine, theirs),
                  (f"lzma, {stats_mem[1] / MIB:.0f} MiB of DLLs", stats_mem, mine_mem, None)])


# ---------------------------------------------------------------------------------------------------
# Start-up


def build_windows_program(source, output):
    """A one-file Windows program of bench/, built with mingw-w64 when the source is newer than the program."""
    if output.is_file() and output.stat().st_mtime >= source.stat().st_mtime:
        return output
    run(["x86_64-w64-mingw32-g++", "-O2", "-std=c++20", "-municode", "-mwindows", "-DUNICODE", "-D_UNICODE",
         source, "-static", "-o", output])
    return output


def user_files(prefix):
    """The paths under the prefix's users folder (files and folders)."""
    users = prefix.path / "drive_c" / "users"
    return {path.relative_to(users) for path in users.rglob("*")}


class StartupProbe:
    """Times start-ups with bench/startup_probe.cpp, run inside the prefix."""

    def __init__(self, prefix, work, still_ms):
        self.prefix, self.still_ms = prefix, still_ms
        self.exe = build_windows_program(ROOT / "bench" / "startup_probe.cpp", work / "startup_probe.exe")
        self.minimal = build_windows_program(ROOT / "bench" / "minimal_window.cpp", work / "minimal_window.exe")
        self.result = work / "startup-result.txt"

    def measure(self, program, ending, *arguments):
        """(visible, painted, still) in milliseconds from starting the program."""
        self.result.unlink(missing_ok=True)
        self.prefix.wine(self.exe, self.prefix.windows(self.result), 20000, self.still_ms, ending,
                         self.prefix.windows(program), *arguments)
        text = self.result.read_text().strip() if self.result.is_file() else "no result"
        fields = text.split()
        try:
            visible, painted, still = (float(f) for f in fields[:3])
        except ValueError:
            sys.exit(f"start-up probe on {Path(program).name}: {text}")
        return visible, painted, still

    def check(self):
        """The probe must wait for the paint, not only for the window: a window that paints late shows it."""
        delay = 400
        visible, painted, _ = self.measure(self.minimal, "close", "--paint-delay", delay)
        log(f"  probe check: a window that leaves its paint for {delay} ms after its start: visible at "
            f"{visible:.0f} ms, painted at {painted:.0f} ms")
        if painted < delay:
            sys.exit("the start-up probe did not wait for the window to be painted")


def startup_comparison(prefix, work, targets, runs, still_ms):
    """Start-up of our installer(s) (first wizard page, not silent) against a minimal one-window program.
    targets: (label, installer) pairs; the first is the one the goal is about."""
    probe = StartupProbe(prefix, work, still_ms)
    log("Start-up: from starting a program until its first window is painted (bench/startup_probe.cpp)")
    probe.check()
    programs = [("minimal window", probe.minimal, "close")] + [(label, exe, "terminate") for label, exe in targets]
    before = user_files(prefix)
    key = f"{UNINSTALL_KEY}\\{APP_NAME}"
    results = {label: [] for label, _, _ in programs}

    def one(label, exe, ending, timed=True):
        figures = probe.measure(exe, ending)
        # Our installer is ended on its first page: nothing of it may be left running.
        for _ in range(100):
            if not prefix.processes():
                break
            time.sleep(0.02)
        else:
            sys.exit(f"start-up of {label}: programs left running: {prefix.processes()}")
        if timed:
            results[label].append(figures)
        log(f"  {label:<24} visible {figures[0]:7.0f} ms   painted {figures[1]:7.0f} ms   still {figures[2]:7.0f} ms"
            + ("" if timed else "   (warm-up)"))

    for label, exe, ending in programs:
        one(label, exe, ending, timed=False)
    for i in range(runs):
        for label, exe, ending in (programs if i % 2 == 0 else programs[::-1]):
            one(label, exe, ending)
    if prefix.key_exists(key):
        sys.exit("start-up: our installer left an uninstall record")
    left = sorted(user_files(prefix) - before)
    users = prefix.path / "drive_c" / "users"
    if any((users / path).is_file() for path in left):
        sys.exit("start-up: files left behind: " + ", ".join(map(str, left)))
    if left:
        log("  left behind (empty folders; our installer makes its work folder when it starts): "
            + ", ".join(map(str, left)))

    log("")
    log(f"Start-up, medians of {runs} runs (ms from CreateProcess):")
    log(f"{'':<24}{'visible':>10}{'painted':>10}{'still':>10}")
    med = {}
    for label, _, _ in programs:
        med[label] = [median([r[k] for r in results[label]]) for k in range(3)]
        log(f"{label:<24}" + "".join(f"{v:>10.0f}" for v in med[label]))
    base = med["minimal window"]
    for label, _ in targets:
        log(f"{label + ' - minimal':<24}" + "".join(f"{a - b:>10.0f}" for a, b in zip(med[label], base)))
    log(f"(painted: the window and its visible children had nothing left to paint after a WM_NULL round trip, "
        f"twice running; still: its pixels then stayed the same for {still_ms} ms)")
    difference = med[targets[0][0]][1] - base[1]
    log(f"Goal start-up (painted) at most 300 ms more than the minimal window: {difference:.0f} ms "
        f"{'met' if difference <= 300 else 'NOT met'}")
    return med


# ---------------------------------------------------------------------------------------------------
# Deflate against NSIS zlib, payload shapes


SHAPES = {
    "mixed": "1,600 files of all sizes in nested folders and one 24 MiB file",
    "small": "many small files (1-20 KiB) in deep folders",
    "large": "a few large files",
}


def deflate_comparison(args, work):
    shapes = [shape.strip() for shape in args.shapes.split(",") if shape.strip()] if not args.startup else []
    for shape in shapes:
        if shape not in SHAPES:
            sys.exit(f"unknown shape {shape!r} (known: {', '.join(SHAPES)})")
    startup = args.startup or not args.no_startup

    log(f"Generating payloads in {work} (seed {args.seed}) ...")
    payloads = {}
    if "mixed" in shapes:
        payloads["mixed"] = work / "payload-mixed"
        generate_payload(payloads["mixed"], args.seed, args.size_mib * MIB, args.files, args.big_mib * MIB)
    if "small" in shapes:
        payloads["small"] = work / "payload-many-small"
        generate_small_files(payloads["small"], args.seed + 2, args.small_files)
    if "large" in shapes:
        payloads["large"] = work / "payload-few-large"
        generate_large_files(payloads["large"], args.seed + 3, args.large_mib * MIB)
    # The 16 MiB payload: our memory against the mixed payload's size, and the installer the start-up
    # measurement opens.
    memory_payload = work / "payload-mixed-16mib"
    if "mixed" in shapes or startup:
        generate_payload(memory_payload, args.seed + 1, args.small_mib * MIB, max(40, args.files // 10),
                         min(args.big_mib, args.small_mib // 2) * MIB)
    stats = {shape: folder_stats(folder) for shape, folder in payloads.items()}
    memory_stats = folder_stats(memory_payload) if memory_payload.is_dir() else (0, 0)
    for shape, (count, size) in stats.items():
        log(f"  {shape}: {count} files, {size / MIB:.1f} MiB ({SHAPES[shape]})")

    log("Building the stubs and VelsPack ...")
    velspack, timeout_exe = build_kit(Path(args.build).resolve() if args.build else work / "build", args.jobs,
                                      args.no_build)
    log("Packing our installers with VelsPack and the NSIS installers with makensis (zlib) ..." if shapes
        else "Packing our 16 MiB installer with VelsPack ...")
    ours_memory = work / "VelsInstaller-mixed-16mib.exe"
    if "mixed" in shapes or startup:
        pack_ours(velspack, write_definition(work, memory_payload, "package-mixed-16mib"), ours_memory)
    packed = {}  # shape -> (ours, NSIS, our compressed payload, NSIS's, VelsPack seconds, makensis seconds)
    for shape, payload in payloads.items():
        ours, nsis = work / f"VelsInstaller-{shape}.exe", work / f"nsis-{shape}.exe"
        definition = write_definition(work, payload, f"package-{shape}")
        # The mixed payload is packed --pack-runs times, alternating which goes first; the others once.
        pack_times, makensis_times = [], []
        for i in range(args.pack_runs if shape == "mixed" else 1):
            for which in ((0, 1) if i % 2 == 0 else (1, 0)):
                if which == 0:
                    seconds, ours_payload = pack_ours(velspack, definition, ours)
                    pack_times.append(seconds)
                else:
                    seconds, nsis_payload = build_nsis(work, payload, nsis)
                    makensis_times.append(seconds)
        packed[shape] = (ours, nsis, ours_payload, nsis_payload, median(pack_times), median(makensis_times))
        log(f"  {shape}: VelsPack {median(pack_times):.2f} s, makensis {median(makensis_times):.2f} s "
            f"(medians of {len(pack_times)}, {os.cpu_count()} cores); installers {ours.stat().st_size / MIB:.1f} / "
            f"{nsis.stat().st_size / MIB:.1f} MiB")
    if args.pack_only:
        return

    prefix = Prefix(work / "prefix")
    log(f"Making the Wine prefix {prefix.path} ...")
    prefix.setup(timeout_exe)
    products = {}
    try:
        if args.profile:
            profile(prefix, work)
        mine_memory = Product(prefix, "ours 16MiB", ours_memory, ["-silent", "-user"], OURS_FOLDER, APP_NAME,
                              ["-silent"], memory_stats)
        for shape in shapes:
            ours, nsis = packed[shape][:2]
            mine = Product(prefix, f"ours {shape}", ours, ["-silent", "-user"], OURS_FOLDER, APP_NAME, ["-silent"],
                           stats[shape])
            theirs = Product(prefix, f"NSIS {shape}", nsis, ["/S"], NSIS_FOLDER, NSIS_NAME, ["/S"], stats[shape])
            products[shape] = (mine, theirs)
            alternate_rounds(mine, theirs, args.runs, f"Shape {shape}: ",
                             also=mine_memory if shape == "mixed" else None)
            mine.clean()
            theirs.clean()
        if startup:
            log("")
            # Named by the installer's size: does the start-up depend on it?
            targets = [(f"ours {ours_memory.stat().st_size / MIB:.0f} MiB", ours_memory)]
            if "large" in packed:
                targets.append((f"ours {packed['large'][0].stat().st_size / MIB:.0f} MiB", packed["large"][0]))
            startup_comparison(prefix, work, targets, args.runs, args.still_ms)
    finally:
        prefix.close()
    if not shapes:
        return

    log("")
    log(f"Deflate (ours) against NSIS zlib, medians of {args.runs} runs; goals: install <= 0.50 x NSIS, "
        f"uninstall <= 0.60 x NSIS")
    log(f"{'':<10}{'files':>7}{'MiB':>7}{'install s':>11}{'NSIS s':>8}{'ratio':>7}{'':>9}"
        f"{'uninst s':>10}{'NSIS s':>8}{'ratio':>7}")
    for shape in shapes:
        mine, theirs = products[shape]
        install = (median(mine.install_times), median(theirs.install_times))
        uninstall = (median(mine.uninstall_times), median(theirs.uninstall_times))
        ri, ru = install[0] / install[1], uninstall[0] / uninstall[1]
        log(f"{shape:<10}{stats[shape][0]:>7}{stats[shape][1] / MIB:>7.1f}{install[0]:>11.2f}{install[1]:>8.2f}"
            f"{ri:>7.2f}{'met' if ri <= 0.5 else 'NOT met':>9}{uninstall[0]:>10.2f}{uninstall[1]:>8.2f}{ru:>7.2f}"
            f"  {'met' if ru <= 0.6 else 'NOT met'}")
    log("")
    log(f"{'':<10}{'ours MiB':>10}{'NSIS MiB':>10}{'beyond payload KiB':>20}{'':>10}{'packing s':>11}{'':>10}")
    log(f"{'':<10}{'compressed':>10}{'data':>10}{'ours':>10}{'NSIS':>10}{'VelsPack':>11}{'makensis':>10}")
    for shape in shapes:
        ours, nsis, ours_payload, nsis_payload, pack_s, makensis_s = packed[shape]
        log(f"{shape:<10}{ours_payload / MIB:>10.1f}{nsis_payload / MIB:>10.1f}"
            f"{(ours.stat().st_size - ours_payload) / 1024:>10.0f}{(nsis.stat().st_size - nsis_payload) / 1024:>10.0f}"
            f"{pack_s:>11.2f}{makensis_s:>10.2f}")
    log("")
    rows = [(f"deflate, {shape}", stats[shape], *products[shape]) for shape in shapes]
    if "mixed" in shapes:
        rows.append(("deflate, mixed 16 MiB", memory_stats, mine_memory, None))
    memory_table(rows)


def alternate_rounds(mine, theirs, runs, label, also=None):
    """One untimed warm-up round of each, then Runs rounds alternating which goes first; Also (a third
    product, timed) runs after each round."""
    log(f"{label}warm-up round (not counted) ...")
    mine.round(timed=False)
    theirs.round(timed=False)
    log(f"{label}{runs} rounds, alternating which installer goes first:")
    for i in range(runs):
        for product in ((mine, theirs) if i % 2 == 0 else (theirs, mine)):
            product.round()
        if also:
            also.round()


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each installer (default 5)")
    parser.add_argument("--shapes", default="mixed,small,large",
                        help="payload shapes of the deflate comparison, of " + ", ".join(SHAPES) + " (default all)")
    parser.add_argument("--seed", type=int, default=8, help="seed of the generated payloads")
    parser.add_argument("--size-mib", type=int, default=130, help="mixed payload size in MiB (default 130)")
    parser.add_argument("--files", type=int, default=1600, help="number of mixed payload files (default 1600)")
    parser.add_argument("--big-mib", type=int, default=24, help="size of the mixed payload's big file (default 24)")
    parser.add_argument("--small-mib", type=int, default=16,
                        help="size of the second mixed payload for the memory comparison and the start-up "
                             "(default 16)")
    parser.add_argument("--small-files", type=int, default=10000,
                        help="number of files of the small-files shape (default 10000)")
    parser.add_argument("--large-mib", type=int, default=160, help="size of the large-files shape (default 160)")
    parser.add_argument("--startup", action="store_true",
                        help="only measure the start-up of our installer against a minimal window program")
    parser.add_argument("--no-startup", action="store_true", help="leave the start-up measurement out")
    parser.add_argument("--still-ms", type=int, default=300,
                        help="how long a window's pixels must stay the same to count as still (default 300)")
    parser.add_argument("--work", default=str(ROOT / "build-bench"), help="work folder (default build-bench/)")
    parser.add_argument("--build", help="a build folder of the project to use (default: <work>/build, made here)")
    parser.add_argument("--no-build", action="store_true",
                        help="use the build folder as it is, without bringing it up to date")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="build jobs")
    parser.add_argument("--pack-runs", type=int, default=3,
                        help="times each installer of the mixed payload is packed, VelsPack and makensis (default 3)")
    parser.add_argument("--pack-only", action="store_true", help="only compare packing, no installation runs")
    parser.add_argument("--lzma", action="store_true",
                        help="compare our \"lzma\" installer with NSIS's SetCompressor /SOLID lzma on real Windows "
                             "binaries (Wine's DLLs) instead")
    parser.add_argument("--dll-mib", type=int, default=160, help="size of the real-binaries payload (default 160)")
    parser.add_argument("--lzma-memory-mib", type=int, default=40,
                        help="size of the second real-binaries payload, for our peak memory (default 40)")
    parser.add_argument("--profile", action="store_true",
                        help="also time the export and extraction steps one by one (bench/profile_extract.cpp)")
    args = parser.parse_args()

    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    ensure_nsis()
    if args.lzma:
        lzma_comparison(args, work)
    else:
        deflate_comparison(args, work)


if __name__ == "__main__":
    main()
