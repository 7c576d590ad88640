#!/usr/bin/env python3
"""Turns a package definition (JSON) into the C++ source of the constants both programs are built with
(declared in shared/PackageDefinition.h).

Usage: package_definition.py <definition.json> <output .cpp>
Every identity key is required; unknown keys are refused, so a typo in a publisher's file fails the build.
"""
import json
import os
import re
import sys

STRINGS = ["AppName", "AppDescription", "AppFullName", "AppDataPath", "ExeOfPath", "AppModelID",
           "AppModelCustomIcon", "Publisher", "HelpLink", "UpdateLink", "SupportLink",
           "InstallPathAll", "InstallPathUser"]
BOOLEANS = ["AppModelShowSettings", "AppModelUninstallUnregister", "EnableUninstaller", "AddRecordToRegistry",
            "CanBeRun", "HasEULA", "AllowCreateShortcut", "AllowCustomPath", "AllowExtensions", "AllowOptions"]
SUPPORT = ["Both", "AllUser", "ThisUser"]
OPTIONAL = {"Payload", "License", "Logo"}  # files the build packs into the installer, not compiled in


def fail(message):
    sys.exit(f"package definition: {message}")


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


def main():
    if len(sys.argv) != 3:
        fail("usage: package_definition.py <definition.json> <output .cpp>")
    source, target = sys.argv[1], sys.argv[2]
    try:
        with open(source, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"cannot read {source}: {e}")

    known = set(STRINGS) | set(BOOLEANS) | {"ProgramVersion", "InstallSupport"} | OPTIONAL
    unknown = sorted(set(data) - known)
    if unknown:
        fail(f"unknown keys in {source}: {', '.join(unknown)}")
    for key in sorted(known - OPTIONAL):
        if key not in data:
            fail(f"missing key {key} in {source}")
    for key in STRINGS:
        if not isinstance(data[key], str):
            fail(f"{key} must be a string")
    for key in BOOLEANS:
        if not isinstance(data[key], bool):
            fail(f"{key} must be true or false")
    for key in ("AppName", "ExeOfPath", "InstallPathAll", "InstallPathUser"):
        if not data[key].strip():
            fail(f"{key} must not be empty")
    if re.search(r'[\\/:*?"<>|]', data["AppName"]):
        fail("AppName names a registry key and shortcut files: it cannot hold \\ / : * ? \" < > |")
    if data["InstallSupport"] not in SUPPORT:
        fail(f"InstallSupport must be one of {', '.join(SUPPORT)}")
    version = data["ProgramVersion"]
    if not isinstance(version, str) or not re.fullmatch(r"\d+(\.\d+){0,3}", version):
        fail("ProgramVersion must look like 1.3.0.0")
    parts = [int(p) for p in version.split(".")] + [0, 0, 0]
    if any(p > 0xFFFFFFFF for p in parts):
        fail("ProgramVersion parts must fit in 32 bits")

    lines = [f"// Generated from {os.path.basename(source)} by tools/package_definition.py. Do not edit.",
             '#include "PackageDefinition.h"', "", "namespace PackageDefinition {", ""]
    for key in STRINGS:
        lines.append(f"const wchar_t* const {key} = {wide_literal(data[key])};")
    for key in BOOLEANS:
        lines.append(f"const bool {key} = {'true' if data[key] else 'false'};")
    lines.append(f"const uint32_t ProgramVersion[4] = {{{parts[0]}u, {parts[1]}u, {parts[2]}u, {parts[3]}u}};")
    lines.append(f"const int InstallSupportOrdinal = {SUPPORT.index(data['InstallSupport'])};  "
                 f"// {data['InstallSupport']}")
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
