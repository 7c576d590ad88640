"""Tests of tools/build_language_pack.py: validation against English and the zip it writes."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get("VELS_TOOLS", os.path.join(HERE, "..", "..", "tools"))
SOURCES = os.environ.get("VELS_LANGUAGE_SOURCES", os.path.join(HERE, "..", "..", "resources", "languages"))
TOOL = os.path.join(TOOLS, "build_language_pack.py")
sys.path.insert(0, TOOLS)
import build_language_pack as pack  # noqa: E402

ENGLISH = {
    "DIALOGS": {"error": "Error", "direxists_text": "Create \"%s\"?\r\nYes"},
    "mainui": {"caption": "%s Installer", "welcome_title": "Welcome to %S", "empty": ""},
}


def decode_page(data):
    """The (key, text) pairs of a .locbin page, read independently of the tool."""
    entries, pos = [], 0
    while pos < len(data):
        pair = []
        for _ in range(2):
            (n,) = struct.unpack_from("<I", data, pos)
            pos += 4
            pair.append(data[pos:pos + 2 * n].decode("utf-16-le"))
            pos += 2 * n
        entries.append(tuple(pair))
    assert pos == len(data)
    return entries


class PackTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.temp.name, "src")
        os.mkdir(self.src)
        self.out = os.path.join(self.temp.name, "out", "pack.zip")

    def tearDown(self):
        self.temp.cleanup()

    def write(self, code, data):
        with open(os.path.join(self.src, code + ".json"), "w", encoding="utf-8") as f:
            if isinstance(data, str):
                f.write(data)
            else:
                json.dump(data, f, ensure_ascii=False)

    def run_tool(self):
        return subprocess.run([sys.executable, TOOL, self.src, self.out], capture_output=True, text=True)

    def german(self):
        return {
            "DIALOGS": {"error": "Fehler", "direxists_text": "\u201e%s\u201c anlegen?\r\nJa"},
            "mainui": {"welcome_title": "Willkommen bei %S", "caption": "%s-Installationsprogramm", "empty": ""},
        }


class Validation(PackTest):
    def test_faults_fail_the_build_with_a_message_naming_them(self):
        def missing_key(de):
            del de["mainui"]["caption"]

        def missing_page(de):
            del de["DIALOGS"]

        def unknown_page(de):
            de["extra"] = {"x": "y"}

        def unknown_key(de):
            de["mainui"]["capton"] = "Tippfehler"

        def lost_specifier(de):
            de["mainui"]["caption"] = "Installationsprogramm"

        def swapped_specifier(de):
            de["mainui"]["welcome_title"] = "Willkommen bei %s"

        def not_a_text(de):
            de["mainui"]["caption"] = 5

        cases = [
            (missing_key, "missing key mainui@caption"),
            (missing_page, "missing page 'DIALOGS'"),
            (unknown_page, "unknown page 'extra'"),
            (unknown_key, "unknown key mainui@capton"),
            (lost_specifier, "mainui@caption has the format specifiers []"),
            (swapped_specifier, "mainui@welcome_title has the format specifiers ['%s']"),
            (not_a_text, "mainui@caption must be a text"),
        ]
        for change, message in cases:
            with self.subTest(message):
                self.write("en", ENGLISH)
                de = self.german()
                change(de)
                self.write("de", de)
                os.makedirs(os.path.dirname(self.out), exist_ok=True)
                with open(self.out, "wb") as f:
                    f.write(b"stale")
                result = self.run_tool()
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("de.json", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.out), "a failed build left a pack behind")

    def test_every_fault_is_listed_at_once(self):
        self.write("en", ENGLISH)
        de = self.german()
        del de["mainui"]["caption"]
        self.write("de", de)
        fr = self.german()
        del fr["DIALOGS"]["error"]
        self.write("fr", fr)
        result = self.run_tool()
        self.assertEqual(result.returncode, 1)
        self.assertIn("de.json: missing key mainui@caption", result.stderr)
        self.assertIn("fr.json: missing key DIALOGS@error", result.stderr)

    def test_broken_sources_are_refused(self):
        cases = [
            ("duplicate key", '{"DIALOGS": {"error": "Error", "error": "Again"}}', "duplicate key 'error'"),
            ("not json", '{"DIALOGS": ', "en.json"),
            ("page not an object", '{"DIALOGS": ["Error"]}', "page 'DIALOGS' must be an object"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                self.write("en", text)
                result = self.run_tool()
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)

    def test_without_english_or_with_a_bad_file_name(self):
        self.write("de", self.german())
        result = self.run_tool()
        self.assertEqual(result.returncode, 1)
        self.assertIn("no en.json", result.stderr)
        self.write("en", ENGLISH)
        self.write("deu", self.german())
        result = self.run_tool()
        self.assertEqual(result.returncode, 1)
        self.assertIn("two-letter language code", result.stderr)


class Output(PackTest):
    def test_archive_layout_and_pages(self):
        self.write("en", ENGLISH)
        self.write("de", self.german())
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        with zipfile.ZipFile(self.out) as z:
            self.assertIsNone(z.testzip())
            names = [i.filename for i in z.infolist()]
            self.assertEqual(names, ["de/DIALOGS.locbin", "de/mainui.locbin", "de.locbin",
                                     "en/DIALOGS.locbin", "en/mainui.locbin", "en.locbin"])
            for info in z.infolist():
                self.assertEqual(info.compress_type, zipfile.ZIP_STORED, info.filename)
                self.assertTrue(info.flag_bits & 0x800, info.filename)
            self.assertEqual(z.read("de.locbin"), b"")
            # Every language in English key order, whatever order its source uses.
            self.assertEqual(decode_page(z.read("de/mainui.locbin")),
                             [("caption", "%s-Installationsprogramm"), ("welcome_title", "Willkommen bei %S"),
                              ("empty", "")])
            self.assertEqual(decode_page(z.read("en/DIALOGS.locbin")),
                             [("error", "Error"), ("direxists_text", "Create \"%s\"?\r\nYes")])

    def test_code_units_count_surrogate_pairs_twice(self):
        self.assertEqual(pack.encode_page([("k", "\U0001F882x")]),
                         struct.pack("<I", 1) + "k".encode("utf-16-le") + struct.pack("<I", 3) +
                         "\U0001F882x".encode("utf-16-le"))

    def test_same_sources_give_the_same_bytes(self):
        self.write("en", ENGLISH)
        self.assertEqual(self.run_tool().returncode, 0)
        with open(self.out, "rb") as f:
            first = f.read()
        self.assertEqual(self.run_tool().returncode, 0)
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(), first)


class RealSources(unittest.TestCase):
    """The product's sources: eight languages, each complete."""

    def test_both_programs_compile_with_eight_languages(self):
        expected_pages = {"installer": ["DIALOGS", "mainui", "pack", "packageui"],
                          "uninstaller": ["DIALOGS", "mainui"]}
        for program, pages in expected_pages.items():
            with self.subTest(program):
                languages = pack.load_sources(os.path.join(SOURCES, program))
                self.assertEqual(sorted(languages), ["de", "en", "es", "fr", "ja", "pt", "ro", "zh"])
                self.assertEqual(list(languages["en"]), pages)
                for code, data in languages.items():
                    for page, keys in data.items():
                        for key, text in keys.items():
                            self.assertTrue(text.strip(), f"{program}/{code}: {page}@{key} is empty")


if __name__ == "__main__":
    unittest.main()
