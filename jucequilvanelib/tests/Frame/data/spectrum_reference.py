#!/usr/bin/env python3
"""The levels a spectrum of 400 display points (20 Hz to 20 kHz on the
logarithmic axis, a 4096-point window, no smoothing) shows for one frame of a
1 kHz sine of amplitude 0.5 at 48 kHz, computed with numpy's rfft of the same
symmetric Hann frame. Writes one line per display point: its index and its
level in dB. Run: python3 spectrum_reference.py > spectrum_1khz_reference.txt"""

import numpy as np

RATE, N, POINTS, F_LOW, F_HIGH = 48000.0, 4096, 400, 20.0, 20000.0


def fast_log2(x):
    """The widget's fast base-2 logarithm, over the float's exponent and mantissa."""
    x = np.float32(x)
    mantissa, exponent = np.frexp(x)
    e = np.float32(exponent - 1)
    m = np.float32(2.0 * mantissa - 1.0)
    return np.float32(e + m * (np.float32(1.442695) + m * (np.float32(-0.6067376) + m * np.float32(0.16404256))))


def fast_log10(x):
    return np.float32(0.30103) * fast_log2(x)


n = np.arange(N)
frame = (0.5 * np.sin(2.0 * np.pi * 1000.0 * n / RATE)).astype(np.float32)
window = (0.5 - 0.5 * np.cos(2.0 * np.pi * n / (N - 1))).astype(np.float32)
gain = N / float(np.sum(window.astype(np.float64)))
magnitudes = np.abs(np.fft.rfft(frame.astype(np.float64) * window.astype(np.float64)))

bin_width = (RATE / 2.0) / (N / 2)
top_limit = RATE / 2.0 - np.ceil(bin_width)
f_high = min(F_HIGH, top_limit)
u = float(fast_log10(np.float32(f_high / F_LOW))) / POINTS
half = 10.0 ** (u / 2.0)
first, last = F_LOW / half, f_high * half
assert last <= top_limit
edges = first * (last / first) ** (np.arange(POINTS + 1) / POINTS)


def at(x):
    i = int(x)
    return magnitudes[i] + (magnitudes[i + 1] - magnitudes[i]) * (x - i)


for j in range(POINTS):
    x0, x1 = edges[j] / bin_width, edges[j + 1] / bin_width
    i0, i1 = int(x0), int(x1)
    g = max(at(x0), at(x1))
    if i0 < i1:
        g = max(g, magnitudes[i0 + 1:i1 + 1].max())
    level = g * gain / (N / 2)
    print("%d %.6f" % (j, 20.0 * np.log10(level) if level > 0 else -300.0))
