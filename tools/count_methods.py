#!/usr/bin/env python3
"""Counts the methods each class of the product declares in its headers, and checks the limits.

A method is a member function a class or struct declares in its own body:
constructors, the destructor, operators, pure and inline ones, each overload
once. Deleted functions, friends, nested types' members (counted as classes of
their own) and macros written in capitals are not counted. Headers are read in
the product folders (every library folder the top CMakeLists.txt adds, tools and
benchmarks aside), test folders aside.

The rule: no class declares more than MAX_METHODS, at most MAX_LARGE classes
more than LARGE, and a class above LARGE only as far as LIMITS allows it. The
limits file (tools/method_limits.txt, "ClassName ceiling" per line) holds the
classes still above LARGE while they are being cut down: one of them may not
grow past its ceiling, and a class not listed may not pass LARGE.

  tools/count_methods.py [repository root]          checks, prints each fault, exits 1 on one
  tools/count_methods.py --list [repository root]   prints every class above 50, largest first
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_front_pages  # noqa: E402

MAX_METHODS = 150
LARGE = 100
MAX_LARGE = 4
LIST_FROM = 50
HEADER_SUFFIXES = (".h", ".hpp")
SKIPPED_FOLDERS = {"tests", "test", "build", ".git"}
SPECIFIERS = {"const", "override", "final", "noexcept", "volatile", "&", "&&", "mutable"}
CAPITALS = re.compile(r"^[A-Z_][A-Z0-9_]*$")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def product_folders(root):
    """The library folders the top CMakeLists.txt adds, tools and benchmarks aside."""
    return check_front_pages.library_folders(root)


def headers_below(folder):
    for directory, subfolders, files in os.walk(folder):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(HEADER_SUFFIXES):
                yield os.path.join(directory, name)


def strip_text(text):
    """The code without comments, string and character literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A directive runs to the end of its line, continued lines included.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        if c == "R" and text.startswith('R"', i):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            i = n if end < 0 else end + len(delimiter) + 2
            out.append('""')
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def tokens(code):
    return re.findall(r"[A-Za-z_][A-Za-z0-9_]*|::|->|&&|\d[\w.']*|\S", code)


def skip_balanced(toks, i, opening, closing):
    """The index after the token that closes the one at i."""
    depth = 0
    while i < len(toks):
        if toks[i] == opening:
            depth += 1
        elif toks[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def drop_template_arguments(statement):
    """The statement's tokens with every <...> list taken out (not an operator's own name)."""
    out = []
    depth = 0
    for k, tok in enumerate(statement):
        after_operator = k > 0 and statement[k - 1] == "operator"
        if tok == "<" and not after_operator and (depth > 0 or (out and IDENTIFIER.fullmatch(out[-1]))):
            depth += 1
            continue
        if tok == ">" and depth > 0 and not after_operator:
            depth -= 1
            continue
        if depth == 0:
            out.append(tok)
    return out


def is_method(statement):
    """Whether a member declaration's tokens declare a function that exists (not deleted)."""
    toks = drop_template_arguments(statement)
    if not toks or toks[0] in ("friend", "using", "typedef", "static_assert", "template"):
        if toks and toks[0] == "template":
            return is_method(statement[skip_balanced(statement, 1, "<", ">") :])
        return False
    if "(" not in toks:
        return False
    first_paren = toks.index("(")
    is_operator = "operator" in toks[:first_paren]
    if first_paren == 0 or ("=" in toks[:first_paren] and not is_operator):
        return False
    if not is_operator and first_paren + 1 < len(toks) and toks[first_paren + 1] in ("*", "&", "^"):
        return False  # a pointer to a function held as data: "void (*mCallback)(int);"
    name = toks[first_paren - 1]
    if not (IDENTIFIER.fullmatch(name) or is_operator):
        return False
    if name in ("decltype", "alignas", "sizeof", "noexcept") and not is_operator:
        return False
    close = skip_balanced(toks, first_paren, "(", ")")
    tail = toks[close:]
    if tail[:2] == ["=", "delete"]:
        return False
    return True


def classes_in(code, found, prefix=""):
    """Adds (qualified name, methods) of every class and struct defined in code to found."""
    toks = tokens(code)
    scan_scope(toks, 0, len(toks), found, prefix)


def scan_scope(toks, i, end, found, prefix):
    """Walks a namespace-level scope, entering namespaces and classes, skipping other blocks."""
    while i < end:
        tok = toks[i]
        if tok == "namespace":
            j = i + 1
            while j < end and toks[j] not in ("{", ";", "="):
                j += 1
            if j < end and toks[j] == "{":
                close = skip_balanced(toks, j, "{", "}")
                scan_scope(toks, j + 1, close - 1, found, prefix)
                i = close
            else:
                i = j + 1
            continue
        if tok == "template" and i + 1 < end and toks[i + 1] == "<":
            i = skip_balanced(toks, i + 1, "<", ">")
            continue
        if tok in ("class", "struct") and (i == 0 or toks[i - 1] != "enum") and defines_class(toks, i, end):
            i = read_class(toks, i, end, found, prefix)
            continue
        if tok == "{" and i > 0 and toks[i - 1] == '"':
            close = skip_balanced(toks, i, "{", "}")
            scan_scope(toks, i + 1, close - 1, found, prefix)
            i = close
            continue
        if tok == "{":
            i = skip_balanced(toks, i, "{", "}")
            continue
        i += 1


def class_head_end(toks, i, end):
    """The index of the "{" that opens the body of the class head at i, or of the ";" that
    ends a declaration that has no body, and the class's name."""
    j = i + 1
    name = None
    bases = False
    while j < end and toks[j] not in ("{", ";", "=", ")"):
        if toks[j] == "<":
            j = skip_balanced(toks, j, "<", ">")
            continue
        if toks[j] == "(":
            j = skip_balanced(toks, j, "(", ")")
            continue
        if toks[j] == ":" and name is not None:
            bases = True
        elif not bases and IDENTIFIER.fullmatch(toks[j]) and toks[j] not in ("final", "alignas"):
            name = toks[j]  # the last name of the head: "class JUCE_API Widget final"
        j += 1
    return j, name


def read_class(toks, i, end, found, prefix):
    """Reads a class defined at i (its head and body). Returns the index after its "}"."""
    j, name = class_head_end(toks, i, end)
    close = skip_balanced(toks, j, "{", "}")
    qualified = prefix + (name or "(unnamed)")
    found.append((qualified, count_body(toks, j + 1, close - 1, found, qualified + "::")))
    return close


def defines_class(toks, i, end):
    j, name = class_head_end(toks, i, end)
    return j < end and toks[j] == "{" and name is not None


def count_body(toks, i, end, found, prefix):
    methods = 0
    statement = []
    while i < end:
        tok = toks[i]
        if tok in ("public", "private", "protected") and i + 1 < end and toks[i + 1] == ":":
            i += 2
            continue
        if not statement and tok in ("class", "struct") and defines_class(toks, i, end):
            j = read_class(toks, i, end, found, prefix)
            # "struct X {...} member;" declares a member too: read on to its ";".
            while j < end and toks[j] != ";":
                j += 1
            i = j + 1
            continue
        if not statement and (tok in ("union", "enum") or tok in ("class", "struct") and i + 2 < end and toks[i + 2] == ";"):
            j = i
            while j < end and toks[j] not in ("{", ";"):
                j += 1
            if j < end and toks[j] == "{":
                j = skip_balanced(toks, j, "{", "}")
            while j < end and toks[j] != ";":
                j += 1
            i = j + 1
            continue
        if not statement and CAPITALS.match(tok) and (i + 1 >= end or toks[i + 1] in ("(",) or toks[i + 1] not in ("::", "<")):
            # A macro: NAME(...) or a bare NAME, with or without a semicolon.
            if i + 1 < end and toks[i + 1] == "(":
                i = skip_balanced(toks, i + 1, "(", ")")
            else:
                i += 1
            if i < end and toks[i] == ";":
                i += 1
            continue
        if tok == ";":
            if is_method(statement):
                methods += 1
            statement = []
            i += 1
            continue
        if tok == "(":
            close = skip_balanced(toks, i, "(", ")")
            statement.extend(toks[i:close])
            i = close
            continue
        if tok == "{":
            before = statement[-1] if statement else ""
            signature = "(" in drop_template_arguments(statement)
            if signature and (before in (")", "}") or before in SPECIFIERS or "->" in statement):
                # A function's body: the declaration ends with it.
                if is_method(statement):
                    methods += 1
                statement = []
                i = skip_balanced(toks, i, "{", "}")
                if i < end and toks[i] == ";":
                    i += 1
                continue
            close = skip_balanced(toks, i, "{", "}")
            statement.extend(["{", "}"])
            i = close
            continue
        statement.append(tok)
        i += 1
    return methods


def count_repository(root):
    """(class, methods, header) of every class in the product's headers."""
    counted = []
    for folder in product_folders(root):
        for header in headers_below(os.path.join(root, folder)):
            with open(header, encoding="utf-8", errors="replace") as text:
                code = strip_text(text.read())
            found = []
            classes_in(code, found)
            counted.extend((name, methods, os.path.relpath(header, root)) for name, methods in found)
    return counted


def read_limits(path):
    limits = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as text:
            for line in text:
                line = line.split("#", 1)[0].strip()
                if line:
                    name, ceiling = line.split()
                    limits[name] = int(ceiling)
    return limits


def faults(counted, limits):
    problems = []
    large = [(name, methods, header) for name, methods, header in counted if methods > LARGE]
    for name, methods, header in large:
        ceiling = limits.get(name)
        if ceiling is None:
            problems.append(f"{header}: {name} declares {methods} methods (more than {LARGE})")
        elif methods > ceiling:
            problems.append(f"{header}: {name} declares {methods} methods, grown past its ceiling {ceiling}")
    for name, methods, header in counted:
        if methods > MAX_METHODS and name not in limits:
            problems.append(f"{header}: {name} declares {methods} methods (more than {MAX_METHODS})")
    allowed = max(MAX_LARGE, len(limits))
    if len(large) > allowed:
        problems.append(f"{len(large)} classes declare more than {LARGE} methods (at most {allowed})")
    names = {name for name, _, _ in counted}
    for name in sorted(set(limits) - names):
        problems.append(f"limits name {name}, which no header declares any more")
    return problems


def main(argv):
    listing = "--list" in argv
    args = [a for a in argv if a != "--list"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    counted = count_repository(root)
    if listing:
        for name, methods, header in sorted(counted, key=lambda c: -c[1]):
            if methods > LIST_FROM:
                print(f"{methods:5d}  {name}  ({header})")
        return 0
    problems = faults(counted, read_limits(os.path.join(root, "tools", "method_limits.txt")))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
