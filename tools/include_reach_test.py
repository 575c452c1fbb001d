#!/usr/bin/env python3
"""Tests of tools/include_reach.py on a small tree and compile database written for the run."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_reach.py")
COMPILER = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")


@unittest.skipIf(COMPILER is None, "no C++ compiler")
class Reach(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        files = {
            "inc/Heavy.h": "#pragma once\n#include <vector>\nstruct Heavy { std::vector<int> v; };\n",
            "inc/Face.h": "#pragma once\n#include \"Heavy.h\"\n",
            "inc/Light.h": "#pragma once\nstruct Heavy;\n",
            "inc/Pch.h": "#pragma once\n#include \"Heavy.h\"\n",
            # through another header, directly, and not at all
            "src/a.cpp": "#include \"Face.h\"\n",
            "src/b.cpp": "#include \"Heavy.h\"\n",
            "src/c.cpp": "#include \"Light.h\"\n",
            "src/d.cpp": "#include \"Light.h\"\n",
        }
        for name, text in files.items():
            path = os.path.join(self.folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        src = os.path.join(self.folder, "src")
        build = os.path.join(self.folder, "build")
        os.makedirs(os.path.join(build, "Unity"))
        # c.cpp and d.cpp are compiled as one unity batch; b.cpp is also in a second target.
        unity = os.path.join(build, "Unity", "unity_0_cxx.cxx")
        with open(unity, "w") as out:
            out.write(f'#include "{src}/c.cpp"\n#include "{src}/d.cpp"\n')
        flags = f"-I{self.folder}/inc -std=c++17"
        pch = f"-include {self.folder}/inc/Pch.h"  # reaches Heavy.h for every source of the target
        entries = [(f"{src}/a.cpp", ""), (f"{src}/b.cpp", pch), (f"{src}/b.cpp", ""), (unity, pch)]
        database = [{"directory": build, "file": f,
                     "command": f"{COMPILER} {flags} {extra} -o x.o -c {f}"} for f, extra in entries]
        with open(os.path.join(build, "compile_commands.json"), "w") as out:
            json.dump(database, out)
        self.build = build

    def run_tool(self, *args):
        result = subprocess.run([sys.executable, TOOL, "--build", self.build, *args],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split("\t") for line in result.stdout.splitlines())

    def test_counts_each_source_once_without_the_precompiled_header(self):
        # (header, sources reaching it)
        cases = [("Heavy.h", 2), ("inc/Face.h", 1), ("Light.h", 2), ("Pch.h", 0)]
        counts = self.run_tool(*[header for header, _ in cases])
        for header, expected in cases:
            self.assertEqual(counts[header], f"{expected} translation units", header)

    def test_lines_of_a_header_preprocessed_alone(self):
        counts = self.run_tool("--lines", "--source", os.path.join(self.folder, "src", "a.cpp"), "Heavy.h",
                               "Light.h")
        heavy = int(counts["Heavy.h"].split()[0])
        light = int(counts["Light.h"].split()[0])
        self.assertLess(light, 20)
        self.assertGreater(heavy, 1000)


if __name__ == "__main__":
    unittest.main()
