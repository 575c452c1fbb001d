#!/usr/bin/env python3
"""Prints the reference bytes of the controller messages the action tests check,
composed independently of the plug-in's code from the message layouts."""
import struct

MAKER = [0x00, 0x7D, 0x2A]


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def step(x, n):
    return max(0, min(n - 1, int(f32(f32(x) * n))))


def sysex(*body):
    return [0xF0] + MAKER + [b & 0x7F for b in body] + [0xF7]


def colour(text):
    head, _, tail = text.partition(',')
    number = int(''.join(c for c in head if c in '0123456789abcdefABCDEF') or '0', 16)
    comp = [int(f32(f32((number >> s) & 0xFF) * f32(0.49411768)) + 1.0) for s in (16, 8, 0)]
    return comp + [int(tail) if tail else 0]


CASES = [
    ('set_value v1 discrete 1.0', sysex(0x02, 0x02, 0x03, 9, step(1.0, 5))),
    ('set_value v1 discrete 0.99', sysex(0x02, 0x02, 0x03, 9, step(0.99, 5))),
    ('set_value v1 discrete 0.2', sysex(0x02, 0x02, 0x03, 9, step(0.2, 5))),
    ('set_value v1 1.0', sysex(0x02, 0x02, 0x03, 9, step(1.0, 128))),
    ('set_value v1 0.5', sysex(0x02, 0x02, 0x03, 9, step(0.5, 128))),
    ('set_value v1 1.5', sysex(0x02, 0x02, 0x03, 9, step(1.5, 128))),
    ('set_value v1 -0.5', sysex(0x02, 0x02, 0x03, 9, step(-0.5, 128))),
    ('set_value_wide v2 0.5', sysex(0x7F, 0x42, 0x0A, 0x05, 0x00, 9, step(0.5, 16384) >> 7, step(0.5, 16384))),
    ('set_value_wide v2 1.0', sysex(0x7F, 0x42, 0x0A, 0x05, 0x00, 9, step(1.0, 16384) >> 7, step(1.0, 16384))),
    ('set_led v1 0.51', sysex(0x02, 0x08, 0x03, 4, 127)),
    ('set_led v1 0.5', sysex(0x02, 0x08, 0x03, 4, 0)),
    ('set_led_color_string v3 #FF8000,3', sysex(0x7F, 0x42, 0x00, 0x06, 0x03, 2, *colour('#FF8000,3'))),
    ('set_led_color_string v3 000000', sysex(0x7F, 0x42, 0x00, 0x06, 0x03, 2, *colour('000000'))),
    ('soft_connect v3 0.999', sysex(0x7F, 0x42, 0x00, 0x06, 0x21, 0)),
    ('soft_connect v3 1.0', sysex(0x7F, 0x42, 0x00, 0x06, 0x21, 1)),
]

if __name__ == '__main__':
    for name, data in CASES:
        print(f'{name:40s}', ' '.join(f'{b:02X}' for b in data))
