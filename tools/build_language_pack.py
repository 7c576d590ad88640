#!/usr/bin/env python3
"""Compiles a program's language sources into its language-pack zip.

Sources: one JSON file per language in one folder, named after the language's two-letter code
(en.json, de.json, ...). Each holds an object of pages, each page an object of key -> text:

    {"DIALOGS": {"error": "Error", ...}, "mainui": {...}}

English (en.json) is the reference. Every other language must carry exactly its pages and keys,
with the same format specifiers (%s, %S, ...) in the same order; anything else fails the build.

Output: a zip with, for each language in code order, one stored entry per page named
"<code>/<page>.locbin" (pages and keys in English order), then the empty marker "<code>.locbin".
Names carry the UTF-8 flag; times are fixed so that the same sources give the same bytes.
A page is a run of entries "u32 key length, key UTF-16LE, u32 text length, text UTF-16LE", lengths
in UTF-16 code units, little-endian, with no header or terminator.
"""

import argparse
import json
import os
import re
import struct
import sys
import tempfile
import zlib

REFERENCE = "en"
SPECIFIER = re.compile(r"%[-+ #0-9.*:]*[A-Za-z%]")
CODE = re.compile(r"^[a-z]{2}$")


class PackError(Exception):
    pass


def _reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise PackError(f"duplicate key {key!r}")
        seen[key] = value
    return seen


def load_source(path):
    """One language file: an ordered dict of page -> ordered dict of key -> text."""
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=_reject_duplicates)
    except (OSError, ValueError, PackError) as e:
        raise PackError(f"{path}: {e}") from None
    if not isinstance(data, dict):
        raise PackError(f"{path}: the top level must be an object of pages")
    for page, keys in data.items():
        if not isinstance(keys, dict):
            raise PackError(f"{path}: page {page!r} must be an object of keys")
        for key, text in keys.items():
            if not isinstance(text, str):
                raise PackError(f"{path}: {page}@{key} must be a text")
    return data


def load_sources(folder):
    """All languages of a folder, by code, checked against English. Raises PackError listing every fault."""
    languages = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        code = name[:-5]
        if not CODE.match(code) or code == "xx":
            raise PackError(f"{os.path.join(folder, name)}: the file name must be a two-letter language code")
        languages[code] = load_source(os.path.join(folder, name))
    if REFERENCE not in languages:
        raise PackError(f"{folder}: no {REFERENCE}.json, the reference language")

    reference = languages[REFERENCE]
    faults = []
    for code, pages in languages.items():
        if code == REFERENCE:
            continue
        where = os.path.join(folder, code + ".json")
        for page in pages:
            if page not in reference:
                faults.append(f"{where}: unknown page {page!r} (not in {REFERENCE}.json)")
        for page, keys in reference.items():
            if page not in pages:
                faults.append(f"{where}: missing page {page!r}")
                continue
            for key in keys:
                if key not in pages[page]:
                    faults.append(f"{where}: missing key {page}@{key}")
            for key, text in pages[page].items():
                if key not in keys:
                    faults.append(f"{where}: unknown key {page}@{key} (not in {REFERENCE}.json)")
                elif SPECIFIER.findall(text) != SPECIFIER.findall(keys[key]):
                    faults.append(f"{where}: {page}@{key} has the format specifiers {SPECIFIER.findall(text)}, "
                                  f"{REFERENCE}.json has {SPECIFIER.findall(keys[key])}")
    if faults:
        raise PackError("\n".join(faults))
    return languages


def encode_page(entries):
    """The .locbin bytes of (key, text) pairs."""
    out = bytearray()
    for key, text in entries:
        for value in (key, text):
            data = value.encode("utf-16-le")
            out += struct.pack("<I", len(data) // 2)
            out += data
    return bytes(out)


def pack_entries(languages):
    """(entry name, bytes) in archive order."""
    reference = languages[REFERENCE]
    entries = []
    for code in sorted(languages):
        pages = languages[code]
        for page, keys in reference.items():
            entries.append((f"{code}/{page}.locbin", encode_page((key, pages[page][key]) for key in keys)))
        entries.append((f"{code}.locbin", b""))
    return entries


# 1980-01-01 00:00:00, the earliest DOS time: fixed so that builds are reproducible.
DOS_TIME, DOS_DATE = 0, (0 << 9) | (1 << 5) | 1
UTF8_NAME = 0x0800
STORED = 0


def write_zip(entries):
    """A zip of stored entries with UTF-8 flagged names, as bytes. Stored, not deflated: both programs
    travel LZMA-compressed, which packs the texts of all languages together to half of what deflating
    them one by one gives."""
    out = bytearray()
    directory = bytearray()
    for name, data in entries:
        raw_name = name.encode("utf-8")
        packed = data
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(out)
        if offset > 0xFFFFFFFF or len(packed) > 0xFFFFFFFF:
            raise PackError("language pack too large")
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, UTF8_NAME, STORED, DOS_TIME, DOS_DATE,
                           crc, len(packed), len(data), len(raw_name), 0)
        out += raw_name + packed
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, UTF8_NAME, STORED, DOS_TIME, DOS_DATE,
                                 crc, len(packed), len(data), len(raw_name), 0, 0, 0, 0, 0, offset)
        directory += raw_name
    start = len(out)
    out += directory
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), start, 0)
    return bytes(out)


def build(source, output):
    languages = load_sources(source)
    data = write_zip(pack_entries(languages))
    folder = os.path.dirname(os.path.abspath(output))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temp, output)
    except BaseException:
        os.unlink(temp)
        raise
    return languages


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", help="folder of <code>.json language sources")
    parser.add_argument("output", help="zip file to write")
    args = parser.parse_args(argv)
    try:
        languages = build(args.source, args.output)
    except PackError as e:
        # A stale pack must not survive a failed build.
        if os.path.exists(args.output):
            os.unlink(args.output)
        print(f"language pack {args.output} not built:\n{e}", file=sys.stderr)
        return 1
    print(f"{args.output}: {', '.join(sorted(languages))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
