#!/usr/bin/env python3
"""Writes the pictures of the factory packs (jucequilvanelib/data/packs/<pack>.png).

Each picture is a small 128 x 128 RGB PNG: a vertical gradient in the pack's
two colours with the pack's mark drawn over it. Exported banks carry the
picture of their pack; the bundle installs these into the pack pictures folder.
  tools/gen_pack_images.py [output folder]
"""
import os
import struct
import sys
import zlib

SIZE = 128
PACKS = {
    # pack name: (top colour, bottom colour, mark colour, mark)
    "Factory": ((0x1D, 0x2B, 0x4C), (0x3F, 0x7F, 0xBF), (0xE8, 0xEE, 0xF8), "bar"),
    "Tidal Glass": ((0x0B, 0x3D, 0x3A), (0x59, 0xC2, 0xB5), (0xF2, 0xFB, 0xFA), "ring"),
}


def in_mark(mark, x, y):
    if mark == "bar":
        return 20 <= x < 108 and 52 <= y < 76
    distance = (x - 63.5) ** 2 + (y - 63.5) ** 2
    return 20 ** 2 <= distance <= 36 ** 2


def pixels(top, bottom, colour, mark):
    rows = []
    for y in range(SIZE):
        shade = tuple(round(t + (b - t) * y / (SIZE - 1)) for t, b in zip(top, bottom))
        row = bytearray([0])  # filter type None
        for x in range(SIZE):
            row.extend(colour if in_mark(mark, x, y) else shade)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(raw):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "jucequilvanelib",
                                                                "data", "packs")
    os.makedirs(folder, exist_ok=True)
    for name, (top, bottom, colour, mark) in PACKS.items():
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(png(pixels(top, bottom, colour, mark)))


if __name__ == "__main__":
    main()
