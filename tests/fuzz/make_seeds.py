#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus (tests/fuzz/corpus/<fuzzer>/): small valid and nearly valid inputs.
Run again after changing it; the files are checked in so that run.sh needs nothing else."""
import io
import lzma
import sys
import struct
import zipfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
from solid import solid_archive, windows_program  # noqa: E402  (the solid format's second writer)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def page(entries):
    out = b""
    for key, text in entries:
        for s in (key, text):
            out += struct.pack("<I", len(utf16(s)) // 2) + utf16(s)
    return out


def zip_of(entries, compression=zipfile.ZIP_DEFLATED, zip64=False, comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=compression, allowZip64=True) as archive:
        archive.comment = comment
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 30, 0))
            info.compress_type = compression
            with archive.open(info, "w", force_zip64=zip64) as f:
                f.write(data)
    return buffer.getvalue()


def program(calls):
    """A Windows program as the branch conversion reads it: headers, one code section from 0x200 holding calls."""
    code = b"".join(b"\x48\x89\xe8" + struct.pack("<i", target) for target in calls)
    data = windows_program([(0x200, len(code), True)], 0x200 + len(code))
    data[0x200:] = code
    return bytes(data)


def packed_code(data):
    """The stub's packed form of a file that is not a program (no branch conversion): the header, then raw
    LZMA from Python's lzma module."""
    dictionary = 1 << 12
    stream = lzma.compress(data, format=lzma.FORMAT_RAW,
                           filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": 3, "lp": 0, "pb": 2}])
    header = b"VPC1" + struct.pack("<II", len(data), zlib.crc32(data)) + bytes([(2 * 5 + 0) * 9 + 3])
    return header + struct.pack("<I", dictionary) + stream


def main():
    main_page = page([("installing_title", "Installing..."), ("error_text", "Line 1\r\nLine 2 %s"), ("", "")])
    seeds = {
        "command_line": {
            "installer": utf16('"C:\\Program Files\\VelsInstaller.exe" -silent -installpath "C:\\My Apps\\X" -language 3'),
            "slashes": utf16("setup.exe /S /D=C:\\x -Option-1 false -auto-execute"),
            "quotes": utf16('prog ""a"" "b c"d e"" "unterminated'),
            "blanks": utf16("\t prog \x01 -x\x00 -y"),
        },
        "version": {name: utf16(text) for name, text in {
            "plain": "1.3.0.0", "commas": "10,0,19045,1", "dashes": "1-2-3", "negative": "-1.2",
            "five": "1.2.3.4.5", "signs": "+7.-0.2147483647.-2147483648", "empty": "", "junk": "1.x"}.items()},
        "placeholders": {name: utf16(text) for name, text in {
            "whole": "[[mainui@installing_title]]", "inside": "Hello [[DIALOGS@ok]] and [[bad]] [[p@k@x]] end",
            "nested": "[[[[a@b]]]] ]][[", "open": "[[mainui@x"}.items()},
        "language_page": {
            "page": main_page,
            "cut": main_page[:-3],
            "empty": b"",
            "pack": zip_of([("en.locbin", b""), ("en/mainui.locbin", main_page), ("de.locbin", b""),
                            ("de/mainui.locbin", page([("installing_title", "Installation...")]))]),
        },
        "zip": {
            "deflate": zip_of([("FennikGrab.exe", b"MZ" + bytes(range(256)) * 4), ("docs/", b""),
                               ("docs/README.txt", b"read me\r\n" * 20)]),
            "stored": zip_of([("a.txt", b"abc"), ("b/c.bin", bytes(100))], compression=zipfile.ZIP_STORED),
            "utf8-name": zip_of([("d\u00e9j\u00e0/\u65e5\u672c.txt", b"x" * 50)]),
            "zip64": zip_of([("big.bin", b"z" * 300)], zip64=True, comment=b"comment"),
            "unsafe": zip_of([("../escaped.txt", b"evil"), ("C:/x.txt", b"x"), ("CON.txt", b"c")]),
            "empty": zip_of([]),
        },
        "branch": {
            # The first byte sets the fuzzer's piece sizes.
            "program": bytes([7]) + program([0x1000, -0x40, 0x1000, 0xFFFF00, 12] * 8),
        },
        "lzma": {
            # Three bytes of settings (dictionary, lc, lp, pb; nice length; depth and the copy), then the data.
            "text": bytes([0x40 | 1, 56, 0x80 | 16]) + b"the quick brown fox jumps over the lazy dog; " * 20,
            "program": bytes([0x40, 120, 48]) + program([0x1000, -0x40, 0x1000, 12] * 6),
            "zeros": bytes([0x07, 200, 63]) + bytes(3000),
        },
        "packed_code": {
            # A first byte of 0: a packed program (header, raw LZMA with its end marker); else data to pack.
            "packed": bytes([0]) + packed_code(b"the quick brown fox jumps over the lazy dog; " * 20),
            "program": bytes([5]) + program([0x1000, -0x40, 0x1000, 12] * 6),
        },
        "solid": {  # a small dictionary: the fuzzer's seeds stay small
            "two-blocks": solid_archive([("FennikGrab.exe", b"MZ" + bytes(range(256)) * 8), ("docs/", b""),
                                         ("docs/README.txt", b"read me\r\n" * 40), ("empty.txt", b"")], [2, 2],
                                        dictionary=1 << 12),
            "one-block": solid_archive([("a.txt", b"abc" * 300), ("b/c.bin", bytes(5000))], [2], dictionary=1 << 12),
            "unsafe": solid_archive([("../escaped.txt", b"evil"), ("C:/x.txt", b"x")], [2], dictionary=1 << 12),
        },
    }
    for fuzzer, files in seeds.items():
        folder = HERE / "corpus" / fuzzer
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
