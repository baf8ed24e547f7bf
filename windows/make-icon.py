#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the program's PNG icons of the sizes Windows uses.

usage: make-icon.py OUTPUT.ico ICONS_FOLDER
ICONS_FOLDER holds NxN/ovrix-monitor.png; each is stored as it is (an icon may carry PNG images).
"""
import struct
import sys
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 128, 256)


def main() -> None:
    output, folder = Path(sys.argv[1]), Path(sys.argv[2])
    images = [(size, (folder / f"{size}x{size}" / "ovrix-monitor.png").read_bytes())
              for size in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        # A width or height of 256 is written as 0.
        side = size % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    output.write_bytes(header + entries + data)


if __name__ == "__main__":
    main()
