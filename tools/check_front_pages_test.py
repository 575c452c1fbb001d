#!/usr/bin/env python3
"""Tests of tools/check_front_pages.py on small repositories written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_front_pages  # noqa: E402

TOP = "add_subdirectory(alpha)\nadd_subdirectory(beta/inner)\nadd_subdirectory(tools/driver)\n" \
      "add_subdirectory(bench EXCLUDE_FROM_ALL)\n"


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def page(*lines):
    return "".join(line + "\n" for line in lines)


class FrontPages(unittest.TestCase):
    BASE = {"CMakeLists.txt": TOP,
            "alpha/src/core/Thing.h": "#pragma once\n",
            "alpha/src/core/deep/Spelling/words.txt": "",
            "alpha/tests/ThingTest.cpp": "",
            "beta/inner/CMakeLists.txt": "",
            "beta/README.md": page("# beta", "Uses `alpha/src/core/Thing.h`."),
            "docs/guide.md": ""}

    # (case, files over BASE, expected faults as (library, start of the fault))
    CASES = [
        ("names relative to the folder, its src/, the top, and a path's end",
         {"alpha/README.md": page("# alpha", "- `src/core/` and `core/Thing.h` (`Thing`)",
                                  "- `tests/ThingTest.cpp`, `docs/guide.md`, `Spelling/`, `deep/Spelling/words.txt`",
                                  "- `alpha/src/core/...`, `BaseThing`, `Orvella.vst3`")},
         []),
        ("patterns and placeholders are not names",
         {"alpha/README.md": page("# alpha", "`src/Thing*`, `tests/<Subject>Test.cpp`, `Register<Family>Widgets`",
                                  "`set(FOO bar)`, `https://example.org/x.h`")},
         []),
        ("a folder without a front page; the tools and benchmarks are no libraries",
         {},
         [("alpha", "has no README.md")]),
        ("a page of 50 lines is too long, one of 49 is not",
         {"alpha/README.md": page("# alpha", *["line"] * 49), "beta/README.md": page("# beta", *["line"] * 48)},
         [("alpha", "README.md has 50 lines")]),
        ("a missing file, a missing folder, a file named as a folder, a name that is only a word's end",
         {"alpha/README.md": page("# alpha", "`src/core/Gone.h`, `src/gone/`, `src/core/Thing.h/`, `ing.h`")},
         [("alpha", "README.md names `src/core/Gone.h`"), ("alpha", "README.md names `src/gone/`"),
          ("alpha", "README.md names `src/core/Thing.h/`"), ("alpha", "README.md names `ing.h`")]),
        ("a name below another library is looked for from the top only",
         {"alpha/README.md": page("# alpha", "`beta/inner/CMakeLists.txt`, `inner/CMakeLists.txt`")},
         [("alpha", "README.md names `inner/CMakeLists.txt`")]),
    ]

    def test_cases(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**self.BASE, **files})
                found = check_front_pages.faults(root)
                self.assertEqual(len(expected), len(found), found)
                for (library, start), (found_library, fault) in zip(expected, found):
                    self.assertEqual(library, found_library)
                    self.assertTrue(fault.startswith(start), fault)

    def test_the_libraries_are_those_the_top_adds(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, self.BASE)
            self.assertEqual(["alpha", "beta"], check_front_pages.library_folders(root))

    def test_the_command_names_each_fault_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**self.BASE, "alpha/README.md": page("# alpha", "`src/Missing.h`")})
            run = subprocess.run([sys.executable, check_front_pages.__file__, root],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(1, run.returncode)
            self.assertIn("alpha/: README.md names `src/Missing.h`, which does not exist", run.stdout)
            self.assertIn("1 fault(s)", run.stdout)

    def test_the_command_passes_true_short_pages(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**self.BASE, "alpha/README.md": page("# alpha", "`src/core/Thing.h`")})
            run = subprocess.run([sys.executable, check_front_pages.__file__, root],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(0, run.returncode, run.stdout)


if __name__ == "__main__":
    unittest.main()
