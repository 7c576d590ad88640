#!/usr/bin/env python3
"""Writes the winget manifests of a release: a copy of packaging/winget/ with the download address and
the SHA-256 of the installer file filled in.

Usage: winget_manifest.py <installer.exe> <download URL> <output folder>
"""
import hashlib
import sys
from pathlib import Path

TEMPLATES = Path(__file__).resolve().parents[1] / "packaging" / "winget"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    installer, url, output = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    if not url.startswith("https://"):
        sys.exit("the download URL must be an https:// address")
    digest = hashlib.sha256(installer.read_bytes()).hexdigest().upper()
    output.mkdir(parents=True, exist_ok=True)
    for template in sorted(TEMPLATES.glob("*.yaml")):
        text = template.read_text(encoding="utf-8")
        text = text.replace("{{InstallerUrl}}", url).replace("{{InstallerSha256}}", digest)
        (output / template.name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
