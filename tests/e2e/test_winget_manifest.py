"""The winget manifest kept in packaging/winget/ holds for the installer it describes: each switch works as
winget passes it, the uninstall record matches the manifest's entries, and the return codes it names mean
what it says."""
import hashlib
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import INSTALLER, MACHINE_RECORD, ROOT, USER_RECORD, WineTestCase

MANIFESTS = ROOT / "packaging" / "winget"


def parse_yaml(text):
    """The small part of YAML the manifests use: nested mappings by indentation, lists of mappings or
    scalars, plain or double-quoted scalars, comments."""
    lines = []
    for raw in text.splitlines():
        stripped = raw.split(" #", 1)[0].rstrip() if not raw.lstrip().startswith("#") else ""
        if stripped.strip():
            lines.append((len(stripped) - len(stripped.lstrip()), stripped.strip()))

    def scalar(value):
        value = value.strip()
        if value.startswith('"') and value.endswith('"'):
            return value[1:-1]
        return int(value) if re.fullmatch(r"-?\d+", value) else value

    def block(index, indent):
        if lines[index][1].startswith("- "):
            items = []
            while index < len(lines) and lines[index][0] == indent and lines[index][1].startswith("- "):
                rest = lines[index][1][2:]
                if ":" in rest and not rest.startswith('"'):
                    # A mapping item: its first key is on the dash's line, the others below it.
                    lines[index] = (indent + 2, rest)
                    item, index = block(index, indent + 2)
                else:
                    item, index = scalar(rest), index + 1
                items.append(item)
            return items, index
        mapping = {}
        while index < len(lines) and lines[index][0] == indent and not lines[index][1].startswith("- "):
            key, _, value = lines[index][1].partition(":")
            index += 1
            if value.strip():
                mapping[key] = scalar(value)
            elif index < len(lines) and lines[index][0] >= indent and (lines[index][0] > indent or lines[index][1].startswith("- ")):
                mapping[key], index = block(index, lines[index][0])
            else:
                mapping[key] = None
        return mapping, index

    return block(0, 0)[0] if lines else {}


def expand(switch, **tokens):
    for name, value in tokens.items():
        switch = switch.replace(f"<{name}>", value)
    return re.findall(r'"([^"]*)"|(\S+)', switch)


def arguments(switch, **tokens):
    return [quoted or plain for quoted, plain in expand(switch, **tokens)]


class WingetManifest(WineTestCase):
    fresh_prefix = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.installer = parse_yaml((MANIFESTS / "Veltrin.FennikGrab.installer.yaml").read_text())
        cls.locale = parse_yaml((MANIFESTS / "Veltrin.FennikGrab.locale.en-US.yaml").read_text())
        cls.version = parse_yaml((MANIFESTS / "Veltrin.FennikGrab.yaml").read_text())

    def test_the_manifests_agree(self):
        for manifest in (self.installer, self.locale, self.version):
            self.assertEqual(manifest["PackageIdentifier"], "Veltrin.FennikGrab")
            self.assertEqual(manifest["PackageVersion"], self.version["PackageVersion"])
        entry = self.installer["AppsAndFeaturesEntries"][0]
        self.assertEqual(entry["DisplayName"], self.locale["PackageName"])
        self.assertEqual(entry["Publisher"], self.locale["Publisher"])
        self.assertEqual(entry["DisplayVersion"], self.version["PackageVersion"])
        self.assertEqual(sorted(i["Scope"] for i in self.installer["Installers"]), ["machine", "user"])

    def test_each_scope_installs_with_the_switches_and_matches_the_record(self):
        switches = self.installer["InstallerSwitches"]
        entry = self.installer["AppsAndFeaturesEntries"][0]
        for installer in self.installer["Installers"]:
            scope = installer["Scope"]
            with self.subTest(scope=scope):
                record = USER_RECORD if scope == "user" else MACHINE_RECORD
                location = rf"C:\winget\{scope}\Fennik"
                log = self.prefix.drive_c("winget", f"{scope}.log")
                args = (arguments(switches["Silent"]) + arguments(installer["InstallerSwitches"]["Custom"]) +
                        arguments(switches["InstallLocation"], INSTALLPATH=location) +
                        arguments(switches["Log"], LOGPATH=self.prefix.windows_path(log)))
                self.prefix.drive_c("winget", scope).mkdir(parents=True, exist_ok=True)
                result = self.prefix.from_console(INSTALLER, *args)
                self.assertEqual(result.code, 0, result)
                values = self.prefix.reg_values(record)
                self.assertEqual(values["DisplayName"][1], entry["DisplayName"])
                self.assertEqual(values["Publisher"][1], entry["Publisher"])
                self.assertEqual(values["DisplayVersion"][1], entry["DisplayVersion"])
                self.assertEqual(values["InstallLocation"][1], location)
                self.assertTrue(log.read_bytes().decode("utf-8").endswith("Exit code 0\r\n"))
                # Installed again (an upgrade, for winget): the same switches, no other.
                result = self.prefix.from_console(INSTALLER, *args)
                self.assertEqual(result.code, 0, result)
                # The record's quiet uninstall command, as winget runs it.
                quiet = values["QuietUninstallString"][1]
                result = self.prefix.from_console(*arguments(quiet))
                self.assertEqual(result.code, 0, result)
                self.prefix.wait_idle()
                self.assertIsNone(self.prefix.reg_values(record))

    def test_silent_with_progress_shows_the_progress_and_ends_by_itself(self):
        switches = self.installer["InstallerSwitches"]
        user = next(i for i in self.installer["Installers"] if i["Scope"] == "user")
        args = arguments(switches["SilentWithProgress"]) + arguments(user["InstallerSwitches"]["Custom"])
        result = self.prefix.from_console(INSTALLER, *args, timeout=180)
        self.assertEqual(result.code, 0, result)
        self.assertIsNotNone(self.prefix.reg_values(USER_RECORD))
        self.prefix.reg_delete(USER_RECORD)

    def test_the_expected_return_codes_mean_what_the_manifest_says(self):
        codes = {c["InstallerReturnCode"]: c["ReturnResponse"] for c in self.installer["ExpectedReturnCodes"]}
        self.assertEqual(codes, {4: "downgrade", 5: "installInProgress", 11: "invalidParameter"})
        silent = arguments(self.installer["InstallerSwitches"]["Silent"])
        # invalidParameter: an install location whose parent folder does not exist.
        result = self.prefix.from_console(INSTALLER, *silent, "-user", *arguments(
            self.installer["InstallerSwitches"]["InstallLocation"], INSTALLPATH=r"C:\no\such\parent\Fennik"))
        self.assertEqual(result.code, 11, result)
        # downgrade: a newer version is installed.
        self.prefix.reg_add(USER_RECORD, "InstallLocation", r"C:\winget\newer")
        self.prefix.reg_add(USER_RECORD, "DisplayVersion", "99.0.0.0")
        try:
            result = self.prefix.from_console(INSTALLER, *silent)
            self.assertEqual(result.code, 4, result)
        finally:
            self.prefix.reg_delete(USER_RECORD)

    def test_the_release_tool_fills_in_the_download(self):
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, str(ROOT / "tools" / "winget_manifest.py"), str(INSTALLER),
                                  "https://veltrin.example/VelsInstaller.exe", out], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            written = parse_yaml((Path(out) / "Veltrin.FennikGrab.installer.yaml").read_text())
            digest = hashlib.sha256(INSTALLER.read_bytes()).hexdigest().upper()
            for installer in written["Installers"]:
                self.assertEqual(installer["InstallerSha256"], digest)
                self.assertEqual(installer["InstallerUrl"], "https://veltrin.example/VelsInstaller.exe")
            self.assertEqual(sorted(p.name for p in Path(out).iterdir()), sorted(p.name for p in MANIFESTS.glob("*.yaml")))


if __name__ == "__main__":
    unittest.main()
