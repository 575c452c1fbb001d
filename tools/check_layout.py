#!/usr/bin/env python3
"""Checks that the folders of each source tree include one another one way, at every depth.

Inside dsp/src, wrapperlib/src, jucequilvanelib/src and orvella/src, headers
are included relative to the tree ("framework/Module.h"). A folder that
includes from another sits above it; when folders include from each other,
round a cycle of any length, none of them can be read, built or tested
without the others, and the layout stops saying what depends on what.

Every folder is checked on its own: its sub-folders (each with all that lies
below it) and its own files (those directly in it) are its parts, and no
include may lead from one part round to itself through the others. The files
at the top of a tree are no part: they may include, and be included by, any
folder.

Prints every cycle with its include lines, and exits 1 if there is one that
ALLOWED does not name (or if an entry of ALLOWED names a cycle that is gone).
  tools/check_layout.py [repository root]
"""
import os
import re
import sys
from collections import defaultdict

TREES = ["dsp/src", "wrapperlib/src", "jucequilvanelib/src", "orvella/src"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
OWN_FILES = "."

# Cycles known and let pass: each entry is (tree, the cycle's parts as the
# report names them, sorted), with a comment above it saying why it stays and
# what will remove it, e.g.
#   ("wrapperlib/src", ("VST3 (own files)", "VST3/standins/")),
ALLOWED = set()


def included_file(tree, including, name):
    """The file an include names, looked up as the compiler does: beside the
    including file first, then from the top of the tree."""
    for base in (os.path.dirname(including), tree):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def folders(tree, path):
    """The folders from the top of the tree down to the one holding path."""
    directory = os.path.relpath(os.path.dirname(path), tree)
    return [] if directory == "." else directory.split(os.sep)


def part_name(parent, part):
    """How the report names a part of a folder: the sub-folder's path, or the
    folder's path followed by " (own files)"."""
    if part == OWN_FILES:
        return "/".join(parent) + " (own files)"
    return "/".join(parent + [part]) + "/"


def part_edges(tree):
    """{folder as a tuple: {(from part, to part): [(file, line number, include line)]}}."""
    edges = defaultdict(lambda: defaultdict(list))
    for directory, _, files in os.walk(tree):
        for file_name in sorted(files):
            if not file_name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, file_name)
            source = folders(tree, path)
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target_path = included_file(tree, path, match.group(1))
                    if target_path is None or not target_path.startswith(tree + os.sep):
                        continue
                    target = folders(tree, target_path)
                    common = 0
                    while common < min(len(source), len(target)) and source[common] == target[common]:
                        common += 1
                    if common == len(source) == len(target):
                        continue
                    if common == 0 and (not source or not target):
                        continue  # a file at the top of the tree
                    parent = tuple(source[:common])
                    from_part = source[common] if common < len(source) else OWN_FILES
                    to_part = target[common] if common < len(target) else OWN_FILES
                    edges[parent][(from_part, to_part)].append((path, number, line.strip()))
    return edges


def strongly_connected(nodes, successors):
    """The groups of nodes that reach one another (Tarjan), each sorted, of more than one node."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for following in sorted(successors[node]):
            if following not in index:
                visit(following)
                low[node] = min(low[node], low[following])
            elif following in on_stack:
                low[node] = min(low[node], index[following])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return groups


def include_cycles(root, trees=TREES):
    """[(tree, parts of the cycle as named by part_name, include lines between them)],
    by tree, then by folder, then by parts."""
    cycles = []
    for relative in trees:
        edges = part_edges(os.path.join(root, relative))
        for parent in sorted(edges):
            successors = defaultdict(set)
            for (a, b) in edges[parent]:
                successors[a].add(b)
                successors[b]
            found = []
            for group in strongly_connected(successors.keys(), successors):
                members = set(group)
                lines = [line for (a, b), found_lines in sorted(edges[parent].items())
                         if a in members and b in members for line in found_lines]
                found.append((relative, tuple(sorted(part_name(list(parent), part) for part in group)), lines))
            cycles.extend(sorted(found))
    return cycles


def spoken_list(parts):
    return ", ".join(parts[:-1]) + " and " + parts[-1]


def verdict(cycles, allowed):
    """The report's lines and the number of failures: each cycle that allowed
    does not name, and each entry of allowed that names no cycle found."""
    lines, failures, seen = [], 0, set()
    for relative, parts, includes in cycles:
        let_pass = (relative, parts) in allowed
        seen.add((relative, parts))
        failures += not let_pass
        lines.append(f"{relative}: {spoken_list(parts)} include each other{' (allowed)' if let_pass else ''}")
        lines += [f"  {path}:{number}: {line}" for path, number, line in includes]
    for relative, parts in sorted(set(allowed) - seen):
        failures += 1
        lines.append(f"{relative}: {spoken_list(parts)} no longer include each other: remove their entry from ALLOWED")
    return lines, failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    cycles = [(relative, parts, [(os.path.relpath(path, root), number, line) for path, number, line in includes])
              for relative, parts, includes in include_cycles(root)]
    lines, failures = verdict(cycles, ALLOWED)
    for line in lines:
        print(line)
    if failures:
        print(f"{failures} cycle(s) of folders that include each other; "
              "move the shared code down into a folder all of them may include")
        return 1
    print("every folder includes one way, at every depth")
    return 0


if __name__ == "__main__":
    sys.exit(main())
