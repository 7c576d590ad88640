"""A second writer of the solid archive format documented in core/Core.SolidFormat.h, with Python's lzma
module, for the tests that hand the installer archives of their own (damaged, hostile, or simply made
elsewhere)."""
import lzma
import struct
import zlib

DICTIONARY = 1 << 16


FLAG_FOLDER, FLAG_X86 = 1, 2


def raw_lzma(data, dictionary=DICTIONARY):
    return lzma.compress(data, format=lzma.FORMAT_RAW,
                         filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": 3, "lp": 0, "pb": 2}])


def x86_filtered(data, start):
    """Data after liblzma's x86 branch filter, its first byte at position start."""
    lzma1 = {"id": lzma.FILTER_LZMA1, "dict_size": 1 << 20}
    packed = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_X86, "start_offset": start}, lzma1])
    return lzma.decompress(packed, format=lzma.FORMAT_RAW, filters=[lzma1])


def code_sections(data):
    """(begin, end) of the code sections that are converted: each holds code, starts after the section table
    and after the last one taken, inside the file; it ends at the file's end at the latest."""
    if len(data) < 64 or data[:2] != b"MZ":
        return []
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 > min(len(data), 1 << 16) or data[pe:pe + 4] != b"PE\0\0":
        return []
    count, optional = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    after = table + 40 * count
    if after > min(len(data), 1 << 16):
        return []
    sections = []
    for k in range(count):
        size, begin = struct.unpack_from("<II", data, table + 40 * k + 16)
        flags = struct.unpack_from("<I", data, table + 40 * k + 36)[0]
        if flags & 0x20 and size and after <= begin < len(data):
            sections.append((begin, min(begin + size, len(data))))
            after = sections[-1][1]
    return sections


def windows_program(sections, size, pe=0x80):
    """The headers of a 64-bit Windows program as the branch conversion reads them, size bytes in all, zero
    after the section table. sections: (raw offset, raw size, holds code). Callers put code in."""
    data = bytearray(b"MZ" + bytes(0x3A) + struct.pack("<I", pe)) + bytearray(size - 0x40)
    struct.pack_into("<IHHIIIHH", data, pe, 0x4550, 0x8664, len(sections), 0, 0, 0, 0xF0, 0)
    for k, (offset, raw, code) in enumerate(sections):
        struct.pack_into("<II", data, pe + 24 + 0xF0 + 40 * k + 16, raw, offset)
        struct.pack_into("<I", data, pe + 24 + 0xF0 + 40 * k + 36, 0x60000020 if code else 0xC0000040)
    return data


def x86_converted(data):
    """A program with its code sections through liblzma's x86 branch filter."""
    converted = bytearray(data)
    for begin, end in code_sections(data):
        converted[begin:end] = x86_filtered(data[begin:end], begin)
    return bytes(converted)


def solid_archive(entries, block_counts, dictionary=DICTIONARY, change=None, x86_entries=()):
    """The archive of (name, data) entries in blocks of the given entry counts; the entries named in
    x86_entries (programs) are stored with their code through liblzma's x86 branch filter. Change(header, blocks, records) may alter the
    pieces (dicts) before they are put together; the CRCs are made to fit."""
    blocks, records, start = [], [], 0
    for count in block_counts:
        chunk = entries[start:start + count]
        data = b"".join(x86_converted(d) if name in x86_entries else d for name, d in chunk)
        blocks.append({"packed": raw_lzma(data, dictionary), "unpacked": len(data), "count": count})
        start += count
    for name, data in entries:
        flags = FLAG_FOLDER if name.endswith("/") else FLAG_X86 if name in x86_entries else 0
        records.append({"name": name.encode("utf-8"), "size": len(data), "crc": zlib.crc32(data), "flags": flags})
    header = {"dictionary": dictionary, "properties": 93, "version": 1, "flags": 0}
    if change:
        change(header, blocks, records)
    catalogue = b"".join(struct.pack("<QQII", len(b["packed"]), b["unpacked"], b["count"], 0) for b in blocks)
    catalogue += b"".join(struct.pack("<QIHH", r["size"], r["crc"], len(r["name"]), r["flags"]) for r in records)
    catalogue += b"".join(r["name"] for r in records)
    head = b"VLZA" + struct.pack("<HBBIIIII", header["version"], header["properties"], header["flags"], header["dictionary"],
                                 len(blocks), len(records), len(catalogue), zlib.crc32(catalogue))
    head += struct.pack("<I", zlib.crc32(head))
    return head + catalogue + b"".join(b["packed"] for b in blocks)
