#!/usr/bin/env python3
"""Packs the package's payload into the zip archive the installer carries.

Usage: build_payload.py <output.zip> <payload folder> [extra file ...]
Every file below the payload folder is stored under its relative path (forward slashes, UTF-8 names,
deflate); extra files (such as a program built by this project) go to the archive's root.
The archive is written to a temporary name first, so a failed run leaves no half archive behind.
"""
import os
import sys
import zipfile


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
    with zipfile.ZipFile(temporary, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for name, path in entries:
            archive.write(path, name)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
