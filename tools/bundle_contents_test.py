#!/usr/bin/env python3
"""The bundle's contents step, run again as after a relinked module, keeps the
factory content the factory steps wrote into the bundle, and each factory step
names a file of its content among its outputs, so that a bundle removed from
the tree gets its content again from the next build.

  bundle_contents_test.py <ninja> <build tree> <bundle folder> <contents stamp>
                          <factory output>...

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

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
