#!/usr/bin/env python3
"""The bundle's contents step, run again as after a relinked module, keeps the
factory content the factory steps wrote into the bundle, and each factory step
names a file of its content among its outputs, so that a bundle removed from
the tree gets its content again from the next build. The bank, whose step
writes the first factory output, reads the bundle's Orvella.xml: that file is
among its step's inputs and is written by the contents step, so the bank runs
after the mirror and again when the mirrored file changes.

  bundle_contents_test.py <ninja> <build tree> <bundle folder> <contents stamp>
                          <bank output> <factory output>...

The step's own command line, read from the build tree, runs on a copy of the
bundle in a scratch folder: the tree's bundle is only read.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def listing(root, folders):
    """Relative path and size of every file below the folders of root."""
    found = {}
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                path = os.path.join(base, name)
                found[os.path.relpath(path, root)] = os.path.getsize(path)
    return found


def step_inputs(ninja, tree, path):
    """The inputs of the build step that writes path (relative to tree), as
    (kind, input) pairs, kind "" or "|" for a file the step depends on and "||"
    for one it is only ordered after; None when no step writes it."""
    query = subprocess.run([ninja, "-C", tree, "-t", "query", path],
                           capture_output=True, text=True, check=False)
    lines = query.stdout.splitlines()
    if query.returncode != 0 or len(lines) < 2 or not lines[1].startswith("  input:"):
        return None
    inputs = []
    for line in lines[2:]:
        if not line.startswith("    "):
            break
        entry = line.strip()
        kind = entry.split(" ", 1)[0] if entry.startswith("|") else ""
        inputs.append((kind, entry[len(kind):].strip()))
    return inputs


def main():
    ninja, tree, bundle, stamp = sys.argv[1:5]
    factory_outputs = sys.argv[5:]
    failures = []
    resources = os.path.join(bundle, "Contents", "Resources")
    factory_folders = ["presets", "samples"]
    before = listing(resources, factory_folders)
    if not before:
        print("the bundle %s has no factory content: build orvella_test_runtime first" % bundle)
        return 1

    command = subprocess.run([ninja, "-C", tree, "-t", "commands", "-s", os.path.relpath(stamp, tree)],
                             capture_output=True, text=True, check=True).stdout.strip().splitlines()[-1]
    scratch = tempfile.mkdtemp(prefix="bundle-contents-", dir=tree)
    try:
        copy = os.path.join(scratch, os.path.basename(bundle))
        shutil.copytree(bundle, copy, symlinks=True)
        stale = os.path.join(copy, "Contents", "Resources", "no-longer-a-resource.txt")
        with open(stale, "w", encoding="utf-8") as out:
            out.write("left from an earlier build\n")
        command = command.replace(stamp, os.path.join(scratch, "contents.stamp")).replace(bundle, copy)
        if bundle in command.replace(copy, ""):
            print("the step's command still names the tree's bundle:\n" + command)
            return 1
        run = subprocess.run(["sh", "-c", command], capture_output=True, text=True, check=False)
        if run.returncode != 0:
            print("the contents step failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
            return 1
        copied = os.path.join(copy, "Contents", "Resources")
        after = listing(copied, factory_folders)
        lost = sorted(set(before) - set(after))
        if lost:
            failures.append("the contents step removed %d factory files, %s among them" % (len(lost), lost[0]))
        changed = sorted(p for p in set(before) & set(after) if before[p] != after[p])
        if changed:
            failures.append("the contents step changed factory files: %s" % ", ".join(changed[:3]))
        if os.path.exists(stale):
            failures.append("a file that is no resource any more stayed in the bundle")
        if not os.path.isfile(os.path.join(copied, "Orvella.xml")):
            failures.append("the contents step did not mirror the resources")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for output in factory_outputs:
        relative = os.path.relpath(output, tree)
        query = subprocess.run([ninja, "-C", tree, "-t", "query", relative],
                               capture_output=True, text=True, check=False)
        if query.returncode != 0 or "input:" not in query.stdout:
            failures.append("no build step writes %s: a removed bundle would not get it again" % relative)
        elif not os.path.isfile(output):
            failures.append("%s is an output of a factory step but not in the bundle" % relative)

    mirrored = os.path.relpath(os.path.join(resources, "Orvella.xml"), tree)
    bank_inputs = step_inputs(ninja, tree, os.path.relpath(factory_outputs[0], tree)) or []
    if ("", mirrored) not in bank_inputs and ("|", mirrored) not in bank_inputs:
        failures.append("the bank's step does not depend on %s: it may read it before or while it is mirrored"
                        % mirrored)
    mirror_inputs = step_inputs(ninja, tree, mirrored)
    if mirror_inputs is None or mirror_inputs != step_inputs(ninja, tree, os.path.relpath(stamp, tree)):
        failures.append("%s is not written by the contents step" % mirrored)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
