#!/usr/bin/env python3
"""A small client of the instrument's text console, as a test script uses it.

  console.py SOCKET_PATH COMMAND...

Sends every command as one frame that asks for a reply and writes each reply
to the standard output followed by the record separator (0x1E). A frame is a
4-byte length in host byte order, then "source:<name>\\nreply:1\\nmessage:<text>".
"""
import socket
import struct
import sys
import time


def read_exactly(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise ConnectionError("the console closed the connection")
        data += chunk
    return data


def connect(path, seconds=5, timeout=20):
    """A connection to the console at `path`; a console that has just been built takes its
    endpoint over within a few passes, so connecting is tried again for `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.settimeout(timeout)
        try:
            connection.connect(path)
            return connection
        except OSError:
            connection.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def ask(connection, command):
    """The console's reply to one command line."""
    text = b"source:cli\nreply:1\nmessage:" + command.encode()
    connection.sendall(struct.pack("=I", len(text)) + text)
    (length,) = struct.unpack("=I", read_exactly(connection, 4))
    frame = read_exactly(connection, length)
    return frame.partition(b"\nmessage:")[2]


def main():
    path, commands = sys.argv[1], sys.argv[2:]
    connection = connect(path)
    out = sys.stdout.buffer
    for command in commands:
        out.write(ask(connection, command) + b"\x1e")
    out.flush()

if __name__ == "__main__":
    main()
