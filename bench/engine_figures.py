#!/usr/bin/env python3
"""The engine's figures in one run, each beside the figure stored for the
previous build and their ratio, so that a regression shows at once.

    bench/engine_figures.py [--build DIR] [--repetitions N] [--save]

DIR is a Release tree with the benchmarks, the command-line VST3 host and the
bundle built (default build/release). Benchmark figures are medians over N
repetitions (default 5). --save writes the new figures over the stored ones
(bench/engine_figures.json). Figures are noisy on a loaded machine: compare
runs made side by side.
"""

import argparse
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STORED = os.path.join(HERE, "engine_figures.json")

# name -> (unit, True when a smaller value is better)
FIGURES = {
    "load_initialize_wall_s": ("s", True),
    "further_instance_wall_s": ("s", True),
    "load_initialize_peak_MiB": ("MiB", True),
    "resident_after_initialize_MiB": ("MiB", True),
    "second_instance_held_MiB": ("MiB", True),
    "va3_saw_1_voice_ns": ("ns per voice-sample", True),
    "va3_saw_8_voices_ns": ("ns per voice-sample", True),
    "va3_full_8_voices_ns": ("ns per voice-sample", True),
    "patch_initial_rtf": ("x real time", False),
    "patch_heavy_rtf": ("x real time", False),
    "patch_light_rtf": ("x real time", False),
    "patch_sawvoice_ns": ("ns per voice-sample", True),
    "patch_filtervoice_ns": ("ns per voice-sample", True),
}


def run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True)


def host_cycles(build, count):
    """Wall seconds and peak resident MiB of `count` load/initialise/terminate
    cycles of the bundle in one host process."""
    host = os.path.join(build, "tools", "vst3host", "orvella-vst3host")
    bundle = os.path.join(build, "bundles", "Orvella.vst3")
    result = run(["/usr/bin/time", "-f", "TIME %e %M", host, "cycle", bundle, str(count)])
    match = re.search(r"TIME ([0-9.]+) ([0-9]+)", result.stderr)
    if not match:
        raise RuntimeError("no timing from the host: " + result.stderr[-400:])
    return float(match.group(1)), int(match.group(2)) / 1024.0


def held_instances(build, count):
    """The process's resident MiB after each of `count` instances of the
    bundle made and held at once (index 0: before the first)."""
    host = os.path.join(build, "tools", "vst3host", "orvella-vst3host")
    bundle = os.path.join(build, "bundles", "Orvella.vst3")
    result = run([host, "cycle", bundle, str(count), "--hold"])
    resident = [int(kib) / 1024.0 for kib in re.findall(r"^held\tinstances=\d+\tresidentKiB=(\d+)$",
                                                           result.stdout, re.MULTILINE)]
    if len(resident) != count + 1:
        raise RuntimeError("no resident figures from the host: " + result.stdout[-400:])
    return resident


def medians(program, repetitions, extra=()):
    """The medians of a benchmark program's runs, by run name."""
    result = run([program, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
                  "--benchmark_report_aggregates_only=true", *extra])
    found = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry
    return found


def measure(build, repetitions):
    figures = {}
    walls = []
    for count in (1, 3):
        best = None
        for _ in range(3):
            wall, peak = host_cycles(build, count)
            best = (wall, peak) if best is None or wall < best[0] else best
        walls.append(best)
    figures["load_initialize_wall_s"] = walls[0][0]
    figures["load_initialize_peak_MiB"] = walls[0][1]
    figures["further_instance_wall_s"] = (walls[1][0] - walls[0][0]) / 2.0
    # What a second instance adds while the first is still held; the
    # smallest of three runs (a run's own stray pages only add).
    added = []
    after_first = []
    for _ in range(3):
        resident = held_instances(build, 2)
        after_first.append(resident[1])
        added.append(resident[2] - resident[1])
    # The whole process's resident memory once the first instance is
    # initialised (and held), after the host's scan of the bundle.
    figures["resident_after_initialize_MiB"] = min(after_first)
    figures["second_instance_held_MiB"] = min(added)

    va3 = medians(os.path.join(build, "bench", "bench_dsp_VA3Bench"), repetitions)
    for name, run_name in (("va3_saw_1_voice_ns", "RunVA3/voices:1/full:0"),
                           ("va3_saw_8_voices_ns", "RunVA3/voices:8/full:0"),
                           ("va3_full_8_voices_ns", "RunVA3/voices:8/full:1")):
        if run_name in va3:
            figures[name] = va3[run_name]["per_voice_sample"] * 1e9

    patches = medians(os.path.join(build, "bench", "bench_dsp_PatchBench"), repetitions)
    for run_name, entry in patches.items():
        match = re.match(r"BM_Patch_([A-Za-z]+)", run_name)
        if not match:
            continue
        patch = match.group(1).lower()
        if patch.endswith("voice"):
            figures["patch_%s_ns" % patch] = entry["ns_per_voice_sample"]
        else:
            figures["patch_%s_rtf" % patch] = entry["rtf"]
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--save", action="store_true")
    args = parser.parse_args()

    figures = measure(args.build, args.repetitions)
    stored = {}
    if os.path.exists(STORED):
        with open(STORED) as handle:
            stored = json.load(handle).get("figures", {})

    print("%-28s %12s %12s %8s  %s" % ("figure", "now", "stored", "ratio", "unit"))
    worse = []
    for name, (unit, smaller_better) in FIGURES.items():
        if name not in figures:
            continue
        now = figures[name]
        before = stored.get(name)
        ratio = now / before if before else None
        ratio_text = "%8.2f" % ratio if ratio is not None else "%8s" % "-"
        before_text = "%12.4g" % before if before is not None else "%12s" % "-"
        print("%-28s %12.4g %s %s  %s" % (name, now, before_text, ratio_text, unit))
        # A change of more than a fifth the wrong way is flagged.
        if ratio is not None and (ratio > 1.2 if smaller_better else ratio < 1.0 / 1.2):
            worse.append(name)
    if worse:
        print("worse than stored by more than 20 %: " + ", ".join(worse))
    if args.save:
        with open(STORED, "w") as handle:
            json.dump({"figures": figures}, handle, indent=2, sort_keys=True)
            handle.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
