#!/usr/bin/env python3
"""The main job's demo render (tools/render_demo.sh) and the benchmarks' runs
(tools/bench.sh) leave a user's home and temporary folder as they found them.

Each runs with a private HOME and TMPDIR of this test's own (a few files put
there beforehand stand for what a user already has); afterwards both hold
exactly what they held before: nothing under ~/.local/share, ~/.config or the
temporary folder, however much the plug-in and the benchmarks write for
themselves (the benchmarks may use the user's cache, ~/.cache, as a user's
later runs do). The benchmarks checked are those that write files (the plug-in's
user data at its first start, a log configuration, a decoded sample file);
the sanitizer trees build them for this test.

    scratch_use_test.py SOURCE_DIR BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = ""
TREE = ""
BENCHES = ["bench_InstanceStartBench", "bench_LogBench", "bench_SampleViewBench"]


def listing(folder):
    """Every path under `folder` (relative), with a file's size: what a run may not change."""
    found = {}
    for parent, dirs, files in os.walk(folder):
        for name in dirs:
            found[os.path.relpath(os.path.join(parent, name), folder)] = "dir"
        for name in files:
            path = os.path.join(parent, name)
            found[os.path.relpath(path, folder)] = os.lstat(path).st_size
    return found


class ScratchUse(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="scratch-use-", dir=os.environ.get("ORVELLA_TEST_TMP") or TREE)
        self.home = os.path.join(self.scratch, "home")
        self.tmp = os.path.join(self.scratch, "tmp")
        self.out = os.path.join(self.scratch, "out")
        for folder in (self.home, self.tmp, self.out, os.path.join(self.home, ".local", "share", "Other")):
            os.makedirs(folder)
        # What a user has already: kept as it is.
        with open(os.path.join(self.home, ".local", "share", "Other", "notes.txt"), "w") as f:
            f.write("the user's own\n")
        with open(os.path.join(self.tmp, "someone-else.txt"), "w") as f:
            f.write("another program's\n")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update(HOME=self.home, TMPDIR=self.tmp)
        self.env.pop("ORVELLA_TEST_TMP", None)
        self.before = (listing(self.home), listing(self.tmp))

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def require_benches(self):
        """The tree has the benchmarks (the sanitizer trees build them); with CI set, a tree that lacks them fails."""
        missing = [b for b in BENCHES if not os.access(os.path.join(TREE, "bench", b), os.X_OK)]
        if missing:
            if os.environ.get("CI"):
                self.fail("the tree lacks %s" % ", ".join(missing))
            self.skipTest("the tree lacks %s" % ", ".join(missing))

    def run_tool(self, command):
        result = subprocess.run(command, env=self.env, cwd=self.out, capture_output=True, text=True, timeout=900)
        self.assertEqual(result.returncode, 0, "%s failed:\n%s\n%s" % (command[1], result.stdout, result.stderr))
        return result.stdout

    def assert_left_alone(self, what, caches_too=True):
        home, tmp = listing(self.home), listing(self.tmp)
        if not caches_too:
            # The user's cache stays the user's (the GL driver's compiled shaders are meant to be
            # found again there, and without a runtime folder the desktop's settings library keeps
            # its cache there too): only the data and configuration folders count.
            home = {k: v for k, v in home.items() if k != ".cache" and not k.startswith(".cache/")}
        self.assertEqual(home, self.before[0], "%s changed the home folder" % what)
        self.assertEqual(tmp, self.before[1], "%s changed the temporary folder" % what)

    def test_demo_render_writes_its_file_and_nothing_else(self):
        host = os.path.join(TREE, "tools", "vst3host", "orvella-vst3host")
        bundle = os.path.join(TREE, "bundles", "Orvella.vst3")
        if not (os.access(host, os.X_OK) and os.path.isdir(bundle)):
            self.skipTest("no host or bundle in %s" % TREE)
        demo = os.path.join(self.out, "demo.wav")
        printed = self.run_tool(["bash", os.path.join(SOURCE, "tools", "render_demo.sh"), host, bundle, demo])
        self.assertIn("demo: " + demo, printed)
        # It sounded: sox reads it, and its RMS level is well above silence.
        stats = subprocess.run(["sox", demo, "-n", "stats"], capture_output=True, text=True).stderr
        rms = [line.split()[-1] for line in stats.splitlines() if line.startswith("RMS lev dB")]
        self.assertTrue(rms and rms[0] not in ("-inf", "-nan") and float(rms[0]) > -50.0, stats)
        self.assertEqual(sorted(os.listdir(self.out)), ["demo.wav"])
        self.assert_left_alone("the demo render")

    def test_benchmarks_that_write_files_leave_home_and_tmp_alone(self):
        self.require_benches()
        pattern = "^(%s)$" % "|".join(BENCHES)
        printed = self.run_tool(["bash", os.path.join(SOURCE, "tools", "bench.sh"), "--no-build", "--tree", TREE,
                                 "--min-time", "0.01", pattern])
        self.assertIn("bench.sh: %d programs run, 0 failed" % len(BENCHES), printed)
        # The instance benchmarks really ran (their first instance installs the factory content).
        self.assertIn("BM_InstanceStart", printed)
        self.assertIn("BM_InstanceStartWithState", printed)
        self.assert_left_alone("the benchmarks", caches_too=False)
        self.assertFalse(os.path.exists(os.path.join(TREE, "bench-scratch")), "bench.sh left its scratch root")

    def test_benchmarks_run_directly_keep_to_a_folder_of_their_own(self):
        """Run without tools/bench.sh, in the user's own HOME and TMPDIR, as a developer runs one."""
        self.require_benches()
        for bench in BENCHES:
            command = [os.path.join(TREE, "bench", bench), "--benchmark_min_time=0.01"]
            if bench == "bench_SampleViewBench" and not self.env.get("DISPLAY"):
                command = ["bash", os.path.join(SOURCE, "tools", "on_display.sh")] + command
            self.run_tool(command)
            self.assert_left_alone(bench, caches_too=False)


if __name__ == "__main__":
    SOURCE, TREE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
