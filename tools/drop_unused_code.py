#!/usr/bin/env python3
"""Links a Windows program so that the functions nothing calls are left out of it.

The linker launcher of the programs (cmake/VelsHelpers.cmake, vels_drop_unused_code): it is given the
compiler's link command and runs it three times.

GNU ld's --gc-sections drops the sections that nothing refers to, but its script for 64-bit Windows
keeps every .pdata section (the function table that exceptions unwind by), and each .pdata entry refers
to its function: so every function of every object linked stays, used or not. Hence:

1. The link with --verbose gives the linker script of this very link.
2. A trial link with that script, its .pdata sections no longer kept, lists the code sections that
   nothing but their own .pdata refers to (--print-gc-sections).
3. The real link runs with the same script and those code sections discarded, with their .pdata and
   .xdata. Its map must then hold exactly the code sections the trial kept: anything else stops the build
   (ld would discard a section that is still referred to without a word).
"""
import os
import re
import subprocess
import sys
import tempfile

SEPARATOR = "=" * 50
# A code section of its own (-ffunction-sections) and its function's unwinding data: .text$name,
# .text.unlikely.name (the cold part) and .text.startup.name go with .pdata<same> and .xdata<same>.
# An object compiled without (most of the C runtime's) has one .text, .pdata and .xdata.
CODE_SECTION = re.compile(r"^\.text([$.].+)?$")
# As --print-gc-sections names them; a COMDAT section (an inline function) with its group in brackets.
REMOVED = re.compile(r"removing unused section '([^'\[]+)(?:\[[^']*\])?' in file '([^']+)'")
# A name in a linker script pattern is a wildcard pattern: names with its special characters stay.
PLAIN_NAME = re.compile(r"^[^*?\[\]\\]+$")
MEMBER = re.compile(r"^(.*)\(([^()]+)\)$")


def fail(message):
    sys.stderr.write(f"drop_unused_code: {message}\n")
    sys.exit(1)


def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        fail(f"the {what} failed")
    return result


def with_output(command, output):
    """The command with its -o (and an import library's --out-implib) sent to scratch files."""
    changed = list(command)
    try:
        at = changed.index("-o")
    except ValueError:
        fail("no -o in the link command")
    changed[at + 1] = output
    return [re.sub(r"^(-Wl,--out-implib,).*$", rf"\g<1>{output}.a", part) for part in changed]


def default_script(command, scratch):
    text = run(with_output(command, os.path.join(scratch, "verbose.exe")) + ["-Wl,--verbose"],
               "link that shows the linker script").stdout
    parts = text.split(SEPARATOR)
    if len(parts) < 3:
        fail("the linker did not show its script")
    return parts[1].strip("\n") + "\n"


def placed_code(map_file):
    """The code a link placed, by its map: the names of the functions' own sections, and the files whose
    one .text it placed."""
    with open(map_file, encoding="utf-8", errors="replace") as f:
        text = f.read()
    start = text.find("Linker script and memory map")
    if start < 0:
        fail(f"{map_file} is not a linker map")
    lines = text[start:].splitlines()
    names, files = set(), set()
    output = ""
    for i, line in enumerate(lines):
        if line[:1] not in ("", " "):
            output = line.split()[0]
        if output == "/DISCARD/" or not line.startswith(" .text"):
            continue
        fields = line.split()
        if not CODE_SECTION.match(fields[0]):
            continue
        if fields[0] != ".text":
            names.add(fields[0])
        else:
            if len(fields) < 4 and i + 1 < len(lines):
                fields = fields[:1] + lines[i + 1].split()
            if len(fields) >= 4 and int(fields[2], 16) > 0:
                files.add(fields[3])
    return names, files


def file_pattern(file):
    """A linker script pattern for the one object file: "archive:member" for a member of an archive; a
    character that could mean something there is matched by "?"."""
    def plain(part):
        return re.sub(r"[^A-Za-z0-9_./+-]", "?", part)

    member = MEMBER.match(file)
    return f"{plain(member.group(1))}:{plain(member.group(2))}" if member else plain(file)


def main():
    command = sys.argv[1:]
    if not command:
        fail("usage: drop_unused_code.py <compiler> <link arguments...>")
    with tempfile.TemporaryDirectory(prefix="vels-link-") as scratch:
        script = default_script(command, scratch)
        keep_tables = "KEEP(*(.pdata*))"
        if script.count(keep_tables) != 1 or script.count("SECTIONS\n{") != 1:
            fail("the linker script is not of the form expected (KEEP(*(.pdata*)) once, one SECTIONS)")

        trial_script = os.path.join(scratch, "trial.ld")
        with open(trial_script, "w") as f:
            f.write(script.replace(keep_tables, "*(.pdata*)"))
        trial_map = os.path.join(scratch, "trial.map")
        trial = run(with_output(command, os.path.join(scratch, "trial.exe")) +
                    [f"-Wl,-T,{trial_script}", "-Wl,--print-gc-sections", f"-Wl,-Map,{trial_map}"], "trial link")
        kept = placed_code(trial_map)
        removed = [(m.group(1), m.group(2)) for m in REMOVED.finditer(trial.stderr)]
        # A name that is kept in one object (a copy of an inline function, a static function of the same
        # name elsewhere) stays in all of them.
        unused_names = sorted({name for name, _ in removed
                               if name != ".text" and CODE_SECTION.match(name) and PLAIN_NAME.match(name)} - kept[0])
        unused_files = sorted({file for name, file in removed if name == ".text"} - kept[1])

        patterns = [f"*({kind}{CODE_SECTION.match(name).group(1)})"
                    for name in unused_names for kind in (".text", ".pdata", ".xdata")]
        patterns += [f"{file_pattern(file)}(.text .pdata .xdata)" for file in unused_files]
        final_script = os.path.join(scratch, "final.ld")
        with open(final_script, "w") as f:
            f.write(script.replace("SECTIONS\n{", "SECTIONS\n{\n  /DISCARD/ : {\n    " + "\n    ".join(patterns) +
                                   "\n  }\n", 1))
        final_map = os.path.join(scratch, "final.map")
        result = run(command + [f"-Wl,-T,{final_script}", f"-Wl,-Map,{final_map}"], "link")
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        placed = placed_code(final_map)
        if placed != kept:
            # The program written is not to be trusted, nor taken for up to date by the next build.
            os.remove(command[command.index("-o") + 1])
            missing = sorted((kept[0] - placed[0]) | (kept[1] - placed[1]))
            extra = sorted((placed[0] - kept[0]) | (placed[1] - kept[1]))
            fail(f"the link placed other code than the trial kept: missing {missing[:5]}, more {extra[:5]}")


if __name__ == "__main__":
    main()
