"""A second writer of the solid archive format documented in core/Core.SolidArchive.h, with Python's lzma
module, for the tests that hand the installer archives of their own (damaged, hostile, or simply made
elsewhere)."""
import lzma
import struct
import zlib

DICTIONARY = 1 << 16


FILTER_X86 = 1  # the block's field for liblzma's x86 branch filter


def raw_lzma(data, dictionary=DICTIONARY, x86=False):
    lzma1 = {"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": 3, "lp": 0, "pb": 2}
    return lzma.compress(data, format=lzma.FORMAT_RAW, filters=([{"id": lzma.FILTER_X86}] if x86 else []) + [lzma1])


def solid_archive(entries, block_counts, dictionary=DICTIONARY, change=None, x86_blocks=()):
    """The archive of (name, data) entries in blocks of the given entry counts; the blocks numbered in
    x86_blocks go through liblzma's x86 branch filter. Change(header, blocks, records) may alter the pieces
    (dicts) before they are put together; the CRCs are made to fit."""
    blocks, records, start = [], [], 0
    for k, count in enumerate(block_counts):
        chunk = entries[start:start + count]
        data = b"".join(d for _, d in chunk)
        x86 = k in x86_blocks
        blocks.append({"packed": raw_lzma(data, dictionary, x86), "unpacked": len(data), "count": count,
                       "filter": FILTER_X86 if x86 else 0})
        start += count
    for name, data in entries:
        records.append({"name": name.encode("utf-8"), "size": len(data), "crc": zlib.crc32(data),
                        "flags": 1 if name.endswith("/") else 0})
    header = {"dictionary": dictionary, "properties": 93, "version": 1, "flags": 0}
    if change:
        change(header, blocks, records)
    catalogue = b"".join(struct.pack("<QQII", len(b["packed"]), b["unpacked"], b["count"], b["filter"]) for b in blocks)
    catalogue += b"".join(struct.pack("<QIHH", r["size"], r["crc"], len(r["name"]), r["flags"]) for r in records)
    catalogue += b"".join(r["name"] for r in records)
    head = b"VLZA" + struct.pack("<HBBIIIII", header["version"], header["properties"], header["flags"], header["dictionary"],
                                 len(blocks), len(records), len(catalogue), zlib.crc32(catalogue))
    head += struct.pack("<I", zlib.crc32(head))
    return head + catalogue + b"".join(b["packed"] for b in blocks)
