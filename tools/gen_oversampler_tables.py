#!/usr/bin/env python3
"""Generates dsp/src/tables/OversamplerTables.cpp: the coefficient tables of
the oversampler.

- FIR kernels for factors 2, 4, 6, 8, 16, 32: linear-phase low-pass kernels
  of 48 x factor + 1 taps, designed equiripple (Parks-McClellan: Remez
  exchange on a dense frequency grid) with the pass band up to 0.862 and the
  stop band from 1.044 of the base-rate Nyquist frequency, the pass band
  weighted 0.2 against the stop band, then scaled to a DC gain of 0.99967.
  Every kernel is about -0.7 dB at 0.9, -6.7 dB at 0.95 and -25.3 dB at 1.0
  of the base-rate Nyquist frequency and more than 81 dB down (about 83 dB)
  from 1.05 of it up to the high-rate Nyquist frequency.
- The first IIR table: 16th-order Chebyshev type II low-pass filters, 100 dB
  equiripple stop band from 10/9 of the base-rate Nyquist frequency,
  bilinear transform with the stop-band edge pre-warped, as eight sections
  (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2); the gain makes the
  cascade's DC gain 1.
- The second IIR table (Chebyshev type I, 1 dB ripple) is given by its
  coefficients and copied as it is.

Pure Python (no numpy needed). Run from the repository root:
    python3 tools/gen_oversampler_tables.py
"""
import math
import os

FACTORS = (2, 4, 6, 8, 16, 32)
IIR_LATENCY = {2: 4, 4: 5, 6: 5, 8: 5, 16: 5, 32: 5}
FIR_DC_GAIN = 0.99967
# Band edges (fractions of the base-rate Nyquist frequency) and the pass
# band's weight against the stop band's. The stop band begins a little below
# 1.05 so that the attenuation from 1.05 up has some margin.
FIR_PASS_EDGE = 0.862
FIR_STOP_EDGE = 1.044
FIR_PASS_WEIGHT = 0.2
# Grid points per cosine coefficient of the Remez exchange.
REMEZ_DENSITY = 16

SECOND_TABLE = {
    2: (0.043332368, [(-0.2672205, 0.75615555), (-0.88430554, 0.34995234)], 2),
    4: (3.5036232e-06, [(-1.4821823, 0.9552273), (-1.5325018, 0.87365735), (-1.6453247, 0.80828094),
                        (-1.7362725, 0.7703785)], 5),
    6: (1.4537447e-07, [(-1.751832, 0.9684782), (-1.7560645, 0.911506), (-1.7946229, 0.8677471),
                        (-1.8284715, 0.84358454)], 5),
    8: (1.5117791e-08, [(-1.8525579, 0.97587496), (-1.8437184, 0.9322393), (-1.8576161, 0.8991056),
                        (-1.8725399, 0.88108504)], 5),
}


def cheby2_sections(factor, order=16, attenuation=100.0):
    edge = (10.0 / 9.0) * 0.5 / factor            # cycles per high-rate sample
    ws = 2.0 * math.tan(math.pi * edge)           # pre-warped analog edge
    eps = 1.0 / math.sqrt(10.0 ** (attenuation / 10.0) - 1.0)
    mu = math.asinh(1.0 / eps) / order
    poles, zeros = [], []
    for k in range(1, order + 1):
        theta = math.pi * (2 * k - 1) / (2 * order)
        p = complex(-math.sinh(mu) * math.sin(theta), math.cosh(mu) * math.cos(theta))
        poles.append(ws / p)
        zeros.append(complex(0.0, ws / math.cos(theta)))
    bilinear = lambda s: (2.0 + s) / (2.0 - s)
    zp = [bilinear(p) for p in poles if p.imag > 0]
    zz = [bilinear(z) for z in zeros if z.imag > 0]
    # Zeros far into the stop band go with the poles of lowest Q.
    b1s = sorted((-2.0 * z.real for z in zz), reverse=True)
    dens = sorted(((-2.0 * p.real, abs(p) ** 2) for p in zp), key=lambda t: t[1])
    sections = list(zip(b1s, dens))
    dc = 1.0
    for b1, (a1, a2) in sections:
        dc *= (2.0 + b1) / (1.0 + a1 + a2)
    return 1.0 / dc, sections


def remez_lowpass(taps, pass_edge, stop_edge, pass_weight, density=REMEZ_DENSITY, max_iterations=100,
                  tolerance=1e-7):
    """Equiripple odd-length linear-phase low-pass (band edges in cycles per
    sample): the Remez exchange on the amplitude A(w) = sum c_k cos(k w),
    k = 0..M, with the barycentric form of the Lagrange interpolation in
    x = cos(w). Returns the taps, whose amplitude ripples equally about 1 in
    the pass band and about 0 in the stop band (in the weighted sense)."""
    if taps % 2 != 1:
        raise ValueError("odd tap count expected")
    m = (taps - 1) // 2
    r = m + 2                               # extremal frequencies
    spacing = 0.5 / (density * (m + 1))
    n_pass = max(int(round(pass_edge / spacing)), 8)
    n_stop = max(int(round((0.5 - stop_edge) / spacing)), 8)
    freqs = [pass_edge * i / n_pass for i in range(n_pass + 1)]
    freqs += [stop_edge + (0.5 - stop_edge) * i / n_stop for i in range(n_stop + 1)]
    desired = [1.0] * (n_pass + 1) + [0.0] * (n_stop + 1)
    weight = [pass_weight] * (n_pass + 1) + [1.0] * (n_stop + 1)
    bands = ((0, n_pass), (n_pass + 1, len(freqs) - 1))
    grid = [math.cos(2.0 * math.pi * f) for f in freqs]

    def extremals(error):
        """Local extrema of the error, band by band (band edges included),
        thinned to an alternating set of at most r, largest kept."""
        candidates = []
        for lo, hi in bands:
            for i in range(lo, hi + 1):
                e = error[i]
                if e == 0.0:
                    continue
                if i in (lo, hi) or (e > 0.0 and error[i - 1] <= e >= error[i + 1]) or \
                        (e < 0.0 and error[i - 1] >= e <= error[i + 1]):
                    candidates.append(i)
        alternating = []
        for i in candidates:
            if alternating and (error[i] > 0.0) == (error[alternating[-1]] > 0.0):
                if abs(error[i]) > abs(error[alternating[-1]]):
                    alternating[-1] = i
            else:
                alternating.append(i)
        while len(alternating) > r:
            if abs(error[alternating[0]]) < abs(error[alternating[-1]]):
                alternating.pop(0)
            else:
                alternating.pop()
        return alternating

    def filled(points):
        """The points with the widest gaps filled up to r points: early
        iterations of long kernels may show an extremum or two fewer than
        needed, and any r distinct points let the exchange go on."""
        points = list(points)
        while len(points) < r:
            bounds = [-1] + points + [len(grid)]
            gap = max(range(len(bounds) - 1), key=lambda j: bounds[j + 1] - bounds[j])
            points.insert(gap, (bounds[gap] + bounds[gap + 1] + 1) // 2)
        return points

    ext = [int(round(i * (len(grid) - 1) / (r - 1))) for i in range(r)]

    for _ in range(max_iterations):
        xs = [grid[i] for i in ext]
        # Barycentric weights 1 / prod(x_k - x_j), in logarithms so that long
        # kernels neither overflow nor underflow; the common scale cancels.
        logs = [-sum(math.log(abs(xs[k] - xs[j])) for j in range(r) if j != k) for k in range(r)]
        top = max(logs)
        bary = [(-1.0 if k % 2 else 1.0) * math.exp(v - top) for k, v in enumerate(logs)]
        num = sum(bary[k] * desired[ext[k]] for k in range(r))
        den = sum(bary[k] * (-1.0 if k % 2 else 1.0) / weight[ext[k]] for k in range(r))
        delta = num / den
        # Interpolate A through the first r - 1 extremals (the last one only
        # sets delta).
        values = [desired[ext[k]] - (-1.0 if k % 2 else 1.0) * delta / weight[ext[k]] for k in range(r - 1)]
        nodes = list(zip([bary[k] * (xs[k] - xs[r - 1]) for k in range(r - 1)], xs[:r - 1], values))

        def amplitude(x):
            top_sum = bottom_sum = 0.0
            for b, xk, v in nodes:
                d = x - xk
                if d == 0.0:
                    return v
                t = b / d
                top_sum += t * v
                bottom_sum += t
            return top_sum / bottom_sum

        error = [weight[i] * (desired[i] - amplitude(grid[i])) for i in range(len(grid))]
        alternating = extremals(error)
        peak = max(abs(error[i]) for i in alternating)
        if len(alternating) == r and (peak - abs(delta)) <= tolerance * peak:
            break
        ext = filled(alternating)
    else:
        raise RuntimeError("Remez exchange did not converge for %d taps" % taps)

    # The taps from A sampled at the N = taps DFT frequencies (inverse DFT of
    # a real, even spectrum).
    samples = [amplitude(math.cos(2.0 * math.pi * k / taps)) for k in range(m + 1)]
    h = [0.0] * taps
    for n in range(m + 1):
        s = samples[0]
        for k in range(1, m + 1):
            s += 2.0 * samples[k] * math.cos(2.0 * math.pi * k * n / taps)
        h[m + n] = h[m - n] = s / taps
    return h


def fir_kernel(factor):
    base_nyquist = 0.5 / factor
    taps = remez_lowpass(48 * factor + 1, FIR_PASS_EDGE * base_nyquist, FIR_STOP_EDGE * base_nyquist,
                         FIR_PASS_WEIGHT)
    scale = FIR_DC_GAIN / sum(taps)
    return [t * scale for t in taps]


def check_fir_kernel(factor, kernel):
    """Fails the run unless the float-rounded kernel meets its stated
    figures: -25 dB or lower at the base-rate Nyquist frequency and at least
    81 dB down from 1.05 of it up to the high-rate Nyquist frequency."""
    taps = [float(fmt(v)[:-1]) for v in kernel]
    mid = (len(taps) - 1) // 2

    def gain_db(fraction):
        w = 2.0 * math.pi * fraction * 0.5 / factor
        a = taps[mid] + 2.0 * sum(taps[mid + k] * math.cos(w * k) for k in range(1, mid + 1))
        return 20.0 * math.log10(max(abs(a), 1e-300))

    points = 8 * len(taps)
    worst = max(gain_db(1.05 + (factor - 1.05) * i / points) for i in range(points + 1))
    nyquist = gain_db(1.0)
    if worst > -81.0 or nyquist > -25.0:
        raise RuntimeError("FIR kernel for factor %d: %.2f dB at the base-rate Nyquist frequency, "
                           "stop band %.2f dB" % (factor, nyquist, worst))


def fmt(v):
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = []
    out.append("// Generated by tools/gen_oversampler_tables.py; do not edit by hand.\n")
    out.append('#include "tables/OversamplerTables.h"\n\nnamespace Quilvane::dsp::tables\n{\nnamespace\n{\n')
    for f in FACTORS:
        k = fir_kernel(f)
        check_fir_kernel(f, k)
        out.append("const float kFirKernel%d[%d] = {\n" % (f, len(k)))
        for i in range(0, len(k), 6):
            out.append("    " + ", ".join(fmt(v) for v in k[i:i + 6]) + ",\n")
        out.append("};\n")
    for f in FACTORS:
        gain, sections = cheby2_sections(f)
        out.append("const OversamplerSection kCheby2Sections%d[8] = {\n" % f)
        for b1, (a1, a2) in sections:
            out.append("    {%s, %s, %s},\n" % (fmt(b1), fmt(a1), fmt(a2)))
        out.append("};\n")
    for f, (gain, dens, lat) in SECOND_TABLE.items():
        out.append("const OversamplerSection kCheby1Sections%d[%d] = {\n" % (f, len(dens)))
        for a1, a2 in dens:
            out.append("    {2.0f, %s, %s},\n" % (fmt(a1), fmt(a2)))
        out.append("};\n")
    out.append("} // namespace\n\n")
    out.append("const OversamplerFirEntry kOversamplerFirKernels[kOversamplerTableFactors] = {\n")
    for f in FACTORS:
        out.append("    {%d, kFirKernel%d, %d},\n" % (f, f, 48 * f + 1))
    out.append("};\n\n")
    out.append("const OversamplerIirEntry kOversamplerIirFilters[kOversamplerTableFactors] = {\n")
    for f in FACTORS:
        gain, _ = cheby2_sections(f)
        out.append("    {%d, %s, kCheby2Sections%d, 8, %d},\n" % (f, fmt(gain), f, IIR_LATENCY[f]))
    out.append("};\n\n")
    out.append("const OversamplerIirEntry kOversamplerReducedRateFilters[kOversamplerReducedRateFactors] = {\n")
    for f, (gain, dens, lat) in SECOND_TABLE.items():
        out.append("    {%d, %s, kCheby1Sections%d, %d, %d},\n" % (f, fmt(gain), f, len(dens), lat))
    out.append("};\n} // namespace Quilvane::dsp::tables\n")
    path = os.path.join(root, "dsp", "src", "tables", "OversamplerTables.cpp")
    with open(path, "w") as fh:
        fh.write("".join(out))


if __name__ == "__main__":
    main()
