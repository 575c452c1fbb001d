#!/usr/bin/env python3
"""Tests of tools/code_order.py on small callgrind profiles written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

# The script is imported from the source tree; its bytecode is not written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_order  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "code_order.py")

# A profile as callgrind writes it with --compress-strings=no: the object and
# function lines hold until the next one; the line after calls= is the
# callee's inclusive cost.
LOAD = """version: 1
creator: callgrind-3.19.0
events: Ir
ob=/usr/lib/x86_64-linux-gnu/libc.so.6
fl=???
fn=memcpy
0 900
ob=/tmp/tree/bundles/Orvella.vst3/Contents/x86_64-linux/Orvella.so
fl=???
fn=_ZN4Load5FirstEv
0 10
cob=/usr/lib/x86_64-linux-gnu/libc.so.6
cfn=memcpy
calls=1 0
0 5000
fn=_ZN4Load6SecondEv
+3 40
fn=_ZN4Load7RecurseEv'2
0 30
fn=_ZN4Load7RecurseEv
0 5
fn=0x00000000001234a0
0 70
ob=/tmp/tree/bundles/Orvella.vst3/Contents/x86_64-linux/liborvellaProcessor.so
fn=_ZN6Engine7ProcessEv
0 800
"""
EDITOR = """version: 1
events: Ir
ob=/tmp/tree/bundles/Orvella.vst3/Contents/x86_64-linux/Orvella.so
fn=_ZN6Editor5PaintEv
0 9000
fn=_ZN4Load5FirstEv
0 1
fn=_ZN6Editor4OpenEv
0 20
"""


class CodeOrder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.profiles = {}
        for name, text in (("load", LOAD), ("editor", EDITOR)):
            path = os.path.join(self.folder.name, name + ".profile")
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            self.profiles[name] = path

    def tearDown(self):
        self.folder.cleanup()

    def order(self, object_name, *arguments):
        out = os.path.join(self.folder.name, "order")
        result = subprocess.run([sys.executable, SCRIPT, object_name, out, *arguments],
                                capture_output=True, text=True)
        if result.returncode != 0:
            return result.returncode, None
        with open(out, encoding="utf-8") as names:
            return 0, names.read().splitlines()

    def test_functions_of_the_object_only_and_their_own_instructions(self):
        costs = code_order.executed_functions(self.profiles["load"], "Orvella.so")
        # memcpy runs in another object; the call's 5000 are memcpy's, not First's;
        # the levels of a recursion are one function; code without a symbol is left out.
        self.assertEqual(costs, {"_ZN4Load5FirstEv": 10, "_ZN4Load6SecondEv": 40, "_ZN4Load7RecurseEv": 35})

    def test_lists(self):
        load, editor = self.profiles["load"], self.profiles["editor"]
        # (case, object, arguments, expected names in order)
        cases = [
            ("busiest first", "Orvella.so", [load],
             ["_ZN4Load6SecondEv", "_ZN4Load7RecurseEv", "_ZN4Load5FirstEv"]),
            ("the other library", "liborvellaProcessor.so", [load], ["_ZN6Engine7ProcessEv"]),
            ("profiles of one group summed", "Orvella.so", [load, editor],
             ["_ZN6Editor5PaintEv", "_ZN4Load6SecondEv", "_ZN4Load7RecurseEv", "_ZN6Editor4OpenEv",
              "_ZN4Load5FirstEv"]),
            ("a later group after, without the functions already placed", "Orvella.so", [load, "--then", editor],
             ["_ZN4Load6SecondEv", "_ZN4Load7RecurseEv", "_ZN4Load5FirstEv", "_ZN6Editor5PaintEv",
              "_ZN6Editor4OpenEv"]),
        ]
        for case, object_name, arguments, expected in cases:
            with self.subTest(case):
                self.assertEqual(self.order(object_name, *arguments), (0, expected))

    def test_refusals(self):
        load = self.profiles["load"]
        cases = [
            ("no profile", "Orvella.so", [], 2),
            ("a group after no first one", "Orvella.so", ["--then", load], 2),
            ("no function of the object ran", "Other.so", [load], 1),
        ]
        for case, object_name, arguments, status in cases:
            with self.subTest(case):
                self.assertEqual(self.order(object_name, *arguments)[0], status)


if __name__ == "__main__":
    unittest.main()
