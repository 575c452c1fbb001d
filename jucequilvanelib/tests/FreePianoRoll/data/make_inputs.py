#!/usr/bin/env python3
"""Writes the roll's test inputs into the folder given: a stored note block
("block.bin") made with struct, and Standard MIDI Files written byte by byte."""
import os
import struct
import sys

folder = sys.argv[1]


def block(count, notes):
    data = struct.pack("<I", count)
    for start, length, pitch, velocity, channel, flags in notes:
        data += struct.pack("<ffBBBB", start, length, pitch, velocity, channel, flags)
    data += b"\0" * (12292 - len(data))
    assert len(data) == 12292
    return data


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi(division, tracks):
    data = b"MThd" + struct.pack(">IHHh", 6, 1, len(tracks), division)
    for events in tracks:
        body, now = b"", 0
        for tick, message in sorted(events, key=lambda e: e[0]):
            body += var_len(tick - now) + bytes(message)
            now = tick
        body += b"\x00\xff\x2f\x00"
        data += b"MTrk" + struct.pack(">I", len(body)) + body
    return data


def note(on, off, pitch, velocity=100, channel=0):
    return [(on, [0x90 | channel, pitch, velocity]), (off, [0x80 | channel, pitch, 0])]


def write(name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Three notes, the second selected and marked, the third hovered; the
# count of another block says 2000.
write("block.bin", block(3, [(0.0, 1.0, 60, 100, 0, 0), (2.5, 0.5, 64, 90, 0, 3), (4.0, 2.0, 67, 30, 10, 4)]))
write("block2000.bin", block(2000, [(float(i % 30), 0.5, 48 + i % 24, 64, 0, 0) for i in range(1024)]))
# 480 ticks a quarter note: a note from tick 960 to 1200, on channel 10.
write("note.mid", midi(480, [note(960, 1200, 60, 100, 9)]))
# Notes 36 to 50, a quarter note each.
write("low.mid", midi(480, [sum((note(i * 480, i * 480 + 240, 36 + i) for i in range(15)), [])]))
# Notes 60 to 84: too wide to move into 48..71.
write("wide.mid", midi(480, [sum((note(i * 480, i * 480 + 240, 60 + i) for i in range(25)), [])]))
# Two tracks; a note-on of velocity 0; a note ending at the track maximum.
write("tracks.mid", midi(480, [note(480, 960, 55) + [(100, [0x90, 57, 0])], note(0, 240, 53) + note(0, 32 * 480, 52)]))
# A division in SMPTE frames: 25 frames of 40 ticks.
write("smpte.mid", midi(struct.unpack(">h", bytes([0x100 - 25, 40]))[0], [note(0, 100, 60)]))
write("text.mid", b"this is not a MIDI file\n")
