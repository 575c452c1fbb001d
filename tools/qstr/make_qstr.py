#!/usr/bin/python3
"""Packs the frames of a multi-frame image into one image strip file (".qstr").

Usage: tools/qstr/make_qstr.py OUTPUT.qstr FRAME1.png [FRAME2.png ...]

The frames are PNG files of one size, stored as they are (not re-encoded), in
the order given: the first file is the strip's image 0, which the image
manager serves as frame 1. The layout, all numbers unsigned 32-bit
little-endian:

    0   "QSTR"
    4   format version (1); readers ignore it
    8   number of images N
    12  width of every image
    16  height of every image
    20  N offsets from the start of the file, one per image
        then the encoded images one after the other

Only the Python 3 standard library is used. Exits with 1 (and a message) when
a frame is not a PNG file or its size differs from the first frame's.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
FORMAT_VERSION = 1
HEADER_SIZE = 20


def png_size(data, name):
    """The width and height in the IHDR chunk that every PNG file starts with."""
    if len(data) < 24 or data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError(f"{name}: not a PNG file")
    return struct.unpack(">II", data[16:24])


def make_strip(frames):
    """The bytes of a strip holding the encoded frames [(name, bytes)]."""
    if not frames:
        raise ValueError("a strip needs at least one frame")
    width, height = png_size(frames[0][1], frames[0][0])
    for name, data in frames[1:]:
        size = png_size(data, name)
        if size != (width, height):
            raise ValueError(f"{name}: {size[0]}x{size[1]} differs from the first frame's {width}x{height}")
    offsets = []
    position = HEADER_SIZE + 4 * len(frames)
    for _, data in frames:
        offsets.append(position)
        position += len(data)
    header = b"QSTR" + struct.pack("<IIII", FORMAT_VERSION, len(frames), width, height)
    table = struct.pack(f"<{len(offsets)}I", *offsets)
    return header + table + b"".join(data for _, data in frames)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    frames = []
    for name in argv[2:]:
        with open(name, "rb") as frame:
            frames.append((name, frame.read()))
    try:
        strip = make_strip(frames)
    except ValueError as error:
        print(f"make_qstr: {error}", file=sys.stderr)
        return 1
    with open(argv[1], "wb") as out:
        out.write(strip)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
