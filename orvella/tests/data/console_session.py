#!/usr/bin/env python3
"""A session with the command-line host's text console, as a test drives it.

  console_session.py HOST BUNDLE SOCKET_PATH WAV COMMAND...

Starts `HOST console BUNDLE --out WAV`, waits for its "console state=open"
line, connects to the console's socket and sends every command as one frame
that asks for a reply, then stops the host with SIGTERM and waits for it.

Two forms of a command are the session's own: "!sleep S" waits S seconds, and
"!until EXPECTED<US>COMMAND" (US: the unit separator, 0x1F) sends COMMAND
again every 0.2 s until its reply is EXPECTED, for at most a minute. Each
command, these included, gives one reply.

Writes the socket's permission bits (octal) and a record separator (0x1E),
then each reply followed by a record separator, a group separator (0x1D),
the host's standard output, a group separator and the host's exit status.
The frames are those of the wrapper's console client (console.py).
"""
import os
import signal
import stat
import subprocess
import sys
import threading
import time

# The console's frames as the wrapper's own console client writes and reads them (its
# compiled form is not written into the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "wrapperlib", "tests",
                                "data", "remote"))
from console import ask, connect  # noqa: E402


def main():
    host, bundle, path, wav, commands = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    process = subprocess.Popen([host, "console", bundle, "--out", wav], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=env)
    lines = []
    opened = threading.Event()

    def drain():
        for line in process.stdout:
            lines.append(line)
            if line.startswith(b"console\tstate=open"):
                opened.set()
        opened.set()

    reader = threading.Thread(target=drain)
    reader.start()
    out = sys.stdout.buffer
    try:
        # The host under the sanitizers takes its time to load the bundle.
        if not opened.wait(300) or process.poll() is not None:
            raise RuntimeError("the host did not open its console")
        connection = connect(path, seconds=30, timeout=120)
        out.write(b"%o\x1e" % stat.S_IMODE(os.stat(path).st_mode))
        for command in commands:
            if command.startswith("!sleep "):
                time.sleep(float(command[len("!sleep "):]))
                reply = b""
            elif command.startswith("!until "):
                expected, _, line = command[len("!until "):].partition("\x1f")
                until = time.monotonic() + 60
                reply = ask(connection, line)
                while reply != expected.encode() and time.monotonic() < until:
                    time.sleep(0.2)
                    reply = ask(connection, line)
            else:
                reply = ask(connection, command)
            out.write(reply + b"\x1e")
        connection.close()
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(300)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        reader.join()
    out.write(b"\x1d" + b"".join(lines) + b"\x1d" + str(process.returncode).encode())
    out.flush()


if __name__ == "__main__":
    main()
