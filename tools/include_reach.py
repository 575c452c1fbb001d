#!/usr/bin/env python3
"""How far headers reach, from a build tree's compile database.

  tools/include_reach.py HEADER...           the sources whose own includes reach each header
  tools/include_reach.py --list HEADER...    the same, naming each source
  tools/include_reach.py --lines HEADER...   the lines of each header preprocessed alone

A header is named by the end of its path ("VST3/BaseController.h"). Each source is
counted once, unity batches expanded into their sources, with its target's flags and
without the target's precompiled header (which would count for every source of it).
The includes come from the compiler itself (-M); --lines preprocesses a file holding
only `#include "HEADER"` with the flags of --source's target (-E).
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def compile_args(entry):
    """The entry's compiler and flags: no output, dependency file, precompiled header or source."""
    command = entry.get("command") or " ".join(shlex.quote(a) for a in entry["arguments"])
    args = shlex.split(command)
    if args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ", "-include"):
            i += 2
            continue
        if a == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            i += 4
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a == entry["file"]:
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def sources(database):
    """(source, flags, directory) once per source, unity batches expanded."""
    seen = set()
    for entry in database:
        path = entry["file"]
        listed = re.findall(r'#include "([^"]+)"', open(path).read()) if "/Unity/" in path else [path]
        for source in listed:
            if source in seen or source.endswith(".c"):
                continue
            seen.add(source)
            yield source, compile_args(entry), entry["directory"]


def dependencies(job):
    source, args, directory = job
    result = subprocess.run(args + ["-M", source], cwd=directory, capture_output=True, text=True)
    if result.returncode != 0:
        return source, None
    return source, [os.path.normpath(p) for p in result.stdout.replace("\\\n", " ").split()[1:]]


def reach(database, headers, jobs, listing=False):
    counts = {header: 0 for header in headers}
    reached = {header: [] for header in headers}
    failed = []
    with ThreadPoolExecutor(jobs) as pool:
        for source, deps in pool.map(dependencies, list(sources(database))):
            if deps is None:
                failed.append(source)
                continue
            for header in headers:
                if any(d.endswith("/" + header) for d in deps):
                    counts[header] += 1
                    reached[header].append(os.path.relpath(source, ROOT))
    for header in headers:
        print(f"{header}\t{counts[header]} translation units")
        if listing:
            for source in sorted(reached[header]):
                print(f"  {source}")
    for source in failed:
        print(f"not preprocessed: {source}", file=sys.stderr)


def lines(database, headers, source):
    wanted = os.path.join(ROOT, source)
    for entry in database:
        path = entry["file"]
        if path == wanted or ("/Unity/" in path and f'"{wanted}"' in open(path).read()):
            break
    else:
        sys.exit(f"{source} is not in the compile database")
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "probe.cpp")
        for header in headers:
            with open(probe, "w") as out:
                out.write(f'#include "{header}"\n')
            result = subprocess.run(compile_args(entry) + ["-E", probe], cwd=entry["directory"],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                sys.exit(result.stderr)
            print(f"{header}\t{result.stdout.count(chr(10))} lines")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("headers", nargs="+")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "asan"))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--lines", action="store_true")
    parser.add_argument("--list", action="store_true", help="name the sources that reach each header")
    parser.add_argument("--source", default="wrapperlib/src/VST3/BaseController.cpp",
                        help="the source whose flags --lines uses")
    options = parser.parse_args()
    database = json.load(open(os.path.join(options.build, "compile_commands.json")))
    if options.lines:
        lines(database, options.headers, options.source)
    else:
        reach(database, options.headers, options.jobs, options.list)


if __name__ == "__main__":
    main()
