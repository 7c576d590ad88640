#!/usr/bin/env python3
"""Turns a mingw-w64 import library into a delay-import library of the same name.

Usage: make_delay_import_lib.py --nm NM --ar AR --dlltool DLLTOOL --import-lib libX.a --dll X.dll
                                --output out/libX.a

The programs link their Windows libraries by name (-lX); a folder of libraries made by this tool, put
first on the library path, makes the same names resolve to delay imports: the DLL is then loaded on the
first call, through LoadLibrary with the process's DLL directories (System32 only in our programs),
never at start-up from the program's own folder.

How: every member of the import library that imports a function (symbols "__imp_X" and "X") gives one
export X of a module definition, which dlltool makes into a delay-import library for the DLL. Members
that carry code or data of their own (GUID constants, for example) are copied over unchanged. Imported
data cannot be delay-loaded; such entries are left out, so using one fails the link instead of the run.
"""
import argparse
import os
import subprocess
import sys
import shutil
import tempfile
from collections import defaultdict


def members_and_symbols(nm, library):
    """{member: [(type, symbol), ...]} of the defined symbols of every member of the archive."""
    output = subprocess.run([nm, "-A", "--defined-only", library], check=True, capture_output=True,
                            text=True).stdout
    members = defaultdict(list)
    for line in output.splitlines():
        # "<library>:<member>:<value> <type> <symbol>"
        location, _, rest = line.rpartition(":")
        if not location.startswith(library + ":"):
            continue
        member = location[len(library) + 1:]
        fields = rest.split()
        if len(fields) == 3:
            members[member].append((fields[1], fields[2]))
    return members


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--nm", "--ar", "--dlltool", "--import-lib", "--dll", "--output"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    members = members_and_symbols(args.nm, args.import_lib)
    exports, own_members = set(), []
    for member, symbols in members.items():
        imported = {name[len("__imp_"):] for kind, name in symbols if kind == "I" and name.startswith("__imp_")}
        code = {name for kind, name in symbols if kind == "T"}
        if imported:
            exports |= imported & code
        elif not any(kind in "Ii" for kind, _ in symbols):
            own_members.append(member)
    if not exports:
        sys.exit(f"{args.import_lib}: no imported functions found")

    with tempfile.TemporaryDirectory() as work:
        definition = os.path.join(work, "exports.def")
        with open(definition, "w") as out:
            out.write(f"LIBRARY {args.dll}\nEXPORTS\n")
            out.writelines(f"{name}\n" for name in sorted(exports))
        partial = os.path.join(work, "delay.a")
        subprocess.run([args.dlltool, "--input-def", definition, "--dllname", args.dll, "--output-delaylib", partial],
                       check=True)
        if own_members:
            subprocess.run([args.ar, "x", os.path.abspath(args.import_lib), *own_members], check=True, cwd=work)
            subprocess.run([args.ar, "rs", partial, *own_members], check=True, cwd=work)
        shutil.move(partial, args.output)


if __name__ == "__main__":
    main()
