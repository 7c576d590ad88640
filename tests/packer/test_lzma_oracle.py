"""Python's lzma module as the oracle of our LZMA coder, both ways: it reads what VelsPack's encoder writes
(".lzma" and raw LZMA1), and the installer's decoder reads what it writes with several settings."""
import lzma
import os
import random
import subprocess
import tempfile
import unittest
from pathlib import Path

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

    def test_branch_conversion_is_liblzmas_x86_filter_both_ways(self):
        rng = random.Random(11)
        cases = dict(samples())
        # Opcodes close together and near-target bytes everywhere: every path of the conversion.
        cases["dense opcodes"] = bytes(rng.choice(b"\xe8\xe9\x00\xff\x01\x80") for _ in range(200000))
        cases["opcodes at the end"] = b"\x90" * 20 + b"\xe8\x00\x00\x00"
        lzma1 = {"id": lzma.FILTER_LZMA1, "dict_size": 1 << 20, "lc": 3, "lp": 0, "pb": 2}
        for name, data in cases.items():
            with self.subTest(name):
                packed = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_X86}, lzma1])
                expected = lzma.decompress(packed, format=lzma.FORMAT_RAW, filters=[lzma1])
                source, out = self.dir / "in", self.dir / "out"
                source.write_bytes(data)
                result = self.tool("x86-encode", source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(out.read_bytes(), expected, "the encoder converts as liblzma does")
                source.write_bytes(expected)
                for seed in (1, 2):
                    result = self.tool("x86-decode", source, out, seed)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(out.read_bytes(), data, "the decoder, fed in pieces, undoes liblzma's conversion")
                if name == "program":
                    self.assertNotEqual(expected, data, "a program's calls are converted")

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
