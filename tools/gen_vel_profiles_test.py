#!/usr/bin/python3
"""The committed factory velocity profiles are what tools/gen_vel_profiles.py
writes, xmllint accepts each of them, and each holds its points left to right
inside the unit square with six decimals."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FACTORY = os.path.join(HERE, "..", "orvella", "resources", "vel_profiles", "Factory")
POINT = re.compile(r'^\t<velocity-curve-point x="(\d\.\d{6})" y="(\d\.\d{6})"/>$')


class FactoryProfiles(unittest.TestCase):
    def test_the_committed_files_are_current(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(HERE, "gen_vel_profiles.py"), "--out", out], check=True)
            written = sorted(os.listdir(out))
            self.assertEqual(written, sorted(os.listdir(FACTORY)))
            for name in written:
                with open(os.path.join(out, name), "rb") as a, open(os.path.join(FACTORY, name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)

    def test_every_profile_is_well_formed_with_ordered_points(self):
        names = sorted(os.listdir(FACTORY))
        self.assertEqual(names, ["Hard.vel", "Linear.vel", "S-Curve.vel", "Soft.vel"])
        xmllint = shutil.which("xmllint")
        if xmllint is None:
            if os.environ.get("CI"):
                self.fail("xmllint is missing")
            self.skipTest("xmllint is missing")
        for name in names:
            path = os.path.join(FACTORY, name)
            subprocess.run([xmllint, "--noout", path], check=True)
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertEqual(lines[:2], ['<?xml version="1.0" encoding="utf-8"?>', "<rootnode>"], name)
            self.assertEqual(lines[-1], "</rootnode>", name)
            points = [tuple(float(v) for v in POINT.match(line).groups()) for line in lines[2:-1]]
            self.assertGreaterEqual(len(points), 2, name)
            self.assertEqual((points[0], points[-1]), ((0.0, 0.0), (1.0, 1.0)), name)
            xs = [x for x, _ in points]
            self.assertEqual(xs, sorted(set(xs)), name)
            self.assertTrue(all(0.0 <= y <= 1.0 for _, y in points), name)


if __name__ == "__main__":
    unittest.main()
