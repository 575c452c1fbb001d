#!/usr/bin/python3
"""Writes the reference response of the first-generation four-band equaliser
editor: for each case, its range, its 14 band values and the plotted level in
dB at 41 frequencies from 20 Hz to 20 kHz (44,100 Hz, each switched-on band's
second-order design evaluated on the unit circle with numpy). Run it with the
Debian python3 (numpy); it writes param_eq_response.txt beside itself.
"""
import os

import numpy as np

RATE = 44100.0
FREQ_TABLE = np.array([20, 130.105, 319.81, 661.677, 1204.197, 2018, 3242.058, 5129.896, 8095.801, 12761.026,
                       20000.0])
GAIN_TABLE = np.array([0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.0])
Q_TABLE = np.array([1, 2, 4, 8, 16, 20.0])
# Frequency, gain, Q (None) and switch entries of each band.
BANDS = [(0, 1, None, 2), (3, 4, 5, 6), (7, 8, 9, 10), (11, 12, None, 13)]


def table_value(table, v):
    if v >= 1:
        return table[-1]
    if v < 0:
        return table[0]
    return np.interp(v * (len(table) - 1), np.arange(len(table)), table)


def band_frequency(v, min_freq, max_freq, band_range):
    lo = -1 if min_freq < 20 else int(np.nonzero(FREQ_TABLE <= min_freq)[0].max())
    hi = int(np.nonzero(FREQ_TABLE <= max_freq)[0].max())
    n = hi - lo - 1
    if v >= 1:
        f = float(max_freq)
    elif v < 0:
        f = FREQ_TABLE[lo + 1]
    else:
        f = np.interp(v * n, np.arange(n + 1), FREQ_TABLE[lo + 1:hi + 1])
    if band_range is not None:
        low, high = band_range
        f = low + np.clip((f - 20) / 19980, 0, 1) * (high - low)
    return f


def design(band, f, gain_db, q):
    k = np.tan(np.pi * f / RATE)
    v = 10 ** (abs(gain_db) / 20)
    if band == 0:
        num = [1 + np.sqrt(2 * v) * k + v * k * k, 2 * (v * k * k - 1), 1 - np.sqrt(2 * v) * k + v * k * k]
        den = [1 + np.sqrt(2) * k + k * k, 2 * (k * k - 1), 1 - np.sqrt(2) * k + k * k]
    elif band == 3:
        num = [v + np.sqrt(2 * v) * k + k * k, 2 * (k * k - v), v - np.sqrt(2 * v) * k + k * k]
        den = [1 + np.sqrt(2) * k + k * k, 2 * (k * k - 1), 1 - np.sqrt(2) * k + k * k]
    else:
        num = [1 + v / q * k + k * k, 2 * (k * k - 1), 1 - v / q * k + k * k]
        den = [1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k]
    if gain_db < 0:
        num, den = den, num
    if gain_db == 0:
        return np.array([1.0, 0, 0]), np.array([1.0, 0, 0])
    return np.array(num) / den[0], np.array(den) / den[0]


def levels(values, min_freq, max_freq, ranges, freqs):
    ratio = max_freq // min_freq
    z = np.exp(1j * 2 * np.pi * freqs / RATE)
    total = np.zeros(len(freqs))
    for band, (fi, gi, qi, oi) in enumerate(BANDS):
        if np.ceil(values[oi]) == 0:
            continue
        f = band_frequency(values[fi], min_freq, max_freq, ranges.get(band))
        gain_db = 20 * np.log10(table_value(GAIN_TABLE, values[gi]))
        q = 0.0 if qi is None else table_value(Q_TABLE, values[qi]) * 2 ** (1 - np.log10(ratio) / 3)
        b, a = design(band, f, gain_db, q)
        h = np.polyval(b, z) / np.polyval(a, z)
        total += 20 * np.log10(np.abs(h))
    return total


CASES = [
    # min-freq, max-freq, band ranges, the 14 values
    (12, 20000, {}, [0.1, 0.75, 1, 0.4, 0.25, 0.5, 1, 0.6, 0.9, 0.2, 1, 0.9, 0.1, 1]),
    (12, 20000, {}, [0.3, 0.5, 1, 0.5, 1.0, 1.0, 1, 0.7, 0.0, 0.0, 1, 0.8, 0.5, 0]),
    (20, 20000, {1: (200, 2000)}, [0.0, 0.2, 0, 0.5, 0.8, 0.3, 1, 1.0, 0.35, 0.7, 1, 0.95, 0.85, 1]),
]


def main():
    freqs = 20 * 1000 ** (np.arange(41) / 40)
    lines = []
    for min_freq, max_freq, ranges, values in CASES:
        band2 = ranges.get(1, (-1, -1))
        lines.append("case %d %d %d %d" % (min_freq, max_freq, band2[0], band2[1]))
        lines.append("values " + " ".join("%.6f" % v for v in values))
        for f, level in zip(freqs, levels(np.array(values, dtype=float), min_freq, max_freq, ranges, freqs)):
            lines.append("level %.6f %.6f" % (f, level))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "param_eq_response.txt")
    with open(out, "w") as handle:
        handle.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
