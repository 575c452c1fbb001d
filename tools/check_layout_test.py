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


def run_checker(root):
    return subprocess.run([sys.executable, check_layout.__file__, root],
                          capture_output=True, text=True, check=False)


class FoldersIncludingEachOther(unittest.TestCase):
    # (case, files of the repository, expected cycles as (tree, parts))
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
         [("dsp/src", ("high/", "low/"))]),
        ("two folders of the wrapper, one through a nested folder",
         {"wrapperlib/src/Preset/Data.cpp": '#include "VST3/standins/Catalog.h"\n',
          "wrapperlib/src/VST3/standins/Catalog.h": "#pragma once\n",
          "wrapperlib/src/VST3/State.cpp": '  #  include "Preset/Data.h"\n',
          "wrapperlib/src/Preset/Data.h": "#pragma once\n"},
         [("wrapperlib/src", ("Preset/", "VST3/"))]),
        ("an include relative to the including file",
         {"dsp/src/a/A.h": '#include "../b/B.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n'},
         [("dsp/src", ("a/", "b/"))]),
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
        ("a folder's own file and its sub-folder",
         {"jucequilvanelib/src/widgets/Slider.h": '#include "widgets/sliders/ISlider.h"\n',
          "jucequilvanelib/src/widgets/sliders/ISlider.h": "#pragma once\n",
          "jucequilvanelib/src/widgets/sliders/ISlider.cpp": '#include "widgets/PressHook.h"\n',
          "jucequilvanelib/src/widgets/PressHook.h": "#pragma once\n"},
         [("jucequilvanelib/src", ("widgets (own files)", "widgets/sliders/"))]),
        ("a family's own files, its features and its base below them: one way",
         {"jucequilvanelib/src/widgets/buttons/Buttons.cpp": '#include "widgets/buttons/features/WithIcon.h"\n'
                                                            '#include "widgets/buttons/common/IButton.h"\n',
          "jucequilvanelib/src/widgets/buttons/features/WithIcon.h": '#include "widgets/buttons/common/IButton.h"\n',
          "jucequilvanelib/src/widgets/buttons/common/IButton.h": '#include "widgets/common/DrawnControl.h"\n',
          "jucequilvanelib/src/widgets/common/DrawnControl.h": "#pragma once\n"},
         []),
        ("siblings deep down, named by their whole path",
         {"dsp/src/a/b/c/X.h": '#include "a/b/d/Y.h"\n',
          "dsp/src/a/b/d/Y.cpp": '#include "a/b/c/X.h"\n',
          "dsp/src/a/b/d/Y.h": "#pragma once\n"},
         [("dsp/src", ("a/b/c/", "a/b/d/"))]),
        ("files of sub-folders of two siblings make the siblings' cycle, not their own",
         {"dsp/src/a/x/X.h": '#include "b/y/Y.h"\n',
          "dsp/src/b/y/Y.h": '#include "a/z/Z.h"\n',
          "dsp/src/a/z/Z.h": "#pragma once\n"},
         [("dsp/src", ("a/", "b/"))]),
        ("a cycle of three folders, no two of which include each other",
         {"dsp/src/a/A.h": '#include "b/B.h"\n',
          "dsp/src/b/B.h": '#include "c/C.h"\n',
          "dsp/src/c/C.h": '#include "a/A.h"\n',
          "dsp/src/d/D.h": '#include "a/A.h"\n'},
         [("dsp/src", ("a/", "b/", "c/"))]),
        ("two cycles in one folder, each on its own",
         {"dsp/src/a/A.h": '#include "b/B.h"\n',
          "dsp/src/b/B.h": '#include "a/A.h"\n#include "c/C.h"\n',
          "dsp/src/c/C.h": '#include "d/D.h"\n',
          "dsp/src/d/D.h": '#include "c/C.h"\n'},
         [("dsp/src", ("a/", "b/")), ("dsp/src", ("c/", "d/"))]),
    ]

    def test_cases(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                found = [(tree, parts) for tree, parts, _ in check_layout.include_cycles(root)]
                self.assertEqual(expected, found)

    def test_the_command_names_the_lines_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"dsp/src/a/A.h": '#pragma once\n#include "b/B.h"\n',
                              "dsp/src/b/B.h": '#include "a/A.h"\n',
                              "dsp/src/c/d/D.h": '#include "c/C.h"\n',
                              "dsp/src/c/C.h": '#include "c/d/D.h"\n'})
            run = run_checker(root)
            self.assertEqual(1, run.returncode)
            self.assertIn("dsp/src: a/ and b/ include each other", run.stdout)
            self.assertIn('dsp/src/a/A.h:2: #include "b/B.h"', run.stdout)
            self.assertIn('dsp/src/b/B.h:1: #include "a/A.h"', run.stdout)
            self.assertIn("dsp/src: c (own files) and c/d/ include each other", run.stdout)
            self.assertIn("2 cycle(s)", run.stdout)

    def test_the_command_passes_a_tree_that_points_one_way(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"dsp/src/a/A.h": '#include "b/B.h"\n',
                              "dsp/src/b/B.h": "#pragma once\n",
                              "dsp/src/b/c/C.h": '#include "b/B.h"\n'})
            run = run_checker(root)
            self.assertEqual(0, run.returncode, run.stdout)

    def test_an_allowed_cycle_passes_and_an_entry_without_its_cycle_fails(self):
        cycle = ("wrapperlib/src", ("VST3 (own files)", "VST3/standins/"),
                 [("wrapperlib/src/VST3/standins/S.cpp", 3, '#include "VST3/C.h"')])
        gone = ("dsp/src", ("a/", "b/"))
        # (case, cycles found, allowed, failures, a line of the report)
        cases = [
            ("allowed", [cycle], {cycle[:2]}, 0, "VST3 (own files) and VST3/standins/ include each other (allowed)"),
            ("not allowed", [cycle], set(), 1, "VST3 (own files) and VST3/standins/ include each other"),
            ("allowed, and gone", [], {gone}, 1, "dsp/src: a/ and b/ no longer include each other"),
        ]
        for case, cycles, allowed, failures, line in cases:
            with self.subTest(case):
                lines, found = check_layout.verdict(cycles, allowed)
                self.assertEqual(failures, found)
                self.assertIn(line, "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
