#!/usr/bin/python3
"""Writes the factory velocity-curve profiles of the first-generation velocity
curve browser, orvella/resources/vel_profiles/Factory/<name>.vel.

Run from anywhere:  /usr/bin/python3 tools/gen_vel_profiles.py [--out DIR]
(plain Python 3; without --out it rewrites the files in the source tree).

A profile is an XML document: a "rootnode" holding one "velocity-curve-point"
per curve point, left to right, with "x" (0 left, 1 right) and "y" (0 bottom,
1 top) printed with six decimals, one point a line indented by one tab.
"""

import argparse
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "orvella", "resources", "vel_profiles", "Factory")


def curve(shape, count):
    """`count` points of y = shape(x) over x in [0, 1], ends included."""
    return [(i / (count - 1), min(1.0, max(0.0, shape(i / (count - 1))))) for i in range(count)]


PROFILES = {
    "Linear": [(0.0, 0.0), (1.0, 1.0)],
    # Soft: quiet playing already loud; hard: loud only when struck hard.
    "Soft": curve(lambda x: math.sqrt(x), 5),
    "Hard": curve(lambda x: x * x, 5),
    "S-Curve": curve(lambda x: 0.5 - 0.5 * math.cos(math.pi * x), 7),
}


def document(points):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<rootnode>"]
    lines += ['\t<velocity-curve-point x="%.6f" y="%.6f"/>' % (x, y) for x, y in points]
    lines.append("</rootnode>")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DEFAULT_OUT)
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)
    for name, points in PROFILES.items():
        with open(os.path.join(out, name + ".vel"), "w", encoding="utf-8", newline="\n") as f:
            f.write(document(points))


if __name__ == "__main__":
    main()
