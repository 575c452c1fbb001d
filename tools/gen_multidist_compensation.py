#!/usr/bin/env python3
"""Generates dsp/src/tables/MultiDistCompensation.cpp: the automatic level
compensation of the multi distortion's sixteen curves, 41 values in dB at
drives -60, -57, ..., +60 dB plus a copy of the last.

Calibration: a sine whose RMS level is -15.84 dBFS is driven by d dB into the
curve; the measured compensation is the input level minus the output level
(dB). The measurement is then anchored to the calibration points the curves
were tuned with (at -60, -30, 0, +30 and +60 dB): the difference between the
anchor and the measurement is interpolated linearly between anchors and
added, so the table passes exactly through the anchors and follows the
measured shape in between. Measurements are held within 3 dB of the
anchors' range, and where a curve outputs silence (the quantiser's dead
zone) the measurement reads as the top of that range.

Pure Python. Run from the repository root:
    python3 tools/gen_multidist_compensation.py
"""
import math
import os

ANCHOR_DRIVES = (-60.0, -30.0, 0.0, 30.0, 60.0)
ANCHORS = [
    (48.14, 18.93, -5.53, -15.14, -17.12),
    (52.43, 23.97, -5.50, -14.91, -15.84),
    (52.43, 23.97, -5.63, -14.94, -15.84),
    (46.56, 16.93, -7.80, -15.01, -15.89),
    (45.03, 15.15, -9.06, -13.15, -13.43),
    (50.01, 21.00, -5.48, -14.88, -15.84),
    (44.19, 17.05, -4.25, -14.83, -15.82),
    (38.01, 8.91, -10.65, -13.05, -13.38),
    (14.61, 14.11, -0.70, -14.49, -15.75),
    (40.45, 12.22, -5.63, -14.97, -15.85),
    (39.79, 11.22, -9.54, -15.16, -15.89),
    (44.01, 15.18, -4.56, -14.85, -15.83),
    (52.43, 23.97, -4.97, -14.92, -15.84),
    (47.66, 17.95, -8.72, -14.86, -15.84),
    (44.01, 14.04, -10.68, -15.16, -15.90),
    (47.66, 17.95, -10.18, -13.31, -13.65),
]
INPUT_RMS_DB = -15.84
POINTS = 4096
INF = float("inf")


def S(x, xp, yp, xq, yq, c):
    t = (x - xp) / (xq - xp)
    y = yp + (yq - yp) * math.expm1(c * t) / math.expm1(c)
    return min(max(y, min(yp, yq)), max(yp, yq))


def piecewise(x, pieces):
    for lo, hi, f in pieces:
        if lo <= x < hi:
            return f(x)
    return pieces[-1][2](x)


def odd(pieces):
    return lambda x: math.copysign(1.0, x if x != 0 else 1.0) * piecewise(abs(x), pieces)


def staircase():
    c = -3.6384306
    pieces = []
    for j in range(5):
        x0, mid, x1, ym = 0.1125 * j, 0.1125 * j + 0.05625, 0.1125 * (j + 1), 0.1875 * j + 0.09375
        pieces.append((x0, mid, lambda a, x0=x0, j=j, mid=mid, ym=ym: S(a, x0, 0.1875 * j, mid, ym, c)))
        pieces.append((mid, x1, lambda a, x1=x1, j=j, mid=mid, ym=ym: S(a, x1, 0.1875 * (j + 1), mid, ym, c)))
    pieces.append((0.5625, 1.0, lambda a: S(a, 0.5625, 0.9375, 1.0, 1.0, -15.788583)))
    pieces.append((1.0, INF, lambda a: 1.0))
    return odd(pieces)


def quantiser(x):
    a = abs(x)
    v = 2 * a - 0.9411765
    if v >= 1:
        return math.copysign(1.0, x)
    t = math.trunc(135.995 * v + 135.995)
    return math.copysign(0.0625 * (int(t) // 17 if t > 0 else 0), x)


def scallop_fold(x):
    d = abs(2 * x - round(2 * x))
    if x > 0:
        return 2 * d
    return min(max(-math.expm1(-4.7152257 * 2 * d) / math.expm1(-4.7152257), -1.0), 0.0)


def sine_fold(x):
    if abs(x) > 0.75:
        return -math.copysign(1.0, x)
    return math.sin(2 * math.pi * x)


CURVES = [
    lambda x: 2.0501223 * x / (2.055593 * abs(0.83233666 * x) + 0.5536444),
    odd([(0, 1 / 3, lambda a: 2 * a), (1 / 3, 2 / 3, lambda a: (3 - (2 - 3 * a) ** 2) / 3), (2 / 3, INF, lambda a: 1.0)]),
    odd([(0, 0.5, lambda a: 2 * a), (0.5, INF, lambda a: 1.0)]),
    odd([(0, 1, lambda a: S(a, 0, 0, 1, 1, -4.5781655)), (1, INF, lambda a: 1.0)]),
    lambda x: piecewise(x, [
        (-INF, -1, lambda x: -0.5821325),
        (-1, -0.9375, lambda x: S(x, -0.9375, -0.6023055, -1, -0.5821325, -2)),
        (-0.9375, -0.25, lambda x: S(x, -0.25, -1, -0.9375, -0.6023055, -1.2114142)),
        (-0.25, 0, lambda x: S(x, 0, 0, -0.25, -1, -0.7714677)),
        (0, 0.058495, lambda x: 5.4193144 * x),
        (0.058495, 0.718663, lambda x: S(x, 0.058495, 0.3170028, 0.718663, 1, -2.2265773)),
        (0.718663, 1, lambda x: S(x, 0.718663, 1, 1, 0.9052924, -0.34447402)),
        (1, INF, lambda x: 0.9052924)]),
    lambda x: piecewise(x, [
        (-INF, -0.5, lambda x: -1.0),
        (-0.5, -0.125, lambda x: S(x, -0.5, -1, -0.125, -0.5, -2.6771033)),
        (-0.125, 0, lambda x: 4 * x),
        (0, 0.375, lambda x: 1.3333334 * x),
        (0.375, 0.625, lambda x: S(x, 0.375, 0.5, 0.625, 1, -3.3231502)),
        (0.625, INF, lambda x: 1.0)]),
    staircase(),
    scallop_fold,
    quantiser,
    odd([(0, 0.125, lambda a: S(a, 0, 0, 0.125, 0.25, -4.72403)), (0.125, 0.25, lambda a: S(a, 0.25, 0, 0.125, 0.25, -4.72403)),
         (0.25, 1, lambda a: S(a, 0.25, 0, 1, 1, -13.693368)), (1, INF, lambda a: 1.0)]),
    odd([(0, 0.06552262, lambda a: S(a, 0, 0, 0.06552262, 0.29668674, -1.9456403)),
         (0.06552262, 0.079563186, lambda a: S(a, 0.079563186, 0.49246988, 0.06552262, 0.29668674, -4.5245762)),
         (0.079563186, 0.3978159, lambda a: S(a, 0.079563186, 0.49246988, 0.3978159, 0.935241, -1.4062476)),
         (0.3978159, 0.5444617, lambda a: S(a, 0.3978159, 0.935241, 0.5444617, 1, -0.6786957)),
         (0.5444617, INF, lambda a: 1.0)]),
    odd([(0, 0.125, lambda a: S(a, 0, 0, 0.125, 0.25, -2.999285)), (0.125, 0.1875, lambda a: 0.25),
         (0.1875, 0.5625, lambda a: 2 * a - 0.125), (0.5625, INF, lambda a: 1.0)]),
    odd([(0, 0.1875, lambda a: 2 * a), (0.1875, 0.25, lambda a: 0.75 - 2 * a), (0.25, 0.375, lambda a: 4 * a - 0.75),
         (0.375, 1, lambda a: S(a, 0.375, 0.75, 1, 1, -10.496884)), (1, INF, lambda a: 1.0)]),
    odd([(0, 0.25, lambda a: 4 * a), (0.25, 0.75, lambda a: 2 - 4 * a), (0.75, INF, lambda a: -1.0)]),
    sine_fold,
    lambda x: 2 * ((2 * x - 1) - math.floor(2 * x - 0.5)),
]


def measured(code, drive_db):
    rms_in = 10 ** (INPUT_RMS_DB / 20)
    amp = rms_in * math.sqrt(2) * 10 ** (drive_db / 20)
    f = CURVES[code]
    ys = [f(amp * math.sin(2 * math.pi * (i + 0.5) / POINTS)) for i in range(POINTS)]
    mean = sum(ys) / POINTS
    power = sum((y - mean) ** 2 for y in ys) / POINTS
    if power <= 1e-30:
        return None
    return INPUT_RMS_DB - 10 * math.log10(power)


def table(code):
    anchors = ANCHORS[code]
    lo, hi = min(anchors), max(anchors)
    drives = [-60.0 + 3.0 * i for i in range(41)]
    raw = []
    for d in drives:
        m = measured(code, d)
        raw.append(hi if m is None else min(max(m, lo - 3.0), hi + 3.0))
    def at(d):
        return raw[int(round((d + 60.0) / 3.0))]
    corrections = [a - at(d) for a, d in zip(anchors, ANCHOR_DRIVES)]
    values = []
    for d, r in zip(drives, raw):
        k = 0
        while k + 2 < len(ANCHOR_DRIVES) and d > ANCHOR_DRIVES[k + 1]:
            k += 1
        d0, d1 = ANCHOR_DRIVES[k], ANCHOR_DRIVES[k + 1]
        t = min(max((d - d0) / (d1 - d0), 0.0), 1.0)
        values.append(r + corrections[k] + t * (corrections[k + 1] - corrections[k]))
    values.append(values[-1])
    return values


def literal(v):
    text = "%.6g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = ["// Generated by tools/gen_multidist_compensation.py; do not edit by hand.\n",
           '#include "tables/MultiDistCompensation.h"\n\nnamespace Quilvane::dsp::tables\n{\n',
           "const float kMultiDistCompensation[kMultiDistCurveCount][kMultiDistCompensationSize] = {\n"]
    for code in range(16):
        values = table(code)
        out.append("    // code %d\n    {\n" % code)
        for i in range(0, len(values), 7):
            out.append("        " + ", ".join(literal(v) for v in values[i:i + 7]) + ",\n")
        out.append("    },\n")
    out.append("};\n} // namespace Quilvane::dsp::tables\n")
    with open(os.path.join(root, "dsp", "src", "tables", "MultiDistCompensation.cpp"), "w") as fh:
        fh.write("".join(out))


if __name__ == "__main__":
    main()
