"""Packages with "Compression": "lzma": packed by VelsPack, installed and uninstalled silently, byte for byte;
and solid payloads that are damaged or hostile, each ending the installation with exit code 2, a note naming
what is wrong, and nothing written outside the product's own folders.

The damaged payloads are written here with Python's lzma module (a second writer of the format documented in
core/Core.SolidArchive.h) and put into the demo installer in place of its own.
"""
import random
import shutil

from harness import DEMO_PROGRAM, USER_RECORD, WineTestCase
from test_faults import USER_FOLDER, Outside
from test_packer import Package, PackerTestCase, RECORD, USER_FOLDER as KESTREL_FOLDER
import peinfo
from solid import solid_archive

def payload_entries():
    rng = random.Random(3)
    return [
        ("FennikGrab.exe", DEMO_PROGRAM.read_bytes()),
        ("docs/", b""),
        ("docs/read me.txt", b"Fennik Grab\r\n" * 300),
        ("lib/noise.bin", bytes(rng.getrandbits(8) for _ in range(20000))),
        ("lib/zeros.bin", bytes(50000)),
    ]


class LzmaPackage(PackerTestCase):
    def test_installs_byte_for_byte_and_uninstalls(self):
        rng = random.Random(9)
        words = [b"Kestrel ", b"notes ", b"\x00\x01\x02\x03", b"sync\r\n", b"MZ\x90\x00"]
        files = {
            "docs/read me.txt": b"Kestrel Notes\r\n" * 50,
            "data/\u00fcber/notes.db": bytes(range(256)) * 40,
            "empty.cfg": b"",
            "data/big.db": b"".join(rng.choice(words) for _ in range(400_000)),
            "data/tail.bin": bytes(rng.getrandbits(8) for _ in range(100_000)),
        }
        package = Package(self.work / "kestrel", files=files)
        (package.payload / "plugins" / "none").mkdir(parents=True)  # an empty folder is kept
        package.definition["Compression"] = "lzma"
        package.save()
        installer = self.packed(package)
        payload = peinfo.resources(installer.read_bytes())[(peinfo.RT_RCDATA, "PROGRAM")]
        self.assertEqual(payload[:4], b"VLZA", "the solid archive, not a zip archive")
        self.assertLess(len(payload), sum(map(len, files.values())) // 4)

        self.addCleanup(self.uninstall)
        result = self.install(installer)
        self.assertEqual(result.code, 0, result)
        folder = self.prefix.unix_path(self.prefix.expand(KESTREL_FOLDER))
        for name, data in files.items():
            self.assertEqual((folder / name).read_bytes(), data, name)
        self.assertEqual((folder / "Kestrel.exe").read_bytes(), DEMO_PROGRAM.read_bytes())
        self.assertTrue((folder / "plugins" / "none").is_dir())

        record = self.prefix.reg_values(RECORD)
        result = self.prefix.from_console(record["InstallLocation"][1] + "\\Uninstall.exe", "-silent")
        self.assertEqual(result.code, 0, result)
        self.prefix.wait_idle()
        self.assertIsNone(self.prefix.reg_values(RECORD))
        self.assertFalse(folder.exists())


class DamagedSolidPayloads(WineTestCase):
    fresh_prefix = True

    def setUp(self):
        self.folder = self.prefix.unix_path(self.prefix.expand(USER_FOLDER))
        self.outside = Outside(self.prefix)

    def run_with_payload(self, name, payload):
        self.prefix.reg_delete(USER_RECORD)
        shutil.rmtree(self.folder, ignore_errors=True)
        data = self.prefix.drive_c("faults", name + ".bin")
        data.parent.mkdir(parents=True, exist_ok=True)
        data.write_bytes(payload)
        installer = self.prefix.patched_installer(name + ".exe", "PROGRAM", data)
        return self.prefix.from_console(installer, "-silent", "-user", "-force")

    def test_a_good_solid_payload_installs_in_the_demo_installer(self):
        # Python's lzma module as the encoder, with its x86 branch filter on the program.
        entries = payload_entries()
        result = self.run_with_payload("good", solid_archive(entries, [2, 3], x86_entries={"FennikGrab.exe"}))
        self.assertEqual(result.code, 0, result)
        for name, data in entries:
            path = self.folder / name
            self.assertTrue(path.is_dir() if name.endswith("/") else path.read_bytes() == data, name)

    def test_damaged_and_hostile_payloads_fail_with_2_and_write_nothing_outside(self):
        entries = payload_entries()
        good = solid_archive(entries, [2, 3])

        def rename(index, name):
            def change(header, blocks, records):
                records[index]["name"] = name.encode("utf-8")
            return change

        def header_field(key, value):
            def change(header, blocks, records):
                header[key] = value
            return change

        def flip_crc(index):
            def change(header, blocks, records):
                records[index]["crc"] ^= 1
            return change

        def grow_last_file(delta):
            def change(header, blocks, records):
                records[-1]["size"] += delta
                blocks[-1]["unpacked"] += delta
            return change

        flipped = bytearray(good)
        flipped[len(good) - 3000] ^= 0x5A  # inside the second block's stream
        cases = [
            ("truncated", good[:-100], "lies outside the archive"),
            ("damaged stream", bytes(flipped), "(block 1)"),
            ("dot-dot", solid_archive(entries, [2, 3], change=rename(2, "../escaped.txt")), "\"../escaped.txt\" is not safe"),
            ("deep dot-dot", solid_archive(entries, [2, 3], change=rename(3, "lib/../../escaped.txt")), "is not safe"),
            ("absolute", solid_archive(entries, [2, 3], change=rename(2, "/escaped.txt")), "is not safe"),
            ("drive letter", solid_archive(entries, [2, 3], change=rename(2, "C:/escaped.txt")), "is not safe"),
            ("dictionary too large", solid_archive(entries, [2, 3], change=header_field("dictionary", 1 << 30)),
             "dictionary size 1073741824 is out of range"),
            ("block longer than its data", solid_archive(entries, [2, 3], change=grow_last_file(1)),
             "ends before its declared size"),
            ("block shorter than its data", solid_archive(entries, [2, 3], change=grow_last_file(-1)), "\"lib/zeros.bin\""),
            ("file CRC", solid_archive(entries, [2, 3], change=flip_crc(3)),
             "\"lib/noise.bin\" (block 1) fails its CRC-32 check"),
        ]
        before = self.outside.snapshot()
        for name, payload, message in cases:
            with self.subTest(payload=name):
                result = self.run_with_payload(name.replace(" ", "-"), payload)
                self.assertEqual(result.code, 2, result)
                self.assertIn("(!) Installation has failed", result.lines)
                self.assertIn(message, result.stdout + result.stderr)
                self.assertFalse((self.folder / "FennikGrab.exe").exists(), "a failed installation installs nothing")
                self.assertFalse(self.prefix.drive_c("escaped.txt").exists())
                self.assertFalse((self.folder.parent / "escaped.txt").exists())
        self.outside.assert_unchanged(self, before)


if __name__ == "__main__":
    import unittest
    unittest.main()
