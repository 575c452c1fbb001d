#!/usr/bin/env python3
"""Writes the backgrounds of the preset information panel
(orvella/resources/images/qz8_images/bmp/<set>/preset_bg/, the image sets "100%" and, twice
the size, "200%").

The panel shows the picture of the current preset's type: "<type>/<n>/PRESET-INFO.png",
one variant folder "1" for each type the factory bank uses (read from the bank's
sources), and "Default/PRESET-INFO.png" for a preset of any other type. Each picture
is a flat, dark RGB PNG of the panel's size in a colour of its own, so text stays
readable over it and the picture shown can be told apart.
  tools/gen_preset_backgrounds.py [output folder of the "100%" set]
"""
import hashlib
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 190, 366
HERE = os.path.dirname(os.path.abspath(__file__))


def bank_types():
    types = set()
    for folder, _, files in os.walk(os.path.join(HERE, "presetbank", "bank")):
        for name in files:
            if not name.endswith(".txt"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                for line in source:
                    if line.startswith("type: "):
                        types.add(line[len("type: "):].strip())
    return sorted(types)


def colour(name):
    """A dark colour of the name's own (24..79 in each channel)."""
    digest = hashlib.sha256(name.encode("utf-8")).digest()
    return tuple(24 + digest[k] % 56 for k in range(3))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rgb, scale=1):
    width, height = WIDTH * scale, HEIGHT * scale
    row = b"\x00" + bytes(rgb) * width  # filter type None
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height, 9)) +
            chunk(b"IEND", b""))


def write(folder, name, scale=1):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "PRESET-INFO.png"), "wb") as out:
        out.write(png(colour(name), scale))


def write_set(root, scale):
    write(os.path.join(root, "Default"), "Default", scale)
    for name in bank_types():
        write(os.path.join(root, name, "1"), name, scale)


def main():
    if len(sys.argv) > 1:
        write_set(sys.argv[1], 1)
        return
    images = os.path.join(HERE, "..", "orvella", "resources", "images", "qz8_images", "bmp")
    for folder, scale in (("100%", 1), ("200%", 2)):
        write_set(os.path.join(images, folder, "preset_bg"), scale)


if __name__ == "__main__":
    main()
