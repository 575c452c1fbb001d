#!/usr/bin/env python3
"""Decodes the NKS metadata documents a test wrote (one line per case: name,
result code, message, MessagePack bytes in hex) with Python's msgpack reader
and compares them with the golden file; prints the differences, exits 1 on any."""
import json
import sys

import msgpack


def decode(line):
    name, code, message, data = line.rstrip("\n").split("\t")
    document = None
    if data:
        document = msgpack.unpackb(bytes.fromhex(data), raw=False, strict_map_key=False)
        # JSON keys are texts: the attributes map's integer ids become decimal texts.
        info = document.get("parameter_descriptive_info", {})
        document["parameter_descriptive_info"] = {str(k): v for k, v in sorted(info.items())}
    return name, {"code": int(code), "message": message, "document": document}


def main():
    cases_file, golden_file = sys.argv[1], sys.argv[2]
    with open(cases_file, encoding="utf-8") as cases:
        actual = dict(decode(line) for line in cases if line.strip())
    with open(golden_file, encoding="utf-8") as golden:
        expected = json.load(golden)
    failed = False
    for name in sorted(set(actual) | set(expected)):
        if actual.get(name) != expected.get(name):
            failed = True
            print("case %r:\n  actual   %s\n  expected %s" % (
                name, json.dumps(actual.get(name), sort_keys=True), json.dumps(expected.get(name), sort_keys=True)))
    if "--print" in sys.argv:
        print(json.dumps(actual, indent=1, sort_keys=True))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
