#!/usr/bin/python3
"""Writes responses.csv, the reference responses of the filter screens'
models, computed with numpy in double precision from the models' transfer
functions: one row per point, "model,case,ratio,expected" (ratio: the
frequency over the cutoff or the comb's frequency; expected: dB, or radians
for the all-pass phases). Run it again after a change of the models."""
import csv
import os

import numpy as np

MODES = [("eLP6", 3, 0), ("eLP12", 0, 0), ("eLP24", 0, 1), ("eLP36", 0, 2), ("eHP6", 3, 0), ("eHP12", 1, 0),
         ("eHP24", 1, 1), ("eHP36", 1, 2), ("eBP12", 2, 0), ("eBP24", 2, 1), ("eBP36", 2, 2), ("eNotch12", 3, 0),
         ("eNotch24", 3, 1), ("eNotch36", 3, 2), ("eAllPass12", 4, 0), ("eAllPass24", 4, 1), ("eAllPass36", 4, 2)]
RATIOS = [0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 10.0]


def biquad(mode, family, sections, x, q):
    """The level of `sections` identical second-order sections (numerator
    over the common denominator), or the phase of the all-pass cascade."""
    s = 1j * x
    if mode == 0:
        return 20 * np.log10(abs(1 / (1 + s)))
    if mode == 4:
        return 20 * np.log10(abs(s / (1 + s)))
    denominator = s * s + s / q + 1
    numerator = {0: 1, 1: s * s, 2: s / q, 3: s * s + 1, 4: s * s - s / q + 1}[family]
    h = (numerator / denominator) ** sections
    if family == 4:
        # The screen folds each cascade's phase into (-pi, pi) through the
        # one-argument arctangent of its tangent.
        return float(np.arctan(np.tan(np.angle(h) / 2)) * 2)
    # The band-pass sections are drawn with a peak of Q each, in power.
    gain = (np.sqrt(q) ** sections) if family == 2 else 1
    with np.errstate(divide="ignore"):
        return 20 * np.log10(abs(h) * gain)


def main():
    rows = []
    for q in (0.7071, 4.0):
        for number, (name, family, slope) in enumerate(MODES):
            for x in RATIOS:
                if family == 4 and abs(1 - x * x) < 1e-9:
                    continue
                value = biquad(number, family, slope + 1, x, q)
                if np.isfinite(value):
                    rows.append(("multimode", "%s q%g" % (name, q), x, value))
    g = 0.99
    for x in (0.25, 0.5, 1.0, 1.25, 2.0, 3.0):
        z = np.exp(-2j * np.pi * x)
        rows.append(("comb", "feedback", x, 20 * np.log10(abs(1 / (1 - g * z)))))
        rows.append(("comb", "feedforward", x, 20 * np.log10(abs(1 + g * z))))
    width = 0.5
    spread = 2 ** (0.02 * width)
    for x in (0.25, 0.5, 0.9, 1.0, 1.1, 2.0, 4.0):
        lp = 1 / (1 + x ** 4)
        rows.append(("surgeon", "low-pass", x, 50 * np.log10(lp ** 2)))
        rows.append(("surgeon", "high-pass", x, 50 * np.log10((x ** 4 / (1 + x ** 4)) ** 2)))
        lo, hi = (1 / spread) ** 4, spread ** 4
        rows.append(("surgeon", "notch", x, 100 * np.log10(max(lo / (x ** 4 + lo), x ** 4 / (x ** 4 + hi)))))
        rows.append(("surgeon", "band-pass", x, 100 * np.log10(x ** 4 * hi / ((x ** 4 + hi) * (x ** 4 + lo)))))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "responses.csv")
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for model, case, x, value in rows:
            writer.writerow([model, case, repr(float(x)), "%.9f" % value])


if __name__ == "__main__":
    main()
