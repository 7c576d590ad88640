"""VelsPack: a second program packed from a folder this test makes, installed, updated and uninstalled; the
stubs alone; bad input; the same installer from the Linux and the Windows build; a signed installer."""
import json
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib
from pathlib import Path

import peinfo
from harness import BUILD, DEMO_PROGRAM, INSTALLER, PACKER_KIT, ROOT, VELSPACK, VELSPACK_EXE, WineTestCase

APP = "Kestrel Notes"
RECORD = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + APP
USER_FOLDER = r"%LOCALAPPDATA%\Kestrel Works\Kestrel Notes"


def png(width=16, height=16, rgb=(30, 120, 200)):
    """A small PNG image of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def noisy_png(width, height, seed):
    """A PNG image of random pixels: it does not compress."""
    rng = random.Random(seed)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rng.randbytes(3 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def ico(image):
    """An icon file holding one PNG image."""
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image


class Package:
    """A publisher's folder: a definition, a payload folder, licence, logo and icon."""

    def __init__(self, root, version="2.4.1.0", files=None):
        self.root = Path(root)
        self.payload = self.root / "files"
        self.definition = {
            "AppName": APP,
            "AppDescription": "Notes that keep",
            "AppFullName": "Kestrel Notes Deluxe",
            "AppDataPath": "%APPDATA%\\Kestrel Works\\Kestrel Notes",
            "ExeOfPath": "Kestrel.exe",
            "AppModelID": "",
            "AppModelCustomIcon": "",
            "AppModelShowSettings": False,
            "AppModelUninstallUnregister": True,
            "ProgramVersion": version,
            "Publisher": "Kestrel Works",
            "HelpLink": "https://kestrel.example/notes",
            "UpdateLink": "https://kestrel.example/notes/updates",
            "SupportLink": "https://kestrel.example/support",
            "InstallPathAll": "%PROGRAMFILES%\\Kestrel Works\\Kestrel Notes",
            "InstallPathUser": USER_FOLDER,
            "EnableUninstaller": True,
            "AddRecordToRegistry": True,
            "InstallSupport": "Both",
            "CanBeRun": True,
            "HasEULA": True,
            "AllowCreateShortcut": False,
            "AllowCustomPath": True,
            "AllowExtensions": False,
            "AllowOptions": False,
            "Payload": "files",
            "License": "licence.txt",
            "Logo": "art/logo.png",
            "Icon": "art/kestrel.ico",
        }
        self.files = files if files is not None else {
            "docs/read me.txt": b"Kestrel Notes\r\n" * 50,
            "data/\u00fcber/notes.db": bytes(range(256)) * 40,
            "empty.cfg": b"",
        }
        self.write()

    def write(self):
        shutil.rmtree(self.payload, ignore_errors=True)
        self.payload.mkdir(parents=True)
        shutil.copyfile(DEMO_PROGRAM, self.payload / "Kestrel.exe")
        for name, data in self.files.items():
            path = self.payload / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        (self.root / "licence.txt").write_text("Use Kestrel Notes kindly.\n")
        (self.root / "art").mkdir(exist_ok=True)
        (self.root / "art" / "logo.png").write_bytes(png(64, 64))
        (self.root / "art" / "kestrel.ico").write_bytes(ico(png()))
        self.save()

    def save(self, text=None):
        (self.root / "package.json").write_text(text if text is not None else json.dumps(self.definition, indent=2),
                                                encoding="utf-8")

    def own_texts(self, program, change):
        """The publisher's texts of a program: ours copied into languages/<program>/, then changed."""
        folder = self.root / "languages" / program
        shutil.copytree(ROOT / "resources" / "languages" / program, folder)
        english = json.loads((folder / "en.json").read_text(encoding="utf-8"))
        change(english)
        (folder / "en.json").write_text(json.dumps(english, ensure_ascii=False), encoding="utf-8")
        self.definition["Languages"] = "languages"
        self.save()

    def pack(self, output, *args):
        """Runs the Linux VelsPack; (exit code, what it printed)."""
        proc = subprocess.run([str(VELSPACK), str(self.root / "package.json"), "-o", str(output), *args],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        return proc.returncode, proc.stdout + proc.stderr


class PackerTestCase(WineTestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="velspack-", dir=BUILD))
        self.addCleanup(shutil.rmtree, self.work, True)

    def packed(self, package, name="Kestrel-Setup.exe"):
        output = self.work / name
        code, text = package.pack(output)
        self.assertEqual(code, 0, text)
        return output

    def install(self, installer, *args):
        result = self.prefix.from_console(installer, "-silent", "-user", *args)
        return result

    def uninstall(self):
        values = self.prefix.reg_values(RECORD)
        if values is None:
            return
        result = self.prefix.from_console(values["InstallLocation"][1] + "\\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()


class SecondProgram(PackerTestCase):
    def test_installs_with_its_own_values_and_uninstalls(self):
        package = Package(self.work / "kestrel")
        installer = self.packed(package)

        # What Explorer and download checks read from the file.
        resources = peinfo.resources(installer.read_bytes())
        version = peinfo.version_strings(resources[(peinfo.RT_VERSION, 1)])
        self.assertEqual(version["ProductName"], "Kestrel Notes Deluxe")
        self.assertEqual(version["CompanyName"], "Kestrel Works")
        self.assertEqual(version["FileDescription"], "Kestrel Notes Deluxe Setup")
        self.assertEqual(version["FileVersion"], "2.4.1.0")
        self.assertEqual(version["ProductVersion"], "2.4.1.0")
        self.assertEqual(version["<fixed>"], "2.4.1.0")
        self.assertEqual(resources[(peinfo.RT_ICON, 1)], png(), "the publisher's icon")
        self.assertEqual([k for k in resources if k[0] == peinfo.RT_GROUP_ICON], [(peinfo.RT_GROUP_ICON, 1)])
        self.assertEqual(resources[(peinfo.RT_RCDATA, "LICENSE")], b"Use Kestrel Notes kindly.\n")
        # The stub's manifest stays: per-monitor DPI awareness, and the caller's rights (no installer
        # detection prompt for a name with "Setup" or "install" in it).
        manifest = resources[(peinfo.RT_MANIFEST, 1)].decode("utf-8")
        self.assertIn("PerMonitorV2", manifest)
        self.assertIn('level="asInvoker"', manifest)

        self.addCleanup(self.uninstall)
        result = self.install(installer)
        self.assertEqual(result.code, 0, result)
        folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        for name, data in package.files.items():
            self.assertEqual((folder / name).read_bytes(), data, name)
        self.assertEqual((folder / "Kestrel.exe").read_bytes(), DEMO_PROGRAM.read_bytes())
        record = self.prefix.reg_values(RECORD)
        expected = {"DisplayName": "Kestrel Notes Deluxe", "DisplayVersion": "2.4.1.0", "Publisher": "Kestrel Works",
                    "URLInfoAbout": "https://kestrel.example/notes", "HelpLink": "https://kestrel.example/support",
                    "URLUpdateInfo": "https://kestrel.example/notes/updates"}
        for name, value in expected.items():
            self.assertEqual(record[name][1], value, name)
        self.assertEqual(self.prefix.unix_path(record["InstallLocation"][1]), folder)
        # The uninstaller travels LZMA-compressed in the installer (a solid archive) and comes out whole: it runs
        # below, and its resources are the package's.
        packed = resources[(peinfo.RT_RCDATA, "UNINSTALL")]
        self.assertEqual(packed[:4], b"VLZA")
        self.assertLess(len(packed), (folder / "Uninstall.exe").stat().st_size * 0.5)
        uninstaller = peinfo.resources((folder / "Uninstall.exe").read_bytes())
        self.assertIn("PerMonitorV2", uninstaller[(peinfo.RT_MANIFEST, 1)].decode("utf-8"))
        self.assertEqual(peinfo.version_strings(uninstaller[(peinfo.RT_VERSION, 1)])["FileDescription"],
                         "Kestrel Notes Deluxe Uninstaller")

        result = self.prefix.from_console(record["InstallLocation"][1] + "\\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        self.assertIsNone(self.prefix.reg_values(RECORD))
        self.assertFalse((folder / "Kestrel.exe").exists())

    def test_a_newer_version_from_the_same_definition_is_an_update(self):
        package = Package(self.work / "kestrel")
        first = self.packed(package, "Kestrel-2.4.exe")
        package.definition["ProgramVersion"] = "2.5"
        package.files = {"docs/read me.txt": b"new notes", "plugins/spell.dll": b"MZ" + b"\0" * 300}
        package.write()
        second = self.packed(package, "Kestrel-2.5.exe")

        self.addCleanup(self.uninstall)
        self.assertEqual(self.install(first).code, 0)
        recorded = self.prefix.reg_values(RECORD)["InstallLocation"][1]
        folder = self.prefix.unix_path(recorded)
        # An update goes into the recorded folder, whatever the command line says.
        result = self.install(second, "-installpath", r"C:\users\Public\Elsewhere")
        self.assertEqual(result.code, 0, result)
        record = self.prefix.reg_values(RECORD)
        self.assertEqual(record["DisplayVersion"][1], "2.5.0.0")
        self.assertEqual(record["InstallLocation"][1], recorded)
        self.assertEqual((folder / "docs" / "read me.txt").read_bytes(), b"new notes")
        self.assertTrue((folder / "plugins" / "spell.dll").is_file())
        self.assertFalse((folder / "empty.cfg").exists(), "the update replaced the old files")
        self.assertFalse(self.prefix.drive_c("users", "Public", "Elsewhere").exists())
        # The older installer now finds a newer version and declines without -force.
        result = self.install(first)
        self.assertEqual(result.code, 4, result)
        self.assertEqual(self.prefix.reg_values(RECORD)["DisplayVersion"][1], "2.5.0.0")


class SharedResources(PackerTestCase):
    def test_the_carried_uninstaller_costs_nothing_for_the_icon_and_logo_the_installer_has(self):
        package = Package(self.work / "kestrel")
        small = self.packed(package, "small.exe")
        (package.root / "art" / "kestrel.ico").write_bytes(ico(noisy_png(128, 128, 1)))
        (package.root / "art" / "logo.png").write_bytes(noisy_png(96, 96, 2))
        large = self.packed(package, "large.exe")

        def carried(installer):
            return len(peinfo.resources(installer.read_bytes())[(peinfo.RT_RCDATA, "UNINSTALL")])
        # Both programs carry the 49 KB icon and the 27 KB logo; the uninstaller is coded against the installer's.
        self.assertLess(carried(large) - carried(small), 2000)


class OwnTexts(PackerTestCase):
    def test_the_publishers_texts_replace_the_stubs(self):
        package = Package(self.work / "kestrel")
        note = "Kestrel Notes is not installed on this computer."
        package.own_texts("uninstaller", lambda english: english["DIALOGS"].update(noversioninstalled_text=note))
        uninstaller = self.work / "Kestrel-Uninstall.exe"
        code, text = package.pack(self.work / "Kestrel-Setup.exe", "--uninstaller", str(uninstaller))
        self.assertEqual(code, 0, text)
        # No installation recorded: the uninstaller says so in the publisher's words.
        result = self.prefix.from_console(uninstaller, "-silent", env={"LC_ALL": "en_US.UTF-8", "LANG": "en_US.UTF-8"})
        self.assertEqual(result.code, 10, result)
        self.assertIn(note, result.stdout)


class Stubs(PackerTestCase):
    def test_a_stub_without_a_package_or_with_a_damaged_one_says_so_and_ends_with_2(self):
        damaged = self.work / "damaged.bin"
        damaged.write_bytes(b"VPKG" + b"\x01\x00" + b"\0" * 40)
        cases = [
            ("installer stub", PACKER_KIT / "VelsInstallerStub.exe", "carries no package"),
            ("uninstaller stub", PACKER_KIT / "VelsUninstallerStub.exe", "carries no package"),
            ("damaged package", self.prefix.patched_installer("damaged-package.exe", "PACKAGE", damaged),
             "package of this program is damaged"),
        ]
        for label, program, message in cases:
            with self.subTest(label):
                result = self.prefix.from_console(program, "-silent")
                self.assertEqual(result.code, 2, result)
                self.assertTrue(any(message in line for line in result.lines), result)
                # Not from a console and silent: nothing is shown, the exit code says it.
                result = self.prefix.wine(program, "-silent")
                self.assertEqual(result.code, 2, result)


    def test_velspack_refuses_an_installer_stub_whose_program_is_damaged(self):
        stub = (PACKER_KIT / "VelsInstallerStub.exe").read_bytes()
        code = peinfo.resources(stub)[(peinfo.RT_RCDATA, "CODE")]
        at = stub.index(code)
        flipped = bytearray(stub)
        flipped[at + len(code) // 2] ^= 0x55
        cases = [
            ("a changed byte", bytes(flipped), "VelsInstallerStub.exe: the packed program "),
            ("not packed", stub[:at] + b"MZ" + stub[at + 2:], "VelsInstallerStub.exe: the packed program has no valid header"),
        ]
        for label, data, message in cases:
            with self.subTest(label):
                kit = self.work / "kit"
                shutil.rmtree(kit, ignore_errors=True)
                kit.mkdir()
                shutil.copy(PACKER_KIT / "VelsUninstallerStub.exe", kit)
                (kit / "VelsInstallerStub.exe").write_bytes(data)
                output = self.work / "Kestrel-Setup.exe"
                result, text = Package(self.work / "package").pack(output, "--stubs", str(kit))
                self.assertEqual(result, 6, text)
                self.assertIn(message, text)
                self.assertFalse(output.exists())


class BadInput(PackerTestCase):
    def test_each_bad_input_names_its_file_or_key_and_leaves_no_installer(self):
        def payload_file(name, data=b"x"):
            def change(package):
                path = package.payload / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
            return change

        def definition(key, value):
            def change(package):
                if value is None:
                    del package.definition[key]
                else:
                    package.definition[key] = value
                package.save()
            return change

        def case_clash(package):  # beside the payload's "docs" folder
            (package.payload / "Docs").mkdir()
            (package.payload / "Docs" / "a.txt").write_bytes(b"a")

        cases = [
            ("missing payload folder", lambda p: shutil.rmtree(p.payload), 4, "Payload: the folder", "does not exist"),
            ("empty payload folder", lambda p: (shutil.rmtree(p.payload), p.payload.mkdir()), 4, "holds no files", ""),
            ("unreadable file (a link to nothing)", lambda p: os.symlink("/nowhere", p.payload / "lost.dat"), 4,
             "\"lost.dat\"", "leads nowhere"),
            ("reserved device name", payload_file("docs/CON.txt"), 4, "\"docs/CON.txt\"", "reserved device name CON"),
            ("trailing dot", payload_file("notes."), 4, "\"notes.\"", "ends with a dot"),
            ("trailing blank", payload_file("data/notes "), 4, "\"data/notes \"", "ends with a dot or a blank"),
            ("colon", payload_file("10:30.txt"), 4, "\"10:30.txt\"", "':'"),
            ("question mark", payload_file("what?.txt"), 4, "\"what?.txt\"", "'?'"),
            ("names differing only in case", case_clash, 4, "\"docs\"", "differ only in letter case"),
            ("path too long once installed", payload_file("deep/" + "n" * 200 + "/" + "m" * 60 + ".txt"), 4,
             "characters long; Windows allows 259", "Kestrel Notes"),
            ("not JSON", lambda p: p.save('{"AppName": "Kestrel",}'), 2, "package.json is not JSON", "line 1"),
            ("missing key", definition("Publisher", None), 3, "Publisher: missing key", ""),
            ("unknown key", definition("Colour", "blue"), 3, "Colour: unknown key", ""),
            ("bad version", definition("ProgramVersion", "2.x"), 3, "ProgramVersion: must be a version", ""),
            ("AUMID with ..", definition("AppModelID", "Kestrel..Notes"), 3, "AppModelID: must not hold \"..\"", ""),
            ("AUMID with \\", definition("AppModelID", "Kestrel\\Notes"), 3, "AppModelID: must not hold the character '\\'", ""),
            ("empty name", definition("AppName", ""), 3, "AppName: must not be empty", ""),
            ("main program missing", definition("ExeOfPath", "Kestrel2.exe"), 3, "ExeOfPath: \"Kestrel2.exe\"", "not in the payload"),
            ("missing logo", definition("Logo", "art/none.png"), 5, "Logo: cannot read", "none.png"),
            ("icon that is not one", definition("Icon", "art/logo.png"), 5, "Icon:", "not an icon file"),
            ("own texts missing a key", lambda p: p.own_texts("installer", lambda en: en["DIALOGS"].pop("error")), 5,
             "installer/en.json: missing key DIALOGS@error", "Languages:"),
        ]
        if os.geteuid() != 0:  # root reads any file whatever its mode
            def unreadable(package):
                path = package.payload / "secret.dat"
                path.write_bytes(b"s")
                path.chmod(0)
            cases.append(("unreadable file", unreadable, 4, "secret.dat", "Permission denied"))

        for label, change, code, first, second in cases:
            with self.subTest(label):
                package = Package(self.work / "bad")
                change(package)
                output = self.work / "out" / "Kestrel-Setup.exe"
                output.parent.mkdir(exist_ok=True)
                output.write_bytes(b"an installer of an earlier run")
                result, text = package.pack(output)
                self.assertEqual(result, code, text)
                self.assertIn(first, text)
                self.assertIn(second, text)
                self.assertEqual(output.read_bytes(), b"an installer of an earlier run", "a failed pack changes nothing")
                self.assertEqual(sorted(p.name for p in output.parent.iterdir()), [output.name],
                                 "no temporary file is left")
                shutil.rmtree(self.work / "bad")


class Builds(PackerTestCase):
    def test_the_linux_and_windows_builds_write_the_same_bytes(self):
        package = Package(self.work / "kestrel", files={
            "big/random.bin": os.urandom(3 << 20),
            "big/text.txt": b"".join(b"line %d of the notes\r\n" % i for i in range(200000)),
            "a/b/c/d.txt": b"deep",
        })
        linux = self.packed(package, "linux.exe")
        windows = self.work / "windows.exe"
        result = self.prefix.wine(VELSPACK_EXE, self.prefix.windows_path(str(package.root / "package.json")),
                                  "-o", self.prefix.windows_path(str(windows)), "-j", "3")
        self.assertEqual(result.code, 0, result)
        self.assertTrue(windows.read_bytes() == linux.read_bytes(), "the two builds differ")
        # Threads do not change the bytes either.
        code, text = package.pack(self.work / "one-thread.exe", "-j", "1")
        self.assertEqual(code, 0, text)
        self.assertTrue((self.work / "one-thread.exe").read_bytes() == linux.read_bytes())

    def test_the_demo_installer_of_the_build_is_packed_by_velspack(self):
        resources = peinfo.resources(INSTALLER.read_bytes())
        self.assertIn(b"Fennik Grab", resources[(peinfo.RT_RCDATA, "PACKAGE")])
        self.assertEqual(peinfo.version_strings(resources[(peinfo.RT_VERSION, 1)])["ProductName"],
                         "Fennik Media Grabber")


class Signing(PackerTestCase):
    def test_a_signed_installer_verifies_and_installs(self):
        for tool in ("openssl", "osslsigncode"):
            self.assertTrue(shutil.which(tool), f"{tool} is missing (scripts/setup-deps.sh installs it)")
        installer = self.packed(Package(self.work / "kestrel"))
        key, cert, signed = self.work / "key.pem", self.work / "cert.pem", self.work / "Kestrel-Signed.exe"
        quiet = dict(stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key),
                               "-out", str(cert), "-days", "2", "-subj", "/CN=Kestrel Works test signing"], **quiet)
        self.assertEqual(made.returncode, 0, made.stderr)
        sign = subprocess.run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-n", APP,
                               "-h", "sha256", "-in", str(installer), "-out", str(signed)], **quiet)
        self.assertEqual(sign.returncode, 0, sign.stdout + sign.stderr)
        verify = subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(signed)], **quiet)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertIn("Signature verification: ok", verify.stdout)

        self.addCleanup(self.uninstall)
        result = self.install(signed)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.prefix.reg_values(RECORD)["DisplayVersion"][1], "2.4.1.0")


if __name__ == "__main__":
    unittest.main()
