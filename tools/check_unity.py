#!/usr/bin/env python3
"""Names that two files of one batched ("unity") library both define file-locally.

A library compiled in batches puts several of its .cpp files into one
translation unit. Names a file keeps to itself (an unnamed namespace, `static`
functions, file-level macros) then meet the other files of its batch. Most
clashes fail to compile (two variables or types of one name), but functions
of one name and different parameters overload each other silently, so a call
may reach the other file's function, and a macro of one file rewrites the
next file's text (unless the file undefines it after its last definition). This check names every file-local function and macro that
two batched files of one library define, with both files; such a file is
renamed or compiled alone (orvella_unity_build's SKIP list).

  check_unity.py LIST_FILE   # lines "<target>\t<source>" written by CMake
"""
import collections
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "static", "inline", "struct", "class", "enum", "union", "using", "typedef",
    "template", "typename", "unsigned", "signed", "long", "short", "int", "char", "bool", "double",
    "float", "void", "auto", "volatile", "std", "operator", "namespace", "return", "extern", "noexcept",
    "override", "final", "explicit", "virtual", "thread_local", "mutable", "if", "for", "while", "switch",
}
# GoogleTest's definitions look like functions named after the macro; the
# names they define come from their arguments (a suite's name is one file's
# in a test program, which CMake checks).
TEST_MACROS = {
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE", "TYPED_TEST_SUITE_P",
    "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P",
}


def strip_comments_and_strings(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            i = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""')
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_name(statement):
    """The name a file-level declaration or definition introduces, or None."""
    s = statement.strip()
    if not s or s.startswith("#"):
        return None
    s = re.sub(r"<[^<>;{}]*>", " ", s)  # one level of template arguments
    s = re.sub(r"<[^<>;{}]*>", " ", s)
    m = re.match(r"(?:template\s*)?(?:struct|class|enum\s+class|enum|union)\s+([A-Za-z_]\w*)", s)
    if m:
        return m.group(1)
    m = re.match(r"using\s+([A-Za-z_]\w*)\s*=", s)
    if m:
        return m.group(1)
    if s.startswith("using") or s.startswith("namespace"):
        return None
    m = re.match(r"typedef\b.*?\b([A-Za-z_]\w*)\s*$", s)
    if m:
        return m.group(1)
    head = re.split(r"[=({\[]", s, maxsplit=1)[0]
    if "operator" in head:
        return None
    names = [w for w in IDENT.findall(head) if w not in KEYWORDS]
    return names[-1] if names else None


def is_function(head):
    """A declaration whose first parenthesis comes before any initialiser."""
    paren, equals, brace = head.find("("), head.find("="), head.find("{")
    if paren < 0 or re.match(r"(struct|class|enum|union|using|typedef)\b", head):
        return False
    return (equals < 0 or paren < equals) and (brace < 0 or paren < brace)


def file_local_names(path):
    text = strip_comments_and_strings(open(path, encoding="utf-8", errors="replace").read())
    # A macro reaches the files after it in its batch unless the file undefines
    # it after its last definition.
    macros = {}
    for directive, name in re.findall(r"^\s*#\s*(define|undef)\s+([A-Za-z_]\w*)", text, re.M):
        macros[name] = directive == "define"
    names = {name for name, defined in macros.items() if defined}
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
    # Walk the braces: collect statements at the top of each unnamed namespace
    # and `static` ones at the top of named namespaces or the file.
    stack = []  # kinds of the open braces: "anon", "ns", "other"

    def note(open_braces, head):
        # A function declared or defined at namespace level that the file keeps to itself.
        if not head or not is_function(head) or not all(k in ("anon", "ns") for k in open_braces):
            return
        if re.match(r"static_assert\b", head):  # an assertion, not a function
            return
        if "anon" in open_braces or re.match(r"static\b", head):
            name = declared_name(head)
            if name and name not in TEST_MACROS:
                names.add(name)

    statement = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "{":
            head = "".join(statement).strip()
            if re.fullmatch(r"(inline\s+)?namespace", head):
                stack.append("anon")
            elif re.fullmatch(r"(inline\s+)?namespace\s+[\w:]+", head) or head.startswith('extern ""'):
                stack.append("ns")
            else:
                note(stack, head)
                stack.append("other")
            statement = []
        elif c == "}":
            if stack:
                stack.pop()
            statement = []
        elif c == ";":
            note(stack, head="".join(statement).strip())
            statement = []
        else:
            if all(k in ("anon", "ns") for k in stack):
                statement.append(c)
        i += 1
    return names


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    targets = collections.defaultdict(list)
    for line in open(argv[1], encoding="utf-8"):
        line = line.rstrip("\n")
        if line:
            target, source = line.split("\t")
            targets[target].append(source)
    clashes = 0
    for target, sources in sorted(targets.items()):
        owners = collections.defaultdict(list)
        for source in sources:
            for name in file_local_names(source):
                owners[name].append(source)
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                clashes += 1
                print(f"{target}: '{name}' is file-local in " + ", ".join(sorted(files)))
    if clashes:
        print(f"{clashes} file-local functions or macros are defined by more than one batched file: rename them, "
              "or list the files in their library's orvella_unity_build(... SKIP ...)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
