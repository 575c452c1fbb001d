#!/usr/bin/python3
"""Writes the product's editor GUI from the contents' host parameters.

Run from anywhere:  /usr/bin/python3 tools/gen_gui_xml.py
(plain Python 3, no extra packages). It reads orvella/resources/Orvella.xml
(written by tools/gen_contents_xml.py) and writes, under orvella/resources:

* Orvella_gui.xml: the editor's entry file (the preset database's
  instruments and the name of the real GUI file);
* gui_xml/Orvella_main.xml: the editor itself;
* bitmap/background_bmp/<set>/Placeholders/*.png: the nine pictures behind
  the four part places, one per layer kind pair, in each image set;
* bitmap/background_bmp/<set>/Browser/*.png and Banks/<pack>.png: the preset
  browser's icons and the factory packs' pictures.

The editor is one window of 1000 x 640 with a row of page tabs; every host
parameter of the contents has a control on one page. A page is one section
of the instrument; a section whose controls do not fit in its area is split
into numbered sub-pages, and the sections that follow a type parameter (a
synth part's engine, an insert slot's effect) show the controls of the type
that parameter selects. Continuous parameters are horizontal bars, two-step
switches toggle buttons, other lists comboboxes; each control has its name
above it.
"""

import os
import re
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr, unescape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "orvella", "resources")
CONTENTS = os.path.join(RESOURCES, "Orvella.xml")
MAIN_FILE = "gui_xml/Orvella_main.xml"

WIDTH, HEIGHT = 1000, 640
# The pages' area under the tabs.
PAGE_Y, PAGE_H = 140, 460
# One control: its name above it.
CELL_W, CELL_H = 94, 36
LABEL_H, CONTROL_H = 14, 17
SUBTAB_H = 18

COLOURS = {
    "panel": "FF2A2F36",
    "panel_dark": "FF1E2227",
    "text": "FFE4E7EB",
    "text_dim": "FF9AA3AD",
    "accent": "FFD8DCE0",
    "track": "FF202428",
    "tab": "FF353B43",
    "tab_on": "FF5C7FA3",
    "layer_a": "FF3E6F8E",
    "layer_b": "FF8E5A3E",
    "modulation": "FFE88723",
    "meter": "FF6FBF73",
    "meter_hot": "FFE0C341",
    "meter_clip": "FFE05A4A",
}
FONT = "Inter-Regular.ttf"


def opaque_box(colour, opaque=True):
    """The attributes that make a box that cannot be edited fill itself with
    its own colour instead of the translucent disabled colour: for the backs
    of overlays and popups."""
    return [("disable-color", COLOURS[colour])] if opaque else []


# The resolutions: name, image set, size.
# The editor opens at the largest one that fits the display.
RESOLUTIONS = [("75%", "100%", 750, 480), ("90%", "100%", 900, 576), ("100%", "100%", 1000, 640)]
# The editor's size, a parameter of the contents.
SIZE_PARAM = "GUI Size"
# The height of a menu's text: the editor's larger texts' size.
MENU_TEXT_H = 13
IMAGE_SETS = {"100%": 1}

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
                       "sent": attributes.get("transmittedtoprocessor", "1") != "0"})
    return params


def automatable(params):
    """The host parameters a musician plays with (the MIDI controller stand-ins
    and the host's own bypass are the host's; the values the engine sets
    itself, which the contents do not send to it, would be controls that do
    nothing)."""
    return [p for p in params if not p["name"].startswith("VST3_") and p["name"] != "Bypass" and p["sent"]]


def attrs(pairs):
    return "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in pairs if v is not None)


# The synth parts' unison detune controls, which their part's unison detune
# enabler shows only while the chosen engine's unison is in (a note in their
# place says so otherwise).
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


def mod_amount(source, destination):
    return "Modulations_Dst%d_Src%d_Amount" % (destination + 1, source + 1)


def mod_activated(source, destination):
    return "Modulations_Dst%d_Src%d_Activated" % (destination + 1, source + 1)


class Writer:
    def __init__(self):
        self.lines = []
        self.actions = []
        self.names = set()
        self.bound = set()
        # destination index -> the titles of its controls
        self.mod_destinations = {}
        # the source buttons, in source order
        self.mod_source_titles = []
        # (synth part, detune control, the note shown instead)
        self.unison_detune = []

    def unique(self, name):
        base, n = name, 2
        while name in self.names:
            name = "%s %d" % (base, n)
            n += 1
        self.names.add(name)
        return name

    def add(self, depth, text):
        self.lines.append("  " * depth + text)

    def label(self, depth, title, x, y, w, h, text, size=10, colour="text_dim", justify=None):
        title = self.unique(title)
        self.add(depth, "<button%s/>" % attrs([
            ("title", title), ("x", x), ("y", y), ("w", w), ("h", h), ("text", text),
            ("text-font", FONT), ("text-fontsize", size), ("text-color", COLOURS[colour]),
            ("text-justify", justify if justify is not None else "l")]))
        return title

    def control(self, depth, param, x, y, w, prefix):
        """A labelled control of the parameter at (x, y)."""
        self.label(depth, prefix + " " + param["display"] + " Label", x, y, w - 4, LABEL_H, param["short"])
        title = self.unique(param["display"])
        cy = y + LABEL_H
        if len(param["items"]) == 2 and param["items"][0] in ("Off", "Disabled", "No"):
            self.add(depth, "<buttoncontrolled%s/>" % attrs([
                ("title", title), ("x", x), ("y", cy), ("w", 44), ("h", CONTROL_H), ("param", param["name"]),
                ("text", param["items"][1] if param["items"][1] != "On" else "On"), ("text-font", FONT),
                ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
                ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"])]))
        elif param["items"]:
            self.add(depth, "<combobox%s/>" % attrs([
                ("title", title), ("x", x), ("y", cy), ("w", w - 6), ("h", CONTROL_H), ("param", param["name"]),
                ("header-name", param["display"]), ("text-font", FONT), ("text-fontsize", 10),
                ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
        else:
            if param["name"] in MOD_DESTINATION_OF:
                self.mod_destination_bar(depth, param["name"], title, x, cy + 3, w - 10, CONTROL_H - 6)
            else:
                self.add(depth, "<knob%s/>" % attrs([
                    ("title", title), ("x", x), ("y", cy + 3), ("w", w - 10), ("h", CONTROL_H - 6),
                    ("param", param["name"]), ("style", "kHorizontalBar"), ("bg-color", COLOURS["track"]),
                    ("fg-color", COLOURS["accent"])]))
            detune = UNISON_DETUNE.match(param["name"])
            if detune:
                off = self.label(depth, title + " Off", x, cy, w - 10, CONTROL_H, "Unison off", size=9)
                self.unison_detune.append((int(detune.group(1)), title, off))
        self.bound.add(param["name"])
        return title

    def mod_destination_bar(self, depth, name, title, x, y, w, h, vertical=False):
        """A bar that is a modulation destination: while a source is chosen it
        shows and edits that source's amount on it."""
        destination = MOD_DESTINATION_OF[name]
        self.add(depth, "<softbar%s>" % attrs([
            ("title", title), ("x", x), ("y", y), ("w", w), ("h", h), ("param", name), ("type", "modulation"),
            ("horizontal", 0 if vertical else 1), ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["accent"]),
            ("mod-color", COLOURS["modulation"]), ("tooltip", "Choose a modulation source to set its amount here")]))
        self.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_amount(0, destination)),
                                                            ("title", "mod-amount")]))
        # The chosen source's on/off switch of this destination: a source that
        # is switched off shows as inactive.
        self.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_activated(0, destination)),
                                                            ("title", "mod-activated")]))
        self.add(depth, "</softbar>")
        self.mod_destinations.setdefault(destination, []).append(title)

    def tab_buttons(self, depth, prefix, texts, x, y, w, h, size=10):
        """A row of page buttons; their names."""
        names = []
        step = max(24, min(w // max(1, len(texts)), 110))
        for i, text in enumerate(texts):
            name = self.unique(prefix + " Tab " + str(i + 1))
            self.add(depth, "<button%s/>" % attrs([
                ("title", name), ("x", x + i * step), ("y", y), ("w", step - 3), ("h", h), ("text", text),
                ("text-font", FONT), ("text-fontsize", size), ("text-color", COLOURS["text_dim"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
                ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
            names.append(name)
        return names

    def tabbed_group(self, name, buttons, pages, param=None):
        lines = ['<tabbed_group title=%s>' % quoteattr(self.unique(name + " Group"))]
        if param is not None:
            lines.append('  <default param=%s idx="0"/>' % quoteattr(param))
        for i, page in enumerate(pages):
            button = buttons[i] if buttons else None
            lines.append("  <controller%s/>" % attrs([("control", button), ("component", page)]))
        if param is None:
            lines.append('  <default idx="0"/>')
        lines.append("</tabbed_group>")
        self.actions += lines

    def grid(self, depth, prefix, params, x, y, w, h, select=None):
        """The controls in the area, in numbered sub-pages when they do not fit."""
        columns = max(1, w // CELL_W)
        rows = max(1, h // CELL_H)
        per_page = columns * rows
        if len(params) <= per_page:
            for i, param in enumerate(params):
                self.control(depth, param, x + (i % columns) * CELL_W, y + (i // columns) * CELL_H, CELL_W, prefix)
            return
        rows = max(1, (h - SUBTAB_H - 2) // CELL_H)
        per_page = columns * rows
        chunks = [params[i:i + per_page] for i in range(0, len(params), per_page)]
        buttons = self.tab_buttons(depth, prefix + " Pages", [str(i + 1) for i in range(len(chunks))], x, y, w,
                                   SUBTAB_H - 2)
        pages = []
        for n, chunk in enumerate(chunks):
            page = self.unique(prefix + " Page " + str(n + 1))
            pages.append(page)
            self.add(depth, "<smartcomponent%s>" % attrs([
                ("title", page), ("x", x), ("y", y + SUBTAB_H), ("w", w), ("h", h - SUBTAB_H)]))
            for i, param in enumerate(chunk):
                self.control(depth + 1, param, (i % columns) * CELL_W, (i // columns) * CELL_H, CELL_W, prefix)
            self.add(depth, "</smartcomponent>")
        self.tabbed_group(prefix + " Pages", buttons, pages)

    def typed(self, depth, prefix, type_param, variants, x, y, w, h):
        """One page per value of the type parameter, each with its controls."""
        pages = []
        for text, params in variants:
            page = self.unique(prefix + " " + text)
            pages.append(page)
            self.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y), ("w", w), ("h", h)]))
            if params:
                self.grid(depth + 1, page, params, 0, 0, w, h)
            else:
                self.label(depth + 1, page + " Empty", 0, 0, w, 20, text + ": nothing to set", 11)
            self.add(depth, "</smartcomponent>")
        self.tabbed_group(prefix, None, pages, param=type_param)

    def panel(self, depth, title, x, y, w, h, colour="panel", opaque=False):
        """A frame: a box that cannot be edited. Such a box fills itself with
        its disabled colour, a translucent grey unless given; a frame laid
        over other widgets (opaque) gives its own colour, so that nothing
        beneath shows through it."""
        title = self.unique(title)
        self.add(depth, "<textbox%s/>" % attrs([
            ("title", title + " Frame"), ("x", x), ("y", y), ("w", w), ("h", h), ("editable", "false"),
            ("bg-color", COLOURS[colour]), ("border-color", COLOURS["panel_dark"]), ("border-thickness", 1),
            ("rounded-corners-size", 4)] + opaque_box(colour, opaque)))
        return title


def short_names(params, prefix_words):
    for p in params:
        words = p["display"].split(" ")
        cut = 0
        while cut < len(prefix_words) and cut < len(words) - 1 and words[cut] == prefix_words[cut]:
            cut += 1
        p["short"] = " ".join(words[cut:])


def common_words(params):
    if not params:
        return []
    split = [p["display"].split(" ") for p in params]
    words = []
    for i, word in enumerate(split[0]):
        if all(len(s) > i + 1 and s[i] == word for s in split):
            words.append(word)
        else:
            break
    return words


def take(params, pattern, used):
    regex = re.compile(pattern)
    chosen = [p for p in params if p["name"] not in used and regex.search(p["name"])]
    used.update(p["name"] for p in chosen)
    short_names(chosen, common_words(chosen))
    return chosen


def section(w, depth, prefix, params, x, y, width, height, title=None):
    if title:
        w.label(depth, prefix + " Title", x, y, width, 16, title, 11, "text")
        y += 18
        height -= 18
    w.grid(depth, prefix, params, x, y, width, height)


def part_panel(w, depth, name, part, params, used, width, height):
    """A part's panel: its header (name, drag icon, bypass, type) and its controls."""
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", width), ("h", height)]))
    colour = "layer_a"
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", w.unique(name + " Frame")), ("x", 0), ("y", 0), ("w", width), ("h", height), ("editable", "false"),
        ("bg-color", "C0232830"), ("border-color", COLOURS[colour]), ("border-thickness", 1),
        ("rounded-corners-size", 4)]))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", w.unique(name + " Drag Icon")), ("x", 4), ("y", 3), ("w", 22), ("h", 18), ("text", "::"),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
        ("tooltip", "Drag onto another place")]))
    w.label(depth + 1, name + " Title", 30, 3, 110, 18, part["title"], 12, "text")
    x = 146
    header = [p for p in params if p["name"] in (part["bypass"], part.get("type"))]
    used.update(p["name"] for p in header)
    short_names(header, common_words(params))
    for p in header:
        p["short"] = p["short"]
        if p["name"] == part["bypass"]:
            title = w.unique(p["display"])
            w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
                ("title", title), ("x", x), ("y", 3), ("w", 56), ("h", 18), ("param", p["name"]),
                ("text", "Bypass"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["track"]),
                ("bg-active-color", "FFA34C4C")]))
            w.bound.add(p["name"])
            x += 62
        else:
            title = w.unique(p["display"])
            w.add(depth + 1, "<combobox%s/>" % attrs([
                ("title", title), ("x", x), ("y", 3), ("w", 120), ("h", 18), ("param", p["name"]),
                ("header-name", p["display"]), ("text-font", FONT), ("text-fontsize", 11),
                ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
            w.bound.add(p["name"])
            x += 126
    body_y, body_h = 26, height - 28
    if part.get("type"):
        prefix = part["prefix"]
        common = take(params, "^%s_(?!Engine_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)_)" % prefix, used)
        buttons = w.tab_buttons(depth + 1, name + " Sections", ["Engine", "Oscillator"], x + 6, 3, 160, 18)
        common_page = w.unique(name + " Engine Page")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([
            ("title", common_page), ("x", 4), ("y", body_y), ("w", width - 8), ("h", body_h)]))
        w.grid(depth + 2, common_page, common, 0, 0, width - 8, body_h)
        w.add(depth + 1, "</smartcomponent>")
        osc_page = w.unique(name + " Oscillator Page")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([
            ("title", osc_page), ("x", 4), ("y", body_y), ("w", width - 8), ("h", body_h)]))
        variants = [(text, take(params, "^%s_Engine_%s_" % (prefix, osc), used) if osc else [])
                    for text, osc in SYNTH_TYPES]
        w.typed(depth + 2, osc_page, part["type"], variants, 0, 0, width - 8, body_h)
        w.add(depth + 1, "</smartcomponent>")
        w.tabbed_group(name + " Sections", buttons, [common_page, osc_page])
    else:
        rest = take(params, "^%s_" % part["prefix"], used)
        w.add(depth + 1, "<multisample-icon-view%s/>" % attrs([
            ("title", w.unique(name + " Icons")), ("x", width - 80), ("y", 3), ("w", 74), ("h", 20),
            ("param", part["path"]), ("icon-max-size", 18), ("icon-min-padding", 2), ("text-color", COLOURS["text"]),
            ("border-color", COLOURS["text_dim"]), ("border-thickness", 1)]))
        kbd_y = height - KBD_H - 3
        w.grid(depth + 1, name + " Controls", rest, 4, body_y, width - 8, kbd_y - body_y - 2)
        keyboard_range(w, depth + 1, name + " Keyboard Range", part["prefix"], 4, kbd_y, width - 8, KBD_H)
    w.add(depth, "</smartcomponent>")


# The levels of the engine's output, left and right, above every page: the
# bar turns yellow from -6 dB and red at full scale; the peak stays a moment.
METER_PARAMS = [("L", "VU_LevelLeft"), ("R", "VU_LevelRight")]


def output_meters(w, depth, x, y):
    w.label(depth, "Output Meters Label", x, y, 180, 14, "Output", 10)
    for i, (side, param) in enumerate(METER_PARAMS):
        my = y + 16 + i * 12
        w.label(depth, "Output Meter %s Label" % side, x, my - 2, 12, 12, side, 9)
        title = w.unique("Output Meter " + side)
        w.add(depth, "<softvumeter%s>" % attrs([
            ("title", title), ("x", x + 14), ("y", my), ("w", 166), ("h", 8), ("param", param),
            ("horizontal", 1), ("release-time", 600), ("peak-hold-time", 800), ("peak-cursor-size", 2),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["meter"]), ("separation-thickness", 0)]))
        w.add(depth + 1, '<optionalcolor%s/>' % attrs([("threshold", -6), ("color", COLOURS["meter_hot"])]))
        w.add(depth + 1, '<optionalclippingcolor%s/>' % attrs([("threshold", 0), ("color", COLOURS["meter_clip"])]))
        w.add(depth, "</softvumeter>")


# The modulation manager: the source chosen in the header's list or with a
# source button of the Modulation page shows its amounts on the destination
# bars of every page, where a drag sets them.
def modulation_source_choice(w, depth, x, y):
    w.label(depth, "Modulation Source Label", x, y, 200, 14, "Modulation source (drag a bar to set)", 10)
    w.add(depth, "<combobox%s/>" % attrs([
        ("title", w.unique("Modulation Source")), ("x", x), ("y", y + 16), ("w", 200), ("h", 20),
        ("param", MOD_SOURCE_PARAM), ("header-name", read_display_name(MOD_SOURCE_PARAM)), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))


def modulation_source_buttons(w, depth, x, y, width, height):
    texts = read_source_names()
    per_row = (len(texts) + 1) // 2
    step = width // per_row
    w.label(depth, "Modulation Assign Label", x, y - 2, width, 12, "Modulate with", 9)
    for i, text in enumerate(texts):
        title = w.unique("Modulation Source Button %d" % (i + 1))
        w.add(depth, "<buttoncontrolled%s/>" % attrs([
            ("title", title), ("x", x + (i % per_row) * step), ("y", y + 12 + (i // per_row) * 24),
            ("w", step - 3), ("h", 20), ("param", MOD_SOURCE_PARAM), ("text", text), ("text-font", FONT),
            ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["modulation"]), ("rounded-corners-size", 3)]))
        w.mod_source_titles.append(title)


def read_display_name(name):
    """The name the contents show for a parameter."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*display_name="([^"]*)"' % re.escape(name), text)
    if not match:
        raise SystemExit("the contents give %s no display name" % name)
    return unescape(match.group(1))


def read_size_param():
    """The contents' editor-size parameter, whose steps must be the
    resolutions' names in their order."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*>(.*?)</param>' % re.escape(SIZE_PARAM), text, re.S)
    if not match:
        raise SystemExit("the contents have no " + SIZE_PARAM)
    steps = [unescape(t) for t in re.findall(r'<item text="([^"]*)"', match.group(1))]
    if steps != [name for name, _, _, _ in RESOLUTIONS]:
        raise SystemExit("%s steps %s are not the resolutions" % (SIZE_PARAM, steps))
    return SIZE_PARAM


def read_source_names():
    """The source names of the contents' source choice, without its "None"."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*>(.*?)</param>' % MOD_SOURCE_PARAM, text, re.S)
    if not match:
        raise SystemExit("the contents have no " + MOD_SOURCE_PARAM)
    names = [unescape(t) for t in re.findall(r'<item text="([^"]*)"', match.group(1))][1:]
    if len(names) != MOD_SOURCES:
        raise SystemExit("%s lists %d sources, not %d" % (MOD_SOURCE_PARAM, len(names), MOD_SOURCES))
    return names


def modulation_manager(w):
    lines = ['<modulationmanager title="Modulation Manager">',
             '  <multiple_params%s/>' % attrs([("param", mod_amount(0, 0)), ("title", "first-amount")]),
             '  <multiple_params%s/>' % attrs([("param", mod_activated(0, 0)),
                                               ("title", "first-activated")]),
             '  <multiple_params%s/>' % attrs([("param", MOD_SOURCE_PARAM), ("title", "current-mod-src")])]
    for i in range(MOD_SOURCES):
        title = w.mod_source_titles[i] if i < len(w.mod_source_titles) else None
        lines.append("  <src%s/>" % attrs([("title", title)]))
    for d in range(MOD_DESTINATIONS):
        titles = w.mod_destinations.get(d)
        lines.append("  <dest%s/>" % attrs([("title", ",".join(titles) if titles else None)]))
    lines.append("</modulationmanager>")
    return lines


# A sample part's keyboard: the notes its instrument plays (which the engine
# sends), shifted by the part's keyboard offset in that tuning mode, and the
# keys that sound (the plug-in's note parameters, from the notes the host plays).
KBD_H = 32
KBD_PARAMS = [("playable-notes", "_PlayableNotes"), ("kbd-offset", "_KeyboardOffset"), ("tuning-mode", "_TuningMode")]
KBD_NOTE_PRESSED = "KeyboardNote1"


def keyboard_range(w, depth, title, prefix, x, y, width, h):
    title = w.unique(title)
    w.add(depth, "<multisample-kbd-range%s>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", h), ("range-box-size", 11),
        ("white-key-color", COLOURS["text"]), ("black-key-color", COLOURS["panel_dark"]),
        ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["tab_on"]), ("border-color", COLOURS["tab_on"]),
        ("border-thickness", 1), ("text-font", FONT), ("text-fontsize", 9)]))
    for declared, suffix in KBD_PARAMS:
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", prefix + suffix), ("title", declared)]))
    w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", KBD_NOTE_PRESSED), ("title", "note-pressed")]))
    w.add(depth, "</multisample-kbd-range>")


def generate(params):
    w = Writer()
    host = automatable(params)
    by_name = {p["name"]: p for p in host}
    used = set()
    tabs = ["Mix", "Parts", "Layer A", "Layer B", "Modulation", "Functions", "Arp / Chords", "Master FX", "Global",
            "Browser"]
    w.add(2, "<smartcomponent%s>" % attrs([("title", "Background"), ("x", 0), ("y", 0), ("w", WIDTH),
                                           ("h", HEIGHT)]))
    w.names.add("Background")
    w.label(3, "ProductName", 40, 30, 400, 60, "ORVELLA", 34, "text")
    tab_names = w.tab_buttons(3, "Main", tabs, 40, 104, 920, 26, 12)
    modulation_source_choice(w, 3, 560, 30)
    output_meters(w, 3, 780, 30)
    pages = []

    def page(title):
        name = w.unique(title + " Page")
        pages.append(name)
        w.add(3, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", PAGE_Y), ("w", WIDTH),
                                               ("h", PAGE_H)]))
        return name

    def end_page():
        w.add(3, "</smartcomponent>")

    # Mix: the layer faders and the master effects' mixes (the bars keep
    # their places), the layers' pans and part levels, the master volume.
    page("Mix")
    w.add(4, '<smartcomponent title="Mixer" x="100" y="20" w="800" h="360">')
    w.names.add("Mixer")
    for x, (pname, title) in zip((40, 240, 440, 640), (
            ("LayerA_Volume", "Layer A Volume Fader"), ("LayerB_Volume", "Layer B Volume Fader"),
            ("MasterFX_Delay_Wet", "Delay Mix Knob"), ("MasterFX_Reverb_Wet", "Reverb Mix Knob"))):
        if pname in MOD_DESTINATION_OF:
            # A layer's volume after its inserts and a master effect's mix are
            # destinations: their faders are destination bars.
            w.mod_destination_bar(5, pname, title, x, 40, 60, 280, vertical=True)
        else:
            w.add(5, "<knob%s/>" % attrs([
                ("title", title), ("x", x), ("y", 40), ("w", 60), ("h", 280), ("param", pname),
                ("style", "kVerticalBar"), ("bg-color", "FF202428"), ("fg-color", "FFD8DCE0")]))
        w.names.add(title)
        w.bound.add(pname)
        # The master effects' mixes stay on their own page as well.
        if not pname.startswith("MasterFX_"):
            used.add(pname)
        w.label(5, title + " Name", x - 10, 12, 80, 16, by_name[pname]["display"].replace(" Dry/Wet", " Mix"), 10,
                "text", 36)
    mix = take(host, r"^(LayerA|LayerB)_(Pan|Part1Volume|Part2Volume|Morph|Tuning)$|^MasterVolume$|"
               r"^(MultiSample|Synth)\d_(Volume|Pan|Bypass|Solo)$", used)
    for i, p in enumerate(mix):
        p["short"] = p["display"]
        column, row = divmod(i, 8)
        w.control(5, p, (110, 310, 510, 710)[column % 4] + (column // 4) * 0, 40 + row * CELL_H, 84, "Mix")
    w.add(4, "</smartcomponent>")
    end_page()

    # Parts: the four part panels in the four places of the two layers.
    page("Parts")
    w.add(4, "<vornak-bg%s>" % attrs([("title", "Parts Background"), ("x", 0), ("y", 0), ("w", WIDTH),
                                      ("h", PAGE_H)]))
    w.names.add("Parts Background")
    for p, title in zip(("LayerPartsRouting", "MultiSample1_Bypass", "MultiSample2_Bypass", "Synth1_Bypass",
                         "Synth2_Bypass"), VORNAK_BG_PARAMS):
        w.add(5, "<multiple_params%s/>" % attrs([("param", p), ("title", title)]))
    w.add(4, "</vornak-bg>")
    organiser = "Parts"
    w.add(4, "<layer-parts-organizer%s>" % attrs([("title", organiser), ("x", 0), ("y", 0), ("w", WIDTH),
                                                 ("h", PAGE_H)]))
    w.names.add(organiser)
    for p, title in zip(("LayerPartsRouting", "MultiSample1_LayerPlace", "MultiSample2_LayerPlace",
                         "Synth1_LayerPlace", "Synth2_LayerPlace"), ORGANISER_PARAMS):
        w.add(5, "<multiple_params%s/>" % attrs([("param", p), ("title", title)]))
    place_w, place_h = 484, 214
    for k, place in enumerate(("A1", "A2", "B1", "B2")):
        x = 10 + (k % 2) * (place_w + 12)
        y = 24 + (k // 2) * (place_h + 8)
        name = w.unique("%s %s Placeholder" % (organiser, place))
        w.add(5, "<layer-part-placeholder%s/>" % attrs([("title", name), ("x", x), ("y", y), ("w", place_w),
                                                       ("h", place_h)]))
    w.label(4, "Parts Layers Title", 10, 4, 600, 18,
            "Layer A: places A1, A2 (top)    Layer B: places B1, B2 (bottom)    drag :: to move a part", 11, "text")
    parts = [
        {"title": "Sample 1", "prefix": "MultiSample1", "bypass": "MultiSample1_Bypass",
         "path": "MultiSample1_Mic1_FilePath"},
        {"title": "Sample 2", "prefix": "MultiSample2", "bypass": "MultiSample2_Bypass",
         "path": "MultiSample2_Mic1_FilePath"},
        {"title": "Synth 1", "prefix": "Synth1", "bypass": "Synth1_Bypass", "type": "Synth1_Engine_ModuleType"},
        {"title": "Synth 2", "prefix": "Synth2", "bypass": "Synth2_Bypass", "type": "Synth2_Engine_ModuleType"},
    ]
    for part, suffix in zip(parts, (" MultiSample 1", " MultiSample 2", " Synth 1", " Synth 2")):
        part_params = [p for p in host if p["name"].startswith(part["prefix"] + "_") and p["name"] not in used]
        w.names.add(organiser + suffix)
        part_panel(w, 5, organiser + suffix, part, part_params, used, place_w, place_h)
    w.add(4, "</layer-parts-organizer>")
    end_page()

    # The layers: filter, the two insert slots (the controls of the chosen
    # effect), the rest of the layer.
    for layer in ("LayerA", "LayerB"):
        title = "Layer A" if layer == "LayerA" else "Layer B"
        page(title)
        w.panel(4, title + " Filter", 10, 4, 320, 452)
        section(w, 4, title + " Filter", take(host, "^%s_(Filter|FilterOn)" % layer, used), 16, 8, 308, 444,
                title + " Voice Filter")
        for slot in (1, 2):
            x = 340 + (slot - 1) * 325
            slot_name = "%s Insert %d" % (title, slot)
            w.panel(4, slot_name, x, 4, 315, 452)
            prefix = "%s_InsertFx%d" % (layer, slot)
            w.label(4, slot_name + " Title", x + 6, 8, 120, 16, slot_name, 11, "text")
            type_param = prefix + "_ModuleType"
            common = take(host, "^%s_(ModuleType|Bypass|CopyOnBypass|CrossfadeOnBypass|Dry|EmptyModule|"
                          "FadeOnModuleChange)$" % prefix, used)
            w.grid(4, slot_name + " Slot", common, x + 6, 26, 303, 2 * CELL_H)
            items = by_name[type_param]["items"]
            variants = [(text, take(host, "^%s_%s_" % (prefix, INSERT_TYPES[text]), used) if INSERT_TYPES[text]
                         else []) for text in items]
            w.typed(4, slot_name + " Effect", type_param, variants, x + 6, 26 + 2 * CELL_H + 4, 303,
                    452 - 30 - 2 * CELL_H)
        end_page()
    # The layers' remaining controls go on the global page.

    page("Modulation")
    sources = ["LFO1", "LFO2", "Random1", "Random2", "Vibrato", "Tremolo", "Velo", "AT", "MW", "KBD", "MPE",
               "Humanise", "Glider", "Modwheel", "Morph", "Colour", "Time", "Movement"]
    mod = []
    for source in sources:
        mod.append((source, take(host, "^%s(_|$)" % re.escape(source), used)))
    names = [s for s, p in mod if p]
    buttons = w.tab_buttons(4, "Modulation Sources", names, 10, 2, 980, 20)
    mod_pages = []
    for source, chosen in mod:
        if not chosen:
            continue
        name = w.unique("Modulation " + source)
        mod_pages.append(name)
        w.add(4, "<smartcomponent%s>" % attrs([("title", name), ("x", 10), ("y", 26), ("w", 980), ("h", 366)]))
        w.grid(5, name, chosen, 0, 0, 980, 366)
        w.add(4, "</smartcomponent>")
    modulation_source_buttons(w, 4, 10, 396, 980, 60)
    w.tabbed_group("Modulation Sources", buttons, mod_pages)
    end_page()

    page("Functions")
    for i, fn in enumerate(("Function1", "Function2")):
        x = 10 + i * 495
        w.panel(4, fn, x, 4, 485, 452)
        section(w, 4, fn, take(host, "^%s_" % fn, used), x + 6, 8, 473, 444, "Function %d" % (i + 1))
    end_page()

    page("Arp / Chords")
    w.panel(4, "Arpeggiator", 10, 4, 730, 452)
    section(w, 4, "Arpeggiator", take(host, "^ArpSeq_", used), 16, 8, 718, 444, "Arpeggiator and sequencer")
    w.panel(4, "Chord Generator", 750, 4, 240, 452)
    section(w, 4, "Chord Generator", take(host, "^ChordGenerator_", used), 756, 8, 228, 444, "Chord generator")
    end_page()

    page("Master FX")
    for i, (fx, title) in enumerate((("Delay", "Master delay"), ("Reverb", "Master reverb"))):
        x = 10 + i * 495
        w.panel(4, "Master " + fx, x, 4, 485, 452)
        section(w, 4, "Master " + fx, take(host, "^MasterFX_%s_" % fx, used), x + 6, 8, 473, 444, title)
    end_page()

    page("Global")
    rest = [p for p in host if p["name"] not in used]
    short_names(rest, [])
    used.update(p["name"] for p in rest)
    w.panel(4, "Global", 10, 4, 980, 452)
    section(w, 4, "Global", rest, 16, 8, 968, 444, "Voices, tuning, layers and effects routing")
    end_page()

    page("Browser")
    browser_page(w, 4)
    end_page()

    w.add(2, "</smartcomponent>")
    w.tabbed_group("Main Pages", tab_names, pages)
    # The browser's shortcuts bring its page forward.
    w.actions.append('<connect signal="ShowBrowserPanel" src="Browser" slot="ShowPage%d" dest="Main Pages Group"/>'
                     % pages.index("Browser Page"))

    missing = [p["name"] for p in host if p["name"] not in w.bound]
    if missing:
        raise SystemExit("parameters without a control: " + ", ".join(missing[:20]))

    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Generated by tools/gen_gui_xml.py from the contents' host parameters: edit the",
           "     generator, not this file. -->",
           "<rootnode>",
           "  <constants>",
           # The parameter that holds the editor's size (its steps are the
           # resolutions' names).
           '    <string name="__SIZE__" param=%s/>' % quoteattr(read_size_param())]
    out += ['    <color name=%s value=%s/>' % (quoteattr("ORVL_" + k.upper()), quoteattr("#" + v))
            for k, v in COLOURS.items()]
    out += ["  </constants>", "  <resolutions>"]
    out += ['    <resolution%s/>' % attrs([("name", n), ("path", p), ("w", rw), ("h", rh)])
            for n, p, rw, rh in RESOLUTIONS]
    # The toolkit's pop-up menus (lists, the toolbar's and the context menus)
    # in the editor's own text size.
    out += ["  </resolutions>", "  <lookandfeel>",
            '    <constants name="popupmenu-item-height" value="%d"/>' % MENU_TEXT_H,
            "  </lookandfeel>"] + BROWSER_STYLES + ["  <sharedcomponents>",
            '    <vornak_multi_sample_memory title="Synth Samples" memory-index="0" max-duration="60000">']
    for part in (1, 2):
        for slot in range(1, 7):
            out.append('      <multiple_params param="Synth%d_Engine_SampleFilePath%d"/>' % (part, slot))
    out += ["    </vornak_multi_sample_memory>", "  </sharedcomponents>",
            '  <components w="%d" h="%d">' % (WIDTH, HEIGHT)]
    out += w.lines
    out += ['    <message-popup title="MessagePopup" x="0" y="0" w="%d" h="%d" visible="false"/>' % (WIDTH, HEIGHT),
            "  </components>", "  <actions>"]
    out += ["    " + line for line in w.actions]
    out += ["    " + line for line in modulation_manager(w)]
    for part in (1, 2):
        out.append('    <unison_detune_enabler title="Synth %d Unison Detune Enabler">' % part)
        for title, suffix in UNISON_PARAMS:
            out.append('      <multiple_params%s/>' % attrs([("param", "Synth%d_Engine_%s" % (part, suffix)),
                                                             ("title", title)]))
        out.append("    </unison_detune_enabler>")
    # Each detune control and its note: one page that the enabler's answer
    # shows (1) or hides for the note (0).
    for part, control, off in w.unison_detune:
        group = w.unique(control + " Group")
        out += ['    <tabbed_group title=%s>' % quoteattr(group),
                '      <controller%s/>' % attrs([("component", control), ("component_off", off)]),
                '      <default%s/>' % attrs([("component", control)]),
                "    </tabbed_group>",
                '    <connect%s/>' % attrs([("signal", "EnableUnisonDetune"),
                                             ("src", "Synth %d Unison Detune Enabler" % part),
                                             ("slot", "SetActivePage"), ("dest", group)])]
    out += ["  </actions>", "</rootnode>", ""]
    return "\n".join(out), w.bound


# The browser's pictures: its icons, and one picture per factory pack (the
# pack pictures of tools/gen_pack_images.py) for the banks grid.
ICON_FOLDER = "bitmap/background_bmp/__SIZE__/Browser/"
BANK_IMAGES = "bitmap/background_bmp/__SIZE__/Banks/"
# The browser's result list and header share one look.
BROWSER_STYLES = [
    "  <predefined-styles>",
    '    <predefined-style%s/>' % attrs([
        ("title", "Browser Rows"), ("font", FONT), ("fontsize-title", 12), ("fontsize", 12),
        ("scrollbar-width", 8), ("row-height", 20), ("padding-x", 0.02), ("title-color", COLOURS["text"]),
        ("header-color", COLOURS["text_dim"]), ("bar-color", COLOURS["tab"]), ("bg-hover-color", COLOURS["tab"]),
        ("bg-active-color", COLOURS["tab_on"]), ("text-hover-color", COLOURS["text"]),
        ("text-active-color", "FFFFFFFF"), ("text-color-grey", COLOURS["text_dim"]), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["panel_dark"])]),
    "  </predefined-styles>"]
# A grid of filter values: its items' look.
GRID_LOOK = [("padding", 3), ("item-rounded-corners-size", 3), ("item-bg-color", COLOURS["track"]),
             ("item-active-color", COLOURS["tab_on"]), ("item-hover-color", COLOURS["tab"]),
             ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
             ("text-color-hover", COLOURS["text"]), ("text-font", FONT), ("text-fontsize", 10)]
# The browser's text buttons.
BUTTON_LOOK = [("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
               ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
               ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]
# The search suggestions' sections, in the dialog's order.
SUGGESTION_SECTIONS = ["Instrument", "Type", "Subtype", "Style", "Banks", "Designer", "Artist"]


def browser_page(w, depth):
    """The preset browser: the filter grids on the left (types with their
    subtypes, banks, designers), the search bar with its suggestions and the
    strip of active filters above the result list and its header, the mode
    buttons, the preset toolbar, the preset information with the save button,
    and the save popup."""
    panel = "Browser"
    w.names.add(panel)
    # Its selector (the entries its shortcuts choose) is the group of its modes.
    w.add(depth, "<presetbrowser%s>" % attrs([("title", panel), ("x", 0), ("y", 0), ("w", WIDTH), ("h", PAGE_H),
                                               ("selector", "Browser Modes Group")]))
    d = depth + 1
    w.panel(d, "Browser Filters", 6, 2, 310, 454, "panel_dark")
    # The product's picture at the head of the filters; the button that opens
    # the types with their subtypes over the list.
    w.add(d, "<preset-info-background%s/>" % attrs([("title", "Info Beauty Shot"), ("x", 12), ("y", 8), ("w", 298),
                                                    ("h", BEAUTY_SHOT_H)]))
    w.names.add("Info Beauty Shot")
    w.add(d, "<button%s/>" % attrs([("title", "Types Filter Button"), ("x", 12), ("y", 52), ("w", 298), ("h", 24),
                                    ("text", "Types and subtypes"), ("toggle", "true")] + BUTTON_LOOK))
    w.names.add("Types Filter Button")
    # The banks as pictures and as names (both bound to the banks list), the
    # styles.
    grids = [("smartfilledwithimage", "Grid Packs Filter", 102, 60, 4, 56, "Packs",
              [("image-horizontal-padding", 3), ("image-top-padding", 3), ("image-corner", 3),
               ("image-path", BANK_IMAGES)]),
             ("smartfilledcomponent", "List Packs Filter", 166, 28, 2, 22, None, []),
             ("smartfilledcomponent", "List Characteristics Styles Filter", 218, 184, 3, 20, "Styles", [])]
    for tag, title, y, h, columns, item_h, heading, extra in grids:
        if heading is not None:
            w.label(d, "Browser " + heading + " Title", 12, y - 18, 200, 16, heading, 11, "text")
        w.names.add(title)
        # The styles leave the column's right part to the colour tags.
        width = 298 - TAGS_LIST_W - 8 if heading == "Styles" else 298
        w.add(d, "<%s%s/>" % (tag, attrs([("title", title), ("x", 12), ("y", y), ("w", width), ("h", h),
                                          ("elem-by-row", columns), ("item-h", item_h)] + GRID_LOOK + extra)))
    tags_list(w, d, 310 - TAGS_LIST_W, 218)
    midi_controller_row(w, d, 12, 408, 298)
    # The modes: all presets or the liked ones, and the user's presets only.
    modes = w.tab_buttons(d, "Browser Modes", ["All", "Liked"], 326, 4, 120, 22)
    w.names.update(["All Sounds Button", "Liked Sounds Button"])
    w.lines[-2] = w.lines[-2].replace('"%s"' % modes[0], '"All Sounds Button"')
    w.lines[-1] = w.lines[-1].replace('"%s"' % modes[1], '"Liked Sounds Button"')
    w.add(d, "<button%s/>" % attrs([
        ("title", "User Filter Button"), ("x", 450), ("y", 4), ("w", 56), ("h", 22), ("text", "User"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3)]))
    w.names.add("User Filter Button")
    for name in ("Browser All Mode", "Browser Liked Mode"):
        w.names.add(name)
        w.add(d, "<smartcomponent%s/>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", 0), ("h", 0)]))
    w.tabbed_group("Browser Modes", ["All Sounds Button", "Liked Sounds Button"],
                   ["Browser All Mode", "Browser Liked Mode"])
    w.add(d, "<smartsearchbarpresetbrowser%s/>" % attrs([
        ("title", "searchbar"), ("x", 514), ("y", 4), ("w", 256), ("h", 22), ("text-font", FONT),
        ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
        ("border-color", COLOURS["tab"]), ("border-thickness", 1), ("rounded-corners-size", 3),
        ("placeholder", "Search")]))
    w.names.add("searchbar")
    w.add(d, "<button%s/>" % attrs([
        ("title", "clear_searchbar_button"), ("x", 774), ("y", 4), ("w", 22), ("h", 22),
        ("img-off", ICON_FOLDER + "delete.png"), ("img-on", ICON_FOLDER + "delete.png"),
        ("tooltip", "Clear the search")]))
    w.names.add("clear_searchbar_button")
    # The preset toolbar: the current preset's name between previous and next,
    # its like and the settings menu.
    w.add(d, "<smartcomponent%s>" % attrs([("title", "Browser Toolbar Place"), ("x", 802), ("y", 4), ("w", 190),
                                           ("h", 22)]))
    w.names.add("Browser Toolbar Place")
    browser_toolbar(w, d + 1)
    w.add(d, "</smartcomponent>")
    w.add(d, "<activefilterscomponent%s/>" % attrs([
        ("title", "Active Filters"), ("x", 326), ("y", 30), ("w", 470), ("h", 24), ("item-h", 20), ("cross", 1),
        ("last-element", 1), ("last-element-name", "Clear all")] + GRID_LOOK))
    w.names.add("Active Filters")
    # The number of presets found (and selected), from the header.
    w.add(d, "<textbox%s/>" % attrs([
        ("title", "Browser Count"), ("x", 802), ("y", 30), ("w", 190), ("h", 24), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["panel"]),
        ("border-thickness", 0)]))
    w.names.add("Browser Count")
    header = "PRL Header"
    w.add(d, "<presetbrowserresultlistheader%s>" % attrs([
        ("title", header), ("x", 326), ("y", 58), ("w", 470), ("h", 24), ("predefined-style", "Browser Rows")]))
    # Liked first and Featured first take their places over the first column's
    # icon zones; Shuffle sits at the right end.
    for suffix, icon, tooltip in ((" Favorites Button", "like", "Liked presets first"),
                                  (" Featured Button", "featured", "Featured presets first")):
        w.add(d + 1, "<button%s/>" % attrs([
            ("title", header + suffix), ("x", 0), ("y", 3), ("w", 18), ("h", 18), ("toggle", "true"),
            ("img-off", ICON_FOLDER + icon + ".png"), ("img-on", ICON_FOLDER + icon + "_on.png"),
            ("tooltip", tooltip)]))
        w.names.add(header + suffix)
    w.add(d + 1, "<button%s/>" % attrs([
        ("title", header + " Random"), ("x", 410), ("y", 2), ("w", 56), ("h", 20), ("text", "Shuffle"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3)]))
    w.names.add(header + " Random")
    # Shuffle puts the rows in a random order while it is on.
    w.actions.append('<connect signal="ToggleStateChanged" src="%s Random" slot="SetRandomPresetMode" dest="Browser"/>'
                     % header)
    w.add(d, "</presetbrowserresultlistheader>")
    w.names.add(header)
    w.add(d, "<presetbrowserresultlist%s/>" % attrs([
        ("title", "PRL Body"), ("x", 326), ("y", 84), ("w", 470), ("h", 370), ("predefined-style", "Browser Rows")]))
    w.names.add("PRL Body")
    # The preset information beside the list, and the button that saves the
    # current sound under a new name.
    w.add(d, "<smartcomponent%s>" % attrs([("title", "Browser Info Place"), ("x", 802), ("y", 58), ("w", 190),
                                           ("h", 366)]))
    w.names.add("Browser Info Place")
    # Behind the information: the picture of the current preset's type, which
    # the preset toolbar sets.
    w.add(d + 1, "<preset-info-background%s/>" % attrs([
        ("title", "preset info viewer image background"), ("x", 0), ("y", 0), ("w", 190), ("h", 366)]))
    w.names.add("preset info viewer image background")
    info_viewer(w, d + 1, 190, 366)
    w.add(d, "</smartcomponent>")
    w.add(d, "<button%s/>" % attrs([
        ("title", "Browser Save As Button"), ("x", 802), ("y", 430), ("w", 190), ("h", 24), ("text", "Save As"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab"]),
        ("rounded-corners-size", 3)]))
    w.names.add("Browser Save As Button")
    types_filter_panel(w, d, 6, 82, 988, 374)
    # The suggestions open under the search bar, over the list.
    w.add(d, "<search-result-dialog%s>" % attrs([
        ("title", "SearchResultDialog"), ("x", 514), ("y", 28), ("w", 420), ("h", 300),
        ("item-bg-color", COLOURS["track"]), ("item-text-color", COLOURS["text_dim"]),
        ("item-text-color-active", COLOURS["text"]), ("hover-color", COLOURS["tab"]),
        ("bg-color", COLOURS["panel"])]))
    w.add(d + 1, "<flex-vertical%s>" % attrs([("title", "SearchResultDialog Sections"), ("x", 0), ("y", 0),
                                               ("w", 420), ("h", 300)]))
    for section in SUGGESTION_SECTIONS:
        w.add(d + 2, "<smartcomponent%s>" % attrs([("title", section + " Filter Result"), ("w", 420), ("h", 40)]))
        w.add(d + 3, "<flex-horizontal%s/>" % attrs([("title", section + " Filter Zone"), ("x", 0), ("y", 0),
                                                      ("w", 420), ("h", 40)]))
        w.add(d + 2, "</smartcomponent>")
    w.add(d + 1, "</flex-vertical>")
    w.add(d, "</search-result-dialog>")
    w.names.add("SearchResultDialog")
    # The save popup, over the list when it opens.
    save_popup(w, d, 300, 20, 400, 420)
    w.add(depth, "</presetbrowser>")
    # The search runs on the text the bar settled on; the mode buttons switch the list.
    w.actions += [
        '<connect signal="SearchChanged" src="searchbar" slot="UpdateSearchBar" dest="Browser"/>',
        '<connect signal="NumSelectedText" src="PRL Header" slot="SetTextBoxText" dest="Browser Count"/>',
        '<connect signal="ToggleOn" src="All Sounds Button" slot="SetExploreMode" dest="Browser"/>',
        '<connect signal="ToggleOn" src="Liked Sounds Button" slot="SetLikedMode" dest="Browser"/>',
        '<connect signal="ToggleStateChanged" src="User Filter Button" slot="ToggleUserMode" dest="Browser"/>',
        # The strip's last chip, "Clear all", removes every filter.
        '<connect signal="LastAdditionalElementClicked" src="Active Filters" slot="ClearAllFilters" dest="Browser"/>',
        # The information panel follows the rows chosen in the list.
        '<connect signal="ResultListSelectionChanged" src="Browser" slot="UpdateInfo" dest="Browser Info Viewer"/>',
        # Every click of the save button (it flips its state each time) opens the popup.
        '<connect signal="ToggleOn" src="Browser Save As Button" slot="SaveAs" dest="%s"/>' % TOOLBAR,
        '<connect signal="ToggleOff" src="Browser Save As Button" slot="SaveAs" dest="%s"/>' % TOOLBAR]


# One type of the types panel: its name at the top, its subtypes' grid below.
TYPE_ITEM_H, TYPE_PADDING = 82, 6
# Room for every instrument type of the taxonomy.
TYPES_SHOWN = 16


# The colour tags' list beside the styles: its width and its rows' height.
TAGS_LIST_W, TAGS_ROW_H = 92, 20


def tags_list(w, depth, x, y):
    """The colour tags, one row per tag shown (its dot and name), under their
    heading: a click on a row lists that tag's presets; the liked button stands
    for the liked ones. The list takes the height of its rows. The edit button
    beside the heading lists every tag with its switch (a click shows or hides
    the tag) until it is clicked again."""
    w.label(depth, "Browser Tags Title", x, y - 18, TAGS_LIST_W - 44, 16, "Tags", 11, "text")
    edit = "Tags Edit Button"
    w.names.add(edit)
    w.add(depth, "<button%s/>" % attrs([("title", edit), ("x", x + TAGS_LIST_W - 40), ("y", y - 19), ("w", 40),
                                        ("h", 16), ("text", "Edit"), ("toggle", "true")] + BUTTON_LOOK))
    # The list names the button's caption ("Done" while editing, "Edit" after).
    w.actions += ['<connect signal="%s" src="%s" slot="ToggleEditMode" dest="Tags List"/>' % (signal, edit)
                  for signal in ("ToggleOn", "ToggleOff")]
    w.actions += ['<connect signal="SetEditButtonText" src="Tags List" slot="%s" dest="%s"/>' % (slot, edit)
                  for slot in ("SetTextActive", "SetTextInactive")]
    w.names.add("Tags List")
    w.add(depth, "<tagslistcomponent%s/>" % attrs([
        ("title", "Tags List"), ("x", x), ("y", y), ("w", TAGS_LIST_W), ("h", 7 * (TAGS_ROW_H + 2)),
        ("item-h", TAGS_ROW_H), ("item-spacing", 2), ("tag-icon-x", 6), ("switch-color", COLOURS["tab_on"]),
        ("item-active-color", COLOURS["tab_on"]), ("item-hover-color", COLOURS["tab"]),
        ("text-color", COLOURS["text_dim"]), ("text-color-hover", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]),
        ("item-rounded-corners-size", 3)]))


def types_filter_panel(w, depth, x, y, width, height):
    """The types with their subtypes, over the list while the types button is
    on: each type a wide item whose subtypes' grid (the width the grid gives
    it) lies in its lower half, in a scrolling column. A click on a type or a
    subtype leaves the panel open; the button, Escape or another panel's
    opening closes it."""
    panel = "Grid Filter Panel"
    w.names.add(panel)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", panel), ("x", x), ("y", y), ("w", width), ("h", height)]))
    d = depth + 1
    w.panel(d, panel + " Back", 0, 0, width, height, opaque=True)
    scroll = "Grid Types Filter Scroll"
    w.names.update([scroll, "Grid Types Filter"])
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 8), ("y", 8), ("w", width - 16), ("h", height - 16),
        ("attached_comp", "Grid Types Filter"), ("zooming", "false"), ("show-scrollbar", "vertical"),
        ("scrollbar-width", 8), ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    # The titles are the places the subtypes' grids hang from; the items draw
    # the names.
    w.add(d + 1, "<smartfilledtypes%s/>" % attrs([
        ("title", "Grid Types Filter"), ("x", 0), ("y", 0), ("w", width - 32),
        ("h", TYPES_SHOWN * (TYPE_ITEM_H + TYPE_PADDING)), ("elem-by-row", 1), ("item-h", TYPE_ITEM_H),
        ("display-title-out-of-element", 1), ("title-bounds", "10,4,300,18"), ("close-on-click", 0),
        ("text-justify", "tl")] + [kv for kv in GRID_LOOK if kv[0] != "padding"] + [("padding", TYPE_PADDING)]))
    w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    group = "Types Filter Panel Group"
    w.names.add(group)
    w.actions += [
        '<tabbed_group title="%s">' % group,
        '  <controller component="%s"/>' % panel,
        '  <default idx="0"/>',
        '</tabbed_group>',
        # The button shows and hides the panel, and tells the browser the
        # types list is the one to follow the matching presets.
        '<connect signal="ToggleStateChanged" src="Types Filter Button" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ToggleStateChanged" src="Types Filter Button" slot="SetTypesFilterVisible" dest="Browser"/>',
        # The browser closes its filter panels (Escape, a mode or a bank chosen).
        '<connect signal="CloseFilterPanels" src="Browser" slot="SwitchOff" dest="Types Filter Button"/>']


def midi_controller_row(w, depth, x, y, width):
    """The MIDI controller the browser follows: its name, the link button (shown
    while the browser offers the link) and the focus state."""
    w.label(depth, "Browser MIDI Title", x, y, 200, 16, "MIDI controller", 11, "text")
    row = y + 18
    w.names.update(["MIDI Controller Name", "MIDI Link Button", "MIDI Focus Button"])
    w.add(depth, "<textbox%s/>" % attrs([
        ("title", "MIDI Controller Name"), ("x", x), ("y", row), ("w", width - 124), ("h", 22), ("editable", "false"),
        ("text", "No controller"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    w.add(depth, "<button%s/>" % attrs([("title", "MIDI Link Button"), ("x", x + width - 118), ("y", row), ("w", 56),
                                        ("h", 22), ("text", "Link")] + BUTTON_LOOK))
    # The focus state is a hardware controller's: without one it has nothing to
    # show, and a click on it would change nothing.
    w.add(depth, "<button%s/>" % attrs([("title", "MIDI Focus Button"), ("x", x + width - 58), ("y", row), ("w", 58),
                                        ("h", 22), ("text", "Focus"), ("visible", "false")] + BUTTON_LOOK))
    group = "MIDI Link Button Group"
    w.names.add(group)
    w.actions += [
        '<tabbed_group title="%s">' % group,
        '  <controller component="MIDI Link Button"/>',
        '  <default idx="0"/>',
        '</tabbed_group>',
        '<connect signal="ChangeMidiController" src="Browser" slot="SetTextBoxText" dest="MIDI Controller Name"/>',
        '<connect signal="ShowLinkMidiControllerBtn" src="Browser" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ChangeMidiFocusBtnState" src="Browser" slot="ChangeToggleState" dest="MIDI Focus Button"/>']


TOOLBAR = "Browser Toolbar"
# The browser's text boxes and comboboxes share one look.
FIELD_LOOK = [("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
              ("bg-color", COLOURS["track"]), ("border-color", COLOURS["tab"]), ("border-thickness", 1),
              ("rounded-corners-size", 3)]


def browser_field(w, depth, title, x, y, width, h, item_type=None):
    """A text box of the browser's look, or a combobox of banks or types (its
    text box and its menu button)."""
    w.names.add(title)
    if item_type is None:
        w.add(depth, "<textbox%s/>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", h),
                                             ("editable", "true")] + FIELD_LOOK))
        return
    w.add(depth, "<browsercombobox%s>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", h),
                                                ("item-type", item_type)]))
    w.add(depth + 1, "<textbox%s/>" % attrs([("title", w.unique(title + " text")), ("x", 0), ("y", 0),
                                             ("w", width - h), ("h", h), ("editable", "true")] + FIELD_LOOK))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", w.unique(title + " button")), ("x", width - h), ("y", 0), ("w", h), ("h", h), ("text", "v"),
        ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</browsercombobox>")


def characteristics_grid(w, depth, title, y, width, h):
    """A grid of characteristic names (the info viewer's and the save popup's)."""
    w.names.add(title)
    w.add(depth, "<simplefilledcomponent%s/>" % attrs([("title", title), ("x", 0), ("y", y), ("w", width),
                                                      ("h", h), ("elem-by-row", 3), ("item-h", 16)] + GRID_LOOK))


def browser_toolbar(w, depth):
    """The product's preset toolbar: previous, the preset's name (its menu),
    next, like and the settings menu."""
    w.names.add(TOOLBAR)
    w.add(depth, "<browser_toolbar_preset%s>" % attrs([("title", TOOLBAR), ("x", 0), ("y", 0), ("w", 190),
                                                       ("h", 22)]))
    buttons = [("Toolbar_Preset_Previous", 0, 22, "<", None), ("Toolbar_Preset_Preset", 24, 94, "", None),
               ("Toolbar_Preset_Next", 120, 22, ">", None), ("Toolbar_Preset_Favorite", 144, 22, None, "like"),
               ("Toolbar_Settings_Button", 168, 22, "...", None)]
    for title, x, width, text, picture in buttons:
        w.names.add(title)
        look = [("img-off", ICON_FOLDER + picture + ".png"), ("img-on", ICON_FOLDER + picture + "_on.png"),
                ("toggle", "true")] if picture else [
            ("text", text), ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]
        w.add(depth + 1, "<button%s/>" % attrs([("title", title), ("x", x), ("y", 0), ("w", width), ("h", 22)] + look))
    w.add(depth, "</browser_toolbar_preset>")


def info_viewer(w, depth, width, height):
    """The selected presets' information: name, type, bank, sound designer,
    artist, comment, and their characteristics with the three sets to pick
    from."""
    w.names.add("Browser Info Viewer")
    w.add(depth, "<preset-viewer%s>" % attrs([("title", "Browser Info Viewer"), ("x", 0), ("y", 0), ("w", width),
                                              ("h", height)]))
    d = depth + 1
    w.label(d, "Browser Info Title", 0, 0, width, 14, "Preset", 10, "text_dim")
    y = 16
    for title, item_type, h in (("Preset Name Editor", None, 22), ("Preset Type Selector", "Types", 22),
                                ("Preset Pack Selector", "Packs", 22), ("Preset Sound Designer Editor", None, 22),
                                ("Preset Artist Editor", None, 22), ("Preset Comments Editor", None, 56)):
        browser_field(w, d, title, 0, y, width, h, item_type)
        y += h + 4
    characteristics_grid(w, d, "preset_viewer_characteristics", y, width, 40)
    y += 44
    for group in ("Styles", "Genres", "Characteristics"):
        characteristics_grid(w, d, "Characteristics Set " + group, y, width, 36)
        y += 38
    w.add(depth, "</preset-viewer>")


def save_popup(w, depth, x, y, width, height):
    """The save popup ("PresetSavePopup", its fields named after it): title,
    name, author, artist, bank, type, comment, the styles, and its Cancel and
    Ok buttons."""
    popup = "PresetSavePopup"
    w.names.add(popup)
    w.add(depth, "<preset-save-popup%s>" % attrs([("title", popup), ("x", x), ("y", y), ("w", width),
                                                  ("h", height), ("visible", "false")]))
    d = depth + 1
    w.add(d, "<textbox%s/>" % attrs([
        ("title", w.unique(popup + " Frame")), ("x", 0), ("y", 0), ("w", width), ("h", height), ("editable", "false"),
        ("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]), ("border-thickness", 1),
        ("rounded-corners-size", 4)] + opaque_box("panel")))
    w.label(d, popup + " Toolbar_Save Title", 12, 8, width - 24, 20, "Save As", 13, "text")
    fy = 36
    for suffix, item_type, h in ((" Save Preset Name Editor", None, 24), (" Save Author Name Editor", None, 24),
                                 (" Save Artist Name Editor", None, 24), (" Save Pack Selector", "Packs", 24),
                                 (" Save Type Selector", "Types", 24), (" Save Comment Name Editor", None, 60)):
        browser_field(w, d, popup + suffix, 12, fy, width - 24, h, item_type)
        fy += h + 6
    # The styles to give the preset (the other sets are the information
    # panel's).
    w.names.add(popup + " Save Viewer Characteristics Styles")
    w.add(d, "<simplefilledcomponent%s/>" % attrs([
        ("title", popup + " Save Viewer Characteristics Styles"), ("x", 12), ("y", fy), ("w", width - 24),
        ("h", height - 48 - fy), ("elem-by-row", 4), ("item-h", 16)] + GRID_LOOK))
    for suffix, bx, text, colour in ((" Save Buttons Cancel", 12, "Cancel", "tab"),
                                     (" Save Buttons Ok", width - 112, "Ok", "tab_on")):
        w.names.add(popup + suffix)
        w.add(d, "<button%s/>" % attrs([
            ("title", popup + suffix), ("x", bx), ("y", height - 36), ("w", 100), ("h", 26), ("text", text),
            ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS[colour]), ("rounded-corners-size", 3)]))
    w.add(depth, "</preset-save-popup>")


VORNAK_BG_PARAMS = ["LayerPartsRouting", "Engine0Bypass", "Engine1Bypass", "Engine2Bypass", "Engine3Bypass"]
ORGANISER_PARAMS = ["layer-part-organization", "multisample1-routing", "multisample2-routing", "synth1-routing",
                    "synth2-routing"]
UNISON_PARAMS = [("engine-type", "ModuleType"), ("wt-unison-voices", "WTOsc_Unison_Voices"),
                 ("wt-unison-mode", "WTOsc_Unison_Mode"), ("wt-unison-on", "WTOsc_Unison_On"),
                 ("va-unison-voices", "VA3Osc_Unison_Voices"), ("va-unison-mode", "VA3Osc_Unison_Mode"),
                 ("va-unison-on", "VA3Osc_Unison_On"), ("sg-unison-voices", "SampleGranularOsc_Unison_Voices"),
                 ("sg-unison-mode", "SampleGranularOsc_Unison_Mode"), ("sg-fx-type", "SampleGranularOsc_FXType")]

ENTRY = """<?xml version="1.0" encoding="utf-8"?>
<!-- Generated by tools/gen_gui_xml.py: the editor's entry file. -->
<rootnode>
  <database instruments="Orvella"/>
  <xmlfile filename="%s"/>
</rootnode>
""" % MAIN_FILE


def png(width, height, pixel):
    """A PNG file's bytes: 8-bit RGBA, pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


KINDS = {"Analog": (0x3E, 0x6F, 0x8E), "Digital": (0x8E, 0x5A, 0x3E), "Mix": (0x6A, 0x5A, 0x8E)}
PICTURES = [("analog.png", "Analog", "Analog"), ("digital.png", "Digital", "Digital"), ("mix.png", "Mix", "Mix"),
            ("analog_a_digital_b.png", "Analog", "Digital"), ("analog_a_mix_b.png", "Analog", "Mix"),
            ("digital_a_analog_b.png", "Digital", "Analog"), ("digital_a_mix_b.png", "Digital", "Mix"),
            ("mix_a_analog_b.png", "Mix", "Analog"), ("mix_a_digital_b.png", "Mix", "Digital")]


def background(scale, layer_a, layer_b):
    """The places' backdrop: each layer's half in its kind's colour, fading to
    the page colour at the edges, with a thin line between the layers."""
    width, height = 250 * scale, 115 * scale
    base = (0x1E, 0x22, 0x27)

    def pixel(x, y):
        half = KINDS[layer_a] if y < height // 2 else KINDS[layer_b]
        if abs(y - height // 2) < scale:
            return (0x9A, 0xA3, 0xAD, 255)
        edge = min(x, width - 1 - x, y, height - 1 - y) / (12.0 * scale)
        mix = 0.35 * min(1.0, edge)
        return tuple(int(b + (c - b) * mix) for b, c in zip(base, half)) + (255,)
    return png(width, height, pixel)


def icon(kind, on, scale):
    """A browser icon of 18 x 18 (times the scale), antialiased by 4 x 4
    samples a pixel: a heart (like), a star (featured), a cross (delete); lit
    when on."""
    size = 18 * scale
    colour = (0xE4, 0x5A, 0x6E) if kind == "like" else (0xE8, 0xC0, 0x4A)
    if not on:
        colour = (0x9A, 0xA3, 0xAD)

    def inside(u, v):
        # u, v in -1..1 over the icon, v downwards.
        if kind == "like":
            x, y = u * 1.25, -v * 1.25 + 0.25
            return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0
        if kind == "featured":
            import math
            angle = math.atan2(v, u) + math.pi / 2
            radius = math.hypot(u, v)
            sector = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
            edge = 0.42 + 0.5 * abs(sector - 0.5) * 2
            return radius <= 0.95 * edge if abs(sector - 0.5) < 0.5 else radius <= 0.4
        return abs(abs(u) - abs(v)) < 0.22 and abs(u) < 0.7

    def pixel(x, y):
        hits = 0
        for i in range(4):
            for j in range(4):
                u = ((x + (i + 0.5) / 4) / size) * 2 - 1
                v = ((y + (j + 0.5) / 4) / size) * 2 - 1
                hits += 1 if inside(u * 1.1, v * 1.1) else 0
        return colour + (int(255 * hits / 16),)
    return png(size, size, pixel)


def write_browser_pictures(folder, scale):
    import gen_pack_images
    icons = os.path.join(folder, "Browser")
    os.makedirs(icons, exist_ok=True)
    for kind in ("like", "featured"):
        for on in (False, True):
            with open(os.path.join(icons, kind + ("_on" if on else "") + ".png"), "wb") as f:
                f.write(icon(kind, on, scale))
    with open(os.path.join(icons, "delete.png"), "wb") as f:
        f.write(icon("delete", False, scale))
    banks = os.path.join(folder, "Banks")
    os.makedirs(banks, exist_ok=True)
    for name, (top, bottom, colour, mark) in gen_pack_images.PACKS.items():
        with open(os.path.join(banks, name + ".png"), "wb") as f:
            f.write(gen_pack_images.png(gen_pack_images.pixels(top, bottom, colour, mark)))


# The product's picture ("Info Beauty Shot"), where the browser looks for the
# picture of an instrument: images/qz8_images/bmp/<set>/instruments/<name>.png.
BEAUTY_SHOT_H = 40
BEAUTY_SHOT = ("images", "qz8_images", "bmp", "__SET__", "instruments", "Orvella.png")


def beauty_shot(scale):
    """The product's picture, 298 x 40 (times the scale): a dusk gradient with
    five bright bars of falling height, the product's mark."""
    width, height = 298 * scale, BEAUTY_SHOT_H * scale
    top, bottom = (0x24, 0x3B, 0x5E), (0x5C, 0x7F, 0xA3)
    bar = (0xE4, 0xE7, 0xEB)

    def pixel(x, y):
        shade = tuple(int(t + (b - t) * x / (width - 1)) for t, b in zip(top, bottom))
        column = (x - 16 * scale) // (10 * scale)
        if 0 <= column < 5 and (x - 16 * scale) % (10 * scale) < 6 * scale:
            if y >= (8 + 5 * column) * scale and y < height - 6 * scale:
                return bar + (255,)
        return shade + (255,)
    return png(width, height, pixel)


def main():
    params = read_params()
    text, _ = generate(params)
    os.makedirs(os.path.join(RESOURCES, "gui_xml"), exist_ok=True)
    with open(os.path.join(RESOURCES, MAIN_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    with open(os.path.join(RESOURCES, "Orvella_gui.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write(ENTRY)
    for folder, scale in IMAGE_SETS.items():
        out = os.path.join(RESOURCES, "bitmap", "background_bmp", folder, "Placeholders")
        os.makedirs(out, exist_ok=True)
        for file, a, b in PICTURES:
            with open(os.path.join(out, file), "wb") as f:
                f.write(background(scale, a, b))
        write_browser_pictures(os.path.dirname(out), scale)
        shot = os.path.join(RESOURCES, *[folder if part == "__SET__" else part for part in BEAUTY_SHOT])
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        with open(shot, "wb") as f:
            f.write(beauty_shot(scale))
    return 0


if __name__ == "__main__":
    sys.exit(main())
