#!/usr/bin/env python3
"""A test of the product's test program run as the suite runs it (tools/run_test.sh, a scratch folder
of its own, on a virtual X server): its controller keeps preferences and a preset library in the
user's data, and once the test passed nothing of them is left, neither in the scratch folder nor
anywhere in the home of the user who ran it. The virtual X server and the GL driver write nothing
there either (the server keeps its keymaps and lock in the machine's temporary folder, the driver's
shader cache is off, and neither the server nor the programs use fontconfig), so the whole home
stays empty.

usage: leaves_no_user_data_test.py SOURCE_DIR PROGRAM GTEST_FILTER"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SOURCE, PROGRAM, FILTER = sys.argv[1:4]
del sys.argv[1:4]


class LeavesNoUserData(unittest.TestCase):
    def test_a_passing_run_leaves_no_file_in_the_users_data_or_its_scratch_folder(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        home = os.path.join(folder, "home")
        data = os.path.join(home, ".local", "share")
        os.makedirs(data)
        scratch = os.path.join(folder, "scratch")
        environment = dict(os.environ, HOME=home, ORVELLA_TEST_TMP=scratch)
        # The data folder is the home's default one.
        environment.pop("XDG_DATA_HOME", None)
        run = subprocess.run(["bash", os.path.join(SOURCE, "tools", "run_test.sh"), "bash",
                              os.path.join(SOURCE, "tools", "on_display.sh"), PROGRAM,
                              "--gtest_filter=" + FILTER],
                             env=environment, capture_output=True, text=True, timeout=900)
        self.assertEqual(run.returncode, 0, run.stdout[-4000:] + run.stderr[-2000:])
        self.assertIn("[  PASSED  ] 1 test.", run.stdout)
        self.assertFalse(os.path.exists(scratch), "the scratch folder of a passing test goes")
        left = sorted(os.path.join(path, name) for path, _, names in os.walk(home) for name in names)
        self.assertEqual(left, [], "files the run left in the user's home")


if __name__ == "__main__":
    unittest.main()
