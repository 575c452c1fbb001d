#!/usr/bin/env python3
"""tools/run_test.sh as the suite runs each test: the test's exit status is the script's, its scratch
folder goes when it passed and stays when it failed, and whatever the test leaves running when it ends
(or when the script is stopped) is stopped with it and named."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_test.sh")


def running(pid):
    """True while the process runs (a zombie not yet reaped does not count)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def wait_until(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class RunTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.pid_file = os.path.join(self.folder, "left.pid")
        self.scratch = os.path.join(self.folder, "scratch")
        os.makedirs(self.scratch)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.folder])

    def left_pid(self):
        self.assertTrue(wait_until(lambda: os.path.exists(self.pid_file) and os.path.getsize(self.pid_file) > 0))
        with open(self.pid_file) as file:
            return int(file.read())

    def run_script(self, command):
        environment = dict(os.environ, ORVELLA_TEST_TMP=self.scratch)
        return subprocess.run(["bash", SCRIPT, "bash", "-c", command], env=environment, capture_output=True,
                              text=True, timeout=60)

    def test_the_status_is_the_tests_and_the_scratch_folder_goes_only_when_it_passed(self):
        for command, status, kept in [("exit 0", 0, False), ("exit 3", 3, True), ("kill -SEGV $$", 139, True)]:
            with self.subTest(command=command):
                os.makedirs(self.scratch, exist_ok=True)
                run = self.run_script(command)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(os.path.isdir(self.scratch), kept)
                self.assertNotIn("left running", run.stderr)

    def test_what_the_test_leaves_running_is_stopped_and_named(self):
        # A child that outlives the test, as one forked while another thread held a lock would.
        for status in (0, 1):
            with self.subTest(status=status):
                run = self.run_script(f"sleep 300 & echo $! > {self.pid_file}; exit {status}")
                self.assertEqual(run.returncode, status)
                left = self.left_pid()
                self.assertTrue(wait_until(lambda: not running(left)), "the child the test left still runs")
                self.assertIn(f"stopped what the test left running: {left} (sleep 300", run.stderr)
                os.remove(self.pid_file)

    def test_a_child_that_left_the_tests_process_group_is_stopped_too(self):
        # timeout(1) puts itself and its command in a process group of their own, in the same session.
        run = self.run_script(f"timeout 100 sleep 301 & sleep 0.3; pgrep -n -x sleep > {self.pid_file}; exit 0")
        self.assertEqual(run.returncode, 0)
        left = self.left_pid()
        self.assertTrue(wait_until(lambda: not running(left)), "the child in a group of its own still runs")
        self.assertIn("stopped what the test left running", run.stderr)

    def test_the_test_hears_interrupts_and_reads_the_scripts_input(self):
        environment = dict(os.environ, ORVELLA_TEST_TMP=self.scratch)
        run = subprocess.run(["bash", SCRIPT, "bash", "-c", "read -r line; echo \"read $line\"; kill -INT $$; echo survived"],
                             env=environment, input="given\n", capture_output=True, text=True, timeout=60)
        self.assertIn("read given", run.stdout)
        self.assertNotIn("survived", run.stdout)
        self.assertEqual(run.returncode, 130)

    def test_a_stopped_script_stops_the_test_and_its_children(self):
        environment = dict(os.environ, ORVELLA_TEST_TMP=self.scratch)
        script = subprocess.Popen(["bash", SCRIPT, "bash", "-c", f"sleep 300 & echo $! > {self.pid_file}; wait"],
                                  env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left = self.left_pid()
        script.send_signal(signal.SIGTERM)
        self.assertEqual(script.wait(timeout=30), 143)
        self.assertTrue(wait_until(lambda: not running(left)), "the test's child still runs")
        self.assertTrue(os.path.isdir(self.scratch), "a stopped test keeps its scratch folder")


if __name__ == "__main__":
    unittest.main()
