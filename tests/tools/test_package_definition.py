"""Tests of tools/package_definition.py: the checks of a definition and the C++ values it writes, with
its keys taken from the key table in shared/PackageKeys.h."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get("VELS_TOOLS", os.path.join(HERE, "..", "..", "tools"))
SHARED = os.environ.get("VELS_SHARED", os.path.join(HERE, "..", "..", "shared"))
DEMO = os.environ.get("VELS_DEMO_DEFINITION", os.path.join(HERE, "..", "..", "resources", "package", "package.json"))
TOOL = os.path.join(TOOLS, "package_definition.py")
KEY_TABLE = os.path.join(SHARED, "PackageKeys.h")


def demo_definition():
    with open(DEMO, encoding="utf-8") as f:
        return json.load(f)


class DefinitionTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.output = os.path.join(self.work.name, "PackageDefinition.cpp")

    def generate(self, definition, *table):
        source = os.path.join(self.work.name, "package.json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump(definition, f)
        return subprocess.run([sys.executable, TOOL, source, self.output, *table], capture_output=True, text=True)

    def assertRefused(self, result, *words):
        self.assertNotEqual(result.returncode, 0, result.stderr)
        for word in words:
            self.assertIn(word, result.stderr)
        self.assertFalse(os.path.exists(self.output), "a refused definition must leave no source behind")

    def generated_lines(self):
        with open(self.output, encoding="utf-8") as f:
            return f.read().splitlines()

    def test_the_demo_definition_becomes_one_constant_per_compiled_key(self):
        definition = demo_definition()
        definition["AppDescription"] = "Fennik \u00e9t\u00e9 \U0001F3B5 \"quoted\" C:\\x"
        definition["ProgramVersion"] = "2.7"
        definition["InstallSupport"] = "ThisUser"
        result = self.generate(definition)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = self.generated_lines()
        cases = [
            'const Types::Text AppName = L"Fennik Grab";',
            'const Types::Text AppDescription = L"Fennik \\u00E9t\\u00E9 \\U0001F3B5 \\"quoted\\" C:\\\\x";',
            'const Types::Path AppDataPath = L"%APPDATA%\\\\Veltrin Software\\\\Fennik Grabber";',
            "const Types::Boolean AppModelShowSettings = false;",
            "const Types::Boolean CanBeRun = true;",
            "const Types::Version ProgramVersion = {2u, 7u, 0u, 0u};",
            "const Types::TInstallSupport InstallSupport = Types::TInstallSupport::ThisUser;",
        ]
        for line in cases:
            self.assertIn(line, lines)
        # The files are the build's: nothing of them is compiled in.
        for key in ("Payload", "License", "Logo"):
            self.assertFalse([line for line in lines if f" {key} =" in line], key)

    def test_every_key_is_required_and_the_message_names_it(self):
        for key in demo_definition():
            with self.subTest(key):
                definition = demo_definition()
                del definition[key]
                self.assertRefused(self.generate(definition), f"missing key {key}")

    def test_unknown_keys_are_refused_by_name(self):
        cases = [["Publsher"], ["appname"], ["Extra", "Another"]]
        for names in cases:
            with self.subTest(names):
                definition = demo_definition()
                for name in names:
                    definition[name] = "x"
                self.assertRefused(self.generate(definition), "unknown keys", *names)

    def test_values_of_the_wrong_type_or_form_are_refused(self):
        cases = [
            ("AppName", 5, "AppName must be a string"),
            ("AppDataPath", None, "AppDataPath must be a string"),
            ("Logo", ["logo.png"], "Logo must be a string"),
            ("CanBeRun", "true", "CanBeRun must be true or false"),
            ("HasEULA", 1, "HasEULA must be true or false"),
            ("InstallSupport", "Everyone", "InstallSupport must be one of Both, AllUser, ThisUser"),
            ("InstallSupport", 0, "InstallSupport must be one of"),
            ("ExeOfPath", "  ", "ExeOfPath must not be empty"),
            ("InstallPathAll", "", "InstallPathAll must not be empty"),
            ("AppName", "", "AppName must not be empty"),
            ("AppName", "Fennik/Grab", "AppName names a registry key"),
            ("AppName", "Fennik: Grab", "AppName names a registry key"),
        ]
        for key, value, message in cases:
            with self.subTest(key=key, value=value):
                definition = demo_definition()
                definition[key] = value
                self.assertRefused(self.generate(definition), message)

    def test_bad_versions_are_refused(self):
        cases = [
            ("1.3.0.0.0", "must look like 1.3.0.0"),
            ("v1.3", "must look like 1.3.0.0"),
            ("1..3", "must look like 1.3.0.0"),
            ("1.3.", "must look like 1.3.0.0"),
            ("", "must look like 1.3.0.0"),
            (13, "must look like 1.3.0.0"),
            ("4294967296.0", "parts must fit in 32 bits"),
            ("1.2.3.99999999999", "parts must fit in 32 bits"),
        ]
        for value, message in cases:
            with self.subTest(value):
                definition = demo_definition()
                definition["ProgramVersion"] = value
                self.assertRefused(self.generate(definition), "ProgramVersion " + message)
        definition = demo_definition()
        definition["ProgramVersion"] = "4294967295.0.1.2"
        self.assertEqual(self.generate(definition).returncode, 0)
        self.assertIn("const Types::Version ProgramVersion = {4294967295u, 0u, 1u, 2u};", self.generated_lines())

    def test_a_definition_that_is_not_an_object_is_refused(self):
        self.assertRefused(self.generate(["AppName"]), "one JSON object")


class KeyTableTest(unittest.TestCase):
    """The generator follows the table it is given: a copy of the real one, changed."""

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.shared = os.path.join(self.work.name, "shared")
        shutil.copytree(SHARED, self.shared, ignore=shutil.ignore_patterns("*.cpp", "*.txt"))
        self.table = os.path.join(self.shared, "PackageKeys.h")
        with open(self.table, encoding="utf-8") as f:
            self.text = f.read()
        self.output = os.path.join(self.work.name, "PackageDefinition.cpp")

    def run_with_table(self, text, definition=None):
        with open(self.table, "w", encoding="utf-8") as f:
            f.write(text)
        source = os.path.join(self.work.name, "package.json")
        with open(source, "w", encoding="utf-8") as f:
            json.dump(definition or demo_definition(), f)
        return subprocess.run([sys.executable, TOOL, source, self.output, self.table], capture_output=True, text=True)

    def row_of(self, key):
        return next(line for line in self.text.splitlines() if line.strip().startswith(f"X({key},"))

    def test_the_unchanged_copy_is_accepted(self):
        result = self.run_with_table(self.text)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_key_added_to_the_table_is_required_and_then_compiled_in(self):
        row = self.row_of("Publisher")
        text = self.text.replace(row, row + "\n" + row.replace("X(Publisher,", "X(Distributor,"))
        self.assertIn("missing key Distributor", self.run_with_table(text).stderr)
        definition = demo_definition()
        definition["Distributor"] = "Fennik Ltd"
        result = self.run_with_table(text, definition)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="utf-8") as f:
            self.assertIn('const Types::Text Distributor = L"Fennik Ltd";', f.read().splitlines())

    def test_a_key_removed_from_the_table_is_unknown(self):
        text = self.text.replace(self.row_of("HelpLink") + "\n", "")
        result = self.run_with_table(text)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("unknown keys", result.stderr)
        self.assertIn("HelpLink", result.stderr)

    def test_an_enumeration_is_read_from_its_header(self):
        header = os.path.join(self.shared, "UninstallRecord.h")
        with open(header, encoding="utf-8") as f:
            declared = f.read()
        self.assertIn("{ Both, AllUser, ThisUser }", declared)
        with open(header, "w", encoding="utf-8") as f:
            f.write(declared.replace("{ Both, AllUser, ThisUser }", "{ Both, AllUser, ThisUser, Nobody }"))
        definition = demo_definition()
        definition["InstallSupport"] = "Nobody"
        result = self.run_with_table(self.text, definition)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="utf-8") as f:
            self.assertIn("Types::TInstallSupport::Nobody;", f.read())

    def test_a_table_it_cannot_read_fully_is_refused(self):
        def in_row(key, old, new):
            return lambda text: text.replace(self.row_of(key), self.row_of(key).replace(old, new))

        publisher = self.row_of("Publisher")
        cases = [
            ("a row it cannot read", in_row("Publisher", "X(Publisher, ", "X(Publisher "), "not a row"),
            ("an unknown type", in_row("Publisher", "Text,", "Texts,"), "Texts"),
            ("an unknown check", in_row("Publisher", "Any,", "Some,"), "Some"),
            ("an unknown place", in_row("Publisher", "AppInfo,", "Elsewhere,"), "Elsewhere"),
            ("a check on a Boolean", in_row("HasEULA", "Any,", "NotEmpty,"), "for strings"),
            ("a file compiled in", in_row("Logo", "Packed,", "Setup, "), "Packed"),
            ("a key listed twice", lambda text: text.replace(publisher, publisher + "\n" + publisher), "listed twice"),
            ("no table", lambda text: text.replace("VELS_PACKAGE_KEYS(X)", "PACKAGE_KEYS(X)"), "VELS_PACKAGE_KEYS"),
        ]
        for label, change, message in cases:
            with self.subTest(label):
                changed = change(self.text)
                self.assertNotEqual(changed, self.text)
                result = self.run_with_table(changed)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.output))

if __name__ == "__main__":
    unittest.main()
