"""The contents' host parameters as the generator reads them, their rates and modulation destinations."""

import colorsys
import os
import re
from xml.sax.saxutils import quoteattr, unescape

from .metrics import CONTENTS, RESOURCES, ROOT


SYNTH_TYPES = [("Virtual Analog", "VA3Osc"), ("Wavetable", "WTOsc"), ("Granular", "SampleGranularOsc"),
               ("Harmonic", "HarmonicOsc"), ("Simpler", None)]
INSERT_TYPES = {"None": None, "Filter": "MultiModeFilter", "EQ": "ParamEq", "Compressor": "Compressor",
                "Distortion": "Disto", "Bit Crusher": "BitCrusher", "Chorus": "Chorus", "Ensemble": "Juno6Chorus",
                "Auto Pan": "StereoPan", "Phaser": "Phaser", "Vintage Flanger": "FlangerBelLite", "Reverb": "Reverb",
                "Delay": "Delay", "Octaver": "OctaverDelay", "Tape Echo": "TapeEcho", "Flanger": "Flanger",
                "Unison": "SuperUnison"}

# The pages, in tab order: title, and the parameter name patterns of the
# sections shown on it (the first page is the mixer).
MIX = ["LayerA_Volume", "LayerB_Volume", "MasterFX_Delay_Wet", "MasterFX_Reverb_Wet"]


def read_params():
    text = open(CONTENTS, encoding="utf-8").read()
    host = text[text.index("<vst>"):text.index("</vst>")]
    params = []
    for match in re.finditer(r'<param ([^>]*?)(/>|>(.*?)</param>)', host, re.S):
        attributes = dict(re.findall(r'([a-z_-]+)="([^"]*)"', match.group(1)))
        items = re.findall(r'<item text="([^"]*)"', match.group(3) or "")
        params.append({"name": unescape(attributes["name"]),
                       "display": unescape(attributes.get("display_name", attributes["name"])),
                       "items": [unescape(item) for item in items],
                       "unit": unescape(attributes.get("unit", "")),
                       "range": (float(attributes.get("mapping-min", 0)), float(attributes.get("mapping-max", 1))),
                       "mapping": attributes.get("mapping", "linear"),
                       "sent": attributes.get("transmittedtoprocessor", "1") != "0",
                       "reported": attributes.get("ismetervalue") == "1"})
    return params


CONTROLLER_DESCRIPTIONS = os.path.join(RESOURCES, "controllers", "controllers.prefmidi.xml")


def controller_choice_params():
    """The hardware controller's choice (its steps are the described
    controllers, in the descriptions' order, as the contents reader lists
    them) and its lock, both the plug-in's own values."""
    text = open(CONTROLLER_DESCRIPTIONS, encoding="utf-8").read()
    names = [unescape(name) for name in re.findall(r'<controller name="([^"]*)"', text)]
    lock = read_internal_items("MIDI Controller Lock")
    if not names or not lock:
        raise SystemExit("the MIDI controller's choice or lock is missing from the contents")
    return [{"name": name, "display": name, "items": items, "unit": "", "range": (0.0, 1.0), "mapping": "linear",
             "sent": False} for name, items in (("MIDI Controller", names), ("MIDI Controller Lock", lock))]


def read_internal_items(name):
    """The value texts of a parameter of the contents' internal list (the
    editor's own values); none when it has none."""
    text = open(CONTENTS, encoding="utf-8").read()
    internal = text[text.index("<internal>"):text.index("</internal>")]
    match = re.search(r'<param name="%s"[^>]*?>(.*?)</param>' % re.escape(quoteattr(name)[1:-1]), internal, re.S)
    return [unescape(item) for item in re.findall(r'<item text="([^"]*)"', match.group(1))] if match else []


def automatable(params):
    """The host parameters a musician plays with (the MIDI controller stand-ins
    and the host's own bypass are the host's; the values the engine sets
    itself, which the contents do not send to it, would be controls that do
    nothing)."""
    return [p for p in params if not p["name"].startswith("VST3_") and p["name"] != "Bypass" and p["sent"]]


# A free rate and its tempo-synced twin share one cell, which shows the one its
# tempo sync switch puts in force: the rate in Hz while the switch is off, the
# note length while it is on.
FREE_RATE, SYNCED_RATE, TEMPO_SYNC = "RateUnSynced", "RateSynced", "MidiSync"


# A rate chosen by a rate type instead (the random sources, the effects'
# LFOs): its first step is the free rate, "All Rates" the table of every
# length, every other step the synced rate. By the type's module: the free
# rate's, the synced rate's and the table's names after it.
RATE_TYPE = "RateType"
TYPED_RATES = [("RateUnSynced", "RateSynced", "AllRateSynced"), ("LFO_RateUnSynced", "LFO_RateSynced", None),
               ("RateHz", "RateSync", None), ("AutoRateUnSync", "AutoRateSync", None), ("Freq", "RateSynced", None),
               ("Chorus_Freq", "Chorus_RateSynced", None)]


def typed_rate(names, selector):
    """The free rate a rate type chooses from, and the control each of its
    steps shows (with the page's name); none when the type's module has no
    such pair."""
    base = selector["name"][:-len(RATE_TYPE)]
    if not selector["items"] or selector["items"][0] != "Free":
        return None
    for free_end, synced_end, all_end in TYPED_RATES:
        free, synced = names.get(base + free_end), names.get(base + synced_end)
        every = names.get(base + all_end) if all_end else None
        if free is None or synced is None or free.get("items") or not synced.get("items"):
            continue
        if "All Rates" in selector["items"] and every is None:
            continue
        steps = [(free, "Free")]
        for item in selector["items"][1:]:
            steps.append((every if item == "All Rates" else synced, item))
        return free, synced, steps
    return None


def rates_in_force(params):
    """The controls with each free rate that has a synced twin and a tempo
    sync switch holding its twin (under "synced") and the switch's name
    (under "sync"); the twins themselves are left out. A rate chosen by a
    rate type has, under "in_force", the control of each of the type's
    steps."""
    names = {p["name"]: p for p in params}
    twins = {}
    for p in params:
        if not p["name"].endswith(FREE_RATE):
            continue
        base = p["name"][:-len(FREE_RATE)]
        synced, sync = names.get(base + SYNCED_RATE), names.get(base + TEMPO_SYNC)
        if synced is not None and sync is not None and len(sync["items"]) == 2:
            twins[p["name"]] = {"synced": synced, "sync": sync["name"]}
    for p in params:
        if not p["name"].endswith(RATE_TYPE):
            continue
        typed = typed_rate(names, p)
        if typed is not None and typed[0]["name"] not in twins:
            twins[typed[0]["name"]] = {"synced": typed[1], "sync": p["name"], "in_force": typed[2]}
    folded = {twin["name"] for rate in twins.values() for twin in
              [rate["synced"]] + [step for step, _ in rate.get("in_force", [])[1:]]}
    out = []
    for p in params:
        if p["name"] in folded:
            continue
        if p["name"] in twins:
            p = dict(p, **twins[p["name"]])
        out.append(p)
    return out


def free_rate(param):
    """The free rate of a rate in force, without its twins."""
    return {k: v for k, v in param.items() if k not in ("synced", "sync", "in_force")}


def rate_steps(param):
    """The controls a rate in force shows, one per step of its switch or type,
    each with its page's name."""
    return param.get("in_force") or [(free_rate(param), "Free"), (param["synced"], "Synced")]


def attrs(pairs):
    return "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in pairs if v is not None)


# The synth parts' unison detune controls, which their part's unison detune
# enabler shows only while the chosen engine's unison is in (a note in their
# place says so otherwise).
UNISON_OFF = "Unison off"
UNISON_DETUNE = re.compile(r"^Synth([12])_Engine_(VA3Osc|WTOsc|SampleGranularOsc)_Unison_Detune$")


# The modulation matrix: 30 sources by 172 destinations; route (s, d) has
# its amount at Modulations_Dst<d+1>_Src<s+1>_Amount (0.5 is none). The
# destinations whose controls show and edit the chosen source's amount (the
# modulation manager's destination titles), by the index the engine gives
# them: the macros, the glide time, and each part's tuning, mix and volume
# (the sample parts from 13 and 21, the synth parts from 29 and 37).
MOD_SOURCE_PARAM = "Modulation_CurrentSource"
MOD_SOURCES = 30
MOD_DESTINATIONS = 172
MOD_DESTINATION_OF = {"Colour": 0, "Time": 1, "Morph": 2, "Movement": 3, "FXA": 4, "FXB": 5, "Delay": 6, "Reverb": 7,
                      "Glider_Time": 8}
for _part, _first in (("MultiSample1", 13), ("MultiSample2", 21)):
    for _suffix, _offset in (("Engine_SFZVoicePlayer_Coarse", 0), ("Engine_SFZVoicePlayer_Fine", 1),
                             ("Engine_SFZVoicePlayer_LayerMix", 2), ("Volume", 3),
                             ("Engine_SFZVoicePlayer_MidSideMix", 6)):
        MOD_DESTINATION_OF["%s_%s" % (_part, _suffix)] = _first + _offset
for _part, _first in (("Synth1", 29), ("Synth2", 37)):
    for _suffix, _offset in (("Engine_Coarse", 0), ("Engine_Fine", 1), ("Volume", 7)):
        MOD_DESTINATION_OF["%s_%s" % (_part, _suffix)] = _first + _offset
# The vibrato's and tremolo's amplitude and rate (the rate whichever of its
# free and synced values is in effect), from 9; LFO 1's and 2's rate,
# amplitude and start phase from 69 and 72; the random sources' rate and
# amplitude from 75 and 79.
for _lfo, _first in (("Vibrato", 9), ("Tremolo", 11)):
    MOD_DESTINATION_OF[_lfo + "_LFO_Amp"] = _first
    for _rate in ("RateUnSynced", "RateSynced"):
        MOD_DESTINATION_OF["%s_LFO_%s" % (_lfo, _rate)] = _first + 1
for _lfo, _first in (("LFO1", 69), ("LFO2", 72)):
    for _suffix, _offset in (("RateUnSynced", 0), ("RateSynced", 0), ("Amp", 1), ("PhaseInit", 2)):
        MOD_DESTINATION_OF["%s_LFO_%s" % (_lfo, _suffix)] = _first + _offset
for _random, _first in (("Random1", 75), ("Random2", 79)):
    for _suffix, _offset in (("RateUnSynced", 0), ("RateSynced", 0), ("AllRateSynced", 0), ("Amp", 1)):
        MOD_DESTINATION_OF["%s_%s" % (_random, _suffix)] = _first + _offset
# Each layer's voice destinations (layer A from 45, B from 57): the filter's
# frequency and resonance (the filter types' own second and further values
# where a type has them), envelope amount and volume, the parts' pans and the
# layer's tuning; its volume after the insert effects (139 and 156).
for _layer, _voice, _fx in (("LayerA", 45, 139), ("LayerB", 57, 156)):
    for _suffix, _offset in (("Filter_Cutoff", 0), ("Filter_Resonance", 1), ("Filter_CombFilter_Gain", 1),
                             ("Filter_PhaserFilter_Feedback", 1), ("Filter_FormantFilter_Q", 1),
                             ("Filter_CombFilter_KbdAmount", 2), ("Filter_FormantFilter_Vowel", 2),
                             ("Filter_CombFilter_DampingFreq", 3), ("Filter_CombFilter_AllPassFreq", 4),
                             ("Filter_EnvelopeAmount", 5), ("Filter_Volume", 6), ("Filter_Part1Pan", 7),
                             ("Filter_Part2Pan", 8), ("Tuning", 11)):
        MOD_DESTINATION_OF["%s_%s" % (_layer, _suffix)] = _voice + _offset
    MOD_DESTINATION_OF[_layer + "_Volume"] = _fx
# The master effects: the delay's mix (its send level while it runs as a
# send) and output gain, 157 and 165; the reverb's, 166 and 170; the
# arpeggiator's transpose, 171.
for _fx, _first, _gain in (("Delay", 157, 165), ("Reverb", 166, 170)):
    for _suffix in ("Wet", "SendLevel"):
        MOD_DESTINATION_OF["MasterFX_%s_%s" % (_fx, _suffix)] = _first
    MOD_DESTINATION_OF["MasterFX_%s_OutputGain" % _fx] = _gain
# Further master delay and reverb destinations are the running delay's or
# reverb's own values: time, feedback, filters (and the octaver's pitch
# shift, spray and detune; the tape echo's intensity, input volume and fine
# time in their places); the plate's filters and decay, the convolution's
# filters.
for _delay, _values in (("Delay", (("DelayTimeMs", 1), ("DelayTimeSynced", 1), ("Feedback", 2), ("HPFreq", 3),
                                   ("LPFreq", 4))),
                        ("OctaverDelay", (("DelayTimeMs", 1), ("DelayTimeSynced", 1), ("Feedback", 2), ("HPFreq", 3),
                                          ("LPFreq", 4), ("PitchShift", 5), ("Spray", 6), ("Detune", 7))),
                        ("TapeEcho", (("DelayTime", 1), ("DelayTimeSynced", 1), ("Intensity", 2),
                                      ("InputVolume", 3), ("DelayTimeFine", 4)))):
    for _suffix, _offset in _values:
        MOD_DESTINATION_OF["MasterFX_Delay_%s_%s" % (_delay, _suffix)] = 157 + _offset
for _suffix, _offset in (("Reverb_LPBandWith", 1), ("Reverb_HPBandWith", 2), ("Reverb_Decay", 3),
                         ("ConvoReverb_LPFFreq", 1), ("ConvoReverb_HPFFreq", 2)):
    MOD_DESTINATION_OF["MasterFX_Reverb_" + _suffix] = 166 + _offset
MOD_DESTINATION_OF["ArpSeq_PitchScaleTranspose"] = 171
# The sample parts' layer tremolo rate and depth and the first voice's filter
# position (the part's fifth, sixth and eighth destinations).
for _part, _first in (("MultiSample1", 13), ("MultiSample2", 21)):
    for _suffix, _offset in (("Engine_SFZVoicePlayer_LayerTremoloRate", 4),
                             ("Engine_SFZVoicePlayer_LayerTremoloDepth", 5),
                             ("Engine_SFZVoicePlayer_BipolarFilter_Position", 7)):
        MOD_DESTINATION_OF["%s_%s" % (_part, _suffix)] = _first + _offset
# The random sources' third destination: the Turing type's flip, the sample
# and hold's rise time; the functions' rate (whichever of its free and synced
# values is in effect) and scale, from 83 and 85.
for _random, _first in (("Random1", 75), ("Random2", 79)):
    for _suffix in ("Turing_Flip", "RandSnH_RiseTime"):
        MOD_DESTINATION_OF["%s_%s" % (_random, _suffix)] = _first + 2
for _function, _rate in (("Function1", 83), ("Function2", 85)):
    for _suffix in ("RateUnSynced", "RateSynced"):
        MOD_DESTINATION_OF["%s_MultiPointEnvelope_%s" % (_function, _suffix)] = _rate
    MOD_DESTINATION_OF[_function + "_MultiPointEnvelope_Scale"] = _rate + 1
# The six envelopes' times from 87, six destinations each, in the order of
# the engine's envelope inputs: delay, attack, decay, sustain, release (the
# natural release while the release mode chooses it) and the time
# multiplier.
for _envelope, _first in (("Synth1_VCAEnv", 87), ("Synth2_VCAEnv", 93), ("MultiSample1_VCAEnv", 99),
                          ("MultiSample2_VCAEnv", 105), ("LayerA_Filter_Env", 111), ("LayerB_Filter_Env", 117)):
    for _suffix, _offset in (("DelayTime", 0), ("Attack", 1), ("Decay", 2), ("ADSR_Sustain", 3), ("Release", 4),
                             ("NaturalRelease", 4), ("TimeMultiplier", 5)):
        MOD_DESTINATION_OF["%s_%s" % (_envelope, _suffix)] = _first + _offset


def engine_ids():
    """The engine's parameter names by id and ids by name
    (orvella/contents/engine_positions.txt)."""
    names = {}
    for line in open(os.path.join(ROOT, "orvella", "contents", "engine_positions.txt"), encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) >= 2:
            names[int(fields[0])] = fields[1]
    return names, {name: number for number, name in names.items()}


# A synth part's third to seventh destinations are the five values its
# engine type puts forward (SynthEngine::GetEngineMacroValue), by their
# places in the part's engine: the virtual analog's from 0, the wavetable's
# from 49, the granular sample engine's from 90 (its grain clock free or
# synced, its grain size by the size mode), the harmonic engine's from 258.
SYNTH_MACRO_PLACES = [(0, 2), (0, 26), (0, 27), (0, 41), (0, 14),
                      (49, 2), (49, 13), (49, 22), (49, 29), (49, 31),
                      (90, 161), (90, 10), (90, 11), (90, 126), (90, 127), (90, 128), (90, 22), (90, 136),
                      (258, 0), (258, 14), (258, 6), (258, 8), (258, 5)]
# Their destination index in the part: the places above in order, the
# granular engine's alternatives sharing one.
SYNTH_MACRO_KINDS = [2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 3, 3, 4, 4, 4, 5, 6, 2, 3, 4, 5, 6]


def synth_macro_destinations():
    names, ids = engine_ids()
    destinations = {}
    for part, first_destination in (("Synth1", 29), ("Synth2", 37)):
        first_id = ids.get(part + "_Engine_VA3Osc_Unison_Mode")
        if first_id is None:
            raise SystemExit("the engine's positions have no %s_Engine_VA3Osc_Unison_Mode" % part)
        for (first, offset), kind in zip(SYNTH_MACRO_PLACES, SYNTH_MACRO_KINDS):
            name = names.get(first_id + first + offset, "")
            if not name.startswith(part + "_Engine_"):
                raise SystemExit("engine place %d of %s is %r" % (first + offset, part, name))
            destinations[name] = first_destination + kind
    return destinations


def insert_destinations():
    """The layers' insert slots' destinations (layer A from 123, B from 140;
    eight per slot): the parameter of the running effect that the engine's
    table (kFxDisplay in dsp/src/layer/Layer.cpp: one row per destination, one
    slot-local parameter id per effect type) names for each, by the names the
    engine gives its ids (orvella/contents/engine_positions.txt). The table
    lists the ids in the engine's own order, which is not the order of the
    effects' names: each is looked up, none guessed."""
    text = open(os.path.join(ROOT, "dsp", "src", "layer", "Layer.cpp"), encoding="utf-8").read()
    match = re.search(r"kFxDisplay\[8\]\[FXVariant::kTypeCount\] = \{(.*?)\};", text, re.S)
    if not match:
        raise SystemExit("dsp/src/layer/Layer.cpp has no kFxDisplay table")
    rows = [[int(v) for v in re.findall(r"-?\d+", row)] for row in re.findall(r"\{([^{}]*)\}", match.group(1))]
    if len(rows) != 8 or any(len(row) != len(INSERT_TYPES) for row in rows):
        raise SystemExit("kFxDisplay is not 8 rows of %d effect types" % len(INSERT_TYPES))
    # The second destination of the effects whose rate or time is either free
    # or synced: the engine chooses the id by the effect's sync switch.
    for column, ids in ((6, (153, 161)), (12, (323, 333)), (13, (371, 372)), (14, (384, 389))):
        rows[1][column] = ids
    names, ids = engine_ids()
    destinations = {}
    for layer_index, layer in enumerate(("LayerA", "LayerB")):
        for slot in (1, 2):
            prefix = "%s_InsertFx%d_" % (layer, slot)
            first_id = ids.get(prefix + "EmptyModule_Dummy")
            if first_id is None:
                raise SystemExit("the engine's positions have no " + prefix + "EmptyModule_Dummy")
            for k, row in enumerate(rows):
                destination = 123 + 17 * layer_index + 8 * (slot - 1) + k
                for cell in row:
                    for local in (cell if isinstance(cell, tuple) else (cell,)):
                        if local < 0:
                            continue
                        name = names.get(first_id + local, "")
                        if not name.startswith(prefix):
                            raise SystemExit("slot id %d of %s is %r" % (local, prefix, name))
                        destinations[name] = destination
    return destinations


MOD_DESTINATION_OF.update(synth_macro_destinations())
MOD_DESTINATION_OF.update(insert_destinations())


# Modulation by drag and drop: the sources' buttons are dragged through the
# container around the header and the pages onto a destination's control
# (each wrapped in a drop destination of its matrix index); resting on a tab
# on the way opens its page. The source editor opens over a destination and
# shows one knob per route in its source's colour; the destination editor
# opens beside a source's button and lists what it modulates.
MOD_CONTAINER = "Modulation Container"
SOURCE_EDITOR = "Modulation Source Editor"
DESTINATION_EDITOR = "Modulation Destination Editor"
MOD_DEST_NAMES = "Modulation_DestinationNames"
DESTINATION_ROWS, DESTINATION_ROW_H, DESTINATION_W = 8, 18, 248
# The width of a row's amount text ("+100 %").
DESTINATION_VALUE_W = 36
# The matrix indices of the sources the Modulation page's sub-pages show a
# source panel of (the humanize page both layers').
SOURCE_INDEX = {"MW": 0, "KBD": 1, "AT": 2, "Velo": 3, "MPE": 4, "LFO1": 5, "LFO2": 6, "Random1": 7, "Random2": 8,
                "Vibrato": 25, "Tremolo": 26}
HUMANIZE_SOURCES = [(28, "Layer A Humanize"), (29, "Layer B Humanize")]
SOURCE_PANEL_ROW_H = 20


def source_colours():
    """One colour per source, their hues spread around the wheel so that
    neighbours differ."""
    colours = []
    for i in range(MOD_SOURCES):
        r, g, b = colorsys.hsv_to_rgb((i * 7 % MOD_SOURCES) / MOD_SOURCES, 0.55, 0.95)
        colours.append("FF%02X%02X%02X" % (round(r * 255), round(g * 255), round(b * 255)))
    return colours


def mod_amount(source, destination):
    return "Modulations_Dst%d_Src%d_Amount" % (destination + 1, source + 1)


def mod_activated(source, destination):
    return "Modulations_Dst%d_Src%d_Activated" % (destination + 1, source + 1)


def mod_curve(source, destination):
    return "Modulations_Dst%d_Src%d_RemapCurve" % (destination + 1, source + 1)
