#!/usr/bin/env python3
"""The engine's figures in one run, each also as a ratio to a reference
kernel measured in the same run on the same core, beside the figure stored
for the previous build, so that a regression shows at once and a figure
holds from one machine to the next.

    bench/engine_figures.py [--build DIR] [--repetitions N] [--rounds R]
                            [--core C] [--busy-cores A,B] [--start-up-only] [--host H]
                            [--no-editor | --editor-only] [--save]

DIR is a Release tree with the benchmarks, the command-line VST3 host and the
bundles built (default build/release). Each of R rounds (default 3) runs the
reference kernels (bench/ReferenceKernelsBench.cpp), the oscillator and the
patch benchmarks and the idle renders one after the other, so the programs
interleave; a round's benchmark figures are medians over N repetitions
(default 3) and each figure printed is the median over the rounds, its ratio
the median of the rounds' ratios. --core C pins every program to core C.
--save writes the new figures and ratios over the stored ones
(bench/engine_figures.json); the stored figures are compared by their
ratios where both runs have them (the times only hold on one machine).

The ratios: an oscillator's time per voice-sample to the four-lane polyBLEP
saw's; a patch voice's time per voice-sample to the reimplemented DPW saw and
ladder low-pass voice's; a patch's CPU time per output sample to the plain
biquad's per sample; the start-up walls in plain scalar saw samples
(millions); the idle instance's CPU per second of audio to the test-sine
bundle's through the same host; the busy start-up's wall to the same start-up
at rest. Memory figures have no ratio; a second instance's is also split into
the heap's blocks and its pages outside the heap (bench/InstanceMemoryBench.cpp),
and what each of seven further instances adds while eight are held at once
(the host's cycle BUNDLE 8 --hold) is given per instance.

The busy start-up: one load/initialise/terminate cycle in a scratch home (on
the build's disk) with a few hundred presets, while a second host process
keeps filling the same preset database (each of its runs empties the preset
rows and takes the fill) and a disk writer writes beside it (dd with direct
I/O), against the same cycle in the same home at rest; medians of interleaved
runs. --busy-cores A,B pins the filler to core A and the writer to core B.
--start-up-only measures the start-up figures alone (with the reference
kernels, for their ratios). --host H times every
bundle with the command-line host H (e.g. another build's bundles with this
build's host, so that base and new are timed by one host and over one span).

The start-up walls leave out the host's idle waiting for its counts to settle
(see host_cycles); stored start-up figures from before that change carry no
span mark and are not compared with them.

The editor figures (bench/EditorFirstFrameBench.cpp, each row in a process of
its own, Mesa rendering on one thread; on a virtual X server of its own when
there is no DISPLAY): the first opening of the editor in a fresh process and
the mean of the later openings in it, to the first frame, as walls in plain
scalar saw samples (millions), with the GL driver's shader cache warm (a
folder of the build tree, filled by a first run) and without one ("cold", as
after a driver update and on tools/bench.sh's display), and, where the round
measured the heavy patch, also scaled to a machine on which the heavy patch
runs at 28x real time (the wall times this machine's heavy real-time factor
over 28); and what the open editor at rest adds to the loaded plug-in's CPU
share, against what the test instrument's plain X11 editor adds in the same
run (the host's own floor).
--no-editor leaves them out, --editor-only measures them (with the reference
kernels and the heavy patch) alone.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import resource
import sqlite3
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STORED = os.path.join(HERE, "engine_figures.json")

# name -> (unit, True when a smaller value is better)
FIGURES = {
    "load_initialize_wall_s": ("s", True),
    "further_instance_wall_s": ("s", True),
    "busy_start_up_quiet_wall_s": ("s", True),
    "busy_start_up_wall_s": ("s", True),
    "load_initialize_peak_MiB": ("MiB", True),
    "resident_after_initialize_MiB": ("MiB", True),
    "second_instance_held_MiB": ("MiB", True),
    "further_of_eight_held_MiB": ("MiB per further instance", True),
    "second_instance_heap_MiB": ("MiB", True),
    "second_instance_pages_MiB": ("MiB", True),
    "va3_saw_1_voice_ns": ("ns per voice-sample", True),
    "va3_saw_8_voices_ns": ("ns per voice-sample", True),
    "va3_full_8_voices_ns": ("ns per voice-sample", True),
    "patch_initial_rtf": ("x real time", False),
    "patch_heavy_rtf": ("x real time", False),
    "patch_light_rtf": ("x real time", False),
    "patch_sawvoice_ns": ("ns per voice-sample", True),
    "patch_sixteensawvoice_ns": ("ns per voice-sample", True),
    "patch_filtervoice_ns": ("ns per voice-sample", True),
    "patch_granularvoice_ns": ("ns per voice-sample", True),
    "patch_wavetableunison_rtf": ("x real time", False),
    "idle_cpu_ms_per_s": ("ms CPU per s of audio", True),
    "editor_first_open_ms": ("ms to the first frame", True),
    "editor_later_open_ms": ("ms to the first frame", True),
    "editor_first_open_cold_ms": ("ms to the first frame", True),
    "editor_later_open_cold_ms": ("ms to the first frame", True),
    "editor_idle_added_percent": ("% of a core", True),
}

# figure -> (reference figure, how the ratio is formed, what it is against)
RATE = 48000.0
REFERENCES = {
    "load_initialize_wall_s": ("ref_scalar_saw_ns", lambda f, r: f * 1e9 / r / 1e6, "M scalar saw samples"),
    "further_instance_wall_s": ("ref_scalar_saw_ns", lambda f, r: f * 1e9 / r / 1e6, "M scalar saw samples"),
    "busy_start_up_quiet_wall_s": ("ref_scalar_saw_ns", lambda f, r: f * 1e9 / r / 1e6, "M scalar saw samples"),
    "busy_start_up_wall_s": ("busy_start_up_quiet_wall_s", lambda f, r: f / r, "x the same at rest"),
    "va3_saw_1_voice_ns": ("ref_polyblep_saw4_ns", lambda f, r: f / r, "x 4-lane polyBLEP saw"),
    "va3_saw_8_voices_ns": ("ref_polyblep_saw4_ns", lambda f, r: f / r, "x 4-lane polyBLEP saw"),
    "va3_full_8_voices_ns": ("ref_polyblep_saw4_ns", lambda f, r: f / r, "x 4-lane polyBLEP saw"),
    "patch_initial_rtf": ("ref_biquad_ns", lambda f, r: 1e9 / (f * RATE) / r, "biquads per sample"),
    "patch_heavy_rtf": ("ref_biquad_ns", lambda f, r: 1e9 / (f * RATE) / r, "biquads per sample"),
    "patch_light_rtf": ("ref_biquad_ns", lambda f, r: 1e9 / (f * RATE) / r, "biquads per sample"),
    "patch_sawvoice_ns": ("ref_dpw_ladder_voice_ns", lambda f, r: f / r, "x DPW+ladder 2x voice"),
    "patch_sixteensawvoice_ns": ("ref_dpw_ladder_voice_ns", lambda f, r: f / r, "x DPW+ladder 2x voice"),
    "patch_filtervoice_ns": ("ref_dpw_ladder_voice_ns", lambda f, r: f / r, "x DPW+ladder 2x voice"),
    "patch_granularvoice_ns": ("ref_dpw_ladder_voice_ns", lambda f, r: f / r, "x DPW+ladder 2x voice"),
    "patch_wavetableunison_rtf": ("ref_biquad_ns", lambda f, r: 1e9 / (f * RATE) / r, "biquads per sample"),
    "idle_cpu_ms_per_s": ("testsine_idle_cpu_ms_per_s", lambda f, r: f / r, "x test-sine bundle"),
    "editor_first_open_ms": ("ref_scalar_saw_ns", lambda f, r: f * 1e6 / r / 1e6, "M scalar saw samples"),
    "editor_later_open_ms": ("ref_scalar_saw_ns", lambda f, r: f * 1e6 / r / 1e6, "M scalar saw samples"),
    "editor_first_open_cold_ms": ("ref_scalar_saw_ns", lambda f, r: f * 1e6 / r / 1e6, "M scalar saw samples"),
    "editor_later_open_cold_ms": ("ref_scalar_saw_ns", lambda f, r: f * 1e6 / r / 1e6, "M scalar saw samples"),
    "editor_idle_added_percent": ("plain_editor_idle_added_percent", lambda f, r: f / r, "x plain X11 editor"),
}
# The machine the editor's opening goals are stated for: the heavy patch at 28x real time.
GOAL_HEAVY_RTF = 28.0
EDITOR_OPENINGS = ("editor_first_open_ms", "editor_later_open_ms", "editor_first_open_cold_ms",
                   "editor_later_open_cold_ms")

# reference kernel run -> figure
KERNELS = {
    "Ref_ScalarSaw": "ref_scalar_saw_ns",
    "Ref_Biquad": "ref_biquad_ns",
    "Ref_PolyBlepSaw4": "ref_polyblep_saw4_ns",
    "Ref_DpwLadderVoice": "ref_dpw_ladder_voice_ns",
}

PIN = []
# The command-line host that times every bundle (none: the build's own).
HOST = []
# What the start-up walls are: the host process's wall less the host's idle
# waiting for its counts to settle. Stored start-up figures without this mark
# are of the whole process's wall and are not compared with these.
START_UP_SPAN = "process wall less the host's idle settling"
START_UP_FIGURES = ("load_initialize_wall_s", "further_instance_wall_s", "busy_start_up_quiet_wall_s",
                    "busy_start_up_wall_s")
# Cores of the busy start-up's filler and disk writer (none: not pinned).
BUSY_PINS = [[], []]
# User banks of copies of the factory presets in the busy start-up's home.
BUSY_BANKS = 20
BUSY_RUNS = 5


def host_of(build):
    return HOST[0] if HOST else os.path.join(build, "tools", "vst3host", "orvella-vst3host")


def run(command, env=None):
    return subprocess.run(PIN + list(command), check=True, capture_output=True, text=True, env=env)


def idle_cpu_ms_per_s(build, bundle_name):
    """CPU milliseconds (user and system, the host's whole process) per second
    of audio of a bundle rendering silence through the command-line host:
    the difference of a long and a short render, so that loading and
    initialising drop out. The long render is an hour, the host's longest:
    the bundles spend a few hundredths of a millisecond a second, so that
    over five minutes the start-up's spread of a few milliseconds between
    the two renders still moved the figure by a third."""
    host = host_of(build)
    bundle = os.path.join(build, "bundles", bundle_name)
    spent = []
    for seconds in (2, 3600):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        run([host, "render", bundle, "--rate", "48000", "--block", "512", "--seconds", str(seconds),
             "--out", "/dev/null"])
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        spent.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return max(spent[1] - spent[0], 0.0) * 1000.0 / 3598.0


def host_cycles(build, count, env=None):
    """Wall seconds and peak resident MiB of `count` load/initialise/terminate
    cycles of the bundle in one host process. The wall is the process's less
    the time the host spends waiting for its thread and descriptor counts to
    settle (its `counting` line: the waits' wall less the CPU the plug-in's
    threads used during them), which is the host's own."""
    host = host_of(build)
    bundle = os.path.join(build, "bundles", "Orvella.vst3")
    result = run(["/usr/bin/time", "-f", "TIME %e %M", host, "cycle", bundle, str(count)], env)
    match = re.search(r"TIME ([0-9.]+) ([0-9]+)", result.stderr)
    if not match:
        raise RuntimeError("no timing from the host: " + result.stderr[-400:])
    counting = re.search(r"^counting\tseconds=([0-9.]+)\twaits=\d+$", result.stdout, re.MULTILINE)
    if not counting:
        raise RuntimeError("no counting time from the host: " + result.stdout[-400:])
    return float(match.group(1)) - float(counting.group(1)), int(match.group(2)) / 1024.0


def keep_filling(build, env, database, stop):
    """A second host process filling the home's preset database, again and again: each
    round empties the preset rows and marks the last fill as long past, so that the next
    instance takes the fill and writes every row again."""
    host = host_of(build)
    bundle = os.path.join(build, "bundles", "Orvella.vst3")
    while not stop.is_set():
        connection = sqlite3.connect(database, timeout=60)
        connection.execute("DELETE FROM Preset_Id")
        connection.execute("UPDATE Status SET value = '0', timestamp = '0' WHERE name = 'DBUpdate'")
        connection.commit()
        connection.close()
        # A long render of silence keeps the instance, and its fill, alive for a few seconds.
        filler = subprocess.Popen(BUSY_PINS[0] + [host, "render", bundle, "--seconds", "3000", "--out", os.devnull],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while filler.poll() is None:
            if stop.wait(0.05):
                filler.terminate()
        filler.wait()


def keep_writing(folder, stop):
    """A disk writer beside it: 2 GB at a time with direct I/O, again and again."""
    scratch = os.path.join(folder, "disk-writer-scratch")
    while not stop.is_set():
        writer = subprocess.Popen(BUSY_PINS[1] + ["dd", "if=/dev/zero", "of=" + scratch, "bs=1M", "count=2000",
                                                  "oflag=direct", "status=none"])
        while writer.poll() is None:
            if stop.wait(0.05):
                writer.terminate()
        writer.wait()
    if os.path.exists(scratch):
        os.remove(scratch)


def busy_start_up(build):
    """Median wall seconds of one load/initialise/terminate cycle at rest and beside a
    database filler and a disk writer, interleaved, in one scratch home."""
    home = tempfile.mkdtemp(prefix="busy-start-up-", dir=build)
    env = dict(os.environ, HOME=home)
    try:
        host_cycles(build, 1, env)  # the first start: the database and the factory bank
        presets = os.path.join(home, ".local", "share", "Quilvane", "preset")
        factory = os.path.join(presets, "Orvella", "Factory", "Factory")
        for bank in range(BUSY_BANKS):
            folder = os.path.join(presets, "Orvella", "User", "Bank %d" % bank)
            os.makedirs(folder)
            for name in sorted(os.listdir(factory)):
                shutil.copyfile(os.path.join(factory, name), os.path.join(folder, "%s %d" % (name, bank)))
        host_cycles(build, 1, env)  # the presets entered once
        quiet, busy = [], []
        for _ in range(BUSY_RUNS):
            quiet.append(host_cycles(build, 1, env)[0])
            stop = threading.Event()
            load = [threading.Thread(target=keep_filling, args=(build, env, os.path.join(presets, "db.db3"), stop)),
                    threading.Thread(target=keep_writing, args=(home, stop))]
            for thread in load:
                thread.start()
            time.sleep(1.0)  # the filler's first fill and the writer under way
            busy.append(host_cycles(build, 1, env)[0])
            stop.set()
            for thread in load:
                thread.join()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return statistics.median(quiet), statistics.median(busy)


def held_instances(build, count):
    """The process's resident MiB after each of `count` instances of the
    bundle made and held at once (index 0: before the first)."""
    host = host_of(build)
    bundle = os.path.join(build, "bundles", "Orvella.vst3")
    result = run([host, "cycle", bundle, str(count), "--hold"])
    resident = [int(kib) / 1024.0 for kib in re.findall(r"^held\tinstances=\d+\tresidentKiB=(\d+)\b",
                                                           result.stdout, re.MULTILINE)]
    if len(resident) != count + 1:
        raise RuntimeError("no resident figures from the host: " + result.stdout[-400:])
    return resident


def editor_row(build, row, shader_cache=True):
    """The one entry of a row of the editor benchmark, run in a process of its own. The GL
    driver keeps its compiled shaders in a folder of the build tree, as in a user's cache
    (warm after the first run), or with `shader_cache` false keeps none, as after a driver
    update (and on the display of tools/bench.sh)."""
    program = os.path.join(build, "bench", "bench_EditorFirstFrameBench")
    command = [program, "--benchmark_format=json", "--benchmark_filter=^%s/" % row]
    if not os.environ.get("DISPLAY"):
        command = ["bash", os.path.join(HERE, "..", "tools", "on_display.sh")] + command
    env = dict(os.environ, LP_NUM_THREADS="0", MESA_SHADER_CACHE_DIR=os.path.join(build, "bench-shader-cache"),
               MESA_SHADER_CACHE_DISABLE="false" if shader_cache else "true")
    result = run(command, env=env)
    entries = [e for e in json.loads(result.stdout)["benchmarks"] if e.get("run_type") == "iteration"]
    if len(entries) != 1 or entries[0].get("error_occurred"):
        raise RuntimeError("the editor benchmark's row %s gave no figure: %s" % (row, result.stdout[-400:]))
    return entries[0]


def editor_figures(build):
    """The first opening of the editor in a fresh process and the mean of its 39 later
    openings (ms to the first frame), and the CPU share the open editor adds at rest,
    beside the share the plain X11 editor of the test instrument adds."""
    figures = {}
    editor_row(build, "BM_EditorFirstFrame")  # the shader cache filled, as after a user's first start
    for suffix, cache in (("", True), ("_cold", False)):
        openings = editor_row(build, "BM_EditorFirstFrame", cache)
        count = openings["iterations"]
        first = openings["slowest_ms"]
        figures["editor_first_open%s_ms" % suffix] = first
        figures["editor_later_open%s_ms" % suffix] = (openings["real_time"] * count - first) / (count - 1)
    share = {row: editor_row(build, row)["cpu_percent"]
             for row in ("BM_PluginIdleCpu", "BM_EditorIdleCpu", "BM_PlainPluginIdleCpu", "BM_PlainEditorIdleCpu")}
    figures["editor_idle_added_percent"] = share["BM_EditorIdleCpu"] - share["BM_PluginIdleCpu"]
    # The floor is never taken as zero or below: a ratio to it would mean nothing.
    figures["plain_editor_idle_added_percent"] = max(share["BM_PlainEditorIdleCpu"] - share["BM_PlainPluginIdleCpu"],
                                                     1e-3)
    return figures


def medians(program, repetitions, extra=()):
    """The medians of a benchmark program's runs, by run name."""
    result = run([program, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
                  "--benchmark_report_aggregates_only=true", *extra])
    found = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        # One repetition has no aggregates: its one run stands for itself.
        if entry.get("aggregate_name") == "median" or (repetitions == 1 and entry.get("run_type") == "iteration"):
            found[entry["run_name"]] = entry
    return found


def reference_kernels(build, repetitions):
    figures = {}
    kernels = medians(os.path.join(build, "bench", "bench_ReferenceKernelsBench"), repetitions)
    for run_name, entry in kernels.items():
        name = KERNELS.get(run_name.split("/")[0])
        if name:
            figures[name] = entry["per_voice_sample"] * 1e9
    return figures


def measure_editor(build, repetitions):
    """The editor figures with the reference kernels and the heavy patch of the same round."""
    figures = reference_kernels(build, repetitions)
    figures.update(editor_figures(build))
    patches = medians(os.path.join(build, "bench", "bench_dsp_PatchBench"), repetitions,
                      ["--benchmark_filter=^BM_Patch_Heavy/"])
    for run_name, entry in patches.items():
        if run_name.startswith("BM_Patch_Heavy/"):
            figures["patch_heavy_rtf"] = entry["rtf"]
    return figures


def measure(build, repetitions, start_up_only=False, editor=True):
    figures = {}
    figures["busy_start_up_quiet_wall_s"], figures["busy_start_up_wall_s"] = busy_start_up(build)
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
    if start_up_only:
        # The reference kernels the start-up walls are stated in.
        figures.update(reference_kernels(build, repetitions))
        return figures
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
    # Eight instances held at once against one, per further instance: the
    # host's `cycle BUNDLE 8 --hold`, the smaller of two runs.
    eight = [held_instances(build, 8) for _ in range(2)]
    figures["further_of_eight_held_MiB"] = min((resident[8] - resident[1]) / 7.0 for resident in eight)
    # The same instance's memory split into the heap's blocks (the host's
    # objects for its parameters with the plug-in's own) and the pages of its
    # own outside the heap (bench/InstanceMemoryBench.cpp).
    memory = os.path.join(build, "bench", "bench_InstanceMemoryBench")
    if os.path.exists(memory):
        split = medians(memory, 1, ["--benchmark_filter=BM_FurtherInstanceMemory/0"])
        for entry in split.values():
            figures["second_instance_heap_MiB"] = entry["heap_KiB"] / 1024.0
            figures["second_instance_pages_MiB"] = entry["pages_KiB"] / 1024.0

    va3 = medians(os.path.join(build, "bench", "bench_dsp_VA3Bench"), repetitions)
    for name, run_name in (("va3_saw_1_voice_ns", "RunVA3/voices:1/full:0"),
                           ("va3_saw_8_voices_ns", "RunVA3/voices:8/full:0"),
                           ("va3_full_8_voices_ns", "RunVA3/voices:8/full:1")):
        if run_name in va3:
            figures[name] = va3[run_name]["per_voice_sample"] * 1e9

    figures.update(reference_kernels(build, repetitions))

    figures["idle_cpu_ms_per_s"] = idle_cpu_ms_per_s(build, "Orvella.vst3")
    figures["testsine_idle_cpu_ms_per_s"] = idle_cpu_ms_per_s(build, "OrvellaTestSine.vst3")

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
    if editor:
        figures.update(editor_figures(build))
    return figures


def ratios_of(figures):
    found = {}
    for name, (reference, form, _) in REFERENCES.items():
        if name in figures and figures.get(reference):
            found[name] = form(figures[name], figures[reference])
    return found


def on_goal_machine(figures):
    """The editor's opening walls scaled to the machine on which the heavy patch runs at
    28x real time (this round's heavy real-time factor over 28 times the wall)."""
    heavy = figures.get("patch_heavy_rtf")
    if not heavy:
        return {}
    return {name: figures[name] * heavy / GOAL_HEAVY_RTF
            for name in EDITOR_OPENINGS if name in figures}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--core", help="pin every program to this core (taskset -c)")
    parser.add_argument("--busy-cores", help="A,B: the busy start-up's filler on core A, its disk writer on B")
    parser.add_argument("--start-up-only", action="store_true", help="the start-up figures alone")
    editor = parser.add_mutually_exclusive_group()
    editor.add_argument("--no-editor", action="store_true", help="without the editor figures")
    editor.add_argument("--editor-only", action="store_true",
                        help="the editor figures alone (with the reference kernels and the heavy patch)")
    parser.add_argument("--host", help="time the bundles with this orvella-vst3host (default: the build's own)")
    parser.add_argument("--save", action="store_true")
    args = parser.parse_args()
    if args.host:
        HOST.append(os.path.abspath(args.host))
    if args.core is not None:
        PIN.extend(["taskset", "-c", str(args.core)])
    if args.busy_cores:
        for pins, core in zip(BUSY_PINS, args.busy_cores.split(",")):
            pins.extend(["taskset", "-c", core])

    if args.editor_only:
        rounds = [measure_editor(args.build, args.repetitions) for _ in range(max(args.rounds, 1))]
    else:
        rounds = [measure(args.build, args.repetitions, args.start_up_only, not args.no_editor)
                  for _ in range(max(args.rounds, 1))]
    figures = {name: statistics.median(r[name] for r in rounds if name in r)
               for name in sorted({n for r in rounds for n in r})}
    each = [ratios_of(r) for r in rounds]
    ratios = {name: statistics.median(r[name] for r in each if name in r)
              for name in sorted({n for r in each for n in r})}

    stored = {}
    stored_ratios = {}
    if os.path.exists(STORED):
        with open(STORED) as handle:
            content = json.load(handle)
            stored = content.get("figures", {})
            stored_ratios = content.get("ratios", {})
            if content.get("start_up_span") != START_UP_SPAN:
                for name in START_UP_FIGURES:
                    stored.pop(name, None)
                    stored_ratios.pop(name, None)
                print("stored start-up figures are of another span (the whole process's wall): not compared")

    print("%-28s %12s %9s %-22s %9s %8s  %s" % ("figure", "now", "ratio", "against", "stored", "change", "unit"))
    worse = []
    for name, (unit, smaller_better) in FIGURES.items():
        if name not in figures:
            continue
        now = figures[name]
        ratio = ratios.get(name)
        against = REFERENCES[name][2] if ratio is not None else ""
        # Ratios are compared where both runs have them; times otherwise.
        if ratio is not None and name in stored_ratios:
            before, current = stored_ratios[name], ratio
            if name.endswith("_rtf"):
                smaller_better = True  # the ratio is a cost
        else:
            before, current = stored.get(name), now
        change = current / before if before else None
        print("%-28s %12.4g %9s %-22s %9s %8s  %s" % (
            name, now, "%9.3g" % ratio if ratio is not None else "-", against,
            "%9.4g" % before if before is not None else "-",
            "%8.2f" % change if change is not None else "-", unit))
        # A change of more than a fifth the wrong way is flagged.
        if change is not None and (change > 1.2 if smaller_better else change < 1.0 / 1.2):
            worse.append(name)
    print("reference kernels: " + ", ".join("%s %.3g ns" % (name, figures[name])
                                            for name in KERNELS.values() if name in figures)
          + (", test-sine idle %.3g ms/s" % figures["testsine_idle_cpu_ms_per_s"]
             if "testsine_idle_cpu_ms_per_s" in figures else "")
          + (", plain X11 editor at rest +%.3g %% of a core" % figures["plain_editor_idle_added_percent"]
             if "plain_editor_idle_added_percent" in figures else ""))
    scaled = [on_goal_machine(r) for r in rounds]
    for name in EDITOR_OPENINGS:
        values = [r[name] for r in scaled if name in r]
        if values:
            print("%s on the machine of a %gx heavy patch: %.4g ms (rounds %s)" % (
                name, GOAL_HEAVY_RTF, statistics.median(values), ", ".join("%.4g" % v for v in values)))
    for name in EDITOR_OPENINGS + ("editor_idle_added_percent",):
        values = [r[name] for r in rounds if name in r]
        if len(values) > 1:
            print("%s spread over the rounds: %.4g to %.4g" % (name, min(values), max(values)))
    if worse:
        print("worse than stored by more than 20 %: " + ", ".join(worse))
    if args.save:
        if args.start_up_only or args.editor_only:
            # The other stored figures stay as they were.
            figures, ratios = dict(stored, **figures), dict(stored_ratios, **ratios)
        with open(STORED, "w") as handle:
            json.dump({"figures": figures, "ratios": ratios, "start_up_span": START_UP_SPAN}, handle, indent=2,
                      sort_keys=True)
            handle.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
