"""Tests of tools/minify_json.py: the layouts' JSON written without whitespace, nothing else changed."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOOLS = Path(os.environ.get("VELS_TOOLS", HERE.parent.parent / "tools"))
LAYOUTS = Path(os.environ.get("VELS_LAYOUTS", HERE.parent.parent / "resources" / "wizard"))


def members(text):
    """The JSON value with every object as its list of (name, value) pairs: order counts in the layouts."""
    return json.loads(text, object_pairs_hook=list)


class MinifyJson(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def minify(self, text):
        source, output = self.dir / "in.json", self.dir / "out" / "out.json"
        source.write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(TOOLS / "minify_json.py"), str(source), str(output)],
                             capture_output=True, text=True)
        return run, output

    def test_the_layouts_keep_every_member_in_order_and_lose_the_whitespace(self):
        for layout in sorted(LAYOUTS.glob("*.json")):
            with self.subTest(layout=layout.name):
                text = layout.read_text(encoding="utf-8")
                run, output = self.minify(text)
                self.assertEqual(run.returncode, 0, run.stderr)
                compact = output.read_text(encoding="utf-8")
                self.assertEqual(members(compact), members(text))
                self.assertNotIn("\n", compact)
                self.assertLess(len(compact), len(text) * 3 // 4)

    def test_text_stays_as_written(self):
        run, output = self.minify('{ "Caption": "Größe \\"x\\" 日本 \\\\ [[mainui@caption]]",\n  "Opacity": 0.5 }')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(output.read_bytes(),
                         '{"Caption":"Größe \\"x\\" 日本 \\\\ [[mainui@caption]]","Opacity":0.5}'.encode("utf-8"))

    def test_bad_input_is_refused_and_writes_nothing(self):
        cases = {
            "a name twice": ('{"a": 1, "b": {"c": 2, "c": 3}}', "'c' is given twice"),
            "not JSON": ('{"a": 1,', "in.json"),
        }
        for name, (text, message) in cases.items():
            with self.subTest(case=name):
                run, output = self.minify(text)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertFalse(output.exists())


if __name__ == "__main__":
    unittest.main()
