#!/usr/bin/env python3
"""Writes a JSON file again without the whitespace between its tokens, for the resources the programs carry
(the window layouts: about half their bytes are indentation).

Usage: minify_json.py <source.json> <output.json>

The members keep their order and the text its characters (UTF-8, nothing escaped that was not). A name
given twice in one object is refused: which of the two a reader keeps is its own choice, and a writer
that drops one would change the layout without a word.
"""
import json
import sys
from pathlib import Path


def refuse_repeated_names(pairs):
    names = set()
    for name, _ in pairs:
        if name in names:
            raise ValueError(f"the name {name!r} is given twice in one object")
        names.add(name)
    return dict(pairs)


def main():
    if len(sys.argv) != 3:
        print(next(line for line in __doc__.splitlines() if line.startswith("Usage:")), file=sys.stderr)
        return 2
    source, output = Path(sys.argv[1]), Path(sys.argv[2])
    try:
        value = json.loads(source.read_text(encoding="utf-8"), object_pairs_hook=refuse_repeated_names)
    except (OSError, ValueError) as error:
        print(f"{source}: {error}", file=sys.stderr)
        return 1
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(json.dumps(value, ensure_ascii=False, separators=(",", ":")), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
