#!/usr/bin/env python3
"""Checks that the preset database library builds without the GUI toolkit.

Takes the compile commands of the library's sources from the build tree's
compile_commands.json and preprocesses, with the first of them, a probe that includes
one toolkit header: the GUI modules must not be found, the event module must.
  check_headless.py BUILD_DIR
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

TARGETS = ["jucequilvanelib_presetdb.dir"]
GUI_MODULES = ["juce_graphics", "juce_gui_basics", "juce_gui_extra", "juce_opengl"]
# Arguments that name the output or the dependency file, each with its value.
DROPPED_WITH_VALUE = {"-o", "-c", "-MF", "-MT", "-MQ"}


def probe_command(entry, probe):
    """The entry's command preprocessing `probe` instead of its source."""
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    kept = []
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in DROPPED_WITH_VALUE:
            skip = True
        elif arg not in ("-MD", "-MMD"):
            kept.append(arg)
    return [args[0]] + kept + ["-E", "-o", os.devnull, probe]


def preprocesses(entry, header, folder):
    probe = os.path.join(folder, "probe.cpp")
    with open(probe, "w", encoding="utf-8") as text:
        text.write("#include <%s/%s.h>\n" % (header, header))
    run = subprocess.run(probe_command(entry, probe), cwd=entry["directory"], capture_output=True, text=True)
    return run.returncode == 0, run.stderr


def main():
    with open(os.path.join(sys.argv[1], "compile_commands.json"), encoding="utf-8") as text:
        entries = json.load(text)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for target in TARGETS:
            found = [entry for entry in entries if ("/%s/" % target) in entry["command"]]
            if not found:
                failures.append("no compile command of %s" % target)
                continue
            ok, error = preprocesses(found[0], "juce_events", folder)
            if not ok:
                failures.append("%s does not find juce_events: %s" % (target, error[:400]))
            for module in GUI_MODULES:
                ok, _ = preprocesses(found[0], module, folder)
                if ok:
                    failures.append("%s finds the GUI module %s" % (target, module))
            print("%s: probed with the first of its %d compile commands" % (target, len(found)))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
