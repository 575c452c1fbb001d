#!/usr/bin/env python3
"""Checks that every library folder has a short front page that names only what exists.

A library folder is a folder at the top of the repository that the top-level
CMakeLists.txt adds (add_subdirectory), the tools and the benchmarks aside.
Its README.md says what the library is, its main classes and who uses it, in
fewer than MAX_LINES lines; longer reference text belongs in docs/.

Every name in backticks that reads as a path (it holds a "/" or ends in a
source or document suffix) must exist: relative to the library folder, to
its src/ folder or to the repository's top, or, for a shorter name, as the
end of a path below the library folder ("Spelling/" for
src/Preset/Spelling/). A name that ends in "..." stands for what lies below
the folder before it, which must exist. Names with wildcards, spaces or placeholders
("ALookAndFeel*", "<Subject>Test.cpp") are patterns, not names, and pass.

Prints each fault and exits 1 if there is one.
  tools/check_front_pages.py [repository root]
"""
import os
import re
import sys

MAX_LINES = 50
NOT_LIBRARIES = {"tools", "bench"}
SUBDIRECTORY = re.compile(r"^\s*add_subdirectory\(\s*([A-Za-z0-9_.-]+)")
QUOTED = re.compile(r"`([^`\n]+)`")
FILE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl", ".md", ".py", ".sh", ".txt", ".cmake", ".xml", ".json")
PATTERN_MARKS = set("*<>{} ()\"'=,;|$")


def library_folders(root):
    """The top-level folders the top CMakeLists.txt adds, tools and benchmarks aside, sorted."""
    found = set()
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as text:
        for line in text:
            match = SUBDIRECTORY.match(line)
            if match:
                found.add(match.group(1).split("/")[0])
    return sorted(found - NOT_LIBRARIES)


def named_paths(text):
    """The names in backticks that read as paths, in order, each once."""
    names = []
    for name in QUOTED.findall(text):
        if name.endswith("/..."):
            name = name[: -len("...")]
        if PATTERN_MARKS & set(name) or "://" in name:
            continue
        if "/" in name or name.endswith(FILE_SUFFIXES):
            if name not in names:
                names.append(name)
    return names


def _all_paths(folder):
    """Every file and folder below folder, relative to it, folders with a trailing "/"."""
    paths = []
    for directory, subfolders, files in os.walk(folder):
        subfolders[:] = [name for name in subfolders if name != "build" and not name.startswith(".")]
        relative = os.path.relpath(directory, folder)
        prefix = "" if relative == "." else relative.replace(os.sep, "/") + "/"
        paths += [prefix + name + "/" for name in subfolders]
        paths += [prefix + name for name in files]
    return paths


def exists(root, library, name, below):
    """Whether name names a file or folder of the library or the repository."""
    wanted_folder = name.endswith("/")
    stripped = name.rstrip("/")
    for base in (os.path.join(root, library), os.path.join(root, library, "src"), root):
        candidate = os.path.join(base, stripped)
        if (os.path.isdir(candidate) if wanted_folder else os.path.exists(candidate)):
            return True
    suffix = stripped + ("/" if wanted_folder else "")
    return any(path == suffix or path.endswith("/" + suffix) for path in below)


def faults(root):
    """[(library, fault)] for every library folder, by library."""
    found = []
    for library in library_folders(root):
        page = os.path.join(root, library, "README.md")
        if not os.path.isfile(page):
            found.append((library, "has no README.md"))
            continue
        with open(page, encoding="utf-8") as text:
            content = text.read()
        lines = content.count("\n") + (0 if content.endswith("\n") or not content else 1)
        if lines >= MAX_LINES:
            found.append((library, f"README.md has {lines} lines (fewer than {MAX_LINES}: move reference text to docs/)"))
        below = None
        for name in named_paths(content):
            if below is None:
                below = _all_paths(os.path.join(root, library))
            if not exists(root, library, name, below):
                found.append((library, f"README.md names `{name}`, which does not exist"))
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    found = faults(root)
    for library, fault in found:
        print(f"{library}/: {fault}")
    if found:
        print(f"{len(found)} fault(s) in the libraries' front pages")
        return 1
    print(f"every library folder has a short front page naming what exists ({len(library_folders(root))} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
