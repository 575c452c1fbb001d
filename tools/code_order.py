#!/usr/bin/env python3
"""Writes the link order of the functions a run executes.

    tools/code_order.py OBJECT OUT PROFILE... [--then PROFILE...]...

Reads callgrind profiles (recorded with --demangle=no --compress-strings=no,
as tools/record_code_order.sh does) and writes to OUT the symbol names of
the functions of OBJECT (a file name such as Orvella.so) that ran in any of
them, one a line: those of the first group of profiles busiest first
(instructions summed over the group, then by name), then those that ran
only in the next group (after --then), and so on. The linker places the
functions so named side by side at the start of the library's code, in that
order (lld's --symbol-ordering-file): the pages the loader maps in while the
plug-in loads, initialises and plays hold the code that runs and little
else, and the code of a later group (the editor's) lies after it, together.
"""

import collections
import re
import sys


def executed_functions(profile, object_name):
    """The instructions run in each function of `object_name`, by symbol name."""
    costs = collections.Counter()
    current_object = ""
    current_function = None
    after_call = False
    with open(profile, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("ob="):
                current_object = line[3:].strip()
            elif line.startswith("fn="):
                # Callgrind names the deeper levels of a recursion name'2, name'3, ...
                name = re.sub(r"'[0-9]+$", "", line[3:].strip())
                mine = current_object.rsplit("/", 1)[-1] == object_name
                # Code without a symbol has its address for a name.
                current_function = name if mine and not name.startswith("0x") else None
                if current_function is not None:
                    costs[current_function] += 0
            elif line.startswith("calls="):
                after_call = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                # A cost line: the position, then the instructions. The line
                # after calls= is the callee's inclusive cost, not this one's.
                if after_call:
                    after_call = False
                elif current_function is not None:
                    fields = line.split()
                    if len(fields) >= 2 and fields[1].isdigit():
                        costs[current_function] += int(fields[1])
    return costs


def main(argv):
    if len(argv) < 4 or argv[3] == "--then":
        sys.stderr.write(__doc__)
        return 2
    object_name, out = argv[1], argv[2]
    groups = [[]]
    for argument in argv[3:]:
        if argument == "--then":
            groups.append([])
        else:
            groups[-1].append(argument)
    names = []
    placed = set()
    for profiles in groups:
        costs = collections.Counter()
        for profile in profiles:
            costs.update(executed_functions(profile, object_name))
        fresh = sorted((name for name in costs if name not in placed), key=lambda name: (-costs[name], name))
        names.extend(fresh)
        placed.update(fresh)
    if not names:
        sys.stderr.write("no function of %s ran in the profiles\n" % object_name)
        return 1
    with open(out, "w", encoding="utf-8") as file:
        for name in names:
            file.write(name + "\n")
    print("%s: %d functions" % (out, len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
