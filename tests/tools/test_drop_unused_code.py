"""Tests of tools/drop_unused_code.py, on one small program linked with it and linked plainly
(tests/fixtures/unused_code/): the code that nothing calls is gone, and the function table that exceptions
unwind by covers only code that is there. (tools.drop_unused_code.exceptions runs the program.)"""

import os
import struct
import unittest
from pathlib import Path

BUILD = Path(os.environ["VELS_BUILD"])
FIXTURES = BUILD / "tests" / "fixtures"

# The immediates of the fixture's two functions, as they stand in x86 code (little-endian).
CHECKED = [struct.pack("<I", 0x5EC7E701), struct.pack("<I", 0x1CEB00DA)]
UNUSED = [struct.pack("<I", 0x0BADC0DE), struct.pack("<I", 0x7E57AB1E)]


class Image:
    """The sections of a PE file and its exception directory (the .pdata table)."""

    def __init__(self, path):
        self.data = path.read_bytes()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        count, optional_size = struct.unpack_from("<H", self.data, pe + 6)[0], struct.unpack_from("<H", self.data, pe + 20)[0]
        optional = pe + 24
        self.table_rva, self.table_size = struct.unpack_from("<II", self.data, optional + 112 + 3 * 8)
        self.sections = {}
        for i in range(count):
            at = optional + optional_size + 40 * i
            name = self.data[at:at + 8].rstrip(b"\0").decode()
            size, rva, raw_size, raw = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections[name] = (rva, size, raw, raw_size)

    def section_bytes(self, name):
        rva, size, raw, raw_size = self.sections[name]
        return self.data[raw:raw + min(size, raw_size)]

    def within(self, name, rva, end=None):
        start, size, _, _ = self.sections[name]
        return start <= rva and (end if end is not None else rva + 1) <= start + size

    def function_table(self):
        start, _, raw, _ = self.sections[".pdata"]
        at = raw + self.table_rva - start
        return [struct.unpack_from("<III", self.data, at + 12 * i) for i in range(self.table_size // 12)]


class DropUnusedCodeTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.dropped = Image(FIXTURES / "unused_code_dropped.exe")
        cls.plain = Image(FIXTURES / "unused_code_plain.exe")

    def test_only_the_code_called_is_left(self):
        plain, dropped = self.plain.section_bytes(".text"), self.dropped.section_bytes(".text")
        for constant in CHECKED:
            self.assertIn(constant, plain)
            self.assertIn(constant, dropped)
        # The plain link keeps the function nobody calls: that is what the tool is for.
        for constant in UNUSED:
            self.assertIn(constant, plain)
            self.assertNotIn(constant, dropped)
        # With it go most of the C++ runtime's functions the program never calls.
        self.assertLess(len(dropped), len(plain) * 0.8)

    def test_function_table_covers_the_code_left_in_order(self):
        table = self.dropped.function_table()
        self.assertLess(len(table), len(self.plain.function_table()))
        previous = 0
        for begin, end, unwind in table:
            if begin == end == 0:
                continue  # an empty entry, which no address falls in (the plain link has one too)
            self.assertTrue(self.dropped.within(".text", begin, end), f"{begin:#x}-{end:#x} outside the code")
            self.assertTrue(self.dropped.within(".xdata", unwind), f"unwind data {unwind:#x} outside .xdata")
            self.assertGreaterEqual(begin, previous, "the table must stay sorted")
            previous = end


if __name__ == "__main__":
    unittest.main()
