#!/usr/bin/env python3
"""Packs the package's payload into the zip archive the installer carries.

Usage: build_payload.py <output.zip> <payload folder> [extra file ...]
Every file below the payload folder is stored under its relative path (forward slashes, UTF-8 names);
its data is deflated, or stored as it is when deflate would not make it smaller (already compressed
files: the installer then copies them straight out of its mapped resource); extra files (such as a program built by this project) go to the archive's root.
The archive is written to a temporary name first, so a failed run leaves no half archive behind.
"""
import os
import sys
import zipfile
import zlib

LEVEL = 6


def deflate_pays_off(path):
    """Whether deflate makes the file smaller, read and compressed a piece at a time."""
    compressor = zlib.compressobj(LEVEL, zlib.DEFLATED, -15)
    original = packed = 0
    with open(path, "rb") as source:
        while piece := source.read(1 << 20):
            original += len(piece)
            packed += len(compressor.compress(piece))
    packed += len(compressor.flush())
    return packed < original


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: build_payload.py <output.zip> <payload folder> [extra file ...]")
    output, folder, extras = sys.argv[1], sys.argv[2], sys.argv[3:]
    if not os.path.isdir(folder):
        sys.exit(f"payload folder not found: {folder}")
    entries = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            entries.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    for path in extras:
        if not os.path.isfile(path):
            sys.exit(f"payload file not found: {path}")
        entries.append((os.path.basename(path), path))
    names = [name for name, _ in entries]
    if len(set(n.lower() for n in names)) != len(names):
        sys.exit("payload: two files would land on the same path")
    temporary = output + ".part"
    with zipfile.ZipFile(temporary, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=LEVEL) as archive:
        for name, path in entries:
            method = zipfile.ZIP_DEFLATED if deflate_pays_off(path) else zipfile.ZIP_STORED
            archive.write(path, name, compress_type=method)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
