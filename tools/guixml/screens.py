"""The filter models, the mixer, the effects' screens and the synth parts' displays and panels."""

import functools
import re
from xml.sax.saxutils import quoteattr

from .metrics import (
    COLOURS, FONT, GRID, HARMONIC_BAR, KNOB, LABEL_H, LABEL_SIZE, METRICS, PAGE_H, SECTION_TITLE_H, TITLE_SIZE,
    VALUE_H, VALUE_SIZE, WAVETABLE_DEFAULT, WAVETABLE_DEFAULT_BANK, WAVETABLE_HIGHLIGHT, WAVETABLE_SUBFOLDER, WIDTH,
    fits, grid_up, opaque_box,
)
from .params import INSERT_TYPES, MOD_DESTINATION_OF, SYNTH_TYPES, attrs, read_params
from .modulation import KBD_H, keyboard_range
from .widgets import file_browser_tail, sample_chooser, small_button, toggle_to_slot, zone_view
from .layout import (
    FADER_BAR_W, FADER_W, MASTER_TYPES, cell, common_words, fader_scale, layout_rows, row_height, short_names, take,
    value_texts,
)


# The voice filter's models, as its type lists them, and the contents' names
# of their own values; the height of the chosen model's area, under the
# filter's common values.
FILTER_MODELS = [("SEM", "SemMultiModeFilter"), ("Multimode", "MultiModeBiquad"), ("Surgeon", "SurgeonFilter"),
                 ("Comb", "CombFilter"), ("Phaser", "PhaserFilter"), ("Formant", "FormantFilter")]
MODEL_H = 272
# The formant model's vowel pad, left of its knobs.
VOWEL_PAD_W = 216
# The height of an insert effect's screen, above its controls.
EFFECT_SCREEN_H = 88
# The labels of a layer's own voice values (by their names without the
# layer's): its humanised velocity, its parts' volume law, its filter
# envelope per voice, its voices' fade-out gate and its stereo.
LAYER_OWN_LABELS = {"_Humanise": "Humanize", "_Morph_Mode": "Part Volume Law", "VCFPoly": "Filter Envelope Per Voice",
                    "_VoiceKiller_State": "Voice Fade", "_VoiceKiller_Stereo": "Voice Fade Stereo"}
# The height of an insert slot's own section, above its effect's; of the
# layer's own section, under its slots.
SLOT_H = 112
LAYER_H = 80


def strip_rows(knobs, title):
    """A strip's knobs and switches in rows as narrow as its faders allow, two
    to a row when it has more than two."""
    widths = sorted((cell(p)[1] for p in knobs), reverse=True)
    width = max([FADER_W + 2 * GRID, GRID + sum(c + GRID for c in widths[:2 if len(knobs) > 2 else 1])])
    return layout_rows(knobs, width, title) if knobs else []


def strip_width(faders, knobs, title, meters=()):
    """The width a strip's faders (and level meters), its rows of knobs and
    its title need."""
    rows = strip_rows(knobs, title)
    meters_w = MIX_METERS_W + GRID if meters else 0
    return max([GRID + len(faders) * (FADER_W + GRID) + meters_w,
                grid_up(METRICS.width(title, TITLE_SIZE) + 2 * GRID)] +
               [GRID + sum(cell(p)[1] + GRID for p in row) for row in rows])


def strip_rows_height(knobs, title):
    return sum(row_height(row) for row in strip_rows(knobs, title))


# A layer strip's level meters beside its fader: left and right, each
# MIX_METER_W wide with MIX_METER_GAP between them.
MIX_METER_W, MIX_METER_GAP = 8, 4
MIX_METERS_W = 2 * MIX_METER_W + MIX_METER_GAP


def level_meters(w, depth, title, meters, x, top, height):
    """A pair of upright level meters (left, right) on the engine's levels,
    "L" and "R" above them; the bar turns yellow from -6 dB."""
    for i, (side, param) in enumerate(zip("LR", meters)):
        mx = x + i * (MIX_METER_W + MIX_METER_GAP)
        w.label(depth, "%s Meter %s Label" % (title, side), mx - 2, top - LABEL_H - GRID // 2, MIX_METER_W + 4,
                LABEL_H, side, 9, justify="c")
        w.add(depth, "<softvumeter%s>" % attrs([
            ("title", w.unique("%s Meter %s" % (title, side))), ("x", mx), ("y", top), ("w", MIX_METER_W),
            ("h", height), ("param", param), ("horizontal", 0), ("release-time", 600), ("peak-hold-time", 800),
            ("peak-cursor-size", 2), ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["meter"]),
            ("separation-thickness", 0)]))
        w.add(depth + 1, '<optionalcolor%s/>' % attrs([("threshold", -6), ("color", COLOURS["meter_hot"])]))
        w.add(depth + 1, '<optionalclippingcolor%s/>' % attrs([("threshold", 0), ("color", COLOURS["meter_clip"])]))
        w.add(depth, "</softvumeter>")


def mixer_section(w, depth, title, faders, knobs, by_name, used, x, y, width, height, rows_h, meters=()):
    """A titled strip of the mixer: its knobs and switches in rows at the top
    (rows_h high, the same in every strip), then its level faders side by
    side (their name above, their value text under them) down to the strip's
    foot, each group in the middle of the strip; the level meters, when it
    has them, beside its faders as long as the fader bars."""
    rows = strip_rows(knobs, title)
    name = w.unique("Mix %s Section" % title)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height)
    w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, title, TITLE_SIZE,
            w.title_colour)
    cy = SECTION_TITLE_H
    for row in rows:
        used_w = sum(cell(p)[1] + GRID for p in row) - GRID
        cx = (width - used_w) // 2 // GRID * GRID
        for p in row:
            w.control(depth + 1, p, cx, cy, "Mix")
            cx += cell(p)[1] + GRID
        cy += row_height(row)
    faders_top = SECTION_TITLE_H + rows_h
    fader_h = height - faders_top - LABEL_H - VALUE_H - 2 * GRID
    faders_w = len(faders) * (FADER_W + GRID) - GRID
    group_w = faders_w + (MIX_METERS_W + GRID if meters else 0)
    first_x = (width - group_w) // 2 // GRID * GRID
    if meters:
        level_meters(w, depth + 1, title, meters, first_x + faders_w + GRID, faders_top + LABEL_H + GRID // 2,
                     fader_h)
    for i, (pname, fader, text) in enumerate(faders):
        fx = first_x + i * (FADER_W + GRID)
        fits(text, LABEL_SIZE, FADER_W, "the fader of " + pname)
        w.label(depth + 1, fader + " Name", fx, faders_top, FADER_W, LABEL_H, text, LABEL_SIZE, "text", "c")
        top = faders_top + LABEL_H + GRID // 2
        # The levels and mixes that are modulation destinations are
        # destination bars; the others plain bars of the same look.
        if pname in MOD_DESTINATION_OF:
            w.mod_destination_bar(depth + 1, pname, fader, fx, top, FADER_BAR_W, fader_h, vertical=True)
        else:
            w.add(depth + 1, "<softbar%s/>" % attrs([
                ("title", fader), ("x", fx), ("y", top), ("w", FADER_BAR_W), ("h", fader_h), ("param", pname),
                ("horizontal", 0), ("bg-color", COLOURS["track"]), ("fg-color", COLOURS[w.ring_colour])]))
        fader_scale(w, depth + 1, by_name[pname], fader, fx + FADER_BAR_W + 4, top, fader_h)
        w.names.add(fader)
        w.bound.add(pname)
        w.add(depth + 1, "<paramtext%s/>" % attrs([
            ("title", w.unique(fader + " Value")), ("x", fx), ("y", top + fader_h + GRID // 2), ("w", FADER_W),
            ("h", VALUE_H), ("param", pname), ("unit", "true"), ("text-font", FONT), ("font-size", VALUE_SIZE),
            ("text-color", COLOURS["text"])]))
        for t in value_texts(by_name[pname]):
            fits(t, VALUE_SIZE, FADER_W, "the fader of " + pname)
        # The master effects' mixes stay on their own page as well.
        if not pname.startswith("MasterFX_"):
            used.add(pname)
    w.add(depth, "</smartcomponent>")


# The insert effects' meters, which the engine reports: the compressor's
# gain reduction and the tape echo's peak light as bars, the overdrive's
# clipping as a light, each in its effect's screen: (the meter's value, its
# title, the widget).
EFFECT_METERS = {"Compressor": ("Compressor_OutGainReduction", "Gain Reduction", "vumeter"),
                 "Tape Echo": ("TapeEcho_PeakMeter", "Peak", "vumeter"),
                 "Distortion": ("Disto_TS808_ClippingLED", "Overdrive Clipping", "led")}


def effect_meters(w, prefix):
    """What draws the meter screens of an insert slot's effects."""
    def meter(value, text, tag):
        def draw(depth, page, width, height):
            name = w.unique(page + " Meter Section")
            param = "%s_%s" % (prefix, value)
            w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", width),
                                                       ("h", height)]))
            w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
            fits(text, LABEL_SIZE, width - 2 * GRID, name)
            w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, text, LABEL_SIZE)
            room = height - SECTION_TITLE_H - GRID
            if tag == "led":
                # The light's dark disc, which it lights over when it has a value.
                w.add(depth + 1, "<textbox%s/>" % attrs([
                    ("title", w.unique(name + " Light Frame")), ("x", (width - room) // 2), ("y", SECTION_TITLE_H),
                    ("w", room), ("h", room), ("editable", "false"), ("bg-color", COLOURS["track"]),
                    ("border-color", COLOURS["panel_dark"]), ("border-thickness", 1),
                    ("rounded-corners-size", room // 2)] + opaque_box("track")))
                w.add(depth + 1, "<led%s/>" % attrs([
                    ("title", w.unique(name + " Light")), ("x", (width - room) // 2), ("y", SECTION_TITLE_H),
                    ("w", room), ("h", room), ("param", param), ("bg-color", COLOURS["track"]),
                    ("fg-color", COLOURS["meter_clip"])]))
            else:
                # The bar is drawn in its background colour over its track.
                w.panel(depth + 1, name + " Track", GRID, SECTION_TITLE_H, width - 2 * GRID, room, "track")
                w.add(depth + 1, "<vumeter%s/>" % attrs([
                    ("title", w.unique(name + " Bar")), ("x", GRID), ("y", SECTION_TITLE_H), ("w", width - 2 * GRID),
                    ("h", room), ("param", param), ("horizontal", 1), ("use-param-mapping", 1),
                    ("time-to-zero", 400), ("bg-color", COLOURS["meter"]), ("edge-color", COLOURS["meter_hot"]),
                    ("edge-size", 2)]))
            w.add(depth, "</smartcomponent>")
            w.bound.add(param)
        return draw
    return {text: meter(*entry) for text, entry in EFFECT_METERS.items()}


# The effect screens: each draws its effect's curve from the effect's own
# values and edits one value per axis while dragged. By effect module: the
# screen's tag, its title, and its roles (the screen's parameter names and
# the module's values they are bound to, both roles of a drag bound to the
# same value).
DELAY_ROLES = ["TimeView", "TimeSyncView", "TimeControl", "TimeSyncControl", "Sync", "FeedbackView",
               "FeedbackControl", "LPFreq", "StereoSpread", "StereoWidth", "Pingpong"]
FLANGER_ROLES = ["DelayView", "DelayControl", "FeedbackView", "FeedbackControl"]
FX_SCREENS = {
    "Compressor": ("compressorscreen", "Curve: Drag Threshold, Ratio",
                   list(zip(["ThresholdView", "ThresholdControl", "RatioView", "RatioControl", "MakeUp"],
                            ["Threshold", "Threshold", "Ratio", "Ratio", "Makeup"]))),
    "Delay": ("delayscreen", "Echoes: Drag Time, Feedback",
              list(zip(DELAY_ROLES, ["DelayTimeMs", "DelayTimeSynced", "DelayTimeMs", "DelayTimeSynced", "RateType",
                                     "Feedback", "Feedback", "LPFreq", "StereoWidth", "StereoWidthPP",
                                     "StereoMode"]))),
    "TapeEcho": ("delayscreen", "Echoes: Drag Time, Intensity",
                 list(zip(DELAY_ROLES, ["DelayTime", "DelayTimeSynced", "DelayTime", "DelayTimeSynced",
                                        "DelayTimeType", "Intensity", "Intensity", "LPFreq", "StereoWidth",
                                        "StereoWidthPP", "DelayType"]))),
    "Reverb": ("reverbscreen", "Decay: Drag Size, Decay",
               list(zip(["Size", "DecayView", "DecayControl", "Damping"], ["E_Size", "Decay", "Decay", "Damping"]))),
    "BitCrusher": ("bitcrusherscreen", "Steps: Drag Depth, Downsampling",
                   list(zip(["BitDepthView", "BitDepthControl", "DownSampleView", "DownSampleControl"],
                            ["Bitdepth", "Bitdepth", "Downsample", "Downsample"]))),
    # The flangers and the chorus: the delayed copy of a wave beside the wave.
    "Chorus": ("flangerscreen", "Waves: Drag Delay, Feedback",
               list(zip(FLANGER_ROLES, ["Delay", "Delay", "Feedback", "Feedback"]))),
    "Flanger": ("flangerscreen", "Waves: Drag Delay, Feedback",
                list(zip(FLANGER_ROLES, ["MinDelay", "MinDelay", "Chorus_Feedback", "Chorus_Feedback"]))),
    # The ensemble: the shifted wave's ghost copies spread with the depth.
    "Juno6Chorus": ("jun6chorusscreen", "Voices: Drag Rate, Depth",
                    list(zip(["RateHzView", "RateSyncedView", "RateHzControl", "RateSyncedControl", "Sync",
                              "DepthView", "DepthControl"],
                             ["RateHz", "RateSync", "RateHz", "RateSync", "RateType", "DepthMs", "DepthMs"]))),
    # The auto pan's sweep: the fan opens with its amount.
    # The auto pan's own amount follows the slot's mix, which the screen edits.
    "StereoPan": ("stereopanscreen", "Width: Drag Up For Mix",
                  list(zip(["View", "Control"], ["../Dry_Wet", "../Dry_Wet"]))),
    # The unison's voices, spread by the detune; its blend is the slot's mix.
    "SuperUnison": ("unison-screen", "Voices: Drag Count, Detune",
                    list(zip(["VoicesView", "VoicesControl", "DetuneView", "DetuneControl", "BlendView"],
                             ["Voices", "Voices", "Detune", "Detune", "../Dry_Wet"]))),
    # The vintage flanger's manual sweep is its delay.
    "FlangerBelLite": ("flangerscreen", "Waves: Drag Manual, Feedback",
                       list(zip(FLANGER_ROLES, ["ManualRange", "ManualRange", "Regen", "Regen"]))),
    # The octaver's echoes climb or fall with its pitch shift; the stereo
    # offset (centred at zero) sets the height of their shadows.
    "OctaverDelay": ("pitchshiftdelayscreen", "Echoes: Drag Time, Pitch",
                     list(zip(["TimeView", "TimeSyncView", "TimeControl", "TimeSyncControl", "Sync", "Feedback",
                               "PitchShift", "PitchShiftControl", "Offset"],
                              ["DelayTimeMs", "DelayTimeSynced", "DelayTimeMs", "DelayTimeSynced", "RateType",
                               "Feedback", "PitchShift", "PitchShift", "DelayOffset"]))),
}
# The master types whose screen is a cell of one of their sections, before
# its knobs, rather than above their controls (the reverb's controls leave
# no height for a screen over them): (effect, type text) -> (section, width).
MASTER_SCREEN_CELLS = {("Reverb", "Reverb"): ("Modulation", 336)}
# The distortion's screens by its algorithm (its values' module names under
# the distortion's). Every algorithm plays the distortion's one drive and,
# for the multi distortion, its curve (the engine's curve code); the
# algorithms' own drive values are the engine's to set. The musician chooses
# the distortion's type; the algorithm and the curve are what the engine
# makes of it, which it reports back, and the screens follow those.
DRIVE_ROLES = ["View", "Control"]
DISTO_SCREENS = {
    "Waveshaper": ("drivescreen", "Drive: Drag Up", list(zip(DRIVE_ROLES, ["Drive"] * 2))),
    "Overdrive": ("drivescreen", "Drive: Drag Up", list(zip(DRIVE_ROLES, ["Drive"] * 2))),
    "Wavefolder": ("wavefolderscreen", "Folds: Drag Up For Drive",
                   list(zip(["FoldView", "FoldControl"], ["Drive", "Drive"]))),
    "Multi": ("multidistscreen", "Curve: Drag Up For Drive",
              list(zip(["View", "Control", "DistoType"], ["Drive", "Drive", "MultiDist_DistType"]))),
}


def screen_param(prefix, value):
    """The parameter a screen role is bound to: the module's value under
    `prefix`, or with "../" the slot's own (its mix)."""
    if value.startswith("../"):
        return prefix[:prefix.rstrip("_").rfind("_") + 1] + value[3:]
    return prefix + value


def fx_screen(w, depth, page, module, prefix, x, y, width, height, screen=None):
    """The module's effect screen (or the one given) in a titled frame, its
    values those of the module under `prefix` ("LayerA_InsertFx1_Compressor_"
    and the like)."""
    tag, text, roles = screen or FX_SCREENS[module]
    name = w.unique(page + " Effect Screen")
    backed_group(w, depth, name + " Section", x, y, width, height, back=name + " Back")
    fits(text, LABEL_SIZE, width - GRID, name)
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, text, LABEL_SIZE)
    w.add(depth + 1, "<%s%s>" % (tag, attrs([
        ("title", name), ("x", GRID // 2), ("y", 16), ("w", width - GRID), ("h", height - 16 - GRID // 2),
        ("fg-color", COLOURS[w.ring_colour]), ("bg-color", COLOURS["track"])])))
    for role, value in roles:
        param = screen_param(prefix, value)
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", param), ("title", role)]))
        w.bound.add(param)
    w.add(depth + 1, "</%s>" % tag)
    w.add(depth, "</smartcomponent>")


def insert_screens(w, prefix, meters):
    """What draws the screens of an insert slot's effects: the effect's own
    screen, with its meter (when it has one) at its right."""
    def screen(text, module):
        meter = meters.get(text)

        def draw(depth, page, width, height):
            meter_w = width // 3 // GRID * GRID if meter else 0
            screen_w = width - meter_w - (GRID if meter else 0)
            if module == "Disto":
                disto_screens(w, depth, page, "%s_%s_" % (prefix, module), screen_w, height)
            else:
                fx_screen(w, depth, page, module, "%s_%s_" % (prefix, module), 0, 0, screen_w, height)
            if meter:
                w.add(depth, "<smartcomponent%s>" % attrs([("title", w.unique(page + " Meter Column")),
                                                           ("x", screen_w + GRID), ("y", 0), ("w", meter_w),
                                                           ("h", height)]))
                meter(depth + 1, page, meter_w, height)
                w.add(depth, "</smartcomponent>")
        return draw
    screens = dict(meters)
    screens.update({text: screen(text, module) for text, module in INSERT_TYPES.items()
                    if module in FX_SCREENS or module == "Disto"})
    return screens


@functools.lru_cache(maxsize=None)
def contents_params():
    return {p["name"]: p for p in read_params()}


def contents_items(name):
    """The value texts of a parameter of the contents."""
    return contents_params()[name]["items"]


def disto_screens(w, depth, page, prefix, width, height):
    """The distortion's screen: one page per algorithm, as its type chooses."""
    type_param = prefix + "ModuleType"
    pages = []
    algorithms = contents_items(type_param)
    if algorithms != list(DISTO_SCREENS):
        raise SystemExit("%s lists the algorithms %s" % (type_param, algorithms))
    followed = [type_param] + [prefix + value for _, _, roles in DISTO_SCREENS.values() for role, value in roles
                               if role == "DistoType"]
    for name in followed:
        if not contents_params()[name]["reported"]:
            raise SystemExit("%s is not reported by the engine: the distortion's screens would not follow it" % name)
    for algorithm in algorithms:
        name = w.unique("%s %s Screen Page" % (page, algorithm))
        pages.append(name)
        w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", width),
                                                   ("h", height)]))
        fx_screen(w, depth + 1, name, None, prefix, 0, 0, width, height, DISTO_SCREENS[algorithm])
        w.add(depth, "</smartcomponent>")
    w.tabbed_group(page + " Screens", None, pages, param=type_param)


def master_screens(w, fx, heights=None):
    """What draws the screens of the master section's effects above their
    controls: (height, what draws it) by the type's text, for the types with
    a screen (the convolution reverb has none); as high as `heights` gives
    by the text, else EFFECT_SCREEN_H."""
    def screen(module, height):
        return lambda depth, page, width: fx_screen(w, depth, page, module, "MasterFX_%s_%s_" % (fx, module), 0, 0,
                                                    width, height - GRID)
    heights = heights or {}
    return {text: (heights.get(text, EFFECT_SCREEN_H), screen(module, heights.get(text, EFFECT_SCREEN_H)))
            for text, module in MASTER_TYPES[fx] if module in FX_SCREENS and (fx, text) not in MASTER_SCREEN_CELLS}


def master_screen_cells(w, fx):
    """The cells of the master types' screens that stand in a section, by
    the section's title."""
    def cell(module, width):
        found = {"screen": "Effect Screen", "name": "", "display": "Effect Screen", "short": "Effect Screen",
                 "items": [], "w": width, "h": LABEL_H + KNOB + VALUE_H + 2 * GRID, "placed": False}

        def draw(w, depth, x, y, width, height, prefix):
            found["placed"] = True
            fx_screen(w, depth, prefix, module, "MasterFX_%s_%s_" % (fx, module), x, y, width, height)
        found["draw"] = draw
        return found
    modules = dict(MASTER_TYPES[fx])
    return {section: cell(modules[text], width) for (effect, text), (section, width) in MASTER_SCREEN_CELLS.items()
            if effect == fx}


# The width of a part's oscillator display or sample view, beside its controls.
DISPLAY_W = 144


# A synth part's harmonic engine sends its display signal, left and right,
# as streams; its scopes' window follows the frequencies the parts play.
SCOPE_STREAMS = "Stream_Synth%dDisplay%s"
SCOPE_FREQUENCIES = "Editor_ScopeFrequencies"


def oscillator_display(w, depth, page, part, x, y, width, height):
    """A synth part's display beside its oscillator's controls, one page per
    oscillator type: the harmonic engine's scopes of its left and right
    display signals; the other types' displays (OSCILLATOR_DISPLAYS)."""
    type_param = part["type"]
    number = int(part["prefix"][-1])
    pages = []
    for text, _ in SYNTH_TYPES:
        name = w.unique("%s Display %s" % (page, text))
        pages.append(name)
        if text == "Harmonic":
            name = pages[-1] = w.unique(name + " Section")
        w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width),
                                                   ("h", height)]))
        if text != "Harmonic":
            OSCILLATOR_DISPLAYS[text](w, depth + 1, name, part, width, height)
            w.add(depth, "</smartcomponent>")
            continue
        w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
        w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, "Harmonic Display", LABEL_SIZE)
        # The partials the oscillator sums, over its left and right signals.
        top = 16
        spectrum_h = (height - top - 3 * (LABEL_H + GRID // 2) - GRID) // 3
        w.label(depth + 1, name + " Partials Label", GRID // 2, top, width - GRID, LABEL_H, "Partials", 9)
        top += LABEL_H + GRID // 2
        harmonic_viewer(w, depth + 1, name + " Partials", part, GRID // 2, top, width - GRID, spectrum_h)
        top += spectrum_h + GRID // 2
        scope_h = (height - top - 2 * (LABEL_H + GRID // 2) - GRID // 2) // 2
        for side, word in (("L", "Left"), ("R", "Right")):
            w.label(depth + 1, "%s %s Label" % (name, word), GRID // 2, top, width - GRID, LABEL_H, word, 9)
            top += LABEL_H + GRID // 2
            w.add(depth + 1, "<opengl_oscilloscope%s>" % attrs([
                ("title", w.unique("%s %s Scope" % (name, word))), ("x", GRID // 2), ("y", top),
                ("w", width - GRID), ("h", scope_h), ("param", SCOPE_STREAMS % (number, side)),
                ("bg-color", COLOURS["track"])]))
            w.add(depth + 2, '<multiple_params%s/>' % attrs([("param", SCOPE_FREQUENCIES)]))
            w.add(depth + 1, "</opengl_oscilloscope>")
            top += scope_h + GRID // 2
        w.add(depth, "</smartcomponent>")
    w.tabbed_group(page + " Display", None, pages, param=type_param)


# The virtual-analog display's roles, per oscillator, and the engine's
# parameters they show ("%d" the oscillator's number).
VA_VIEW_ROLES = [("wave", "Osc%dWave"), ("octave", "Osc%dRange"), ("pulse-width", "Osc%dPulseWidth"),
                 ("volume", "Osc%dVolume"), ("detune", "Osc%dDetune")]
VA_WAVE_H = 96


def va_display(w, depth, name, part, width, height):
    """A synth part's virtual-analog display: what its three oscillators sum
    to over two cycles of the first, as their waves, octaves, pulse widths,
    levels and detunes set it."""
    prefix = part["prefix"]
    w.panel(depth, name, 0, 0, width, height, "panel_dark")
    w.label(depth, name + " Title", GRID // 2, 1, width - GRID, 14, "Oscillators", LABEL_SIZE)
    w.add(depth, "<vaoscviewer%s>" % attrs([
        ("title", w.unique(name + " Wave")), ("x", GRID // 2), ("y", 16), ("w", width - GRID),
        ("h", min(VA_WAVE_H, height - 16 - GRID // 2)), ("bg-color", COLOURS["track"]),
        ("wave-color", COLOURS["layer_a_lit"]), ("line-color", "40FFFFFF")]))
    for osc in (1, 2, 3):
        for role, param in VA_VIEW_ROLES:
            if osc == 1 and role == "detune":
                continue
            w.add(depth + 1, "<multiple_params%s/>" % attrs([
                ("param", "%s_Engine_VA3Osc_%s" % (prefix, param % osc)), ("title", "osc%d-%s" % (osc, role))]))
    w.add(depth, "</vaoscviewer>")


# What each engine's display beside its controls draws (the harmonic
# engine's scopes are drawn in place).
OSCILLATOR_DISPLAYS = {"Wavetable": lambda *a: wavetable_display(*a), "Granular": lambda *a: granular_display(*a),
                       "Virtual Analog": lambda *a: va_display(*a), "Simpler": lambda *a: key_map_display(*a)}


# The partial viewer's roles and the harmonic engine's parameters they show:
# the effect's three windows (selection, cluster, Shepard), the partial count
# and its limit.
HARMONIC_VIEW_PARAMS = [
    ("feedback_data", "Engine_HarmonicOsc_HarmonicsFeedback"), ("effect_mode", "Engine_HarmonicOsc_SelEffect"),
    ("window_winpos", "Engine_HarmonicOsc_PartialSelect"), ("window_winsize", "Engine_HarmonicOsc_PartialWindow"),
    ("cluster_winpos", "Engine_HarmonicOsc_ClusterSelect"), ("cluster_winsize", "Engine_HarmonicOsc_ClusterSize"),
    ("shep_winpos", "Engine_HarmonicOsc_ShepSelect"), ("shep_winsize", "Engine_HarmonicOsc_ShepWindow"),
    ("nb_partials", "Engine_HarmonicOsc_HarmNb"), ("limit", "Engine_HarmonicOsc_Limit")]
HARMONIC_SELECTED = "FFF0A040"


def harmonic_viewer(w, depth, title, part, x, y, width, height):
    """The partials the harmonic oscillator reports, the effect's window lit."""
    prefix = part["prefix"]
    w.add(depth, "<harmviewer%s>" % attrs([
        ("title", w.unique(title)), ("x", x), ("y", y), ("w", width), ("h", height), ("min-frequency", 20),
        ("max-frequency", 20000), ("barcolor", HARMONIC_BAR), ("selected-barcolor", HARMONIC_SELECTED),
        ("bg-color", COLOURS["track"])]))
    for role, param in HARMONIC_VIEW_PARAMS:
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", prefix + "_" + param), ("title", role)]))
    w.add(depth, "</harmviewer>")


def granular_display(w, depth, name, part, width, height):
    """A synth part's granular display: the window each grain is shaped by
    (its shape and amount; a drag up or down changes the amount) beside the
    ring of the slots that hold a sample, the chosen slot's sample with its
    grains, and how the slots spread over the keyboard's octaves."""
    prefix = part["prefix"]
    first_slot = (int(prefix[-1]) - 1) * 6
    w.panel(depth, name, 0, 0, width, height, "panel_dark")
    w.label(depth, name + " Title", GRID // 2, 1, width - GRID, 14, "Granular", LABEL_SIZE)
    ring = 44
    top = 16
    w.label(depth, name + " Window Label", GRID // 2, top, width - GRID - ring, LABEL_H, "Grain Window", 9)
    top += LABEL_H + GRID // 2
    window_h = 64
    w.add(depth, "<shapescreen%s>" % attrs([
        ("title", w.unique(name + " Grain Window")), ("x", GRID // 2), ("y", top), ("w", width - GRID - ring - 4),
        ("h", window_h), ("bg-color", WAVETABLE_CURVE),
        ("tooltip", "Drag up or down to change the window amount")]))
    for role, param in (("env-type", "Engine_SampleGranularOsc_Envelope"),
                        ("env-param", "Engine_SampleGranularOsc_EnvelopeParam"),
                        ("env-param-cont", "Engine_SampleGranularOsc_EnvelopeParam")):
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", prefix + "_" + param), ("title", role)]))
    w.add(depth, "</shapescreen>")
    slot_look = [("memory-index", 0), ("listen-slot", "all"), ("first-slot", first_slot),
                 ("border-color", COLOURS["text_dim"]), ("border-thickness", 1), ("text-font", FONT),
                 ("text-fontsize", 9), ("text-color", COLOURS["text"])]
    w.add(depth, "<sampleringview%s/>" % attrs([
        ("title", w.unique(name + " Loaded Slots")), ("x", width - GRID // 2 - ring), ("y", top), ("w", ring),
        ("h", ring), ("tooltip", "The slots that hold a sample")] + slot_look))
    top += window_h + GRID // 2
    w.label(depth, name + " Sample Label", GRID // 2, top, width - GRID, LABEL_H, "Sample", 9)
    top += LABEL_H + GRID // 2
    map_h = LABEL_H + GRID // 2 + 16 + 2 + 14
    view_h = height - top - GRID // 2 - map_h - GRID // 2
    granular_sample_views(w, depth, name + " Sample", part, GRID // 2, top, width - GRID, view_h)
    top += view_h + GRID // 2
    w.label(depth, name + " Key Map Label", GRID // 2, top, width - GRID, LABEL_H, "Key Map", 9)
    top += LABEL_H + GRID // 2
    w.add(depth, "<keymapview%s/>" % attrs([
        ("title", w.unique(name + " Key Map")), ("x", GRID // 2), ("y", top), ("w", width - GRID), ("h", 16),
        ("tooltip", "The keys each loaded slot plays")] + slot_look))
    top += 16 + 2
    w.add(depth, "<keymapkbd%s/>" % attrs([
        ("title", w.unique(name + " Key Map Octaves")), ("x", GRID // 2), ("y", top), ("w", width - GRID),
        ("h", 14), ("param", prefix + "_Engine_SampleGranularOsc_KeyMap"), ("border-color", COLOURS["text_dim"]),
        ("border-thickness", 1), ("text-font", FONT), ("text-fontsize", 8), ("text-color", COLOURS["text"]),
        ("tooltip", "Drag sideways to shift the octaves")]))
    w.bound.add(prefix + "_Engine_SampleGranularOsc_KeyMap")


# What the Simpler's panel tells of the chosen slot under its sample: its
# root key, whether it loops, where its trim starts and ends.
SIMPLER_FACTS = [("Root", "RootNote"), ("Loop", "LoopOn"), ("Trim Start", "TrimStart"), ("Trim End", "TrimStop")]
SIMPLER_FACT_W = 96


def simpler_panel(w, depth, page, part, width, height):
    """The Simpler's panel: the sample engine without grains plays the
    chosen slot's sample, drawn large with its trim, loop and start markers;
    under it, titled with the slot, its root key, loop, trim start and end."""
    prefix = part["prefix"]
    facts_h = -(-(SECTION_TITLE_H + LABEL_H + VALUE_H + GRID // 2) // GRID) * GRID
    view_h = height - facts_h - GRID
    w.panel(depth, page + " Sample Panel", 0, 0, width, view_h + GRID // 2, "panel_dark")
    granular_sample_views(w, depth, page + " Sample", part, GRID // 2, GRID // 2, width - GRID, view_h - GRID)
    pages = []
    for k in range(6):
        slot_page = w.unique("%s Slot %d Facts" % (page, k + 1))
        pages.append(slot_page)
        w.add(depth, "<smartcomponent%s>" % attrs([("title", slot_page), ("x", 0), ("y", height - facts_h),
                                                   ("w", width), ("h", facts_h)]))
        section = w.unique(slot_page + " Section")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([("title", section), ("x", 0), ("y", 0), ("w", width),
                                                       ("h", facts_h)]))
        w.panel(depth + 2, section, 0, 0, width, facts_h, "panel_dark")
        title = "Slot %d" % (k + 1)
        w.label(depth + 2, section + " Title", GRID // 2, 1, width - GRID, SECTION_TITLE_H - 2, title, TITLE_SIZE)
        for i, (text, param) in enumerate(SIMPLER_FACTS):
            fx = GRID // 2 + i * SIMPLER_FACT_W
            fits(text, 9, SIMPLER_FACT_W, section)
            w.label(depth + 2, "%s %s Label" % (section, text), fx, SECTION_TITLE_H, SIMPLER_FACT_W, LABEL_H, text,
                    9, justify="c")
            w.add(depth + 2, "<paramtext%s/>" % attrs([
                ("title", w.unique("%s %s Value" % (section, text))), ("x", fx),
                ("y", SECTION_TITLE_H + LABEL_H + GRID // 2), ("w", SIMPLER_FACT_W), ("h", VALUE_H),
                ("param", "%s_Engine_SampleGranularOsc_Slot%d_%s" % (prefix, k + 1, param)), ("unit", "true"),
                ("text-font", FONT), ("font-size", VALUE_SIZE), ("text-color", COLOURS["text"])]))
        w.add(depth + 1, "</smartcomponent>")
        w.add(depth, "</smartcomponent>")
    w.tabbed_group(page + " Facts Slots", None, pages, param="%s_SampleSlot" % prefix)


def key_map_display(w, depth, name, part, width, height):
    """The Simpler's display beside its panel: the slots that hold a sample
    and the keys each of them plays."""
    prefix = part["prefix"]
    first_slot = (int(prefix[-1]) - 1) * 6
    w.panel(depth, name, 0, 0, width, height, "panel_dark")
    w.label(depth, name + " Title", GRID // 2, 1, width - GRID, 14, "Slots", LABEL_SIZE)
    slot_look = [("memory-index", 0), ("listen-slot", "all"), ("first-slot", first_slot),
                 ("border-color", COLOURS["text_dim"]), ("border-thickness", 1), ("text-font", FONT),
                 ("text-fontsize", 9), ("text-color", COLOURS["text"])]
    ring = min(96, width - GRID)
    w.add(depth, "<sampleringview%s/>" % attrs([
        ("title", w.unique(name + " Loaded Slots")), ("x", (width - ring) // 2), ("y", 20), ("w", ring),
        ("h", ring), ("tooltip", "The slots that hold a sample")] + slot_look))
    top = 20 + ring + GRID
    w.label(depth, name + " Key Map Label", GRID // 2, top, width - GRID, LABEL_H, "Key Map", 9)
    top += LABEL_H + GRID // 2
    w.add(depth, "<keymapview%s/>" % attrs([
        ("title", w.unique(name + " Key Map")), ("x", GRID // 2), ("y", top), ("w", width - GRID), ("h", 16),
        ("tooltip", "The keys each loaded slot plays")] + slot_look))


# The granular sample view's slots and the engine's parameters of a sample
# slot ("%d" its number) they show; the start position is the oscillator's.
GRANULAR_SLOT_VIEW_PARAMS = [
    ("trim-start", "Slot%d_TrimStart"), ("trim-end", "Slot%d_TrimStop"), ("loop-start", "Slot%d_LoopStart"),
    ("loop-end", "Slot%d_LoopStop"), ("loop-on", "Slot%d_LoopOn"), ("loop-crossfade", "Slot%d_CrossFade"),
    ("loop-mode", "Slot%d_LoopType"), ("start-pos", "Start"), ("start-pos-cont", "Start"),
    ("grains-feedback", "GrainsFeedback"), ("reverse", "Slot%d_Reverse"), ("granular-on", "GranularOn")]


def granular_sample_views(w, depth, title, part, x, y, width, height):
    """The chosen slot's sample with its trim, loop and start and the grains
    that play it, one view per slot shown as the part's slot parameter
    chooses; a drag sideways moves the start."""
    prefix = part["prefix"]
    first_slot = (int(prefix[-1]) - 1) * 6
    pages = []
    for k in range(6):
        page = w.unique("%s Slot %d" % (title, k + 1))
        pages.append(page)
        w.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y), ("w", width),
                                                   ("h", height)]))
        w.add(depth + 1, "<sgsampleview%s>" % attrs([
            ("title", w.unique(page + " View")), ("x", 0), ("y", 0), ("w", width), ("h", height),
            ("memory-index", 0), ("listen-slot", first_slot + k), ("fg-color", COLOURS["layer_a_lit"]),
            ("bg-color", COLOURS["track"]), ("marker-color", WAVETABLE_HIGHLIGHT),
            ("tooltip", "Drag sideways to move the start")]))
        for role, param in GRANULAR_SLOT_VIEW_PARAMS:
            name = "%s_Engine_SampleGranularOsc_%s" % (prefix, param.replace("%d", str(k + 1)))
            w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", name), ("title", role)]))
        w.add(depth + 1, "</sgsampleview>")
        w.add(depth, "</smartcomponent>")
    w.tabbed_group(title + " Slots", None, pages, param="%s_SampleSlot" % prefix)


# The wavetable viewer's slots and the wavetable engine's parameters they
# show (the engine's own tuning for "coarse" and "fine"); the table position
# is shown as set, the engine reports no modulated one.
WAVETABLE_VIEW_PARAMS = [
    ("wt-path", "Engine_WavetableFilePath"), ("modosc-shape", "Engine_WTOsc_ModOscWf"),
    ("modosc-tuning", "Engine_WTOsc_ModOscTuningMode"), ("modosc-coarse", "Engine_WTOsc_ModOscCoarse"),
    ("modosc-freq", "Engine_WTOsc_ModOscFreq"), ("modosc-fine", "Engine_WTOsc_ModOscFine"),
    ("wt-pos", "Engine_WTOsc_FrameIndex"), ("wt-pos-mod", "Engine_WTOsc_FrameIndex"),
    ("morph", "Engine_WTOsc_Morph"), ("coarse", "Engine_Coarse"), ("fine", "Engine_Fine"),
    ("freq-mod", "Engine_WTOsc_FMAmount"), ("fm-type", "Engine_WTOsc_ModType"),
    ("phase-mod", "Engine_WTOsc_PMAmount"), ("phase-dist", "Engine_WTOsc_PhaseDist"),
    ("phase-dist-mod", "Engine_WTOsc_PDAmount"), ("phase-dist-target", "Engine_WTOsc_PhaseTransform"),
    ("fold", "Engine_WTOsc_Fold"), ("fold-mod", "Engine_WTOsc_FoldAmount"),
    ("fold-shape", "Engine_WTOsc_FoldSourceIndex")]
WAVETABLE_3D_PARAMS = ["Engine_WavetableFilePath", "Engine_WTOsc_FrameIndex", "Engine_WTOsc_FrameIndex",
                       "Engine_WTOsc_Morph"]
WAVETABLE_CURVE = "FF6FD3C0"


def wavetable_display(w, depth, name, part, width, height):
    """A synth part's wavetable display: the cycle the oscillator plays, or,
    by a switch, the whole table in depth; a drag on either moves the table
    position."""
    prefix = part["prefix"]
    w.panel(depth, name, 0, 0, width, height, "panel_dark")
    w.label(depth, name + " Title", GRID // 2, 1, width - GRID, 14, "Wavetable", LABEL_SIZE)
    buttons = w.tab_buttons(depth, name + " View", ["2D", "3D"], width - 58, 1, 58, 14, 9)
    top = 18
    chooser_h = 18
    view_h = height - top - chooser_h - GRID
    browser = part["title"] + " Wavetable Browser"
    wavetable_chooser(w, depth, name + " Wavetable", browser, GRID // 2, height - chooser_h - GRID // 2,
                      width - GRID, chooser_h)
    w.wavetable_browsers.append((browser, prefix))
    pages = []
    for tag, params in (("wtviewer", [(slot, prefix + "_" + p) for slot, p in WAVETABLE_VIEW_PARAMS]),
                        ("wt3dviewer", [(None, prefix + "_" + p) for p in WAVETABLE_3D_PARAMS])):
        title = w.unique("%s %s" % (name, "Viewer" if tag == "wtviewer" else "3D Viewer"))
        pages.append(title)
        w.add(depth, "<%s%s>" % (tag, attrs([
            ("title", title), ("x", GRID // 2), ("y", top), ("w", width - GRID), ("h", view_h),
            ("fg-color", WAVETABLE_CURVE), ("border-color", WAVETABLE_HIGHLIGHT),
            ("tooltip", "Drag up or down to move the table position")])))
        for slot, param in params:
            w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", param)] + ([("title", slot)] if slot else [])))
            w.bound.add(param)
        w.add(depth, "</%s>" % tag)
    w.tabbed_group(name + " View", buttons, pages)
    # A file the engine cannot read is explained by the browser.
    w.actions.append('<connect signal="LoadingFailed" src=%s slot="LoadingFailed" dest=%s/>'
                     % (quoteattr(pages[0]), quoteattr(browser)))


def wavetable_chooser(w, depth, title, browser, x, y, width, height):
    """The chosen wavetable's name between previous and next, and the browse button."""
    b = 16
    previous = small_button(w, depth, title + " Previous", x, y, b, height, "<", tooltip="Previous wavetable")
    name = w.unique(title + " Name")
    w.add(depth, "<textbox%s/>" % attrs([
        ("title", name), ("x", x + b + 2), ("y", y), ("w", width - 3 * b - 8), ("h", height), ("editable", "false"),
        ("text", "Empty"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("rounded-corners-size", 3)]))
    following = small_button(w, depth, title + " Next", x + width - 2 * b - 4, y, b, height, ">",
                             tooltip="Next wavetable")
    browse = small_button(w, depth, title + " Browse", x + width - b - 1, y, b + 1, height, "...",
                          tooltip="Choose the wavetable")
    toggle_to_slot(w, previous, "LoadPrevious", browser)
    toggle_to_slot(w, following, "LoadNext", browser)
    toggle_to_slot(w, browse, "ShowBrowser", browser)
    w.actions.append('<connect signal="WTNameChanged" src=%s slot="SetTextBoxText" dest=%s/>'
                     % (quoteattr(browser), quoteattr(name)))


def wavetable_browser_overlay(w, depth, browser, prefix):
    """The wavetable browser over the whole page, hidden until its chooser opens it."""
    w.names.add(browser)
    w.add(depth, "<wavetablebrowser%s>" % attrs([
        ("title", browser), ("x", 0), ("y", 0), ("w", WIDTH), ("h", PAGE_H), ("visible", "false"),
        ("param", prefix + "_Engine_WavetableFilePath"), ("default-bank", WAVETABLE_DEFAULT_BANK),
        ("default-wt", WAVETABLE_DEFAULT), ("default-user-bank", "My Wavetables"),
        ("bank-subfolder", WAVETABLE_SUBFOLDER)]))
    w.panel(depth + 1, browser + " Back", 0, 0, WIDTH, PAGE_H, "panel_dark", opaque=True)
    w.label(depth + 1, browser + " Title", 2 * GRID, GRID, 600, 20,
            "Choose the wavetable (factory banks, or your banks)", 13, "text")
    list_y, list_h, banks_w = 5 * GRID, PAGE_H - 10 * GRID, 280
    look = [("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
            ("bg-color-selected", COLOURS["tab_on"]), ("hover-color", COLOURS["tab"])]
    # Each list in a box of its own that scrolls it (wheel, scrollbar) when
    # its rows run past the box's height.
    boxes = [("wavetablebanklist", "_BankList", 2 * GRID, banks_w, []),
             ("wavetablelist", "_WTList", banks_w + 4 * GRID, WIDTH - banks_w - 6 * GRID,
              [("wildcard", "*.wav;*.aif;*.aiff")])]
    for tag, suffix, x, width, extra in boxes:
        w.names.update([browser + suffix, browser + suffix + " Scroll"])
        w.add(depth + 1, "<zoomablecomponent%s>" % attrs([
            ("title", browser + suffix + " Scroll"), ("x", x), ("y", list_y), ("w", width), ("h", list_h),
            ("attached_comp", browser + suffix), ("zooming", "false"), ("show-scrollbar", "vertical"),
            ("scrollbar-width", 8), ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false"),
            ("scroll-x-on-drag", "false")]))
        w.add(depth + 2, "<%s%s/>" % (tag, attrs([
            ("title", browser + suffix), ("x", 0), ("y", 0), ("w", width - 10), ("h", list_h)] + extra + look)))
        w.add(depth + 1, "</zoomablecomponent>")
    file_browser_tail(w, depth, browser, "wavetablebrowser", "_ImportFile", "*.wav;*.aif;*.aiff", "AddFile")


def mini_view(w, depth, look, prefix, slot):
    """A granular slot's selector with its sample's miniature."""
    first_slot = (int(prefix[-1]) - 1) * 6
    osc = "%s_Engine_SampleGranularOsc_" % prefix
    w.add(depth, "<sampleminiview%s>" % attrs(look + [
        ("memory-index", 0), ("listen-slot", first_slot + slot), ("text-color", COLOURS["text"]),
        ("text-justify", "l"), ("bg-color", COLOURS["layer_a_lit"]), ("fg-color", "B0202428"),
        ("border-color", COLOURS["text_dim"]), ("tooltip", "Slot %d: click to edit it" % (slot + 1))]))
    for role, param in (("trim-start", "Slot%d_TrimStart" % (slot + 1)), ("trim-end", "Slot%d_TrimStop" % (slot + 1)),
                        ("grains-feedback", "GrainsFeedback")):
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", osc + param), ("title", role)]))
    w.add(depth, "</sampleminiview>")


# A sample part's modules in the order they share its sub-pages (the part's
# own values, named "Playback", the amp envelope's times and switches, its
# key, velocity and time scaling, the rest), and musicians' words for its
# values whose names are the engine's: a short label leaves a row room for
# more. Every value stands on a module's page: the part's place leaves no
# room for a sub-page of leftovers.
SAMPLE_MODULES = [("Pitch", r"_(Coarse|Fine|PitchRandom|TuningMode|KeyboardOffset)$"),
                  ("Playback", r"_Layer\d_ConfGainComp$"),
                  ("Amp", r"_SFZVoicePlayer_Amp(Attack|Decay|Sustain|Release)$"), ("EQ", r"_EQ\d_"),
                  ("Filter", r"_(BipolarFilter_|Filter(Cutoff|Res|Attack|Decay|Sustain|Release|VelTrack)$|"
                             r"EnvFilterAmount$)"),
                  ("Amp Envelope", r"_VCAEnv_(DelayTime|Attack|Decay|ADSR_Sustain|Release|NaturalRelease|OutState|"
                                   r"OutStatePhase|ADSR_(HardRetrig|ConfRetrigBehavior|ADRMode|ReleaseLink)|"
                                   r"ReleaseMode)$"),
                  ("Amp Envelope Scaling", r"_VCAEnv_"),
                  ("Layer", r"_(Layer\d_|LayerMix|LayerTremolo)")]
SAMPLE_LABELS = {"_EnvFilterAmount": "Filter Envelope", "_SampleStartRandAmount": "Start Random",
                 "_ReleaseSamplesOnOff": "Release Samples", "_NbActiveLayers": "Active Layers"}
# The amp envelope's curves are the round handles of its editor, which draws
# them: no knobs of their own.
SAMPLE_IN_EDITOR = r"_VCAEnv_ADSR_(Attack|Decay|Release)Curve$"


def sample_modules(params, title):
    """A sample part's values in its modules (see SAMPLE_MODULES), in their
    order, those of no module under "Playback" (the title's when that is
    not given); none of them rarely used."""
    chosen = {}
    for p in params:
        if re.search(SAMPLE_IN_EDITOR, p["name"]):
            continue
        p["short"] = next((text for end, text in SAMPLE_LABELS.items() if p["name"].endswith(end)), p["short"])
        module = next((t for t, pattern in SAMPLE_MODULES if re.search(pattern, p["name"])), "Playback")
        if module == "Amp Envelope Scaling":
            # Its section is titled for it, under the envelope's editor.
            p["short"] = re.sub(r"^Amp Env ", "Amp Env Scaling ", p["short"])
        chosen.setdefault(module, []).append(p)
        p["rare"] = False
    return [(t, chosen[t]) for t, _ in SAMPLE_MODULES if t in chosen]


def part_panel(w, depth, name, part, params, used, width, height):
    """A part's panel: its header (name, drag icon, bypass, type) and its controls."""
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", width), ("h", height)]))
    # A part moves between the layers' places: its frame is neutral, the
    # place's picture behind it shows the layer.
    colour = "tab"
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
    body_y, body_h = 3 * GRID, height - 3 * GRID
    # The part's sections share its place whole (each sub-page's), so that
    # none of it is left empty.
    # A part's place is small: its knobs are all of the secondary size.
    for p in params:
        p["small"] = True
    if part.get("type"):
        prefix = part["prefix"]
        common = take(params, "^%s_(?!Engine_(VA3Osc|WTOsc|SampleGranularOsc|HarmonicOsc)_)" % prefix, used)
        buttons = w.tab_buttons(depth + 1, name + " Sections", ["Engine", "Oscillator"], x + 6, 3, 160, 18)
        common_page = w.unique(name + " Engine Page")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([
            ("title", common_page), ("x", 0), ("y", body_y), ("w", width), ("h", body_h)]))
        w.grid(depth + 2, common_page, common, 0, 0, width, body_h, part["title"], stretch=True)
        w.add(depth + 1, "</smartcomponent>")
        osc_page = w.unique(name + " Oscillator Page")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([
            ("title", osc_page), ("x", 0), ("y", body_y), ("w", width), ("h", body_h)]))
        variants = [(text, take(params, "^%s_Engine_%s_" % (prefix, osc), used) if osc else [])
                    for text, osc in SYNTH_TYPES]
        browser = part["title"] + " Sample Browser"
        slot_param = "%s_SampleSlot" % prefix
        paths = ["%s_Engine_SampleFilePath%d" % (prefix, slot) for slot in range(1, 7)]
        w.sample_browsers.append((browser, paths, slot_param, False))

        def slots(d, page, strip_w, minis=False):
            step = (strip_w // 2) // 6
            for slot in range(6):
                title = w.unique("%s Slot %d" % (page, slot + 1))
                look = [("title", title), ("x", slot * step), ("y", 2), ("w", step - 2), ("h", 18),
                        ("param", slot_param), ("state-on-discrete-value", slot), ("text", str(slot + 1)),
                        ("text-font", FONT), ("text-fontsize", 10)]
                if not minis:
                    w.add(d, "<buttoncontrolled%s/>" % attrs(look + [
                        ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
                        ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
                        ("rounded-corners-size", 3)]))
                    continue
                # The granular engine's slots show their samples' miniatures
                # and where a grain plays them.
                mini_view(w, d, look, part["prefix"], slot)
            sample_chooser(w, d, page + " Sample", browser, 6 * step + GRID, 2, strip_w - 6 * step - GRID)

        sample_variants = {"Granular": (3 * GRID, lambda d, page, strip_w: slots(d, page, strip_w, True)),
                           "Simpler": (3 * GRID, slots)}
        # The granular engine's sample slots show the one its slot buttons
        # chose.
        w.follows[osc_page + " Granular"] = (re.compile(r"^Slot \d+$"), slot_param)
        w.typed(depth + 2, osc_page, part["type"], variants, 0, 0, width - DISPLAY_W - GRID, body_h,
                tops=sample_variants, stretch=True,
                empties={"Simpler": lambda d, page, pw, ph: simpler_panel(w, d, page, part, pw, ph)})
        oscillator_display(w, depth + 2, osc_page, part, width - DISPLAY_W, 0, DISPLAY_W, body_h)
        w.add(depth + 1, "</smartcomponent>")
        w.tabbed_group(name + " Sections", buttons, [common_page, osc_page])
    else:
        rest = take(params, "^%s_" % part["prefix"], used)
        w.add(depth + 1, "<multisample-icon-view%s/>" % attrs([
            ("title", w.unique(name + " Icons")), ("x", width - 80), ("y", 3), ("w", 74), ("h", 20),
            ("param", part["path"]), ("icon-max-size", 18), ("icon-min-padding", 2), ("text-color", COLOURS["text"]),
            ("border-color", COLOURS["text_dim"]), ("border-thickness", 1)]))
        browser = part["title"] + " Instrument Browser"
        sample_chooser(w, depth + 1, part["title"] + " Instrument", browser, x, 3, width - 88 - x)
        w.sample_browsers.append((browser, [part["path"]], None, True))
        kbd_y = height - KBD_H - GRID
        w.grid(depth + 1, name + " Controls", rest, 0, body_y, width - DISPLAY_W - GRID, kbd_y - body_y - GRID,
               part["title"], stretch=True, groups=sample_modules(rest, part["title"]))
        zone_view(w, depth + 1, name + " Sample View", part["prefix"], width - DISPLAY_W, body_y, DISPLAY_W,
                  kbd_y - body_y - GRID)
        keyboard_range(w, depth + 1, name + " Keyboard Range", part["prefix"], GRID, kbd_y, width - 2 * GRID, KBD_H)
    w.add(depth, "</smartcomponent>")


def overlay_group(w, view):
    """The one-page group that shows and hides an overlay ("<view> Group": page 1
    shows it, 0 hides it, hidden at first); its name."""
    group = view + " Group"
    w.names.add(group)
    w.actions += [
        '<tabbed_group title="%s">' % group,
        '  <controller component="%s"/>' % view,
        '  <default idx="0"/>',
        '</tabbed_group>']
    return group


def backed_group(w, depth, title, x, y, width, height, colour="panel_dark", opaque=False, back=None):
    """Opens a group with its background frame ("<title> Back" unless named)
    filling it; the caller closes the group."""
    w.add(depth, "<smartcomponent%s>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, back or title + " Back", 0, 0, width, height, colour, opaque=opaque)
