"""Tests of tools/build_payload.py: what the installer's archive holds and how each file is packed."""

import os
import random
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get("VELS_TOOLS", os.path.join(HERE, "..", "..", "tools"))
TOOL = os.path.join(TOOLS, "build_payload.py")


class PayloadTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.folder = os.path.join(self.work.name, "payload")
        self.output = os.path.join(self.work.name, "program.zip")

    def write(self, relative, data):
        path = os.path.join(self.folder, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pack(self, *extras):
        return subprocess.run([sys.executable, TOOL, self.output, self.folder, *extras], capture_output=True, text=True)

    def test_files_keep_their_paths_and_bytes_and_each_gets_the_smaller_method(self):
        rng = random.Random(7)
        files = {
            "App.exe": b"MZ" + b"\0" * 5000,                                  # compresses
            "data/random.bin": bytes(rng.getrandbits(8) for _ in range(3 << 20)),  # does not (several pieces)
            "data/deep/text.txt": "Fennik Grab\r\n".encode() * 2000,
            "empty.dat": b"",
        }
        for name, data in files.items():
            self.write(name, data)
        extra = os.path.join(self.work.name, "Extra.exe")
        with open(extra, "wb") as f:
            f.write(b"extra")
        result = self.pack(extra)
        self.assertEqual(result.returncode, 0, result.stderr)
        with zipfile.ZipFile(self.output) as archive:
            self.assertIsNone(archive.testzip())
            infos = {i.filename: i for i in archive.infolist()}
            self.assertEqual(set(infos), set(files) | {"Extra.exe"})
            for name, data in files.items():
                self.assertEqual(archive.read(name), data, name)
            cases = [("App.exe", zipfile.ZIP_DEFLATED), ("data/deep/text.txt", zipfile.ZIP_DEFLATED),
                     ("data/random.bin", zipfile.ZIP_STORED), ("empty.dat", zipfile.ZIP_STORED)]
            for name, method in cases:
                self.assertEqual(infos[name].compress_type, method, name)
            self.assertEqual(infos["data/random.bin"].compress_size, len(files["data/random.bin"]))

    def test_refusals_leave_no_archive(self):
        self.write("Readme.txt", b"a")
        self.write("README.TXT.d/x", b"b")
        self.write("sub/readme.txt", b"c")
        cases = [
            ("missing folder", [sys.executable, TOOL, self.output, os.path.join(self.work.name, "nowhere")]),
            ("missing extra file", [sys.executable, TOOL, self.output, self.folder, os.path.join(self.work.name, "nope.exe")]),
            ("two files on one path", [sys.executable, TOOL, self.output, self.folder, self.write("x/readme.txt", b"d")]),
        ]
        for label, command in cases:
            with self.subTest(label):
                result = subprocess.run(command, capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse(os.path.exists(self.output))
                self.assertFalse(os.path.exists(self.output + ".part"))


if __name__ == "__main__":
    unittest.main()
