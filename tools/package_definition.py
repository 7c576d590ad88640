#!/usr/bin/env python3
"""Turns a package definition (JSON) into the C++ source of the values both programs are built with
(declared in shared/PackageDefinition.h).

Usage: package_definition.py <definition.json> <output .cpp> [<key table header>]
The keys, their types and checks are read from the key table, shared/PackageKeys.h by default: the same
table the C++ code expands. Every key is required; unknown keys are refused, so a typo in a publisher's
file fails the build.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_KEYS = os.path.join(HERE, "..", "shared", "PackageKeys.h")

STRING_TYPES = {"Text", "Path", "File"}
PLAIN_TYPES = STRING_TYPES | {"Boolean", "Version"}
CHECKS = {"Any", "NotEmpty", "FileName"}
INSTALLER_PLACES = {"AppInfo", "Setup", "Packed"}
UNINSTALLER_PLACES = {"Uninstaller", "InstallerOnly"}

ROW = re.compile(r"X\(\s*(\w+)\s*,\s*(\w+)\s*,\s*(\w+)\s*,\s*(\w+)\s*,\s*(\w+)\s*\)")
TABLE_START = "#define VELS_PACKAGE_KEYS(X)"


def fail(message):
    sys.exit(f"package definition: {message}")


class Key:
    def __init__(self, name, type_, check, installer, uninstaller):
        self.name = name
        self.type = type_
        self.check = check
        self.installer = installer
        self.uninstaller = uninstaller
        self.choices = None  # the enumerators, for a Type that names an enumeration

    @property
    def compiled_in(self):
        return self.installer != "Packed"


def read_enumeration(folder, type_name):
    """The enumerator names of `enum class <type_name>`, as declared in a header of folder."""
    pattern = re.compile(r"enum\s+class\s+" + re.escape(type_name) + r"\b[^{;]*\{([^}]*)\}")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".h"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            found = pattern.search(f.read())
        if found:
            body = re.sub(r"//[^\n]*|/\*.*?\*/", "", found.group(1), flags=re.S)
            names = [re.sub(r"=.*", "", part, flags=re.S).strip() for part in body.split(",")]
            return [n for n in names if n]
    return None


def read_key_table(path):
    """The rows of VELS_PACKAGE_KEYS, in their order. A line of the table that is not a row is refused
    rather than skipped, so that a key cannot go missing here while C++ still has it."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail(f"cannot read the key table {path}: {e}")
    starts = [i for i, line in enumerate(lines) if line.strip().startswith(TABLE_START)]
    if len(starts) != 1:
        fail(f"{path} holds no single {TABLE_START}")
    keys = []
    index = starts[0]
    continued = lines[index].rstrip().endswith("\\")
    while continued and index + 1 < len(lines):
        index += 1
        text = lines[index].rstrip()
        continued = text.endswith("\\")
        body = text[:-1].strip() if continued else text.strip()
        if not body:
            continue
        row = ROW.fullmatch(body)
        if not row:
            fail(f"{path}:{index + 1}: not a row of the key table: {body}")
        key = Key(*row.groups())
        if key.type not in PLAIN_TYPES:
            key.choices = read_enumeration(os.path.dirname(path) or ".", key.type)
            if not key.choices:
                fail(f"{path}:{index + 1}: {key.name} has the type {key.type}, which is neither a known type "
                     f"nor an enumeration declared beside the table")
        if key.check not in CHECKS:
            fail(f"{path}:{index + 1}: {key.name} has the unknown check {key.check}")
        if key.check != "Any" and key.type not in STRING_TYPES:
            fail(f"{path}:{index + 1}: {key.name}: the check {key.check} is for strings")
        if key.installer not in INSTALLER_PLACES or key.uninstaller not in UNINSTALLER_PLACES:
            fail(f"{path}:{index + 1}: {key.name} goes to {key.installer}, {key.uninstaller}: not a known place")
        if (key.type == "File") != (key.installer == "Packed"):
            fail(f"{path}:{index + 1}: {key.name}: files, and only files, are Packed")
        if key.type == "File" and key.uninstaller != "InstallerOnly":
            fail(f"{path}:{index + 1}: {key.name}: a file is not compiled into the uninstaller")
        if any(k.name == key.name for k in keys):
            fail(f"{path}:{index + 1}: {key.name} is listed twice")
        keys.append(key)
    if not keys:
        fail(f"{path}: the key table is empty")
    return keys


def wide_literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '\\"':
            out.append("\\" + ch)
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04X}")
        else:
            out.append(f"\\U{code:08X}")
    return 'L"' + "".join(out) + '"'


def version_parts(value):
    """The four parts of "1.3" or "1.3.0.0" (missing parts are 0), or None."""
    if not isinstance(value, str) or not re.fullmatch(r"\d+(\.\d+){0,3}", value):
        return None
    parts = [int(p) for p in value.split(".")]
    return parts + [0] * (4 - len(parts))


def check_value(key, value):
    """Refuses a value that does not fit its key's type and check; returns its C++ initializer."""
    if key.type in STRING_TYPES:
        if not isinstance(value, str):
            fail(f"{key.name} must be a string")
        if key.check in ("NotEmpty", "FileName") and not value.strip():
            fail(f"{key.name} must not be empty")
        if key.check == "FileName" and re.search(r'[\\/:*?"<>|]', value):
            fail(f"{key.name} names a registry key and shortcut files: it cannot hold \\ / : * ? \" < > |")
        return wide_literal(value)
    if key.type == "Boolean":
        if not isinstance(value, bool):
            fail(f"{key.name} must be true or false")
        return "true" if value else "false"
    if key.type == "Version":
        parts = version_parts(value)
        if parts is None:
            fail(f"{key.name} must look like 1.3.0.0")
        if any(p > 0xFFFFFFFF for p in parts):
            fail(f"{key.name} parts must fit in 32 bits")
        return "{" + ", ".join(f"{p}u" for p in parts) + "}"
    if value not in key.choices:
        fail(f"{key.name} must be one of {', '.join(key.choices)}")
    return f"Types::{key.type}::{value}"


def main():
    if len(sys.argv) not in (3, 4):
        fail("usage: package_definition.py <definition.json> <output .cpp> [<key table header>]")
    source, target = sys.argv[1], sys.argv[2]
    keys = read_key_table(sys.argv[3] if len(sys.argv) == 4 else DEFAULT_KEYS)
    try:
        with open(source, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"cannot read {source}: {e}")
    if not isinstance(data, dict):
        fail(f"{source} must hold one JSON object")

    known = {key.name for key in keys}
    unknown = sorted(set(data) - known)
    if unknown:
        fail(f"unknown keys in {source}: {', '.join(unknown)}")
    for name in sorted(known):
        if name not in data:
            fail(f"missing key {name} in {source}")
    values = {key.name: check_value(key, data[key.name]) for key in keys}

    lines = [f"// Generated from {os.path.basename(source)} by tools/package_definition.py. Do not edit.",
             '#include "PackageDefinition.h"', "", "namespace PackageDefinition {", ""]
    for key in keys:
        if key.compiled_in:
            lines.append(f"const Types::{key.type} {key.name} = {values[key.name]};")
    lines += ["", "}  // namespace PackageDefinition", ""]
    text = "\n".join(lines)
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
