#!/usr/bin/env python3
"""Prints the reference bytes of the third-generation screen messages the format
tests check, composed independently of the plug-in's code from the layouts."""
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def colour(rgb):
    return [int(f32(f32((rgb >> s) & 0xFF) * f32(0.49411768)) + 1.0) for s in (16, 8, 0)]


def field(fid, kind, value):
    if kind == 'byte':
        body = [value & 0x7F]
    elif kind == 'value14':
        body = [(value >> 7) & 0x7F, value & 0x7F]
    elif kind == 'color':
        body = colour(value)
    else:
        body = [b & 0x7F for b in value]
    return [fid] + body + [0]


def message(layout, *fields):
    out = [layout]
    for f in sorted(fields, key=lambda f: f[0]):
        out += field(*f)
    return out


def line(fid, text, rgb=None):
    out = [(fid, 'text', text), (fid + 1, 'byte', 1 if rgb is not None else 0)]
    if rgb is not None:
        out.append((fid + 2, 'color', rgb))
    return out


def sysex_lcd3(payload, patch=0x06, sub=0x1F):
    return [0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, patch, sub] + [b & 0x7F for b in payload] + [0xF7]


CASES = [
    ('no fields', message(21)),
    ('button off 2', message(3, (0, 'byte', 0))),
    ('global white', message(0, (0, 'color', 0xFFFFFF))),
    ('global blue', message(0, (0, 'color', 0x00BCFA))),
    ('global orange', message(0, (0, 'color', 0xFF792F))),
    ('two lines AB', message(12, *line(0, b'AB'), *line(3, b''))),
    ('two lines coloured', message(14, *line(0, b'Pad', 0x2AFF86), *line(3, b'\xC3\xA9'))),
    ('two lines icon', message(16, *line(0, b'a'), *line(3, b'b'), (6, 'byte', 42))),
    ('two icons', message(17, *line(0, b'x'), *line(3, b'y'), (6, 'byte', 66), (7, 'byte', 77), (8, 'byte', 0x34))),
    ('button text', message(5, (0, 'byte', 3), (1, 'byte', 1), (2, 'byte', 1), (3, 'byte', 22),
                            (4, 'color', 0xFF792F), (5, 'text', b'ABCDEFGHIJ'), (6, 'text', b''))),
    ('button icon', message(8, (0, 'byte', 2), (2, 'byte', 0), (3, 'byte', 15))),
    ('text pair', message(28, (0, 'text', b'A'), (1, 'text', b'Two'), (2, 'byte', 5), (3, 'byte', 1),
                          (4, 'color', 0x00BCFA))),
    ('masked byte and value14', message(30, (1, 'byte', 0x85), (2, 'value14', 0xFFFF))),
    ('playlists title', message(20, (0, 'text', b'Playlists'), (2, 'value14', 3))),
    ('playlist row', message(21, (0, 'text', b'Live Set'), (2, 'byte', 0), (3, 'value14', 0))),
    ('lcd3 white', sysex_lcd3(message(0, (0, 'color', 0xFFFFFF)))),
    # The filter lists: a title with side icons (layout 40), rows with the type icons of the
    # icon table (Bass 1, Keys 5, Pad 8), a bare cursor update, the empty result.
    ('types title', message(40, (0, 'text', b'TYPES'), (2, 'value14', 3))),
    ('types row Bass', message(21, (0, 'text', b'Bass'), (1, 'byte', 1), (2, 'byte', 0), (3, 'value14', 0))),
    ('types row Keys', message(21, (0, 'text', b'Keys'), (1, 'byte', 5), (2, 'byte', 0), (3, 'value14', 0))),
    ('types row Pad', message(21, (0, 'text', b'Pad'), (1, 'byte', 8), (2, 'byte', 0), (3, 'value14', 0))),
    ('cursor 1', message(21, (3, 'value14', 1))),
    ('subtypes title Bass', message(40, (0, 'text', b'Bass'), (2, 'value14', 2))),
    ('subtypes row Deep', message(21, (0, 'text', b'Deep'), (1, 'byte', 1), (2, 'byte', 0), (3, 'value14', 0))),
    ('subtypes row Sub', message(21, (0, 'text', b'Sub'), (1, 'byte', 1), (2, 'byte', 0), (3, 'value14', 0))),
    ('no presets found', message(13, *line(0, b'No presets found', 0x000000), *line(3, b'CLEAR BROWSING FILTERS'))),
    # The "more" menu of a two-part preset "Duo".
    ('more title', message(20, (0, 'text', b'DUO'), (2, 'value14', 4))),
    ('more row edit', message(21, (0, 'text', b'EDIT PRESET'), (2, 'byte', 0), (3, 'value14', 0))),
    # A parameter button at index 2 (layout 3), style 0 off (code 1): its label and value.
    ('controlled button 50', message(3, (0, 'byte', 1), (1, 'byte', 2), (2, 'byte', 0), (5, 'text', b'CUTOFF'),
                                     (6, 'text', b'50 Hz'))),
    ('controlled button 75', message(3, (0, 'byte', 1), (1, 'byte', 2), (2, 'byte', 0), (5, 'text', b'CUTOFF'),
                                     (6, 'text', b'75 Hz'))),
    ('more row remove', message(21, (0, 'text', b'REMOVE PART 2'), (2, 'byte', 0), (3, 'value14', 0))),
]

if __name__ == '__main__':
    for name, data in CASES:
        print(f'{name:28s}', ' '.join(f'{b:02X}' for b in data))
