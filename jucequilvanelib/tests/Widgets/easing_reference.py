#!/usr/bin/python3
"""Prints the reference table of EasingTest.cpp: each curve's formula
evaluated in single precision with numpy, at a few points in and out of
[0, 1]."""
import numpy as np

f = np.float32
PI = f(np.pi)
HALF_PI = f(np.pi / 2)
SIXTH_PI = f(np.pi / 6)
TWO_PI = f(2 * np.pi)
E13 = f(13 * np.pi / 2)
E26 = f(13 * np.pi)


def p2(x):
    return np.exp2(f(x))


def bounce(p):
    w = float(p)
    if w < 4.0 / 11.0:
        return f(7.5625) * p * p
    if w < 8.0 / 11.0:
        return (f(9.075) * p - f(9.9)) * p + f(3.4)
    if w < 9.0 / 10.0:
        return (f(12.066482) * p - f(19.635458)) * p + f(8.898061)
    return (f(10.8) * p - f(20.52)) * p + f(10.72)


def curve(c, t):
    one, two, half = f(1), f(2), f(0.5)
    if c == 1: return t * t
    if c == 2: return (two - t) * t
    if c == 3: return two * t * t if t < half else (f(4) - two * t) * t - one
    if c == 4: return t * t * t
    if c == 5: g = t - one; return g * g * g + one
    if c == 6:
        if t < half: return f(4) * t * t * t
        g = two * t - two; return half * g * g * g + one
    if c == 7: s = t * t; return s * s
    if c == 8: g = t - one; return (one - t) * g * (g * g) + one
    if c == 9:
        if t < half: return f(8) * t * t * t * t
        g = t - one; return one - f(8) * g * g * g * g
    if c == 10: return t * t * t * t * t
    if c == 11: g = t - one; return g * g * g * g * g + one
    if c == 12:
        if t < half: return f(16) * t * t * t * t * t
        g = two * t - two; return half * g * g * g * g * g + one
    if c == 13: return np.sin(t * HALF_PI - HALF_PI) + one
    if c == 14: return np.sin(t * HALF_PI)
    if c == 15: return half - half * np.cos(t * PI)
    if c == 16: return one - np.sqrt(one - t * t)
    if c == 17: return np.sqrt((two - t) * t)
    if c == 18:
        if t < half: return half - half * np.sqrt(one - f(4) * t * t)
        return half * np.sqrt((f(3) - two * t) * (two * t - one)) + half
    if c == 19: return t if t == 0 else p2(f(10) * t - f(10))
    if c == 20: return one if t == 1 else one - p2(f(-10) * t)
    if c == 21:
        if t == 0 or t == 1: return t
        if t < half: return half * p2(f(20) * t - f(10))
        return one - half * p2(f(10) - f(20) * t)
    if c == 22: return np.sin(E13 * t) * p2(f(10) * t - f(10))
    if c == 23: return np.sin(-E13 * t - E13) * p2(f(-10) * t) + one
    if c == 24:
        if t < half: return half * np.sin(E26 * t) * p2(f(20) * t - f(10))
        return half * np.sin(-E26 * t) * p2(f(10) - f(20) * t) + one
    if c == 25: return t * (t * t + np.sin(-SIXTH_PI * t))
    if c == 26: g = one - t; return g * (np.sin(PI * g) * (one / f(6)) - g * g) + one
    if c == 27:
        if t < half: d = two * t; return t * (d * d + np.sin(-TWO_PI * t))
        g = two - two * t; return one - half * g * (g * g - np.sin(PI * g))
    if c == 28: return one - bounce(one - t)
    if c == 29: return bounce(t)
    if c == 30:
        if t < half: return half - half * bounce(one - two * t)
        return half * bounce(two * t - one) + half
    return t


POINTS = [-0.5, 0.1, 0.25, 0.35, 0.5, 0.73, 0.9, 1.5, 2.0]
with np.errstate(all="ignore"):
    for c in range(1, 31):
        row = []
        for t in POINTS:
            v = f(curve(c, f(t)))
            row.append("kNaN" if np.isnan(v) else repr(float(v)) + "f")
        print("    {%d, {%s}}," % (c, ", ".join(row)))
