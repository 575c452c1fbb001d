#!/usr/bin/env python3
"""Checks that the sub-folders of each source tree include one another one way.

Inside dsp/src, wrapperlib/src and jucequilvanelib/src, headers are included relative to the tree
("framework/Module.h"). A folder that includes from another sits above it;
when two folders include from each other, neither can be read, built or
tested without the other, and the layout stops saying what depends on what.

Prints every such pair with the include lines on both sides, and exits 1 if
there is any.
  tools/check_layout.py [repository root]
"""
import os
import re
import sys
from collections import defaultdict

TREES = ["dsp/src", "wrapperlib/src", "jucequilvanelib/src"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(tree, path):
    """The tree's sub-folder that holds path, or None for a file at the top."""
    parts = os.path.relpath(path, tree).split(os.sep)
    return parts[0] if len(parts) > 1 else None


def included_file(tree, including, name):
    """The file an include names, looked up as the compiler does: beside the
    including file first, then from the top of the tree."""
    for base in (os.path.dirname(including), tree):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def folder_edges(tree):
    """{(from folder, to folder): [(file, line number, include line)]}."""
    edges = defaultdict(list)
    for directory, _, files in os.walk(tree):
        for file_name in sorted(files):
            if not file_name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, file_name)
            source = folder_of(tree, path)
            if source is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target_path = included_file(tree, path, match.group(1))
                    if target_path is None or not target_path.startswith(tree + os.sep):
                        continue
                    target = folder_of(tree, target_path)
                    if target is not None and target != source:
                        edges[(source, target)].append((path, number, line.strip()))
    return edges


def folders_including_each_other(root, trees=TREES):
    """[(tree, folder a, folder b, include lines of both sides)], a < b."""
    pairs = []
    for relative in trees:
        edges = folder_edges(os.path.join(root, relative))
        for (a, b) in sorted(edges):
            if a < b and (b, a) in edges:
                pairs.append((relative, a, b, edges[(a, b)] + edges[(b, a)]))
    return pairs


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    pairs = folders_including_each_other(root)
    for relative, a, b, lines in pairs:
        print(f"{relative}: {a}/ and {b}/ include each other")
        for path, number, line in lines:
            print(f"  {os.path.relpath(path, root)}:{number}: {line}")
    if pairs:
        print(f"{len(pairs)} pair(s) of folders include each other; "
              "move the shared code down into the folder both may include")
        return 1
    print("every folder pair includes one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
