#!/usr/bin/env python3
"""Installs and uninstalls one large payload with our installer and with an NSIS installer of the same
files, under Wine, and prints medians and ratios (ours / NSIS). See bench/README.md.

Usage: bench/run_benchmark.py [--runs N] [--seed N] [--size-mib N] [--files N] [--small-mib N]
                              [--work DIR] [--jobs N] [--profile]
"""
import argparse
import io
import json
import os
import random
import shutil
import statistics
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
    stamp = folder.parent / (folder.name + ".stamp")
    recipe = json.dumps({"seed": seed, "total": total, "files": files, "big": big, "version": 1})
    if stamp.is_file() and stamp.read_text() == recipe and folder.is_dir():
        return
    shutil.rmtree(folder, ignore_errors=True)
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

    for path, data in entries:
        target = folder / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    stamp.write_text(recipe)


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


def build_kit(build, jobs):
    """The stubs and the Linux VelsPack, built (or brought up to date) in the given build folder."""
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
    start = time.monotonic()
    result = subprocess.run(["makensis", "-V2", str(script)], capture_output=True, text=True)
    seconds = time.monotonic() - start
    if result.returncode != 0:
        sys.exit("makensis failed:\n" + result.stdout + result.stderr)
    # makensis -V2 prints no sizes; the full report names the compressed install data.
    report = subprocess.run(["makensis", "-V4", str(script)], capture_output=True, text=True, check=True).stdout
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


def lzma_comparison(args, work):
    """Our "lzma" installer against NSIS with SetCompressor /SOLID lzma, on real Windows binaries."""
    payload = work / "payload-dlls"
    dll_payload(payload, args.dll_mib * MIB)
    stats = folder_stats(payload)
    log(f"  real binaries: {stats[0]} files, {stats[1] / MIB:.1f} MiB")
    log("Building the stubs and VelsPack ...")
    velspack, timeout_exe = build_kit(Path(args.build).resolve() if args.build else work / "build", args.jobs)
    ours, nsis = work / "VelsInstaller-lzma.exe", work / "nsis-lzma-setup.exe"
    log("Packing: VelsPack (Compression lzma) and makensis (SetCompressor /SOLID lzma) ...")
    pack_seconds, ours_payload = pack_ours(velspack, write_definition(work, payload, "package-dlls", "lzma"), ours)
    nsis_seconds, nsis_payload = build_nsis(work, payload, nsis, "/SOLID lzma")
    ours_size, nsis_size = ours.stat().st_size, nsis.stat().st_size
    log(f"  VelsPack {pack_seconds:.1f} s, installer {ours_size / MIB:.2f} MiB (payload {ours_payload / MIB:.2f} MiB); "
        f"makensis {nsis_seconds:.1f} s, installer {nsis_size / MIB:.2f} MiB (data {nsis_payload / MIB:.2f} MiB)")
    if args.pack_only:
        return
    prefix = Prefix(work / "prefix")
    log(f"Making the Wine prefix {prefix.path} ...")
    prefix.setup(timeout_exe)
    try:
        mine = Product(prefix, "ours lzma", ours, ["-silent", "-user"], OURS_FOLDER, APP_NAME, ["-silent"], stats)
        theirs = Product(prefix, "NSIS lzma", nsis, ["/S"], NSIS_FOLDER, NSIS_NAME, ["/S"], stats)
        log("Warm-up round (not counted) ...")
        mine.round(timed=False)
        theirs.round(timed=False)
        log(f"{args.runs} rounds, alternating which installer goes first:")
        for i in range(args.runs):
            for product in ((mine, theirs) if i % 2 == 0 else (theirs, mine)):
                product.round()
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


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each installer (default 5)")
    parser.add_argument("--seed", type=int, default=8, help="seed of the generated payload")
    parser.add_argument("--size-mib", type=int, default=130, help="payload size in MiB (default 130)")
    parser.add_argument("--files", type=int, default=1600, help="number of payload files (default 1600)")
    parser.add_argument("--big-mib", type=int, default=24, help="size of the one big file in MiB (default 24)")
    parser.add_argument("--small-mib", type=int, default=16,
                        help="size of the second, smaller payload for the memory comparison (default 16)")
    parser.add_argument("--work", default=str(ROOT / "build-bench"), help="work folder (default build-bench/)")
    parser.add_argument("--build", help="a build folder of the project to use (default: <work>/build, made here)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="build jobs")
    parser.add_argument("--pack-runs", type=int, default=3,
                        help="times each installer of the large payload is packed, VelsPack and makensis (default 3)")
    parser.add_argument("--pack-only", action="store_true", help="only compare packing, no installation runs")
    parser.add_argument("--lzma", action="store_true",
                        help="compare our \"lzma\" installer with NSIS's SetCompressor /SOLID lzma on real Windows "
                             "binaries (Wine's DLLs) instead")
    parser.add_argument("--dll-mib", type=int, default=160, help="size of the real-binaries payload (default 160)")
    parser.add_argument("--profile", action="store_true",
                        help="also time the export and extraction steps one by one (bench/profile_extract.cpp)")
    args = parser.parse_args()

    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    ensure_nsis()
    if args.lzma:
        lzma_comparison(args, work)
        return

    log(f"Generating payloads in {work} (seed {args.seed}) ...")
    large = work / "payload-large"
    small = work / "payload-small"
    generate_payload(large, args.seed, args.size_mib * MIB, args.files, args.big_mib * MIB)
    generate_payload(small, args.seed + 1, args.small_mib * MIB, max(40, args.files // 10),
                     min(args.big_mib, args.small_mib // 2) * MIB)
    large_stats, small_stats = folder_stats(large), folder_stats(small)
    log(f"  large: {large_stats[0]} files, {large_stats[1] / MIB:.1f} MiB; "
        f"small: {small_stats[0]} files, {small_stats[1] / MIB:.1f} MiB")

    log("Building the stubs and VelsPack ...")
    velspack, timeout_exe = build_kit(Path(args.build).resolve() if args.build else work / "build", args.jobs)
    log("Packing our installers with VelsPack and the NSIS installer with makensis (zlib), side by side ...")
    ours_small = work / "VelsInstaller-small.exe"
    _, small_payload = pack_ours(velspack, write_definition(work, small, "package-small"), ours_small)
    ours = work / "VelsInstaller-large.exe"
    nsis = work / "nsis-setup.exe"
    large_definition = write_definition(work, large, "package-large")
    pack_times, makensis_times = [], []
    for i in range(args.pack_runs):
        for which in ((0, 1) if i % 2 == 0 else (1, 0)):
            if which == 0:
                seconds, ours_payload = pack_ours(velspack, large_definition, ours)
                pack_times.append(seconds)
            else:
                seconds, nsis_payload = build_nsis(work, large, nsis)
                makensis_times.append(seconds)
    pack_ratio = median(pack_times) / median(makensis_times)
    log(f"  packing {large_stats[1] / MIB:.1f} MiB: VelsPack {median(pack_times):.2f} s, makensis "
        f"{median(makensis_times):.2f} s, ratio {pack_ratio:.2f} (medians of {args.pack_runs}, "
        f"{os.cpu_count()} cores); sizes {ours.stat().st_size / MIB:.1f} / {nsis.stat().st_size / MIB:.1f} MiB")
    if args.pack_only:
        return

    prefix = Prefix(work / "prefix")
    log(f"Making the Wine prefix {prefix.path} ...")
    prefix.setup(timeout_exe)
    try:
        if args.profile:
            profile(prefix, work)
        mine = Product(prefix, "ours", ours, ["-silent", "-user"], OURS_FOLDER, APP_NAME, ["-silent"], large_stats)
        theirs = Product(prefix, "NSIS", nsis, ["/S"], NSIS_FOLDER, NSIS_NAME, ["/S"], large_stats)
        mine_small = Product(prefix, "ours-small", ours_small, ["-silent", "-user"], OURS_FOLDER, APP_NAME,
                             ["-silent"], small_stats)
        log("Warm-up round (not counted) ...")
        mine.round(timed=False)
        theirs.round(timed=False)
        log(f"{args.runs} rounds, alternating which installer goes first:")
        for i in range(args.runs):
            for product in ((mine, theirs) if i % 2 == 0 else (theirs, mine)):
                product.round()
            mine_small.round()
        mine.clean()
        theirs.clean()
    finally:
        prefix.close()

    ours_size, nsis_size = ours.stat().st_size, nsis.stat().st_size
    rows = [
        ("install time (s)", median(mine.install_times), median(theirs.install_times)),
        ("uninstall time (s)", median(mine.uninstall_times), median(theirs.uninstall_times)),
        ("installer size beyond payload (KiB)", (ours_size - ours_payload) / 1024, (nsis_size - nsis_payload) / 1024),
    ]
    log("")
    log(f"Payload: {large_stats[0]} files, {large_stats[1] / MIB:.1f} MiB "
        f"(compressed: ours {ours_payload / MIB:.1f} MiB, NSIS {nsis_payload / MIB:.1f} MiB); "
        f"medians of {args.runs} runs")
    log(f"{'':<38}{'ours':>12}{'NSIS':>12}{'ours/NSIS':>12}")
    for name, a, b in rows:
        log(f"{name:<38}{a:>12.2f}{b:>12.2f}{a / b:>12.2f}")
    log("")
    log("Our peak memory during the installation (medians):")
    log(f"{'':<38}{'large':>12}{'small':>12}{'large/small':>12}")
    for name, a, b in [("peak working set (MiB)", median(mine.peak_ws), median(mine_small.peak_ws)),
                       ("peak private memory (MiB)", median(mine.peak_private), median(mine_small.peak_private))]:
        log(f"{name:<38}{a / MIB:>12.1f}{b / MIB:>12.1f}{a / b:>12.2f}")
    log(f"(small payload: {small_stats[0]} files, {small_stats[1] / MIB:.1f} MiB)")
    log(f"{'packing time (s)':<38}{median(pack_times):>12.2f}{median(makensis_times):>12.2f}{pack_ratio:>12.2f}")
    log("")
    install_ratio = median(mine.install_times) / median(theirs.install_times)
    uninstall_ratio = median(mine.uninstall_times) / median(theirs.uninstall_times)
    log(f"Goal install <= 0.80 x NSIS: {install_ratio:.2f} {'met' if install_ratio <= 0.8 else 'NOT met'}; "
        f"uninstall <= 1.00 x NSIS: {uninstall_ratio:.2f} {'met' if uninstall_ratio <= 1.0 else 'NOT met'}")


if __name__ == "__main__":
    main()
