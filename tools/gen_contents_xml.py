#!/usr/bin/python3
"""Writes the product's contents XML, orvella/resources/Orvella.xml, from the
engine's own parameter list.

Run from anywhere:  /usr/bin/python3 tools/gen_contents_xml.py [--out PATH]
(plain Python 3, no extra packages; without --out it rewrites the file in the
source tree).

Inputs, both in orvella/contents/ (beside the installed resources, not in
them) and both taken from the built processor library, so that the generator
runs without a build:

* engine_parameters.txt: what `orvella-enginedriver params <lib>` prints, one
  "<id>\\t<name>\\t<range or data size>" line per processor parameter id;
* engine_positions.txt: what `orvella-engine-positions <lib>` prints, one
  "<id>\\t<name>\\t<position>" line per id: where the engine puts each
  parameter when it is constructed.

Refresh both after the engine's parameters change (build/<dir> is any build):
  build/<dir>/tools/enginedriver/orvella-enginedriver params \\
      build/<dir>/processor/liborvellaProcessor.so > orvella/contents/engine_parameters.txt
  build/<dir>/tools/enginepositions/orvella-engine-positions \\
      build/<dir>/processor/liborvellaProcessor.so > orvella/contents/engine_positions.txt

What the contents describe:

* the host list ("vst"): the host controllers the engine listens to, then
  every engine parameter a user plays with, in engine id order, under its
  engine name. Values the engine reports back (meters, envelope states, LFO
  phases, editor feedback), values the processor derives from other
  parameters (names ending in "Internal", the tuning factors) and the
  parameters the contents reader adds by itself (MPE, "GUI Visible",
  "PolyMaxAllowedCPU") are left out, and so is the layer-part routing. A
  synth part's engine type is the one host parameter sent under another
  engine name: the host's "SynthN_Engine_ModuleType" sets the engine's
  "SynthN_Engine_ModuleType_Internal", the value the engine switches on.
* the internal list: the modulation matrix (amount, switch and remap curve of
  each source and destination pair), which the editor drives; the host does
  not see its thousands of values. Then the values nothing else sets: the
  sample parts' coarse tuning at its centre and the synth parts' sample
  slots' root keys at key 60; then the files a user chooses
  (sample instruments, sample slots, wavetables, the reverb's impulse
  response) as data parameters of up to 256 bytes, the longest path the
  engine takes, saved in the state and in presets under their engine names.
* defaults: the engine's construction position, except for the overrides
  below, which make the initial sound playable: both layers' parts audible,
  centred, in tune and key-tracked, the filter open, the amplitude envelopes
  with sustain, every synth engine at 0 dB, 16 voices, the master below 0 dB
  with headroom for chords and the effects off.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "orvella", "resources")
ENGINE_LISTS = os.path.join(ROOT, "orvella", "contents")

# The contents format's version, as the bundle has always carried it.
CONTENTS_VERSION = "2.0.2"
PROCESSOR = '<processor instance="Orvella" libname="orvellaProcessor" libpath="."/>'

# Host parameters that stand for MIDI controllers. The contents reader routes
# each one it finds to its controller number; the first two are mandatory.
# The engine knows all of them except "VST3_CtrlAllSoundsOff".
HOST_CONTROLLERS = [
    "VST3_CtrlAllSoundsOff",
    "VST3_CtrlAllNotesOff",
    "VST3_CtrlModWheel",
    "VST3_PitchBend",
    "VST3_AfterTouch",
    "VST3_CtrlSustainOnOff",
]

# Added by the contents reader itself: describing them again would be a
# duplicate name.
READER_ADDED = re.compile(r"^(MPE_(PitchBend|Aftertouch|Brightness)_\d+|MPE_GlobalBrightness|GUI Visible|"
                          r"PolyMaxAllowedCPU)$")

# Not played with: values the engine reports back or derives, and one-shot
# actions of the processor itself ("PresetLoading" is the plug-in's, written
# into the internal list as it has always been).
NOT_PLAYED = re.compile(
    r"(Internal$|_Internal_|Master ?Tune ?Factor$|MasterTuneFactor$|"
    r"OutState$|OutStatePhase$|CurrentPhaseFeedback$|CurrentValueLFeedback$|FeedbackNextPoint$|"
    r"FeedbackPositionInSegment$|RealignFeedback$|GrainsFeedback$|HarmonicsFeedback$|"
    r"^Feedback_BigChunk$|^Visualizers_Feedbacks$|_Vu[LR]_Level$|^MasterVu[LR]_|^VU_Level|"
    r"_IsLoading$|_PlayableNotes$|_HasReleaseSamples$|_RandStartDefined$|_IsStereo$|Defined$|"
    r"^MTS_HasMaster$|^LimitedPolyphonyDisplay$|^Assigned(Sources|Destinations)$|^ToolTip|"
    r"PresetLoading$|^Panic$|CrossModConnected$|"
    # The layer-part routing the plug-in sends with a preset.
    r"^LayerPartsRouting$|"
    # An envelope's times and gate reach its inner generator from the
    # envelope's own parameters on every control pass.
    r"Env_ADSR_(Attack|Decay|Release|DelayTime|ControlRate|DADSRGate)$|"
    # The synth part's tuning, key tracking and scale reach its oscillators
    # from the part's own parameters.
    r"^Synth\d_Engine_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)_(CoarseTune|Coarse|FineTune|Fine|Scale|KeyTrack)$)")

MATRIX = re.compile(r"^Modulations_Dst\d+_Src\d+_")

# The files a user chooses: the sample parts' instruments (one per
# microphone), the synth parts' wavetables and sample slots, and the master
# reverb's impulse response. They are data parameters of the internal list,
# kept in the state and in presets, so that a restored state or a loaded
# preset brings the same files back to the engine.
FILE_PATHS = re.compile(r"^(MultiSample\d_Mic\d_FilePath|Synth\d_Engine_WavetableFilePath|"
                        r"Synth\d_Engine_SampleFilePath\d|MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath)$")
# The longest path the engine takes, in bytes: a longer one is refused.
FILE_PATH_SIZE = 256

# Processor values that nothing in the engine derives, kept in the internal
# list at a playable position: a sample part's coarse tuning spans -24..+24
# semitones and starts at -24 in the engine; the centre plays in tune. A synth
# part's sample slot takes its root frequency from its root key (128 steps),
# which starts at key 0 (8.2 Hz): a sample would play more than five octaves
# too high, a second of it over in a few milliseconds. Key 60 is the root the
# slot's own frequency starts at (261.6 Hz).
INTERNAL_SETTINGS = {
    "MultiSample1_CoarseInternal": 0.5,
    "MultiSample2_CoarseInternal": 0.5,
}
ROOT_KEY = 60
for _synth in ("Synth1", "Synth2"):
    for _slot in range(1, 7):
        INTERNAL_SETTINGS["%s_Engine_SampleGranularOsc_Slot%d_RootNote_Internal" % (_synth, _slot)] = \
            (ROOT_KEY + 0.5) / 128

LAYERS = ["LayerA", "LayerB"]
PARTS = ["MultiSample1", "MultiSample2", "Synth1", "Synth2"]
SYNTHS = ["Synth1", "Synth2"]


def volume_db(default_db):
    """A gain in dB on the engine's exponential -70..12 dB volume law."""
    return dict(unit="dB", mapping="Exp(-2)", min=-70, max=12, mapped=default_db)


def linear(minimum, maximum, mapped, unit=None):
    return dict(unit=unit, mapping="linear", min=minimum, max=maximum, mapped=mapped)


def percent(mapped):
    """A 0..1 engine value shown in per cent."""
    return linear(0, 100, mapped, unit="%")


def build_overrides():
    """Per-parameter display names, units, mappings and defaults, where the
    engine's own construction state is not a playable sound or a plain 0..1
    is not what the value means."""
    o = {}

    def put(name, display, **fields):
        o[name] = dict(display=display, **fields)

    for layer in LAYERS:
        letter = layer[-1]
        put(layer + "_Volume", "Layer %s Volume" % letter, **volume_db(0))
        for part in ("1", "2"):
            put("%s_Part%sVolume" % (layer, part), "Layer %s Part %s Volume" % (letter, part), **percent(80))
            # The pan is the engine's 0..1 position, 0.5 in the centre.
            put("%s_Filter_Part%sPan" % (layer, part), "Layer %s Part %s Pan" % (letter, part),
                **linear(-100, 100, 0, unit="%"))
        put(layer + "_Tuning", "Layer %s Tuning" % letter, **linear(-24, 24, 0, unit="st"))
        put(layer + "_Filter_Cutoff", "Layer %s Filter Cutoff" % letter,
            unit="Hz", mapping="Exp(7.1)", min=20, max=20000, mapped=20000)
        put(layer + "_Filter_Resonance", "Layer %s Filter Resonance" % letter, **percent(0))
        put(layer + "_Filter_EnvelopeAmount", "Layer %s Filter Envelope Amount" % letter,
            **linear(-100, 100, 0, unit="%"))
        put(layer + "_Filter_Volume", "Layer %s Filter Volume" % letter, **volume_db(0))

    for part in PARTS:
        # Two parts of a layer play the same note in phase: -12 dB each
        # leaves a chord of several notes headroom below full scale.
        put(part + "_Volume", part + " Volume", **volume_db(-12))
        put(part + "_LayerTuning", part + " Layer Tuning", **linear(-24, 24, 0, unit="st"))
        put(part + "_VCAEnv_ADSR_Sustain", part + " Amp Sustain", **percent(100))

    # The envelopes' times: the engine's fourth-order law over 0..20 s.
    envelopes = [part + "_VCAEnv" for part in PARTS] + [layer + "_Filter_Env" for layer in LAYERS]
    for envelope in envelopes:
        label = envelope.replace("_VCAEnv", " Amp").replace("_Filter_Env", " Filter Env").replace("Layer", "Layer ")
        put(envelope + "_Attack", label + " Attack", unit="s", mapping="X(4)", min=0, max=20, mapped=0.005)
        put(envelope + "_Decay", label + " Decay", unit="s", mapping="X(4)", min=0.001, max=20, mapped=0.5)
        put(envelope + "_Release", label + " Release", unit="s", mapping="X(4)", min=0.001, max=20, mapped=0.3)

    for synth in SYNTHS:
        engine = synth + "_Engine_"
        put(engine + "Coarse", synth + " Coarse", **linear(-24, 24, 0, unit="st"))
        put(engine + "LayerTuning", synth + " Engine Layer Tuning", **linear(-24, 24, 0, unit="st"))
        put(engine + "Fine", synth + " Fine", **linear(-100, 100, 0, unit="ct"))
        put(engine + "KeyTrack", synth + " Key Tracking", **percent(100))
        # The engine type the user chooses drives the engine's
        # "ModuleType_Internal", which sets the engine switch "ModuleType" and
        # the sample engine's grain mode from it (the fifth item is the sample
        # engine with grains off). The switch set on its own does not hold: a
        # voice that starts for the first time takes it from
        # "ModuleType_Internal" again.
        put(engine + "ModuleType", synth + " Engine Type", processor=engine + "ModuleType_Internal",
            items=["Virtual Analog", "Wavetable", "Granular", "Harmonic", "Simpler"], default_item=0)
        # The other engines' output levels (the engine's -70..0 dB law, curve
        # -1.5) start at -70 dB in the engine, out of hearing once chosen:
        # 0 dB, as the virtual-analog oscillator's.
        for volume in ("WTOsc_MainVolume", "SampleGranularOsc_MainVolume", "HarmonicOsc_Volume"):
            put(engine + volume, (engine + volume).replace("_", " "), unit="dB", mapping="Exp(-1.5)", min=-70,
                max=0, mapped=0)
        # The virtual-analog oscillators' octave: seven steps from -3 to +3.
        for osc in ("1", "2", "3"):
            put("%sVA3Osc_Osc%sRange" % (engine, osc), "%s Osc %s Octave" % (synth, osc),
                items=["%+d" % octave if octave else "0" for octave in range(-3, 4)], default_item=3)

    # The master delay and reverb slots' output gains (-24..+24 dB): unity,
    # so an effect switched on is heard at its own level.
    for slot in ("Delay", "Reverb"):
        put("MasterFX_%s_OutputGain" % slot, "Master %s Output Gain" % slot, **linear(-24, 24, 0, unit="dB"))
    put("MasterVolume", "Master Volume", **volume_db(-8))
    put("Synth_Master_Volume", "Synth Master Volume", unit="dB", mapping="Exp(-3)", min=-60, max=0, mapped=0)
    # A frequency ratio in the engine (400/440 to 480/440), the A4 pitch here.
    put("Master Tune", "Master Tune", **linear(400, 480, 440, unit="Hz"))
    put("VST3_PitchBend", "Pitch Bend", **linear(-100, 100, 0, unit="%"))
    put("MPE_PitchRange", "MPE Pitch Range", **linear(2, 96, 48, unit="st"))
    put("Polyphony", "Polyphony",
        items=["Mono", "Legato", "2", "3", "4", "5", "6", "7", "8", "12", "16"], default_item=10)
    put("PitchBendRange", "Pitch Bend Range", items=[str(n) for n in range(1, 37)], default_item=1)
    return o


OVERRIDES = build_overrides()


def read_table(path, columns):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                raise SystemExit("%s: malformed line %r" % (path, line))
            rows.append(fields)
    return rows


def number(value):
    """Shortest text that reads back as the same 32-bit float."""
    if float(value).is_integer():
        return str(int(value))
    return "%.9g" % value


def escape(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;"))


def attributes(pairs):
    return "".join(' %s="%s"' % (key, escape(str(value))) for key, value in pairs if value is not None)


def display_name(name):
    return name.replace("_", " ")


def param_element(name, position, indent="    "):
    """One <param> line (or block, for an item list) of the host list."""
    override = OVERRIDES.get(name)
    pairs = [("name", name)]
    if override is None:
        pairs += [("display_name", display_name(name)), ("defaultvalnorm", number(position))]
        return indent + "<param%s/>" % attributes(pairs)
    pairs += [("display_name", override["display"]), ("processor_paramname", override.get("processor"))]
    if "items" in override:
        pairs.append(("default_item", override["default_item"]))
        lines = [indent + "<param%s>" % attributes(pairs)]
        lines += [indent + '  <item text="%s"/>' % escape(text) for text in override["items"]]
        lines.append(indent + "</param>")
        return "\n".join(lines)
    pairs += [("unit", override.get("unit")), ("mapping", override["mapping"]),
              ("mapping-min", number(override["min"])), ("mapping-max", number(override["max"])),
              ("defaultvalmapped", number(override["mapped"]))]
    return indent + "<param%s/>" % attributes(pairs)


def generate(parameters, positions):
    names = [row[1] for row in parameters]
    position_of = {}
    for row_id, name, position in positions:
        position_of[name] = position
    missing = [name for name in list(OVERRIDES) + list(INTERNAL_SETTINGS) if name not in set(names)]
    if missing:
        raise SystemExit("settings for parameters the engine does not have: " + ", ".join(sorted(missing)))

    host, internal, settings, paths = [], [], [], []
    controllers = set(HOST_CONTROLLERS)
    for row_id, name, kind in parameters:
        if name in INTERNAL_SETTINGS:
            settings.append('    <param%s/>' % attributes([
                ("name", name), ("defaultvalnorm", number(INTERNAL_SETTINGS[name]))]))
            continue
        if FILE_PATHS.match(name):
            paths.append('    <param%s/>' % attributes([
                ("name", name), ("display_name", display_name(name)), ("datasize", FILE_PATH_SIZE),
                ("savedinstate", 1), ("savedinpreset", 1)]))
            continue
        if name in controllers or READER_ADDED.match(name) or NOT_PLAYED.search(name) or kind.startswith("data"):
            continue
        if name not in position_of or position_of[name] == "data":
            raise SystemExit("no construction position for " + name)
        position = min(max(float(position_of[name]), 0.0), 1.0)
        if MATRIX.match(name):
            internal.append('    <param%s/>' % attributes([("name", name), ("defaultvalnorm", number(position))]))
        else:
            host.append(param_element(name, position))

    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Generated by tools/gen_contents_xml.py from the engine's parameter list: edit the",
           "     generator, not this file. -->",
           '<rootnode version="%s" instrument_version_generated="%s">' % (CONTENTS_VERSION, CONTENTS_VERSION),
           "  " + PROCESSOR,
           "  <vst>"]
    engine_names = set(names)
    for name in HOST_CONTROLLERS:
        if name not in engine_names:
            # The plug-in handles it; the engine has no parameter for it.
            out.append('    <param name="%s" transmittedtoprocessor="0"/>' % name)
        elif name in OVERRIDES:
            out.append(param_element(name, 0.0))
        else:
            # Controllers start released; pitch bend starts centred.
            out.append('    <param name="%s" defaultvalnorm="0"/>' % name)
    out += host
    out += ["  </vst>", "  <internal>",
            '    <param name="PresetLoading" transmittedtoprocessor="0"/>']
    out += internal
    out += settings
    out += paths
    out += ["  </internal>", "</rootnode>", ""]
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(RESOURCES, "Orvella.xml"))
    parser.add_argument("--parameters", default=os.path.join(ENGINE_LISTS, "engine_parameters.txt"))
    parser.add_argument("--positions", default=os.path.join(ENGINE_LISTS, "engine_positions.txt"))
    args = parser.parse_args(argv)
    text = generate(read_table(args.parameters, 3), read_table(args.positions, 3))
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
