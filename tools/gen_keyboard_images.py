#!/usr/bin/env python3
"""Writes a folder of key pictures for the image keyboards ("keyboard"), named
as they read them: key_<up|down>_<note>_bounds_<x start>_<x end>.png, with
"_top" and "_bottom" pictures for the white keys with --two-part.

    gen_keyboard_images.py FOLDER [--first NOTE] [--count N] [--two-part] [--gap PX] [--height PX]

Every picture is as high as the keyboard (80 pixels by default): the white
keys are 20 pixels wide, `gap` pixels apart (1 by default), the black keys 12,
centred on the edge after the white key before them and opaque on their upper
five eighths only. Released keys are light grey (white) or near black, pressed
keys blue (white) or orange (black). A top part is the white key's picture with
only the rows beside the black keys opaque, a bottom part the same with only
the rows below them."""

import argparse
import os
import sys

from PIL import Image

WHITE_W = 20
BLACK_W = 12
COLOURS = {("white", "up"): (228, 231, 235, 255), ("white", "down"): (92, 127, 163, 255),
           ("black", "up"): (30, 34, 39, 255), ("black", "down"): (216, 120, 40, 255)}


def is_black(note):
    return note % 12 in (1, 3, 6, 8, 10)


def picture(size, colour, rows=None):
    """A key picture of one colour; with `rows` (first, end) only those rows opaque."""
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    first, end = rows or (0, size[1])
    for y in range(first, end):
        for x in range(size[0]):
            image.putpixel((x, y), colour)
    return image


def write(folder, first, count, two_part, gap, height):
    os.makedirs(folder, exist_ok=True)
    black_h = height * 5 // 8
    x = 0
    for note in range(first, first + count):
        if is_black(note):
            left = x - (gap + BLACK_W) // 2 - gap // 2
            size, kind = (BLACK_W, height), "black"
        else:
            left = x
            size, kind = (WHITE_W, height), "white"
            x += WHITE_W + gap
        for state in ("up", "down"):
            stem = "key_%s_%d_bounds_%d_%d" % (state, note, left, left + size[0])
            colour = COLOURS[(kind, state)]
            if kind == "black":
                picture(size, colour, (0, black_h)).save(os.path.join(folder, stem + ".png"))
            elif two_part:
                picture(size, colour, (0, black_h)).save(os.path.join(folder, stem + "_top.png"))
                picture(size, colour, (black_h, height)).save(os.path.join(folder, stem + "_bottom.png"))
            else:
                picture(size, colour).save(os.path.join(folder, stem + ".png"))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--first", type=int, default=60)
    parser.add_argument("--count", type=int, default=12)
    parser.add_argument("--two-part", action="store_true")
    parser.add_argument("--gap", type=int, default=1)
    parser.add_argument("--height", type=int, default=80)
    args = parser.parse_args(argv)
    if args.first < 0 or args.count < 0 or args.first + args.count > 128:
        parser.error("the keys must be MIDI notes (0 to 127)")
    if args.height < 8:
        parser.error("the keys are at least 8 pixels high")
    write(args.folder, args.first, args.count, args.two_part, args.gap, args.height)


if __name__ == "__main__":
    main(sys.argv[1:])
