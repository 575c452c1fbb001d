#!/usr/bin/env python3
"""Tests of tools/on_display.sh: the display it picks beside other servers, a server that fails to
start, and a server that ends under its command. Each case works on displays of its own, far above
the ones the suite's servers take."""
import os
import shutil
import subprocess
import sys
import tempfile
import itertools
import time
import unittest

sys.dont_write_bytecode = True
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "on_display.sh")
XVFB = shutil.which("Xvfb")
# With CI set, a missing server fails the run instead of skipping it.
if XVFB is None and os.environ.get("CI"):
    sys.exit("on_display_test.py: no Xvfb")

# Ten displays a case, ten cases a process.
BASE = 20000 + (os.getpid() % 1000) * 100
CASES = itertools.count()


def run(first, command, **env):
    environment = dict(os.environ, ORVELLA_DISPLAY_FIRST=str(first))
    environment.update(env)
    return subprocess.run(["bash", SCRIPT] + command, env=environment, capture_output=True, text=True, timeout=120)


@unittest.skipIf(XVFB is None, "no Xvfb")
class OnDisplay(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.first = BASE + 10 * next(CASES)

    def server(self, number):
        """Another suite's server on the display, taken by its sockets (no lock file)."""
        ready = os.path.join(self.folder, "ready-%d" % number)
        with open(ready, "w") as out:
            process = subprocess.Popen([XVFB, ":%d" % number, "-displayfd", "1", "-nolisten", "tcp"], stdout=out,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        for _ in range(600):
            with open(ready) as answer:
                if answer.read().strip() == str(number):
                    return
            time.sleep(0.05)
        self.fail("no server on :%d" % number)

    def fake_server(self, failures):
        """An Xvfb on the PATH that fails its first `failures` starts (all, with None), noting the
        display of each start, then starts the real server."""
        folder = os.path.join(self.folder, "bin")
        os.makedirs(folder)
        starts = os.path.join(self.folder, "starts")
        with open(os.path.join(folder, "Xvfb"), "w") as fake:
            fake.write("#!/bin/sh\n"
                       "echo \"$1\" >>%s\n"
                       "if [ %d -lt 0 ] || [ $(wc -l <%s) -le %d ]; then\n"
                       "  echo '(EE) ' >&2; echo 'Fatal server error:' >&2; echo '(EE) no screens found(EE) ' >&2\n"
                       "  exit 1\n"
                       "fi\n"
                       "exec %s \"$@\"\n" % (starts, -1 if failures is None else failures, starts,
                                              0 if failures is None else failures, XVFB))
        os.chmod(os.path.join(folder, "Xvfb"), 0o755)
        return folder + os.pathsep + os.environ["PATH"], starts

    def test_a_display_another_server_holds_is_passed_by(self):
        self.server(self.first)
        result = run(self.first, ["sh", "-c", "echo $DISPLAY"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreater(int(result.stdout.strip().lstrip(":")), self.first)

    def test_a_display_whose_lock_file_names_a_running_process_is_passed_by(self):
        lock = "/tmp/.X%d-lock" % self.first
        with open(lock, "x") as out:
            out.write("%10d\n" % os.getpid())
        self.addCleanup(os.remove, lock)
        result = run(self.first, ["sh", "-c", "echo $DISPLAY"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreater(int(result.stdout.strip().lstrip(":")), self.first)
        with open(lock) as kept:
            self.assertEqual(kept.read(), "%10d\n" % os.getpid())

    def test_a_lock_file_left_by_an_ended_process_names_the_server_while_the_command_runs(self):
        lock = "/tmp/.X%d-lock" % self.first
        ended = subprocess.Popen(["true"])
        ended.wait()
        with open(lock, "x") as out:
            out.write("%10d\n" % ended.pid)
        os.chmod(lock, 0o444)
        self.addCleanup(lambda: os.path.exists(lock) and os.remove(lock))
        result = run(self.first, ["sh", "-c", "echo $DISPLAY; cat /proc/$(tr -dc 0-9 </tmp/.X${DISPLAY#:}-lock)/comm"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), [":%d" % self.first, "Xvfb"])
        self.assertFalse(os.path.exists(lock))

    @unittest.skipIf(shutil.which("xvfb-run") is None or shutil.which("xauth") is None, "no xvfb-run")
    def test_xvfb_run_passes_by_the_display_while_the_command_runs(self):
        # xvfb-run -a skips displays by their lock files only; without one it starts a server on
        # the display, which fails, and after ten such failures it runs its command on no server.
        errors = os.path.join(self.folder, "xvfb-run.log")
        result = run(self.first, ["sh", "-c", "cat /tmp/.X${DISPLAY#:}-lock; echo $DISPLAY; "
                                  "xvfb-run -a -n ${DISPLAY#:} -e %s sh -c 'echo $DISPLAY'" % errors])
        self.assertEqual(result.returncode, 0, result.stderr)
        pid, own, inner = result.stdout.split()
        self.assertNotEqual(inner, own)
        with open(errors) as log:
            self.assertNotIn("server already running", log.read())
        self.assertFalse(os.path.exists("/tmp/.X%s-lock" % own.lstrip(":")))
        self.assertFalse(os.path.exists("/proc/%s" % pid))

    def test_a_server_that_fails_to_start_is_tried_again_on_the_next_display(self):
        path, starts = self.fake_server(2)
        result = run(self.first, ["sh", "-c", "echo $DISPLAY"], PATH=path)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(starts) as tried:
            displays = tried.read().split()
        self.assertEqual(displays, [":%d" % (self.first + k) for k in range(3)])
        self.assertEqual(result.stdout.strip(), displays[-1])

    def test_no_server_starting_fails_and_says_why(self):
        path, starts = self.fake_server(None)
        ran = os.path.join(self.folder, "ran")
        result = run(self.first, ["touch", ran], PATH=path, ORVELLA_DISPLAY_TRIES="3")
        self.assertEqual(result.returncode, 1)
        self.assertFalse(os.path.exists(ran))
        with open(starts) as tried:
            self.assertEqual(len(tried.read().split()), 3)
        self.assertIn("on_display.sh: no virtual X server started: 3 failed to start", result.stderr)
        for k in range(3):
            self.assertIn(":%d: the server ended (status 1), saying:" % (self.first + k), result.stderr)
        self.assertEqual(result.stderr.count("no screens found"), 3)

    def test_a_server_ending_under_its_command_is_reported(self):
        # The command ends its own server (the script's other child) and fails.
        end_server = ("import os, signal, sys, time\n"
                      "for entry in os.listdir('/proc'):\n"
                      "    try:\n"
                      "        fields = open('/proc/%s/stat' % entry).read().split()\n"
                      "    except (OSError, ValueError):\n"
                      "        continue\n"
                      "    if fields[1] == '(Xvfb)' and int(fields[3]) == os.getppid():\n"
                      "        os.kill(int(entry), signal.SIGTERM)\n"
                      "time.sleep(0.5)\n"
                      "sys.exit(3)\n")
        result = run(self.first, [sys.executable, "-c", end_server])
        self.assertEqual(result.returncode, 3)
        self.assertIn("on_display.sh: the virtual X server of display :%d ended while the command ran" % self.first,
                      result.stderr)

    def test_the_commands_status_is_the_scripts(self):
        result = run(self.first, ["sh", "-c", "exit 7"])
        self.assertEqual(result.returncode, 7, result.stderr)
        self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
