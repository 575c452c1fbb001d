"""The arpeggiator's, chords', envelopes', functions' and samples' widgets."""

import re
from xml.sax.saxutils import quoteattr

from .metrics import (
    COLOURS, CONTROL_H, FONT, GRID, HARMONIC_BAR, LABEL_H, LABEL_SIZE, METRICS, PAGE_H, SECTION_TITLE_H, TAB_ROW_H,
    TITLE_SIZE, VALUE_SIZE, WAVETABLE_HIGHLIGHT, WAVETABLE_SUBFOLDER, WIDTH, fits,
)
from .params import SOURCE_INDEX, attrs, read_internal_items
from .modulation import read_display_name


# An ADSR editor stands beside its envelope's knobs, as high as their rows:
# its four time stages each as wide as a curve handle (50 px) and its curve at
# least twice as high as one.
ADSR_EDITOR_WIDTHS, ADSR_EDITOR_H = (200, 184, 168, 160), 104


def source_title(source):
    """A modulation source's section title: its contents name's words."""
    return {"LFO1": "LFO 1", "LFO2": "LFO 2", "Random1": "Random 1", "Random2": "Random 2", "Velo": "Velocity",
            "AT": "Aftertouch", "MW": "Mod Wheel", "KBD": "Keyboard", "Humanise": "Humanize",
            "Glider": "Glide", "Modwheel": "Wheel"}.get(source, source)
# The values the arpeggiator's section opens on, in their order.
# (The note type "All Rates" takes its note from the list of all rates.)
ARP_OPENING = ["ArpSeq_On", "ArpSeq_MidiSync", "ArpSeq_RateUnSynced", "ArpSeq_RateSyncedType", "ArpSeq_AllRateSynced"]
ARP_OPENING_LABELS = {"ArpSeq_On": "Arpeggiator", "ArpSeq_RateSyncedType": "Note Type",
                      "ArpSeq_AllRateSynced": "All Rates Note"}
# The arpeggiator's six lanes by the number their values carry, named by what
# each plays; and the per-step values' names in whole words (their sub-pages
# are named so).
ARP_LANES = ["Pitch", "Octave", "Velocity", "Trigger", "Gate", "Slide"]
ARP_WORDS = [(r"^Random (\d) Amount$", "Random %s"), (r"^Clock Divider (\d)$", "Clock Divider %s"),
             (r"^Generate (\d)$", "Generate %s"), (r"^Seq Length (\d)$", "Lane Length %s")]
ARP_STEP_WORDS = [(r"^Trig Probability", "Trigger Probability"), (r"^Pitch Gen (?=\d)", "Generated Pitch "),
                  (r"^On Off (?=\d)", "Steps On "), (r"^Column Locked (?=\d)", "Locked Steps "),
                  (r"^Chord (?=\d)", "Step Chords "), (r"^Step On Off Random$", "Random Steps"),
                  (r"^Gate Clock Out$", "Pulse Output"), (r"^Gate Start Out$", "Start Output")]


def arp_words(short):
    """An arpeggiator value's label: a lane's value named by its lane, a
    step's by its values' whole words."""
    for pattern, text in ARP_WORDS:
        match = re.match(pattern, short)
        if match:
            return text % ARP_LANES[int(match.group(1)) - 1]
    for pattern, text in ARP_STEP_WORDS:
        short = re.sub(pattern, text, short)
    return short


# The arpeggiator's per-step rows as lanes, on three pages over the scale:
# the pattern's six lanes (what each step plays), their six deviations (how
# far each step's value may wander) and the steps' own switches and chords.
# Each lane is (its name, the values' names without the step, the lane whose
# length and play position it shows); two columns of three lanes, each under
# its name. The lanes of a step's own values follow the first lane.
STEP_LANE_PAGES = [
    ("Pattern", [("Pitch", "Pitch", 1), ("Octave", "Octave", 2), ("Velocity", "Velocity", 3),
                 ("Trigger Probability", "TrigProba", 4), ("Gate Length", "GateLength", 5), ("Slide", "Slide", 6)]),
    ("Deviations", [("Pitch Deviation", "PitchDev", 1), ("Octave Deviation", "OctaveDev", 2),
                    ("Velocity Deviation", "VelocityDev", 3), ("Trigger Probability Deviation", "TrigProbaDev", 4),
                    ("Gate Length Deviation", "GateLengthDev", 5), ("Slide Deviation", "SlideDev", 6)]),
    ("Steps", [("Steps On", "OnOff", 1), ("Locked Steps", "ColumnLocked", 1), ("Step Chords", "Chord", 1),
               ("Generated Pitch", "PitchGen", 1)]),
]
STEP_LANES = STEP_LANE_PAGES[0][1]
STEP_COUNT = 16
STEP_LANE_H = 52
STEP_LANES_H = TAB_ROW_H + 3 * (LABEL_H + STEP_LANE_H) + 2 * GRID
# The lanes' second length choice, which the instrument does not have (left
# at the first length).
SEQ_LENGTH_SELECTOR = "ArpSeq_SeqLengthSelector"


def step_lanes(w, depth, x, y, width, host, used, settings):
    """The arpeggiator's per-step values as "adn_seq" lanes on their pages
    (see STEP_LANE_PAGES) under a row of page tabs, with their lengths and
    play positions: a drag across a lane paints the steps passed, with Shift
    it raises them all, the end bar drags the length; the value of the step
    under the pointer shows over the lane. The last page, "Lane Settings",
    holds the lanes' own settings (the controls of `settings`)."""
    by_name = {p["name"]: p for p in host}
    column_w = (width - GRID) // 2
    step_w = column_w // STEP_COUNT
    buttons = w.tab_buttons(depth, "Arp Lanes", [text for text, _ in STEP_LANE_PAGES] + ["Lane Settings"], x, y,
                            width, TAB_ROW_H - 2, VALUE_SIZE)
    pages = []
    for page_text, lanes in STEP_LANE_PAGES:
        page = w.unique("Arp %s Lanes Page" % page_text)
        pages.append(page)
        w.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y + TAB_ROW_H), ("w", width),
                                                   ("h", STEP_LANES_H - TAB_ROW_H)]))
        for k, (text, lane, number) in enumerate(lanes):
            lx = (k // 3) * (column_w + GRID)
            ly = (k % 3) * (LABEL_H + STEP_LANE_H + GRID)
            step_lane(w, depth + 1, text, lane, number, lx, ly, step_w, by_name, used)
        w.add(depth, "</smartcomponent>")
    page = w.unique("Arp Lane Settings Page")
    pages.append(page)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y + TAB_ROW_H), ("w", width),
                                               ("h", STEP_LANES_H - TAB_ROW_H)]))
    w.grid(depth + 1, "Arpeggiator", settings, 0, 0, width, STEP_LANES_H - TAB_ROW_H, "Lane Settings", stretch=True)
    w.add(depth, "</smartcomponent>")
    w.tabbed_group("Arp Lanes", buttons, pages)


def step_lane(w, depth, text, lane, number, lx, ly, step_w, by_name, used):
    """One lane: its name over its 16 steps, the length and play position of
    lane `number`."""
    title = w.unique("Arp %s Lane" % text)
    fits(text, LABEL_SIZE, step_w * STEP_COUNT, "the arpeggiator's lanes")
    w.label(depth, title + " Label", lx, ly, step_w * STEP_COUNT, LABEL_H, text, LABEL_SIZE)
    length, play = "ArpSeq_SeqLength%d" % number, "ArpSeq_CurrentStep%d" % number
    steps = ["ArpSeq_%s%d" % (lane, n) for n in range(1, STEP_COUNT + 1)]
    # The steps are edited on the lanes alone (their values show over the
    # lane); the lengths keep their lists in the section under the lanes; the
    # play position is the engine's feedback, a meter value of the host list.
    for name in [length] + steps:
        if name not in by_name:
            raise SystemExit("the %s lane has no parameter %s" % (text, name))
    used.update(steps + [play])
    w.bound.update(steps)
    w.add(depth, "<adn_seq%s>" % attrs([
        ("title", title), ("x", lx), ("y", ly + LABEL_H), ("w", step_w * STEP_COUNT), ("h", STEP_LANE_H),
        ("max-steps", STEP_COUNT), ("bar-color", COLOURS["modulation"]), ("bar-handle", 1),
        ("value-color", COLOURS["text"]),
        ("tooltip", "Drag across the steps to draw them, with Shift to move them all; drag the end bar to "
                    "set the length")]))
    for param, role in ((length, "first-length"), (length, "second-length"),
                        (SEQ_LENGTH_SELECTOR, "length-selector"), (play, "play-position")):
        w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", param), ("title", role)]))
    for n, name in enumerate(steps):
        step = "%s_Step%d" % (title, n + 1)
        w.names.update([step, step + "_Bg"])
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", step + "_Bg"), ("x", n * step_w), ("y", 0), ("w", step_w - 1), ("h", STEP_LANE_H),
            ("bg-color", COLOURS["track"]), ("border-color", COLOURS["tab"]), ("border-thickness", 1),
            ("border-active-color", COLOURS["text"])]))
        w.add(depth + 1, "<softbar%s/>" % attrs([
            ("title", step), ("x", n * step_w + 2), ("y", 2), ("w", step_w - 5), ("h", STEP_LANE_H - 4),
            ("param", name), ("horizontal", 0), ("bg-color", "00000000"), ("fg-color", COLOURS["tab_on"])]))
    w.add(depth, "</adn_seq>")


# The arpeggiator's scale: the scale list, and the picker of the user's own
# scale by its notes and their weights (choosing a note makes the scale the
# user's own, "Custom").
SCALE_H = 104
SCALE_NOTES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def scale_picker(w, depth, x, y, width, host, used):
    by_name = {p["name"]: p for p in host}
    weights = ["ArpSeq_UserScaleWeight%d" % n for n in range(1, 13)]
    # The weights keep their lists (their steps named) in the section under
    # the picker as well; the user's scale is the picker's alone.
    for name in ["ArpSeq_PitchScale", "ArpSeq_UserScale"] + weights:
        if name not in by_name:
            raise SystemExit("the scale picker has no parameter " + name)
    for name in ["ArpSeq_PitchScale", "ArpSeq_UserScale"]:
        used.add(name)
        w.bound.add(name)
    name = w.unique("Arpeggiator Scale Section")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", SCALE_H)]))
    w.panel(depth + 1, name, 0, 0, width, SCALE_H)
    w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, "Scale", TITLE_SIZE,
            w.title_colour)
    list_w = 160
    w.label(depth + 1, name + " List Label", GRID, SECTION_TITLE_H, list_w, LABEL_H, "Scale", LABEL_SIZE)
    w.add(depth + 1, "<combobox%s/>" % attrs([
        ("title", w.unique("Arp Pitch Scale")), ("x", GRID), ("y", SECTION_TITLE_H + LABEL_H), ("w", list_w),
        ("h", CONTROL_H), ("param", "ArpSeq_PitchScale"), ("header-name", "Arp Pitch Scale"), ("text-font", FONT),
        ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
    w.label(depth + 1, name + " Weights Label", GRID, SECTION_TITLE_H + LABEL_H + CONTROL_H + GRID, list_w, LABEL_H,
            "Notes and their weights", LABEL_SIZE)
    picker = w.unique("Arp Scale")
    px = GRID + list_w + 2 * GRID
    note_w = (width - px - GRID) // 12
    w.add(depth + 1, "<scales%s>" % attrs([
        ("title", picker), ("x", px), ("y", SECTION_TITLE_H), ("w", note_w * 12), ("h", SCALE_H - SECTION_TITLE_H - 4),
        ("tooltip", "Choose the scale's notes and how often each plays")]))
    w.add(depth + 2, '<multiple_params param="ArpSeq_UserScale" title="user-scale-data"/>')
    w.add(depth + 2, '<multiple_params param="ArpSeq_PitchScale" title="scale-preset"/>')
    for i, note in enumerate(SCALE_NOTES):
        button = "%s_%s" % (picker, note)
        w.names.add(button)
        w.add(depth + 2, "<button%s/>" % attrs([
            ("title", button), ("x", i * note_w), ("y", 0), ("w", note_w - 4), ("h", CONTROL_H), ("text", note),
            ("text-font", FONT), ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text_dim"]),
            ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
            ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
    bar_y = CONTROL_H + 4
    for i, weight in enumerate(weights):
        w.add(depth + 2, "<softbar%s/>" % attrs([
            ("title", w.unique("Arp Scale Weight %s" % SCALE_NOTES[i])), ("x", i * note_w + 4), ("y", bar_y),
            ("w", note_w - 12), ("h", SCALE_H - SECTION_TITLE_H - 4 - bar_y), ("param", weight), ("horizontal", 0),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS[w.ring_colour])]))
    w.add(depth + 1, "</scales>")
    w.add(depth, "</smartcomponent>")


# The chord generator's chord by name and its lock against presets; the chord
# preset selector keeps the chord's notes and the name in step. At most 16
# notes sound: the instrument's voices.
CHORD_CHOICE_H = 56
CHORD_VOICES = 16


def chord_choice(w, depth, x, y, width, host, used):
    name = w.unique("Chord Choice Section")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width),
                                                ("h", CHORD_CHOICE_H)]))
    w.panel(depth + 1, name, 0, 0, width, CHORD_CHOICE_H)
    w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, "Chord", TITLE_SIZE,
            w.title_colour)
    list_w = width - 3 * GRID - 64
    chords = read_internal_items("ChordSelected")
    if len(chords) != 12:
        raise SystemExit("ChordSelected lists the chords %s" % chords)
    for chord in chords:
        fits(chord, VALUE_SIZE, list_w - 20, "the chord list")
    w.label(depth + 1, name + " List Label", GRID, SECTION_TITLE_H, list_w, LABEL_H, "Chord", LABEL_SIZE)
    w.add(depth + 1, "<combobox%s/>" % attrs([
        ("title", w.unique("Chord Selected")), ("x", GRID), ("y", SECTION_TITLE_H + LABEL_H), ("w", list_w),
        ("h", CONTROL_H), ("param", "ChordSelected"), ("header-name", "Chord Selected"), ("text-font", FONT),
        ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
    lx = 2 * GRID + list_w
    w.label(depth + 1, name + " Lock Label", lx, SECTION_TITLE_H, 64, LABEL_H, "Preset Lock", LABEL_SIZE)
    w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("Chord Preset Locked")), ("x", lx), ("y", SECTION_TITLE_H + LABEL_H), ("w", 64),
        ("h", CONTROL_H), ("param", "ChordPresetLocked"), ("text", "Off"), ("text-active", "On"), ("text-font", FONT),
        ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</smartcomponent>")
    notes = ["ChordGenerator_ChordKey%d" % n for n in range(1, 26)]
    known = {p["name"] for p in host}
    missing = [n for n in notes if n not in known]
    if missing:
        raise SystemExit("the chord selector has no parameter " + ", ".join(missing))
    lines = ['<chordpresetselector%s>' % attrs([("title", "Chord Preset Selector"), ("max-voices-limit", CHORD_VOICES)])]
    for param, role in [("ChordSelected", "ChordSelected"), ("PresetLoading", "PresetLoading"),
                        ("ChordPresetLocked", "ChordPresetLocked")] + [
                           (n, "ChordNote%d" % (k + 1)) for k, n in enumerate(notes)]:
        lines.append('  <multiple_params%s/>' % attrs([("param", param), ("title", role)]))
    lines.append("</chordpresetselector>")
    w.actions += lines


# The sample memory of the zones the sample parts played (slot 0 the first
# part's), bound to the engine's records of them, whose heads are the
# samples' paths.
ZONE_MEMORY_INDEX = 1
ZONE_PARAM = "%s_PlayedZone"


def zone_view(w, depth, title, prefix, x, y, width, height):
    """A sample part's "Sample View": the zone under the last played note
    (its waveform, start, end and loop, its keys and root key)."""
    name = w.unique(title + " Frame")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, "Sample View", LABEL_SIZE)
    w.add(depth + 1, "<multisample-zone-view%s>" % attrs([
        ("title", w.unique(title)), ("x", GRID // 2), ("y", 16), ("w", width - GRID), ("h", height - 16 - GRID // 2),
        ("memory-index", ZONE_MEMORY_INDEX), ("listen-slot", int(prefix[-1]) - 1), ("bg-color", COLOURS["track"]),
        ("fg-color", COLOURS["layer_a_lit"]), ("marker-color", WAVETABLE_HIGHLIGHT), ("loop-color", HARMONIC_BAR),
        ("text-font", FONT), ("text-fontsize", 9), ("text-color", COLOURS["text"])]))
    w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", ZONE_PARAM % prefix), ("title", "played-zone")]))
    w.add(depth + 1, "</multisample-zone-view>")
    w.add(depth, "</smartcomponent>")


# The chord's keys as a piano of two octaves and one key from the played
# note, named as if it were C: a key that is down is in the chord.
CHORD_KEY_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
CHORD_WHITE_H, CHORD_BLACK_H = 112, 64
CHORD_KEY_SIZE, CHORD_BLACK_KEY_SIZE = 8, 7


# The chord's name under the piano: its box's height and its text's size.
CHORD_NAME_H, CHORD_NAME_SIZE = 32, 18


def chord_keys(w, depth, x, y, width, height, keys):
    names = ["ChordGenerator_ChordKey%d" % n for n in range(1, 26)]
    if sorted(p["name"] for p in keys) != sorted(names):
        raise SystemExit("the chord keys are %s" % [p["name"] for p in keys])
    name = w.unique("Chord Keys Section")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height)
    w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, "Chord Keys", TITLE_SIZE,
            w.title_colour)
    hint = "Played as C: the keys down join the chord"
    fits(hint, LABEL_SIZE, width - 2 * GRID, "the chord keys' hint")
    w.label(depth + 1, name + " Hint", GRID, SECTION_TITLE_H, width - 2 * GRID, LABEL_H, hint, LABEL_SIZE)
    whites = [k for k in range(25) if "#" not in CHORD_KEY_NAMES[k % 12]]
    white_w = (width - 2 * GRID) // len(whites)
    black_w = white_w * 4 // 5
    piano_w, piano_y = white_w * len(whites), SECTION_TITLE_H + LABEL_H + GRID
    piano = w.unique("Chord Keys Piano")
    w.add(depth + 1, "<smartcomponent%s>" % attrs([
        ("title", piano), ("x", (width - piano_w) // 2), ("y", piano_y), ("w", piano_w), ("h", CHORD_WHITE_H)]))
    # The white keys first: the black ones are drawn, and take clicks, over
    # them.
    places = {k: (whites.index(k) * white_w, white_w, CHORD_WHITE_H) for k in whites}
    for k in range(25):
        if k not in places:
            places[k] = (whites.index(k + 1) * white_w - black_w // 2, black_w, CHORD_BLACK_H)
    for k in whites + [k for k in range(25) if k not in whites]:
        kx, kw, kh = places[k]
        text = CHORD_KEY_NAMES[k % 12]
        white = k in whites
        size = CHORD_KEY_SIZE if white else CHORD_BLACK_KEY_SIZE
        fits(text, size, kw - 2, "the chord key " + text)
        w.add(depth + 2, "<buttoncontrolled%s/>" % attrs([
            ("title", w.unique("Chord Key %d" % (k + 1))), ("x", kx), ("y", 0), ("w", kw - (1 if white else 0)),
            ("h", kh), ("param", names[k]), ("text", text), ("text-font", FONT), ("text-fontsize", size),
            ("text-justify", "b"),
            ("text-color", COLOURS["panel"] if white else COLOURS["text_dim"]),
            ("text-color-active", COLOURS["text"]),
            ("bg-color", COLOURS["accent"] if white else COLOURS["panel_dark"]),
            ("bg-active-color", COLOURS["tab_on"]), ("tooltip", "%s: in the chord or not" % text)]))
        w.bound.add(names[k])
    w.add(depth + 1, "</smartcomponent>")
    # Under the piano, the name of the chord its keys make.
    name_y = piano_y + CHORD_WHITE_H + GRID
    w.label(depth + 1, name + " Name Label", GRID, name_y, width - 2 * GRID, LABEL_H, "Chord", LABEL_SIZE)
    w.add(depth + 1, "<chord-name-view%s>" % attrs([
        ("title", w.unique("Chord Keys Name")), ("x", GRID), ("y", name_y + LABEL_H), ("w", width - 2 * GRID),
        ("h", CHORD_NAME_H), ("bg-color", COLOURS["track"]), ("text-font", FONT), ("text-fontsize", CHORD_NAME_SIZE),
        ("text-color", COLOURS["text"])]))
    for k in range(25):
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", names[k]), ("title", "key%d" % (k + 1))]))
    w.add(depth + 1, "</chord-name-view>")
    if name_y + LABEL_H + CHORD_NAME_H > height:
        raise SystemExit("the chord keys' name has no room under the piano")
    w.add(depth, "</smartcomponent>")


def widget_place(w, depth, title, x, y, width, height, text, size=LABEL_SIZE):
    """An empty titled place of the size a widget still to come needs."""
    name = w.unique(title + " Place")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    fits(text, size, width - GRID, name)
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, min(height, 14), text, size)
    w.add(depth, "</smartcomponent>")
    return name


# The six envelopes' editors, in the places their sections leave before
# their knobs: the ADSR editor of the envelope's times, sustain and curves,
# with the marker of the stage the displayed voice is in. The engine counts
# its stages without the delay (0 idle, 1 attack ... 4 release).
ADSR_ENVELOPE = re.compile(r"^((?:Synth|MultiSample)\d_VCAEnv|Layer[AB]_Filter_Env)_(?:DelayTime|Attack)$")
ADSR_ROLES = [("DelayTime", "delay"), ("Attack", "attack"), ("Decay", "decay"), ("ADSR_Sustain", "sustain"),
              ("Release", "release"), ("ADSR_AttackCurve", "att_curve"), ("ADSR_DecayCurve", "dec_curve"),
              ("ADSR_ReleaseCurve", "rel_curve"), ("OutState", "feedback_current_phase"),
              ("OutStatePhase", "feedback_phase_position")]


def with_adsr_editors(sections):
    """The envelope sections' editor places become the envelopes' editors."""
    for _, params in sections:
        envelope = next((m.group(1) for m in (ADSR_ENVELOPE.match(p["name"]) for p in params) if m), None)
        for cell in params:
            if envelope and cell.get("screen") == "Envelope Editor" and "draw" not in cell:
                cell.update(side=True, widths=ADSR_EDITOR_WIDTHS, w=ADSR_EDITOR_WIDTHS[0], h=ADSR_EDITOR_H)
                cell["draw"] = (lambda env: lambda w, depth, x, y, width, height, prefix:
                                adsr_editor(w, depth, env, prefix, x, y, width, height))(envelope)
    return sections


def adsr_editor(w, depth, envelope, prefix, x, y, width, height):
    title = w.unique(prefix + " Envelope Editor")
    w.add(depth, "<adsrenvelope%s>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", height), ("bg-color", COLOURS["track"]),
        ("fg-color", COLOURS[w.ring_colour]), ("feedback-color", COLOURS["modulation"]),
        ("feedback-type", "smooth-scanner"), ("feedback-width", 24), ("stages-without-delay", 1),
        ("linear-time", 0), ("sustain-style", "line"), ("sustain-size", 0.5), ("allow-curve-edition", 1),
        ("widgets-scale", 0.2), ("line-thickness", 2), ("pt-color", COLOURS["text"]),
        ("grid-color", "14FFFFFF"), ("horizontal-grid", 4), ("vertical-grid", 2),
        ("tooltip", "Drag the corners to set the times and levels, the round handles to bend the curves")]))
    for suffix, role in ADSR_ROLES:
        name = "%s_%s" % (envelope, suffix)
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", name), ("title", role)]))
        w.bound.add(name)
    w.add(depth, "</adsrenvelope>")
    return title


# The LFOs' shape screens: the waveform (its list in the engine's order,
# so that each step is one waveform), the start phase, smoothing, polarity
# and fade, and the two LFOs' running phase and value (the vibrato's and
# the tremolo's report none).
LFO_WAVEFORMS = "Sine,Triangle,Saw,Ramp,Square,SampleAndHold"
LFO_SHAPE_ROLES = [("Waveform", "Shape"), ("PhaseInit", "Phase"), ("Smooth", "Smooth"), ("Unipolar", "Unipolar"),
                   ("Fade", "Fade")]
LFO_SCREEN_ROLES = {lfo: LFO_SHAPE_ROLES + [("CurrentPhaseFeedback", "PhaseFeedback"),
                                            ("CurrentValueLFeedback", "ValueFeedback")] for lfo in ("LFO1", "LFO2")}
LFO_SCREEN_ROLES.update({lfo: LFO_SHAPE_ROLES for lfo in ("Vibrato", "Tremolo")})


def lfo_screen(w, depth, lfo, title, x, y, width, height):
    name = w.unique(title)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, source_title(lfo) + " Shape", LABEL_SIZE)
    w.add(depth + 1, "<lfoscreen%s>" % attrs([
        ("title", w.unique(name + " Screen")), ("x", GRID // 2), ("y", 16), ("w", width - GRID),
        ("h", height - 16 - GRID // 2), ("fg-color", COLOURS["accent"]), ("border-color", COLOURS["text_dim"]),
        ("feedback-color", COLOURS["modulation"]), ("feedback-type", "smooth-scanner"), ("feedback-width", 60),
        ("line-thickness", 1), ("waveforms", LFO_WAVEFORMS),
        ("tooltip", "Drag up or down to change the waveform")]))
    for suffix, role in LFO_SCREEN_ROLES[lfo]:
        param = "%s_LFO_%s" % (lfo, suffix)
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", param), ("title", role)]))
        w.bound.add(param)
    w.add(depth + 1, "</lfoscreen>")
    w.add(depth, "</smartcomponent>")
    return name


# The random sources' previews: their recent output from the engine's
# modulation snapshots (the data parameter of every source's last samples).
PREVIEWED_SOURCES = ["Random1", "Random2"]
SNAPSHOT_PARAM = "Feedback_BigChunk"


def source_preview(w, depth, source, title, x, y, width, height):
    name = w.unique(title)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, source_title(source) + " Output", LABEL_SIZE)
    w.add(depth + 1, "<source-history-view%s>" % attrs([
        ("title", w.unique(name + " View")), ("x", GRID // 2), ("y", 16), ("w", width - GRID),
        ("h", height - 16 - GRID // 2), ("source-index", SOURCE_INDEX[source]), ("history", 256),
        ("bg-color", COLOURS["track"]), ("wave-color", COLOURS["accent"]), ("line-color", "40FFFFFF")]))
    w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", SNAPSHOT_PARAM), ("title", "snapshot")]))
    w.add(depth + 1, "</source-history-view>")
    w.add(depth, "</smartcomponent>")
    return name


# The functions' and the controller curves' editors: the points are drawn
# with the mouse (a press on the background adds one, a drag moves it, a
# right click removes it, a segment's handle bends it) and the engine's
# playhead runs along the curve. A function's editor has its loop pins and
# the drawing, erasing and regeneration tools above it.
FUNCTION_POINTS, CURVE_POINTS = 64, 4
ENVELOPE_LOOK = [("segment-color", COLOURS["layer_a_lit"]), ("display-color", COLOURS["layer_a_lit"]),
                 ("hl-color", COLOURS["layer_a_lit"]), ("pt-color", COLOURS["text"]), ("widgets-scale", 0.5),
                 ("max-tension", 1000), ("segment-thickness", 2), ("draw-glow", "false")]
ENVELOPE_TOOLS_H = 20


def envelope_params(module, points, loop):
    """The editor's parameters in the order it binds them: the points' x and
    y interleaved, the segments' tensions, then the titled ones, the engine's
    playhead (the segment that plays and the position in it) last."""
    pairs = []
    for k in range(1, points + 1):
        pairs += [(module + "PointX%d" % k, None), (module + "PointY%d" % k, None)]
    pairs += [(module + "Tension%d" % k, None) for k in range(1, points)]
    if loop:
        pairs += [(module + "RandomX%d" % k, "RandX%d" % k) for k in range(1, points + 1)]
        pairs += [(module + "RandomY%d" % k, "RandY%d" % k) for k in range(1, points + 1)]
    pairs.append((module + "LastActivePointIndex", "EnvelopLastActivePointIndex"))
    if loop:
        pairs += [(module + "LoopStartPoint", "Loop Start"), (module + "SustainPoint", "Sustain Point"),
                  (module + "LoopOn", "Display Sust Point")]
    pairs.append((module + "Bipolar", "Bipolar"))
    pairs += [(module + "FeedbackNextPoint", "Feedback Current Phase"),
              (module + "FeedbackPositionInSegment", "Current Phase Position")]
    return pairs


def envelope_editor(w, depth, tag, title, x, y, width, height, pairs, extra):
    """The editor element; every parameter it binds counts as controlled. An
    attribute of `extra` replaces the look's own."""
    look = [(key, value) for key, value in ENVELOPE_LOOK if key not in dict(extra)]
    w.add(depth, "<%s%s>" % (tag, attrs([("title", w.unique(title)), ("x", x), ("y", y), ("w", width),
                                          ("h", height)] + look + extra)))
    for name, text in pairs:
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", name), ("title", text)]))
        w.bound.add(name)
    w.add(depth, "</%s>" % tag)


def function_editor(w, depth, fn, text, x, y, width, height, used):
    """A function's section: its loopable editor under a row of the drawing
    tools (the shape a drag paints, the snapping grid, regeneration and its
    amount)."""
    name = w.unique(text + " Shape")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    w.label(depth + 1, name + " Title", GRID // 2, 2, 160, 14, text + " shape", TITLE_SIZE, "text")
    tools = fn + "_Editor_"
    cx = width - GRID
    for label, param, kind, cw in (("Amount", "RegenAmount", "bar", 64), ("Regen", "RegenOn", "switch", 40),
                                   ("Grid", "SnapToGrid", "switch", 40), ("Draw", "DrawingTool", "list", 72)):
        cx -= cw
        control = w.unique("%s %s" % (text, label))
        if kind == "list":
            w.add(depth + 1, "<combobox%s/>" % attrs([
                ("title", control), ("x", cx), ("y", 2), ("w", cw), ("h", 16), ("param", tools + param),
                ("header-name", read_display_name(tools + param)), ("text-font", FONT), ("text-fontsize", VALUE_SIZE),
                ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
        elif kind == "switch":
            w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
                ("title", control), ("x", cx), ("y", 2), ("w", cw), ("h", 16), ("param", tools + param),
                ("text", "Off"), ("text-active", "On"), ("text-font", FONT), ("text-fontsize", VALUE_SIZE),
                ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
                ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
        else:
            w.add(depth + 1, "<softbar%s/>" % attrs([
                ("title", control), ("x", cx), ("y", 6), ("w", cw), ("h", 8), ("param", tools + param),
                ("horizontal", 1), ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["accent"])]))
        lw = int(METRICS.width(label, LABEL_SIZE)) + 1 + GRID // 2
        cx -= lw
        w.label(depth + 1, control + " Label", cx, 2, lw, 16, label, LABEL_SIZE)
        cx -= GRID
    module = fn + "_MultiPointEnvelope_"
    pairs = envelope_params(module, FUNCTION_POINTS, True)
    pairs += [(tools + "RegenOn", "Regen On"), (tools + "RegenAmount", "Regen Amount"),
              (tools + "DrawingTool", "Drawing Tool"), (tools + "SnapToGrid", "Snap To Grid")]
    used.update(p for p, _ in pairs)
    envelope_editor(w, depth + 1, "regen-drawing_loopablemultisegment", text + " Editor", GRID, ENVELOPE_TOOLS_H,
                    width - 2 * GRID, height - ENVELOPE_TOOLS_H - GRID // 2, pairs,
                    [("max-points", FUNCTION_POINTS), ("grid-size", 32), ("loop-color", "2E7FB6D9"),
                     ("pin-color", COLOURS["text"]), ("cursor-color", COLOURS["text"]), ("show-random", "false")])
    w.add(depth, "</smartcomponent>")


def curve_editor(w, depth, source, x, y, width, height):
    """A controller curve's editor: four points with a tension on each
    segment and the played notes' position on it."""
    name = w.unique(source_title(source) + " Curve")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, 14, source_title(source) + " curve",
            LABEL_SIZE)
    envelope_editor(w, depth + 1, "multisegment", name + " Editor", GRID, 16, width - 2 * GRID,
                    height - 16 - GRID // 2, envelope_params(source + "_Curve_", CURVE_POINTS, False),
                    [("max-points", CURVE_POINTS)])
    w.add(depth, "</smartcomponent>")


# The sample browsers: a part's chooser shows the name of the file its slot
# plays, steps to the previous or next file and opens the browser, an overlay
# of the page over the factory banks, the user's banks and the folders of the
# bank file. Imports go through the operating system's file chooser; an
# instrument stays where it lies, its folder joins the bank file.
SAMPLE_BROWSER_BUTTON_W = 22


def toggle_to_slot(w, button, slot, browser):
    """A plain button's click, as its toggle's on and off, calls the slot."""
    w.actions += ['<connect signal="%s" src=%s slot="%s" dest=%s/>' % (signal, quoteattr(button), slot,
                                                                       quoteattr(browser))
                  for signal in ("ToggleOn", "ToggleOff")]


def small_button(w, depth, title, x, y, width, height, text, size=10, tooltip=None):
    title = w.unique(title)
    w.add(depth, "<button%s/>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", height), ("text", text), ("toggle", "true"),
        ("text-font", FONT), ("text-fontsize", size), ("text-color", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab"]),
        ("rounded-corners-size", 3), ("tooltip", tooltip)]))
    return title


def sample_chooser(w, depth, title, browser, x, y, width, height=18):
    """The name of the chosen file between previous and next, and the browse button."""
    b = SAMPLE_BROWSER_BUTTON_W
    previous = small_button(w, depth, title + " Previous", x, y, b, height, "<")
    name = w.unique(title + " Name")
    w.add(depth, "<textbox%s/>" % attrs([
        ("title", name), ("x", x + b + 2), ("y", y), ("w", width - 3 * b - 2 * GRID - 8), ("h", height),
        ("editable", "false"), ("text", "Empty"), ("text-font", FONT), ("text-fontsize", 11),
        ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]), ("rounded-corners-size", 3)]))
    following = small_button(w, depth, title + " Next", x + width - 2 * b - 2 * GRID - 4, y, b, height, ">")
    browse = small_button(w, depth, title + " Browse", x + width - b - GRID - 2, y, b + GRID, height, "...")
    toggle_to_slot(w, previous, "LoadPrevious", browser)
    toggle_to_slot(w, following, "LoadNext", browser)
    toggle_to_slot(w, browse, "ShowBrowser", browser)
    w.actions.append('<connect signal="FileNameChanged" src=%s slot="SetTextBoxText" dest=%s/>'
                     % (quoteattr(browser), quoteattr(name)))


def file_choice(w, depth, title, x, y, width, loader, wildcard, text):
    """A button opening the file chooser whose file goes to the loader (as a
    dropped one does), through a hidden file navigator."""
    button = small_button(w, depth, title, x, y, width, 20, text, 11)
    navigator = w.unique(title + " Files")
    w.add(depth, "<file_navigator%s/>" % attrs([
        ("title", navigator), ("x", 0), ("y", 0), ("w", 1), ("h", 1), ("visible", "false"), ("wildcard", wildcard)]))
    toggle_to_slot(w, button, "OpenFileBrowser", navigator)
    w.actions.append('<connect signal="FileChanged" src=%s slot="FileSelectedChecked" dest=%s/>'
                     % (quoteattr(navigator), quoteattr(loader)))


# The height of the chosen slot's editor in a synth part's sample overlay.
SAMPLE_EDIT_H = 136
SAMPLE_WILDCARD = "*.wav;*.aif;*.aiff;*.flac;*.ogg"


def sample_slot_editors(w, depth, browser, paths, slot_param, x, y, width, height):
    """One editor per slot, shown as the slot parameter chooses: the slot's
    waveform from the shared sample memory under its trim and loop markers,
    with its time and zoom rulers, a place to drop a sound file on and a
    button that empties the slot."""
    first_slot = (int(re.match(r"Synth(\d)_", paths[0]).group(1)) - 1) * 6
    side_w, ruler_h, zoom_h = 160, 18, 16
    view_w = width - side_w - GRID
    view_h = height - ruler_h - zoom_h - 2
    pages = []
    for k, path in enumerate(paths):
        page = w.unique("%s Slot %d Editor" % (browser, k + 1))
        pages.append(page)
        w.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y), ("w", width),
                                                   ("h", height)]))
        drop = w.unique(page + " Drop")
        w.add(depth + 1, "<filedroptarget%s/>" % attrs([
            ("title", drop), ("x", 0), ("y", 0), ("w", side_w), ("h", height - 74), ("accept-file", "true"),
            ("wildcard", SAMPLE_WILDCARD), ("drag-text", "Drop a sound file"), ("text", "Drop a sound file here"),
            ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]),
            ("bg-color", COLOURS["track"]), ("fg-color-drag", COLOURS["tab_on"]), ("use-bg-color", "true"),
            ("rounded-corners-size", 3)]))
        loader = w.unique(page + " Clear")
        w.add(depth + 1, "<sampleloader%s/>" % attrs([
            ("title", loader), ("x", 0), ("y", height - 20), ("w", side_w), ("h", 20), ("param", path),
            ("min-duration", 1), ("max-duration", 60000), ("text", "Empty the slot"), ("text-font", FONT),
            ("text-fontsize", 11), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
            ("rounded-corners-size", 3)]))
        file_choice(w, depth + 1, page + " Choose", 0, height - 44, side_w, loader, SAMPLE_WILDCARD,
                    "Choose a file...")
        viewer = w.unique(page + " Waveform")
        w.add(depth + 1, "<sampleviewer%s/>" % attrs([
            ("title", viewer), ("x", side_w + GRID), ("y", 0), ("w", view_w), ("h", view_h), ("memory-index", 0),
            ("listen-slot", first_slot + k), ("curve-color", COLOURS["layer_a_lit"]),
            ("bg-color", COLOURS["track"])]))
        # A dragged marker may snap to the sample's nearest zero crossing.
        snap = "Synth%s_ZCSnap" % paths[0][5]
        w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
            ("title", w.unique(page + " Zero Crossing Snap")), ("x", 0), ("y", height - 68), ("w", side_w),
            ("h", 20), ("param", snap), ("text", "Snap to zero crossings"), ("text-font", FONT),
            ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
        w.bound.add(snap)
        marker = w.unique(page + " Markers")
        w.add(depth + 1, "<adn-samplemarker%s>" % attrs([
            ("title", marker), ("x", side_w + GRID), ("y", 0), ("w", view_w), ("h", view_h),
            ("memory-index", 0), ("listen-slot", first_slot + k),
            ("min-loop-w-in-ms", 10), ("sample-marker-color", COLOURS["accent"]),
            ("loop-marker-color", COLOURS["modulation"]), ("loop-fill-color", "33E88723"),
            ("bg-color", "66000000")]))
        osc = "%s_Engine_SampleGranularOsc_Slot%d_" % (paths[0].split("_")[0], k + 1)
        for suffix, role in (("TrimStart", "Sample Start"), ("TrimStop", "Sample End"), ("LoopStart", "Loop Start"),
                             ("LoopStop", "Loop End"), ("LoopOn", "Loop Active")):
            w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", osc + suffix), ("title", role)]))
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", snap), ("title", "ZC Snap")]))
        w.add(depth + 1, "</adn-samplemarker>")
        window = w.unique(page + " Time Window")
        ruler = w.unique(page + " Time Ruler")
        w.add(depth + 1, "<smartcomponent%s>" % attrs([
            ("title", window), ("x", side_w + GRID), ("y", view_h + 1), ("w", view_w), ("h", ruler_h)]))
        w.add(depth + 2, "<timeruler%s/>" % attrs([
            ("title", ruler), ("x", 0), ("y", 0), ("w", view_w), ("h", ruler_h), ("max_time", 1),
            ("ruler_height", ruler_h), ("default_zoom", 1), ("bg-color", COLOURS["panel_dark"]),
            ("text-font", FONT), ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]),
            ("marker-text-color", COLOURS["text_dim"]), ("marker-line-color", COLOURS["text_dim"])]))
        w.add(depth + 1, "</smartcomponent>")
        zoom = w.unique(page + " Zoom Ruler")
        w.add(depth + 1, "<zoomruler%s/>" % attrs([
            ("title", zoom), ("x", side_w + GRID), ("y", height - zoom_h), ("w", view_w), ("h", zoom_h),
            ("max-value", 1), ("bg-color", COLOURS["tab"]), ("text-font", FONT), ("text-fontsize", 9),
            ("text-color", COLOURS["text"])]))
        w.add(depth, "</smartcomponent>")
        for signal, src, slot, dest in (("FileDropped", drop, "FileSelectedChecked", loader),
                                        ("ToggleOn", loader, "FileDeleted", loader),
                                        ("ToggleOff", loader, "FileDeleted", loader),
                                        ("LengthChanged", viewer, "SetMaxValue", ruler),
                                        ("LengthChanged", viewer, "SetMaxValue", zoom),
                                        ("ZoomChanged", viewer, "NewZoom", ruler),
                                        ("ZoomChanged", viewer, "NewZoom", zoom),
                                        ("ZoomChanged", zoom, "NewZoom", viewer),
                                        ("ZoomChanged", zoom, "NewZoom", ruler),
                                        ("ZoomChanged", ruler, "NewZoom", viewer),
                                        ("ZoomChanged", ruler, "NewZoom", zoom),
                                        ("SampleLengthAndSR", viewer, "SampleLengthAndSR", marker),
                                        ("ZoomChanged", viewer, "NewZoom", marker),
                                        ("ZoomChanged", zoom, "NewZoom", marker),
                                        ("ZoomChanged", ruler, "NewZoom", marker)):
            w.actions.append('<connect signal="%s" src=%s slot="%s" dest=%s/>'
                             % (signal, quoteattr(src), slot, quoteattr(dest)))
    w.tabbed_group(browser + " Slot Editors", None, pages, param=slot_param)


# The impulse response's strip above the convolution reverb's controls.
IMPULSE_H = 80
IMPULSE_PATH = "MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath"


def impulse_response_view(w, depth, page, width):
    """The convolution's impulse response: its waveform over a time ruler,
    a place to drop a sound file on and a button that empties it."""
    side_w, ruler_h = 150, 16
    view_w = width - side_w - GRID
    view_h = IMPULSE_H - ruler_h - GRID - 1
    drop = w.unique(page + " Impulse Drop")
    w.add(depth, "<filedroptarget%s/>" % attrs([
        ("title", drop), ("x", 0), ("y", 0), ("w", side_w), ("h", IMPULSE_H - 2 * GRID - 42), ("accept-file", "true"),
        ("wildcard", SAMPLE_WILDCARD), ("drag-text", "Drop an impulse response"),
        ("text", "Drop an impulse response"), ("text-font", FONT), ("text-fontsize", 10),
        ("text-color", COLOURS["text_dim"]), ("use-bg-color", "true"), ("bg-color", COLOURS["track"]),
        ("fg-color-drag", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
    loader = w.unique(page + " Impulse Clear")
    w.add(depth, "<sampleloader%s/>" % attrs([
        ("title", loader), ("x", 0), ("y", IMPULSE_H - GRID - 20), ("w", side_w), ("h", 20), ("param", IMPULSE_PATH),
        ("min-duration", 1), ("max-duration", 60000), ("text", "No impulse response"), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
        ("rounded-corners-size", 3)]))
    file_choice(w, depth, page + " Impulse Choose", 0, IMPULSE_H - GRID - 42, side_w, loader, SAMPLE_WILDCARD,
                "Choose a file...")
    viewer = w.unique(page + " Impulse Response")
    w.add(depth, "<samplewaveformviewer%s/>" % attrs([
        ("title", viewer), ("x", side_w + GRID), ("y", 0), ("w", view_w), ("h", view_h), ("param", IMPULSE_PATH),
        ("curve-color", COLOURS["accent"]), ("glow-color", COLOURS["tab_on"])]))
    window = w.unique(page + " Impulse Time Window")
    ruler = w.unique(page + " Impulse Time Ruler")
    w.add(depth, "<smartcomponent%s>" % attrs([
        ("title", window), ("x", side_w + GRID), ("y", view_h + 1), ("w", view_w), ("h", ruler_h)]))
    w.add(depth + 1, "<timeruler%s/>" % attrs([
        ("title", ruler), ("x", 0), ("y", 0), ("w", view_w), ("h", ruler_h), ("max_time", 1),
        ("ruler_height", ruler_h), ("default_zoom", 1), ("bg-color", COLOURS["panel_dark"]), ("text-font", FONT),
        ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]), ("marker-text-color", COLOURS["text_dim"]),
        ("marker-line-color", COLOURS["text_dim"])]))
    w.add(depth, "</smartcomponent>")
    for signal, src, slot, dest in (("FileDropped", drop, "FileSelectedChecked", loader),
                                    ("ToggleOn", loader, "FileDeleted", loader),
                                    ("ToggleOff", loader, "FileDeleted", loader),
                                    ("LengthChanged", viewer, "SetMaxValue", ruler),
                                    ("ZoomChanged", viewer, "NewZoom", ruler),
                                    ("ZoomChanged", ruler, "NewZoom", viewer)):
        w.actions.append('<connect signal="%s" src=%s slot="%s" dest=%s/>'
                         % (signal, quoteattr(src), slot, quoteattr(dest)))


def file_browser_tail(w, depth, browser, tag, import_file, wildcard, add_file):
    """A file browser's import and close buttons, the end of its `tag`, and the hidden file
    navigator its imports open, wired both ways (`add_file`: the browser's slot for a chosen file)."""
    bottom = PAGE_H - 4 * GRID
    buttons = [(import_file, "Import file...", 2 * GRID), ("_ImportFolder", "Import folder...", 18 * GRID),
               ("_Close", "Close", WIDTH - 14 * GRID)]
    for suffix, text, bx in buttons:
        w.names.add(browser + suffix)
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", browser + suffix), ("x", bx), ("y", bottom), ("w", 12 * GRID), ("h", 22), ("text", text),
            ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</%s>" % tag)
    navigator = w.unique(browser + " Files")
    w.add(depth, "<file_navigator%s/>" % attrs([
        ("title", navigator), ("x", 0), ("y", 0), ("w", 1), ("h", 1), ("visible", "false"),
        ("wildcard", wildcard)]))
    for signal, slot, src, dest in (("OpenFileNavigator", "OpenFileBrowser", browser, navigator),
                                    ("OpenFolderNavigator", "OpenFolderBrowser", browser, navigator),
                                    ("FileChanged", add_file, navigator, browser),
                                    ("FolderChanged", "AddFolder", navigator, browser)):
        w.actions.append('<connect signal="%s" src=%s slot="%s" dest=%s/>' % (signal, quoteattr(src), slot,
                                                                              quoteattr(dest)))


def sample_browser_overlay(w, depth, browser, paths, slot_param, instrument):
    """The browser over the whole page, hidden until a chooser opens it."""
    w.names.add(browser)
    w.add(depth, "<newsamplebrowser%s>" % attrs([
        ("title", browser), ("x", 0), ("y", 0), ("w", WIDTH), ("h", PAGE_H), ("visible", "false"),
        ("default-bank", "Keys" if instrument else "Drums"), ("default-sample", ""),
        ("default-user-bank", "My Samples")]))
    for i, path in enumerate(paths):
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", path), ("title", "sample-path-%d" % (i + 1))]))
    if slot_param:
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", slot_param), ("title", "current-sample")]))
    w.panel(depth + 1, browser + " Back", 0, 0, WIDTH, PAGE_H, "panel_dark", opaque=True)
    kind = "instrument" if instrument else "sample"
    w.label(depth + 1, browser + " Title", 2 * GRID, GRID, 600, 20,
            "Choose the %s (factory banks, or your banks and folders)" % kind, 13, "text")
    list_y, list_h, banks_w = 5 * GRID, PAGE_H - 10 * GRID, 280
    if not instrument:
        # The chosen slot's file under the lists: its waveform, rulers and loader.
        list_h -= SAMPLE_EDIT_H + GRID
        sample_slot_editors(w, depth + 1, browser, paths, slot_param, 2 * GRID, list_y + list_h + GRID,
                            WIDTH - 4 * GRID, SAMPLE_EDIT_H)
    folders = small_button(w, depth + 1, browser + " Folders", 2 * GRID, list_y - 2, 120, 20, "Your folders", 11)
    w.actions.append('<connect signal="ToggleStateChangedInverted" src=%s slot="ViewFactoryBankList" dest=%s/>'
                     % (quoteattr(folders), quoteattr(browser)))
    look = [("item-height", 24), ("fontsize", 12), ("text-color", COLOURS["text"]),
            ("text-color-selected", COLOURS["text"]), ("bg-color", COLOURS["track"]),
            ("bg-color-selected", COLOURS["tab_on"]), ("item-cued-color", COLOURS["tab"])]
    # The bank lists leave out the wavetables' folder and name their contents in
    # the removal question.
    bank_list = [("ignore-banks", WAVETABLE_SUBFOLDER), ("sample-type", kind)]
    # Each list in a box of its own that scrolls it (wheel, scrollbar) when
    # its rows run past the box's height.
    samples_w = WIDTH - banks_w - 6 * GRID
    boxes = [("newsamplebanklist", "_FactoryBankList", 2 * GRID, banks_w, bank_list),
             ("newsamplebanklist", "_UserBankList", 2 * GRID, banks_w, bank_list),
             ("samplefolderexplorer", "_SampleList", banks_w + 4 * GRID, samples_w,
              [("wildcard", "*.sfz" if instrument else "*.wav;*.aif;*.aiff;*.flac;*.ogg"), ("sample-type", kind),
               ("folder-item-offsetx", 16)])]
    for tag, suffix, x, width, extra in boxes:
        w.names.update([browser + suffix, browser + suffix + " Scroll"])
        w.add(depth + 1, "<zoomablecomponent%s>" % attrs([
            ("title", browser + suffix + " Scroll"), ("x", x), ("y", list_y + 3 * GRID), ("w", width),
            ("h", list_h - 3 * GRID), ("attached_comp", browser + suffix), ("zooming", "false"),
            ("show-scrollbar", "vertical"), ("scrollbar-width", 8), ("scrollbar-color", COLOURS["tab"]),
            ("button-combos", "false"), ("scroll-x-on-drag", "false"), ("bg-color", COLOURS["track"])]))
        w.add(depth + 2, "<%s%s/>" % (tag, attrs([
            ("title", browser + suffix), ("x", 0), ("y", 0), ("w", width - 10), ("h", list_h - 3 * GRID)]
            + extra + look)))
        w.add(depth + 1, "</zoomablecomponent>")
    file_browser_tail(w, depth, browser, "newsamplebrowser", "_ImportSample",
                      "*.sfz" if instrument else "*.wav;*.aif;*.aiff;*.flac;*.ogg", "AddSample")
