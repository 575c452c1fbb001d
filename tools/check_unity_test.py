#!/usr/bin/env python3
"""Tests of tools/check_unity.py on small batched libraries written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_unity.py")


class SharedFileLocalNames(unittest.TestCase):
    # (case, files of one batched library, names the checker must report)
    CASES = [
        ("unnamed-namespace functions of one name and other parameters",
         {"a.cpp": "namespace n {\nnamespace\n{\nint Round(double v) { return int(v); }\n}\n}\n",
          "b.cpp": "namespace n {\nnamespace {\nfloat Round(float v);\n}\nvoid f() {}\n}\n"},
         ["Round"]),
        ("static functions and a macro",
         {"a.cpp": "#define QV_NAME \"a\"\nstatic std::string TagOf(const Node* node)\n{\n  return {};\n}\n",
          "b.cpp": "#define QV_NAME \"b\"\nstatic std::string_view TagOf(const Node* n) { return {}; }\n"},
         ["QV_NAME", "TagOf"]),
        ("a macro undefined after its last definition stays in its file; one defined again does not",
         {"a.cpp": "#define QV_VIEW A\n#define QV_TABLE TA\nX(QV_VIEW)\n#undef QV_VIEW\n#undef QV_TABLE\n"
                   "#define QV_TABLE TB\n",
          "b.cpp": "#define QV_VIEW B\n#define QV_TABLE TB\nX(QV_VIEW)\n#undef QV_VIEW\n"},
         ["QV_TABLE"]),
        ("variables, types and aliases fail to compile: not reported",
         {"a.cpp": "namespace {\nconstexpr double kMax = 1.0;\nusing Node = int;\nstruct Row { int a; };\n"
                   "const std::vector<int> kRoles{1, 2};\nauto kLambda = [](int x) { return x; };\n}\n",
          "b.cpp": "namespace {\nconstexpr double kMax = 2.0;\nusing Node = int;\nstruct Row { int b; };\n"
                   "const std::vector<int> kRoles{3};\nauto kLambda = [](int x) { return x; };\n}\n"},
         []),
        ("functions of named namespaces, members and text in strings and comments are not file-local",
         {"a.cpp": "namespace n {\nint Shared(int v) { return v; }\nint Row::Size() const { return 0; }\n"
                   "// static int Commented(int);\nconst char* t = \"static int Quoted(int);\";\n}\n",
          "b.cpp": "namespace n {\nint Shared(int v);\nint Row::Size() const;\n"
                   "/* static int Commented(int); */\nconst char* u = R\"x(static int Quoted(int);)x\";\n}\n"},
         []),
        ("a function defined in a function's body is not reported",
         {"a.cpp": "namespace {\nvoid Outer() {\n  auto Inner = [] {};\n  struct L { static void Inner() {} };\n}\n}\n",
          "b.cpp": "namespace {\nvoid Other() {\n  struct L { static void Inner() {} };\n}\n}\n"},
         []),
        ("static assertions at namespace level are not functions",
         {"a.cpp": "namespace {\nstatic_assert(sizeof(int) == 4, \"int\");\n}\n",
          "b.cpp": "namespace n {\nnamespace {\nstatic_assert(sizeof(float) == 4);\n}\n}\n"},
         []),
    ]

    def test_cases(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                lines = []
                for name, text in files.items():
                    path = os.path.join(root, name)
                    with open(path, "w", encoding="utf-8") as out:
                        out.write(text)
                    lines.append(f"lib\t{path}\n")
                listing = os.path.join(root, "list.txt")
                with open(listing, "w", encoding="utf-8") as out:
                    out.writelines(lines)
                result = subprocess.run([sys.executable, CHECKER, listing], capture_output=True, text=True)
                reported = sorted(line.split("'")[1] for line in result.stdout.splitlines() if line.startswith("lib:"))
                self.assertEqual(reported, expected, result.stdout)
                self.assertEqual(result.returncode, 1 if expected else 0, result.stdout)

    def test_files_of_different_libraries_may_share_names(self):
        with tempfile.TemporaryDirectory() as root:
            a, b = os.path.join(root, "a.cpp"), os.path.join(root, "b.cpp")
            for path in (a, b):
                with open(path, "w", encoding="utf-8") as out:
                    out.write("namespace {\nint Round(double v) { return int(v); }\n}\n")
            listing = os.path.join(root, "list.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write(f"one\t{a}\ntwo\t{b}\n")
            result = subprocess.run([sys.executable, CHECKER, listing], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
