#!/usr/bin/env python3
"""Tests of tools/check_layout.py on small source trees written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

# The checker is imported from the source tree; its bytecode is not written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layout  # noqa: E402


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class FoldersIncludingEachOther(unittest.TestCase):
    # (case, files of the repository, expected pairs as (tree, a, b))
    CASES = [
        ("one way only",
         {"dsp/src/low/Low.h": "#pragma once\n",
          "dsp/src/high/High.h": '#include "low/Low.h"\n',
          "dsp/src/high/High.cpp": '#include "high/High.h"\n#include "low/Low.h"\n'},
         []),
        ("two folders of the engine, through a source file",
         {"dsp/src/low/Low.h": "#pragma once\n",
          "dsp/src/low/Low.cpp": '#include "low/Low.h"\n#include "high/High.h"\n',
          "dsp/src/high/High.h": '#include "low/Low.h"\n'},
         [("dsp/src", "high", "low")]),
        ("two folders of the wrapper, one through a nested folder",
         {"wrapperlib/src/Preset/Data.cpp": '#include "VST3/standins/Catalog.h"\n',
          "wrapperlib/src/VST3/standins/Catalog.h": "#pragma once\n",
          "wrapperlib/src/VST3/State.cpp": '  #  include "Preset/Data.h"\n',
          "wrapperlib/src/Preset/Data.h": "#pragma once\n"},
         [("wrapperlib/src", "Preset", "VST3")]),
        ("an include relative to the including file",
         {"dsp/src/a/A.h": '#include "../b/B.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n'},
         [("dsp/src", "a", "b")]),
        ("a file beside the includer is found before one of the tree",
         {"dsp/src/a/b/B.h": "#pragma once\n",
          "dsp/src/a/A.h": '#include "b/B.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n'},
         []),
        ("headers outside the tree, system headers and files at the top count for nothing",
         {"dsp/src/a/A.h": '#include "Top.h"\n#include <b/B.h>\n#include "Missing.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n',
          "dsp/src/Top.h": '#include "b/B.h"\n#include "a/A.h"\n'},
         []),
        ("a commented-out include is no include",
         {"dsp/src/a/A.h": '// #include "b/B.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n'},
         []),
        ("each tree is checked on its own",
         {"dsp/src/a/A.h": '#include "b/B.h"\n',
          "dsp/src/b/B.h": "#pragma once\n",
          "wrapperlib/src/b/B.h": '#include "a/A.h"\n',
          "wrapperlib/src/a/A.h": "#pragma once\n"},
         []),
    ]

    def test_cases(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                found = [(tree, a, b) for tree, a, b, _ in
                         check_layout.folders_including_each_other(root)]
                self.assertEqual(expected, found)

    def test_the_command_names_the_lines_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"dsp/src/a/A.h": '#pragma once\n#include "b/B.h"\n',
                              "dsp/src/b/B.h": '#include "a/A.h"\n'})
            run = subprocess.run([sys.executable, check_layout.__file__, root],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(1, run.returncode)
            self.assertIn("dsp/src: a/ and b/ include each other", run.stdout)
            self.assertIn('dsp/src/a/A.h:2: #include "b/B.h"', run.stdout)
            self.assertIn('dsp/src/b/B.h:1: #include "a/A.h"', run.stdout)

    def test_the_command_passes_a_tree_that_points_one_way(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"dsp/src/a/A.h": '#include "b/B.h"\n',
                              "dsp/src/b/B.h": "#pragma once\n"})
            run = subprocess.run([sys.executable, check_layout.__file__, root],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(0, run.returncode, run.stdout)


if __name__ == "__main__":
    unittest.main()
