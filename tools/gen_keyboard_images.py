#!/usr/bin/env python3
"""Writes a folder of key pictures for the image keyboards ("keyboard"), named
as they read them: key_<up|down>_<note>_bounds_<x start>_<x end>.png, with
"_top" and "_bottom" pictures for the white keys with --two-part; or, with
--eight, a folder of key folders for the eight-position keyboard
("eight-positions-keyboard"): info.txt and key_<note>/pos_<N>_x_<x>.png, one
picture per position N (1 to 8; 1 to 2 for a black key), or
upper_pos_<N>_x_<x>.png and lower_pos_<N>_x_<x>.png for the white keys with
--two-part.

    gen_keyboard_images.py FOLDER [--first NOTE] [--count N] [--two-part] [--eight] [--gap PX] [--height PX]

Every picture is as high as the keyboard (80 pixels by default): the white
keys are 20 pixels wide, `gap` pixels apart (1 by default), the black keys 12,
centred on the edge after the white key before them and opaque on their upper
five eighths only. Released keys are light grey (white) or near black, pressed
keys blue (white) or orange (black). A top part is the white key's picture with
only the rows beside the black keys opaque, a bottom part the same with only
the rows below them. An eight-position picture of position N (from 1) has the
red, green and blue of the released colour, less 20 x (N - 1) in blue: the
position a key shows can be read from its pixels."""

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


def position_colour(kind, position):
    """The colour of a key's picture in a position (0 to 7)."""
    red, green, blue, alpha = COLOURS[(kind, "up")]
    return (red, green, max(0, blue - 20 * position), alpha)


def write_eight(folder, first, count, two_part, gap, height):
    """The white keys' pictures are transparent where the black keys beside
    them lie (over the black keys' height), as drawn keys are."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "info.txt"), "w") as info:
        info.write("eight-position key pictures\n")
    black_h = height * 5 // 8
    lefts, black_spans, x = {}, [], 0
    for note in range(first, first + count):
        if is_black(note):
            lefts[note] = x - (gap + BLACK_W) // 2 - gap // 2
            black_spans.append((lefts[note], lefts[note] + BLACK_W))
        else:
            lefts[note] = x
            x += WHITE_W + gap

    def white(colour, left, rows):
        image = picture((WHITE_W, height), colour, rows)
        for start, end in black_spans:
            for column in range(max(start, left), min(end, left + WHITE_W)):
                for y in range(black_h):
                    image.putpixel((column - left, y), (0, 0, 0, 0))
        return image

    for note in range(first, first + count):
        key = os.path.join(folder, "key_%d" % note)
        os.makedirs(key, exist_ok=True)
        left = lefts[note]
        if is_black(note):
            for position in range(2):
                picture((BLACK_W, height), position_colour("black", position), (0, black_h)).save(
                    os.path.join(key, "pos_%d_x_%d.png" % (position + 1, left)))
            continue
        for position in range(8):
            colour = position_colour("white", position)
            stem = "pos_%d_x_%d.png" % (position + 1, left)
            if two_part:
                white(colour, left, (0, black_h)).save(os.path.join(key, "upper_" + stem))
                white(colour, left, (black_h, height)).save(os.path.join(key, "lower_" + stem))
            else:
                white(colour, left, None).save(os.path.join(key, stem))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--first", type=int, default=60)
    parser.add_argument("--count", type=int, default=12)
    parser.add_argument("--two-part", action="store_true")
    parser.add_argument("--eight", action="store_true")
    parser.add_argument("--gap", type=int, default=1)
    parser.add_argument("--height", type=int, default=80)
    args = parser.parse_args(argv)
    if args.first < 0 or args.count < 0 or args.first + args.count > 128:
        parser.error("the keys must be MIDI notes (0 to 127)")
    if args.height < 8:
        parser.error("the keys are at least 8 pixels high")
    (write_eight if args.eight else write)(args.folder, args.first, args.count, args.two_part, args.gap, args.height)


if __name__ == "__main__":
    main(sys.argv[1:])
