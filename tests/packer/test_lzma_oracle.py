"""Python's lzma module as the oracle of our LZMA coder, both ways: it reads what VelsPack's encoder writes
(".lzma" and raw LZMA1), and the installer's decoder reads what it writes with several settings."""
import lzma
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from solid import code_sections, windows_program, x86_filtered  # noqa: E402  (the format's second writer)

TOOL = os.environ["VELS_LZMA_TOOL"]


def samples():
    rng = random.Random(5)
    words = [b"alpha ", b"beta ", b"gamma\r\n", b"\x00\x00\x00\x01", b"delta ", b"MZ\x90\x00"]
    text = b"".join(rng.choice(words) for _ in range(60000))
    noise = bytes(rng.getrandbits(8) for _ in range(70000))
    # A real program: the tool itself (machine code, tables, strings).
    program = Path(TOOL).read_bytes()[: 3 << 20]
    return {
        "empty": b"",
        "one byte": b"\x7f",
        "zeros": bytes(1 << 20),
        "text": text,
        "noise": noise,
        "noise twice, far apart": noise + text + noise,
        "program": program,
    }


def machine_code(rng, size):
    """Bytes with calls and jumps of a few targets among other instructions' bytes."""
    out = bytearray()
    while len(out) < size:
        out += bytes(rng.choice(b"\x48\x89\x8b\xc3\x00\xff\xe8") for _ in range(rng.randrange(8)))
        out += rng.choice(b"\xe8\xe9") .to_bytes(1, "little") + struct.pack("<i", rng.choice([-0x3000, -80, 12, 0x2000]))
    return bytes(out[:size])


def pe_samples():
    """Windows programs made here, one for each rule of the section table, and a real DLL when Wine's are on
    the machine."""
    rng = random.Random(3)

    def program(sections, size, pe=0x80):
        data = windows_program(sections, size, pe)
        table_end = pe + 24 + 0xF0 + 40 * len(sections)
        data[table_end:] = machine_code(rng, size - table_end)
        return bytes(data)

    samples = {
        "PE code, data, code": program([(0x400, 0x3000, True), (0x3400, 0x800, False), (0x3C00, 0x2000, True)], 0x6000),
        "PE code inside the section table, overlapping, past the end": program(
            [(0x100, 0x200, True), (0x400, 0x1000, True), (0x1200, 0x400, True), (0x9000, 0x100, True)], 0x2000),
        "PE code cut at the file's end": program([(0x400, 0x10000, True)], 0x3001),
        "PE table past the headers' limit": program([(0x400, 0x1000, True)], 0x11000, pe=0xFFF0),
    }
    for dll in sorted(Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows").glob("*.dll"))[:1]:
        samples["PE " + dll.name] = dll.read_bytes()[: 4 << 20]
    return samples


# How many code sections of each made-up program are converted.
SECTIONS_TAKEN = {"PE code, data, code": 2, "PE code inside the section table, overlapping, past the end": 1,
                  "PE code cut at the file's end": 1, "PE table past the headers' limit": 0}


class LzmaOracle(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def tool(self, *args):
        return subprocess.run([TOOL, *map(str, args)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=120)

    def test_python_reads_what_the_encoder_writes(self):
        for name, data in samples().items():
            for dictionary in (1 << 12, 1 << 24):
                with self.subTest(name, dictionary=dictionary):
                    source, packed = self.dir / "in", self.dir / "out.lzma"
                    source.write_bytes(data)
                    result = self.tool("encode", source, packed, dictionary)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    stream = packed.read_bytes()
                    self.assertEqual(lzma.decompress(stream, format=lzma.FORMAT_ALONE), data)
                    # The same stream without its header, as raw LZMA1 (it ends with the end marker).
                    filters = [{"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": 3, "lp": 0, "pb": 2}]
                    self.assertEqual(lzma.decompress(stream[13:], format=lzma.FORMAT_RAW, filters=filters), data)
                    if len(data) > 100000 and name != "noise":
                        self.assertLess(len(stream), len(data) * 0.6)

    def test_the_decoder_reads_what_python_writes(self):
        settings = [
            ("preset 0", {"format": lzma.FORMAT_ALONE, "preset": 0}),
            ("preset 6", {"format": lzma.FORMAT_ALONE, "preset": 6}),
            ("preset 9 extreme", {"format": lzma.FORMAT_ALONE, "preset": 9 | lzma.PRESET_EXTREME}),
            ("lc 0 lp 4 pb 4, 4 KiB", {"format": lzma.FORMAT_ALONE, "filters": [
                {"id": lzma.FILTER_LZMA1, "dict_size": 4096, "lc": 0, "lp": 4, "pb": 4}]}),
            ("lc 4 lp 0 pb 0, fast mode", {"format": lzma.FORMAT_ALONE, "filters": [
                {"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16, "lc": 4, "lp": 0, "pb": 0, "mode": lzma.MODE_FAST}]}),
        ]
        for name, data in samples().items():
            for label, options in settings:
                with self.subTest(name, settings=label):
                    packed, out = self.dir / "in.lzma", self.dir / "out"
                    packed.write_bytes(lzma.compress(data, **options))
                    result = self.tool("decode", packed, out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(out.read_bytes(), data)

    def test_branch_conversion_is_liblzmas_x86_filter_on_the_code_sections_both_ways(self):
        cases = {name: data for name, data in samples().items() if name in ("empty", "text", "program")}
        cases.update(pe_samples())
        for name, data in cases.items():
            with self.subTest(name):
                expected = bytearray(data)
                for begin, end in code_sections(data):
                    expected[begin:end] = x86_filtered(data[begin:end], begin)
                source, out = self.dir / "in", self.dir / "out"
                source.write_bytes(data)
                result = self.tool("x86-encode", source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(out.read_bytes() == bytes(expected), "the encoder converts the code as liblzma does")
                source.write_bytes(expected)
                for seed in (1, 2):
                    result = self.tool("x86-decode", source, out, seed)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(out.read_bytes() == data, "the decoder, fed in pieces, undoes liblzma's conversion")
                if name in SECTIONS_TAKEN:
                    self.assertEqual(len(code_sections(data)), SECTIONS_TAKEN[name])
                self.assertEqual(bytes(expected) != data, bool(code_sections(data)), "a program's calls are converted")

    def test_damaged_python_streams_are_refused(self):
        data = samples()["text"]
        stream = lzma.compress(data, format=lzma.FORMAT_ALONE)
        flipped = bytearray(stream)
        flipped[len(stream) // 2] ^= 0x40
        cases = {
            "cut short": (stream[: len(stream) // 2], b"ends early"),
            "end marker cut off": (stream[:-3], b""),
            "first stream byte not zero": (stream[:13] + b"\x01" + stream[14:], b"does not start like an LZMA stream"),
            "dictionary over 256 MiB": (stream[:1] + (1 << 30).to_bytes(4, "little") + stream[5:], b""),
            "flipped bit": (bytes(flipped), b""),
        }
        for label, (damaged, message) in cases.items():
            with self.subTest(label):
                packed, out = self.dir / "in.lzma", self.dir / "out"
                packed.write_bytes(damaged)
                result = self.tool("decode", packed, out)
                if label == "dictionary over 256 MiB" and result.returncode == 0:
                    self.fail("a dictionary over the limit was accepted")
                if label == "flipped bit" and result.returncode == 0:
                    # A flip the range coder absorbs must still give the very data.
                    self.assertEqual(out.read_bytes(), data)
                    continue
                self.assertEqual(result.returncode, 2, label)
                self.assertIn(message, result.stderr)
                self.assertFalse(out.exists(), "nothing is written for a refused stream")


if __name__ == "__main__":
    unittest.main()
