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
    # The MS20-style section at resonance knob positions p: the low-pass's
    # transfer function C^2 / (s^2 + a C s + C^2), drawn as 10 log10 of its
    # magnitude; the high-pass's numerator as the model writes it.
    for p in (0.0, 0.3, 0.5, 0.6):
        r = 0.1 + 14.9 * (np.exp(5 * p) - 1) / (np.exp(5) - 1)
        for type_, t in (("high-pass", 0.75), ("low-pass", 0.5)):
            k = min(r * t, 2)
            a = 2 - k
            for x in RATIOS:
                s = 1j * x
                den = abs(s * s + a * s + 1) ** 2
                if type_ == "low-pass":
                    value = 10 * np.log10(abs(1 / (s * s + a * s + 1)))
                else:
                    num = np.hypot(x * (x * x * (1 - k) + 1), x * x * (x * x + (1 - k)))
                    value = 10 * np.log10(num / den)
                rows.append(("ms20", "%s %g" % (type_, p), x, value))
    # The cluster bank ("mode filters spread knob-position"), the ratio over
    # the cutoff; the Q from the knob position over the mode's range.
    offsets = [[0], [-1, 1], [-1, 0, 1], [-1, -0.3333, 0.3333, 1], [-1, -0.5, 0, 0.5, 1]]
    q_ranges = {"ePeak9": (1.5, 8), "ePeak18": (1.5, 8), "eBP12": (1.5, 8), "eBP24": (1.5, 8), "eLPHP12": (1.5, 5),
                "eLPHP24": (1.5, 5), "eNotch24": (1, 8)}
    for mode, n, spread, p in (("ePeak9", 1, 0.0, 0.0), ("ePeak9", 5, 0.5, 0.3), ("ePeak18", 3, 1.0, 0.6),
                               ("eBP12", 1, 0.7, 0.5), ("eBP24", 4, 0.8, 0.2), ("eNotch24", 5, 0.4, 0.5),
                               ("eNotch24", 2, 0.0, 1.0), ("eLPHP12", 5, 0.3, 0.4), ("eLPHP24", 1, 0.9, 0.7)):
        lo_q, hi_q = q_ranges[mode]
        q = lo_q + (hi_q - lo_q) * (np.exp(5 * p) - 1) / (np.exp(5) - 1)
        for x in (0.1, 0.3, 0.5, 0.8, 1.0, 1.25, 2.0, 3.0, 10.0):
            if mode.startswith("eLPHP"):
                sp = spread * 1.586 + 0.014
                scale = 20 if mode == "eLPHP24" else 10
                ul, uh = (x * 5 ** sp) ** 2, (x / 5 ** sp) ** 2
                value = max(scale * np.log10(1 / ((1 - ul) ** 2 + ul / q ** 2)),
                            scale * np.log10(uh ** 2 / ((1 - uh) ** 2 + uh / q ** 2)))
            else:
                values = []
                for off in offsets[n - 1]:
                    u = (x / n ** (off * spread)) ** 2
                    d = (1 - u) ** 2
                    if mode.startswith("ePeak"):
                        big = 10 ** ((18 if mode == "ePeak9" else 36) / 40)
                        depth = 1.05 if mode == "ePeak9" else 0.6
                        values.append((np.sqrt((d + u * big / q ** 2) / (d + u / (big * q ** 2))) - 1) * depth)
                    elif mode.startswith("eBP"):
                        values.append((10 if mode == "eBP12" else 20) * np.log10(u / (q * (d + u / q ** 2))))
                    else:
                        with np.errstate(divide="ignore"):
                            values.append(20 * np.log10((u - 1) ** 2 / (d + u / q ** 2)))
                value = sum(values) if mode == "eNotch24" else max(values)
            if np.isfinite(value):
                rows.append(("cluster", "%s %d %g %g" % (mode, n, spread, p), x, value))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "responses.csv")
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for model, case, x, value in rows:
            writer.writerow([model, case, repr(float(x)), "%.9f" % value])


if __name__ == "__main__":
    main()
