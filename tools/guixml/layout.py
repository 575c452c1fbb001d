"""A page's cells, rows, sections and sub-pages, and the global page's layout."""

import re

from .metrics import (
    BOUND, COLOURS, CONTROL_H, FONT, GRID, INNER_H, INNER_W, KNOB, LABEL_H, LABEL_SIZE, MAIN_KNOB, MAX_CELL_W,
    MAX_LIST_W, METRICS, SECTION_TITLE_H, TAB_ROW_H, TITLE_SIZE, VALUE_H, VALUE_SIZE, fits, grid_up,
    musicians_words,
)
from .params import UNISON_DETUNE, UNISON_OFF, attrs, free_rate, rate_steps
from .modulation import CUT_SCREENS
from .widgets import curve_editor, with_adsr_editors


MOD_TOOLTIP = "Drag a modulation source here, or choose one to set its amount"

# The controls drawn large: a section's main values.
MAIN_VALUES = {"Cutoff", "Resonance", "Volume", "Mix", "Drive", "Level"}


# The rarely used values, which go to their area's "More" sub-page: key
# tracking, the envelopes' curves, retrigger, legato and keyboard or velocity
# time settings, control rates, stereo spreads, and the modules' fades and
# copies on bypass or change; and the functions' control source, destination
# and amount, which their generator keeps without reading them (numbers with
# no named steps: a knob beside the values that shape the function would
# promise a routing that is not there).
RARE = re.compile(r"(Kbd|Keyboard|KeyTrack|Key_?Tracking|Retrig|Legato|CtrlRate|ControlRate|Stereo|Spread|Curve|"
                  r"ADRMode|ReleaseLink|VelocityOn|VelocityValue|VelocityTimeAmount|VelocityScaleAmount|"
                  r"MinAttackWithDelay|CopyOnBypass|CrossfadeOnBypass|FadeOn|BypassOnOpen|GainCompensation|"
                  r"AudioRate|_Conf|MultiPointEnvelope_(CntrlSrc|Destination|Amount)$)")


# The functions' control source, destination and amount are kept with the
# preset and reported, but the function routes nothing by them: each shows its
# value in a box under its label, with no knob to turn.
STORED_ONLY = re.compile(r"^Function\d_MultiPointEnvelope_(CntrlSrc|Destination|Amount)$")
STORED_ONLY_TIP = "Kept with the preset; the function routes nothing by it"


# The places of the editors still to come inside their sections, before the
# knobs they edit: (the section titles, the place's title, its size).
SCREENS = [(re.compile(r"(^|\s)Envelope$"), "Envelope Editor", 120, LABEL_H + KNOB + VALUE_H)]


def screen(text, width, height):
    """A cell that holds the empty titled place of a widget still to come."""
    return {"screen": text, "name": "", "display": text, "short": text, "items": [], "w": width, "h": height}


def with_screens(sections):
    # A cut-off cell goes to the first section of its title only.
    firsts = {title: i for i, (title, _) in reversed(list(enumerate(sections)))}
    return with_adsr_editors([(title, ([screen(text, width, height) for pattern, text, width, height in SCREENS
                      if pattern.search(title)] + ([CUT_SCREENS[title]] if firsts[title] == i and title in CUT_SCREENS
                                                   else []) + params))
            for i, (title, params) in enumerate(sections)])


def is_rare(param):
    return param.get("rare", RARE.search(param["name"]) is not None)


def is_switch(param):
    return len(param["items"]) == 2 and param["items"][0] in ("Off", "Disabled", "No")


def value_kind(param):
    """How the host and the editor print a continuous value (as the wrapper's
    musician's texts choose it): by its unit, a pan by its name and its range
    centred on 0; None for a plain number beside its unit."""
    unit = param["unit"]
    low, high = param["range"]
    if unit == "Hz":
        return "frequency"
    if unit == "s" or unit.startswith("s-ms"):
        return "seconds"
    if unit == "ms" or unit.startswith("ms-s"):
        return "millis"
    if unit in ("st", "ct"):
        return unit
    if unit == "%" and param["display"].endswith("Pan") and low < 0 and low == -high:
        return "pan"
    if unit in ("%", "dB"):
        return unit
    return None


def three_significant(value):
    """The number with three significant digits, as the host's texts print it."""
    for decimals in (4, 3, 2, 1):
        if abs(round(value, decimals)) < 10 ** (3 - decimals):
            return "%.*f" % (decimals, value)
    return "%.0f" % value


def value_texts(param):
    """The widest texts a continuous value shows: at the ends of its range and
    where its digits are most. A plain number (four digits at most: three
    decimals under 1, two under 10, one under 100) with its unit; a frequency
    or time with three significant digits in Hz or kHz, ms or s; a pitch signed
    with two decimals; a pan its side and amount; a share in whole per cent
    (one decimal under 10), a level in dB with one decimal."""
    low, high = min(param["range"]), max(param["range"])
    kind = value_kind(param)
    inside = lambda values: [low, high] + [v for v in values if low <= v <= high]
    if kind == "frequency":
        hertz = [three_significant(v) + " Hz" for v in inside((0.0999, 0.999, 9.99, 99.9, 999)) if abs(v) < 999.5]
        kilohertz = [three_significant(v / 1000) + " kHz" for v in inside((9990, 99900)) if abs(v) >= 999.5]
        return hertz + kilohertz
    if kind in ("seconds", "millis"):
        scale = 1.0 if kind == "seconds" else 0.001
        return ["9.9 ms", "999 ms"] + [three_significant(v * scale) + " s" for v in inside((9.99, 99.9))
                                       if abs(v * scale) >= 0.9995]
    if kind in ("st", "ct"):
        return ["%+.2f %s" % (v, kind) for v in inside((-9.99, -99.9, 9.99, 99.9))]
    if kind == "pan":
        return ["C", "L %.0f" % abs(low), "R %.0f" % abs(high)]
    if kind == "%":
        return [("%.0f %%" if abs(v) >= 9.95 else "%.1f %%") % v for v in inside((-9.9, 9.9))]
    if kind == "dB":
        return ["%.1f dB" % v for v in inside((-99.9, -9.9, 9.9, 99.9))]
    numbers = inside((-0.999, -9.99, -99.9, 0.999, 9.99, 99.9))
    texts = []
    for v in numbers:
        magnitude = abs(v)
        decimals = 0 if magnitude >= 100 else 1 if magnitude >= 10 else 2 if magnitude >= 1 else 3
        text = "%.*f" % (decimals, v)
        texts.append(text + (" " + param["unit"] if param["unit"] else ""))
    return texts


# The cells measured so far, by what decides them.
CELL_KEYS = ("name", "short", "large", "small", "width", "unit")
CELLS = {}


def cell(param):
    if "synced" in param:
        free = cell(free_rate(param))
        twins = [cell(dict(twin, short=param["short"])) for twin, _ in rate_steps(param)[1:]]
        return free[0], max([free[1]] + [t[1] for t in twins]), max([free[2]] + [t[2] for t in twins])
    if "screen" in param:
        return "screen", param["w"], param["h"]
    key = tuple(param.get(k) for k in CELL_KEYS) + (tuple(param["items"]), tuple(param.get("range", ())))
    if key not in CELLS:
        CELLS[key] = measured_cell(param)
    return CELLS[key]


def measured_cell(param):
    """A control's kind ("main", "knob", "switch" or "list") and its cell's
    width and height in whole grid units (without the unit it leaves to the
    next cell and row). The label and every text the control shows fit the
    cell whole; a label or text too wide for the widest cell stops the
    generator with its control's name."""
    if "screen" in param:
        return "screen", param["w"], param["h"]
    owner = "the control of " + param["name"]
    label = METRICS.width(param["short"], LABEL_SIZE) + 2
    if label > MAX_CELL_W:
        fits(param["short"], LABEL_SIZE, MAX_CELL_W - 2, owner)
    if STORED_ONLY.match(param["name"]):
        widest = max(value_texts(param), key=lambda t: METRICS.width(t, VALUE_SIZE))
        fits(widest, VALUE_SIZE, MAX_CELL_W - 12, owner)
        return "readout", grid_up(max(label, METRICS.width(widest, VALUE_SIZE) + 12, 64)), LABEL_H + CONTROL_H
    if is_switch(param):
        text = max(METRICS.width(t, VALUE_SIZE) for t in param["items"]) + 12
        fits_cell = max(label, text, 48)
        kind, height = "switch", LABEL_H + CONTROL_H
    elif param["items"]:
        widest = max(param["items"], key=lambda t: METRICS.width(t, VALUE_SIZE))
        fits(widest, VALUE_SIZE, MAX_LIST_W - 28, owner)
        fits_cell = max(label, METRICS.width(widest, VALUE_SIZE) + 28, 80)
        kind, height = "list", LABEL_H + CONTROL_H
    else:
        kind = "main" if (param["short"] in MAIN_VALUES or param.get("large")) and not param.get("small") else "knob"
        size = MAIN_KNOB if kind == "main" else KNOB
        widest = max(value_texts(param), key=lambda t: METRICS.width(t, VALUE_SIZE))
        fits(widest, VALUE_SIZE, MAX_CELL_W - 2, owner)
        fits_cell = max(label, METRICS.width(widest, VALUE_SIZE) + 2, size + 16)
        if UNISON_DETUNE.match(param["name"]):
            fits_cell = max(fits_cell, METRICS.width(UNISON_OFF, VALUE_SIZE) + 2)
        height = LABEL_H + size + VALUE_H
    if kind in ("switch", "list") and param.get("width"):
        fits_cell = max(fits_cell, param["width"])
    return kind, grid_up(fits_cell), height


def row_height(row):
    return grid_up(max(cell(p)[2] for p in row) + GRID)


KIND_ORDER = {"screen": -1, "main": 0, "knob": 1, "list": 2, "switch": 3, "readout": 4}

# An envelope's times in the order a musician reads them, whatever their
# knobs' sizes.
ENVELOPE_STAGES = re.compile(r"_(DelayTime|Attack|Decay|ADSR_Sustain|Release|NaturalRelease|TimeMultiplier)$")
STAGE_RANK = {"DelayTime": 0, "Attack": 1, "Decay": 2, "ADSR_Sustain": 3, "Release": 4, "NaturalRelease": 5,
              "TimeMultiplier": 6}


def cell_order(p):
    if p.get("first") is not None:
        return (KIND_ORDER["screen"] - 1, p["first"])
    stage = ENVELOPE_STAGES.search(p["name"])
    if stage and "Env" in p["name"]:
        return (KIND_ORDER["knob"], STAGE_RANK[stage.group(1)])
    return (KIND_ORDER[cell(p)[0]], len(STAGE_RANK))


class Rows(list):
    """A section's rows of cells, and the cell of the editor that stands left
    of its first rows (`beside` of them), as high as they are (or None)."""
    side = None
    beside = 0


def layout_rows(params, width, owner):
    """The section's cells in rows of the width: main knobs first, then the
    other knobs (an envelope's times in their stages' order), the lists and
    the switches, each kind in its order. An editor's cell that stands
    beside the others ("side") takes a column at the left, the widest of its
    widths the cells leave, as high as the first rows, which are as many as
    its height needs; the rows under it take the whole width. Where no width
    leaves room, the editor takes the whole first row."""
    side = next((p for p in params if p.get("side")), None)
    cells = sorted((p for p in params if p is not side), key=cell_order)

    def fill(chosen, room):
        rows, row, used = [], [], GRID
        for p in chosen:
            step = cell(p)[1] + GRID
            if step + GRID > room:
                raise SystemExit("the control of %s (%r) is wider than %s" % (p["name"], p["short"], owner))
            if row and used + step > room:
                rows.append(row)
                row, used = [], GRID
            row.append(p)
            used += step
        if row:
            rows.append(row)
        return balanced(rows, room)

    if side is None:
        return Rows(fill(cells, width))
    widest = max((cell(p)[1] for p in cells), default=0) + 2 * GRID
    editor_w = next((w for w in side["widths"] if width - w - GRID >= widest), None)
    if editor_w is None:
        return Rows([[dict(side, side=False, w=width - 2 * GRID)]] + fill(cells, width))
    room = width - editor_w - GRID
    beside, row, used, i = [], [], GRID, 0
    while i < len(cells) and sum(row_height(r) for r in beside) < side["h"] + GRID:
        step = cell(cells[i])[1] + GRID
        if row and used + step > room:
            beside.append(row)
            row, used = [], GRID
            continue
        row.append(cells[i])
        used += step
        i += 1
    if row:
        beside.append(row)
    rows = Rows(beside + fill(cells[i:], width))
    rows.side, rows.beside = dict(side, w=editor_w), len(beside)
    return rows


def balanced(rows, room):
    """The rows with a last cell that would stand alone joined by cells of the
    row before it, as long as they fit and the last row grows no higher."""
    if len(rows) < 2 or len(rows[-1]) != 1:
        return rows
    while len(rows[-1]) + 1 < len(rows[-2]):
        moved = [rows[-2][-1]] + rows[-1]
        if GRID + sum(cell(p)[1] + GRID for p in moved) > room or row_height(moved) > row_height(rows[-1]):
            break
        rows[-2], rows[-1] = rows[-2][:-1], moved
    return rows


def rare_placed(sections, rare, merged, width, height):
    """Where a module's rarely used values go on the pages of the area: each
    module's in a section of its own ("Chorus More") after its module's
    sections, where that takes no page more; when some fit nowhere so, all
    of them among their modules' other values (`merged`) if that takes no
    page more; else those left on "More" sub-pages. The sections and the
    rare values' sections left for those sub-pages."""
    def count(placed):
        return len(pack_sections(placed, width, height))
    pages, left = count(sections), []
    for title, params in rare:
        own = max((i for i, (t, _) in enumerate(sections) if t == title), default=0)
        for i in range(own + 1, len(sections) + 1):
            trial = sections[:i] + [("%s More" % title, params)] + sections[i:]
            if count(trial) == pages:
                sections = trial
                break
        else:
            left.append((title, params))
    if left and count(merged) <= pages:
        return merged, []
    return sections, left


def more_titled(more, sections):
    """The rare values' sections for the "More" sub-pages: the rest of a
    module whose other values stand on the area's pages is titled as the
    module's rest ("Amp Envelope More"); a module of rare values alone keeps
    its title."""
    shown = {title for title, _ in sections}
    return [("%s More" % title if title in shown else title, params) for title, params in more]


def page_names(pages, more_pages, width, plain=False):
    """The sub-pages' names: each named for the section it opens on, a page
    that opens on the rest of a section begun before by its title and how
    many pages of it there are so far ("Granular 2"). The rare values'
    pages say "More" after the section they open on ("Amp Envelope More"),
    or "More" alone (with plain, or where that name is wider than the tabs'
    row)."""
    texts, pages_of = [], {}
    for k, placed in enumerate(pages + more_pages):
        title = placed[0][2]
        if k >= len(pages) and not title.endswith(" More"):
            title += " More"
        if k >= len(pages) and (plain or grid_up(METRICS.width(title, VALUE_SIZE) + 10) > width):
            title = "More"
        n = pages_of.get(placed[0][2], 0) + 1
        text = title if n == 1 else "%s %d" % (title, n)
        while text in texts:
            n += 1
            text = "%s %d" % (title, n)
        texts.append(text)
        for section in {s[2] for s in placed}:
            pages_of[section] = pages_of.get(section, 0) + 1
    return texts


def side_width(rows):
    """The width the rows' side editor takes, with the unit after it."""
    return rows.side["w"] + GRID if getattr(rows, "side", None) else 0


def modules(params, title):
    """The controls' modules: the controls whose labels begin with the same
    words (at least three of them) make a section titled with those words,
    the others a section of the given title; their labels keep the rest."""
    out = []

    def split(items, general, parent=""):
        buckets = {}
        for p, words in items:
            buckets.setdefault(words[0] if len(words) > 1 else None, []).append((p, words))
        rest = []
        groups = []
        for key, bucket in buckets.items():
            # A part's or layer's letter or number stays with its name.
            if key is None or len(bucket) < (2 if len(key) <= 2 else 3):
                rest += bucket
                continue
            common = 0
            while all(len(w) > common + 1 and w[common] == bucket[0][1][common] for _, w in bucket):
                common += 1
            heading = " ".join([parent] + bucket[0][1][:common]).strip()
            groups.append((heading, [(p, w[common:]) for p, w in bucket]))
        if rest:
            out.append((general, rest))
        for heading, bucket in groups:
            # An envelope among a module's other values is a module of its own.
            envelope = sum(1 for _, w in bucket if len(w) > 1 and w[0] == "Envelope")
            if len(bucket) > 24 or any(len(w) > 1 and (w[0].isdigit() or w[0] in ("A", "B")) for _, w in bucket) or \
                    2 < envelope < len(bucket):
                split(bucket, heading, heading)
            else:
                out.append((heading, bucket))

    split([(p, musicians_words(p["short"], bound=True).split(" ")) for p in params], title)
    sections = []
    for heading, items in out:
        for p, words in items:
            p["short"] = " ".join(words).replace(BOUND, " ")
        sections.append((heading.replace(BOUND, " "), [p for p, _ in items]))
    return sections


def pack_sections(sections, width, height, fill=False):
    """The sections on pages of the area: each as wide as its controls need
    (the area's width when they take more than a row), side by side while
    they fit, in shelves from the top; a section taller than a page goes on
    in the next. The pages' placed sections: (x, y, title, w, h, rows)."""
    pages = [[]]
    x = y = shelf = 0
    for title, params in sections:
        rows = layout_rows(params, width, "its place")
        sw = width if len(rows) > 1 else min(width, GRID + side_width(rows) +
                                             sum(cell(p)[1] + GRID for p in rows[0]))
        side = rows.side
        # A section is at least as wide as its title.
        sw = max(sw, min(width, grid_up(METRICS.width(title, TITLE_SIZE) + 2 * GRID)))
        fits(title, TITLE_SIZE, sw - 2 * GRID, "a section")
        while rows:
            take, sh = 0, SECTION_TITLE_H
            while take < len(rows) and sh + row_height(rows[take]) <= height:
                sh += row_height(rows[take])
                take += 1
            if take == 0:
                raise SystemExit("a row of the section %r is taller than its place" % title)
            if side is not None:
                # The side editor stands in the section's first part, as high
                # as it needs at least.
                sh = max(sh, SECTION_TITLE_H + grid_up(side["h"] + GRID))
                if sh > height:
                    raise SystemExit("the editor of the section %r is taller than its place" % title)
            if x + sw > width:
                x, y, shelf = 0, y + shelf, 0
            if y + sh > height:
                pages.append([])
                x = y = shelf = 0
            chunk = Rows(rows[:take])
            if side is not None:
                chunk.side, chunk.beside, side = side, min(rows.beside, take), None
            pages[-1].append([x, y, title, sw, sh, chunk])
            rows = rows[take:]
            x += sw + GRID
            shelf = max(shelf, sh + GRID)
    # A shelf's sections share its height (with fill, the area's width too).
    for placed in pages:
        for section in placed:
            section[4] = max(s[4] for s in placed if s[1] == section[1])
        if fill:
            for y in {s[1] for s in placed}:
                shelf = [s for s in placed if s[1] == y]
                spare = (width - sum(s[3] for s in shelf) - GRID * (len(shelf) - 1)) // len(shelf) // GRID * GRID
                for i, section in enumerate(shelf):
                    section[0] += i * spare
                    section[3] = width - section[0] if i + 1 == len(shelf) else section[3] + spare
    return [p for p in pages if p]


def stretch_shelves(placed, height):
    """The placed sections' shelves share the area's height: each grows by its
    share (as its height is of theirs) of what is left under the last, on
    the grid."""
    shelves = sorted({s[1] for s in placed})
    heights = [max(s[4] for s in placed if s[1] == y) for y in shelves]
    spare = height - max(s[1] + s[4] for s in placed)
    grows = [spare * h // sum(heights) // GRID * GRID for h in heights]
    # The last takes what the grid's rounding left, down to the area's foot.
    grows[-1] += spare - sum(grows)
    for section in placed:
        k = shelves.index(section[1])
        section[1] += sum(grows[:k])
        section[4] += grows[k]
    return placed


def tab_places(texts, width, owner):
    """Sub-page buttons each as wide as its name, in rows of the width: their
    places (x, y, w) and the height they take."""
    places, x, y = [], 0, 0
    for text in texts:
        tw = grid_up(METRICS.width(text, VALUE_SIZE) + 10)
        if tw > width:
            fits(text, VALUE_SIZE, width - 10, "a sub-page button of " + owner)
        if x + tw > width:
            x, y = 0, y + TAB_ROW_H
        places.append((x, y, tw - 2))
        x += tw
    return places, y + TAB_ROW_H


def short_names(params, prefix_words):
    for p in params:
        words = p["display"].split(" ")
        cut = 0
        while cut < len(prefix_words) and cut < len(words) - 1 and words[cut] == prefix_words[cut]:
            cut += 1
        # A module's own switch is named for the module ("Arpeggiator"), not "On".
        p["short"] = " ".join(words[:cut] if words[cut:] == ["On"] else words[cut:])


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
    """A module's area whose sections share it whole (see Writer.grid)."""
    w.grid(depth, prefix, params, x, y, width, height, title, stretch=True)


# A fader's cell on the Mix page: its bar at the left, its scale's texts at
# the right.
FADER_W, FADER_BAR_W = 72, 32
# The scales' marks: a level's in dB, a mix's in per cent; marks closer than
# a text's height to a drawn one are left out.
SCALE_TEXT_H = 10


# A fader scale's steps: every 12 dB of a level, every quarter of a mix.
SCALE_STEPS = {"dB": 12, "%": 25}


def fader_scale(w, depth, param, fader, x, top, height):
    """A fader's scale beside its bar: ticks and numbers over the range and
    curve of the fader's mapping, those that would crowd each other left
    out. It reaches half a text line beyond the bar's ends, where the end
    numbers are drawn."""
    pad = GRID // 2
    w.add(depth, "<graduation%s/>" % attrs([
        ("title", w.unique(fader + " Scale")), ("x", x), ("y", top - pad), ("w", FADER_W - FADER_BAR_W - 4),
        ("h", height + 2 * pad), ("padding", pad), ("param", param["name"]), ("style", "bottom-to-top"),
        ("mapping-precision", 0), ("graduation-step", SCALE_STEPS[param["unit"]]), ("min-distance", SCALE_TEXT_H + 2),
        ("graduation-line-width", 4), ("graduation-line-distance", 2), ("text-font", FONT), ("text-fontsize", 8),
        ("text-color", COLOURS["text_dim"]), ("text-justify", "l")]))


# The master effects' types, as their type lists them, and the contents'
# names of their own values.
MASTER_TYPES = {"Delay": [("Delay", "Delay"), ("Octaver Delay", "OctaverDelay"), ("Tape Echo", "TapeEcho")],
                "Reverb": [("Reverb", "Reverb"), ("Convolution", "ConvoReverb")]}

# The Global page's sections: their titles and the names of their values
# (the macros are the eight of the modulation sources).
GLOBAL_SECTIONS = [("Voices", r"^(Polyphony|PolyMode|OutRangeVoices_Mode|Multicore)$"),
                   ("Glide", r"^Glider_"),
                   ("Tuning", r"^(Master Tune|PitchBendRange|MTS_Retuning_Mode)$"),
                   ("Velocity", r"^VeloAmp"),
                   ("Output", r"^(Synth_Master_Volume|FX_Enable)$"),
                   ("Macros", r"^(Morph|Morph_Mode|Colour|Time|Movement|FXA|FXB|Delay|Reverb)$")]
# The least width and height of the Global page's velocity curve.
GLOBAL_CURVE_MIN_W = 96

# Musicians' words for the Global page's values whose names are the engine's.
GLOBAL_LABELS = {"OutRangeVoices_Mode": "Only Playable Keys", "VeloAmpAmount": "Velocity To Level",
                 "VeloAmpCurveOn": "Velocity Curve", "Synth_Master_Volume": "Engine Volume",
                 "MTS_Retuning_Mode": "MTS Retuning", "FX_Enable": "Effects", "FXA": "FX A", "FXB": "FX B",
                 "Glider_On": "Glide"}

def natural_spare(placed, sections):
    """The height the placed sections take beyond their own rows (a shelf's
    lower sections grow to its highest)."""
    params = dict(sections)
    return sum(s[4] - pack_sections([(s[2], params[s[2]])], s[3], 1 << 20)[0][0][4] for s in placed)


def packed_height(sections, width):
    """The height the sections take in shelves of the width (content-sized),
    None when a control is wider than it or they take more than a page."""
    try:
        pages = pack_sections(sections, width, INNER_H, fill=True)
    except SystemExit:
        return None
    return max(s[1] + s[4] for s in pages[0]) if len(pages) == 1 else None


def well_shared(placed):
    """Whether the placed sections' lists and switches take half their
    section's width at most, and no control stands alone under a row."""
    for section in placed:
        rows = section[5]
        if any(len(row) == 1 for row in rows[1:]):
            return False
        if any(cell(p)[0] in ("list", "switch") and cell(p)[1] > section[3] // 2 for row in rows for p in row):
            return False
    return True


def global_layout(others, velocity):
    """The Global page's sections: the settings' in a column at the left,
    some of them over the velocity section at the right, which takes the
    rest of the page down to its foot: its response curve (the one its
    "Velocity Curve" switch applies, the velocity source's, edited here as
    on the Modulation page) over the row of its two values. Of the ways to
    share the settings between the column (each as narrow as holds them)
    and the top of the right side, the one that leaves the least height
    beyond the sections' rows (none where the column's sections reach the
    page's foot), then the one that keeps their order best, then the largest
    curve; its spare height, if any, shared by the column's shelves."""
    best = None
    controls = layout_rows(velocity, INNER_W // 2, "the Global page") if velocity else []
    for mask in range(1 << len(others)):
        left = [s for i, s in enumerate(others) if not mask >> i & 1]
        top = [s for i, s in enumerate(others) if mask >> i & 1]
        if not left or (top and velocity is None):
            continue
        # The narrowest column that holds the column's sections.
        low, high = grid_up(INNER_W // 8) // GRID, (INNER_W - GRID - 2 * GLOBAL_CURVE_MIN_W) // GRID
        if packed_height(left, high * GRID) is None:
            continue
        while low < high:
            mid = (low + high) // 2
            if packed_height(left, mid * GRID) is None:
                low = mid + 1
            else:
                high = mid
        # (A column too narrow for its lists and switches to stand two to a
        # row, or leaving a control alone under a row, is widened.)
        while low <= high and not well_shared(pack_sections(left, low * GRID, INNER_H, fill=True)[0]):
            low += 1
        column_w = low * GRID
        right_w = INNER_W - column_w - GRID
        top_h = packed_height(top, right_w) if top else 0
        if low > high or top_h is None or top and not well_shared(pack_sections(top, right_w, INNER_H, fill=True)[0]):
            continue
        velocity_h = INNER_H - (top_h + GRID if top else 0)
        curve_h = velocity_h - SECTION_TITLE_H - sum(row_height(row) for row in controls) - GRID
        if velocity is not None and curve_h < GLOBAL_CURVE_MIN_W:
            continue
        column = pack_sections(left, column_w, INNER_H, fill=True)[0]
        shelf = pack_sections(top, right_w, INNER_H, fill=True)[0] if top else []
        spare = INNER_H - max(s[1] + s[4] for s in column) + natural_spare(column, left) + natural_spare(shelf, top)
        # (The sections read from the column's top down, then along the
        # top of the right side: how many pairs of them that puts out of
        # their order.)
        order = [i for i in range(len(others)) if not mask >> i & 1] + [i for i in range(len(others)) if mask >> i & 1]
        disorder = sum(1 for a in range(len(order)) for b in range(a + 1, len(order)) if order[a] > order[b])
        key = (spare, disorder, -right_w * curve_h)
        if best is None or key < best[0]:
            x = column_w + GRID
            for section in shelf:
                section[0] += x
            best = (key, stretch_shelves(column, INNER_H) + shelf, (x, INNER_H - velocity_h, right_w, velocity_h))
    # Or a band of two columns as high as each other, the sections in their
    # order, over the velocity section across the page.
    for k in range(1, len(others)):
        for first_w in range(grid_up(INNER_W // 8), INNER_W - grid_up(INNER_W // 8), GRID):
            first, second = exact(others[:k], first_w), exact(others[k:], INNER_W - first_w - GRID)
            if first is None or second is None or first[0] != second[0]:
                continue
            band_h = first[0]
            velocity_h = INNER_H - band_h - GRID
            curve_h = velocity_h - SECTION_TITLE_H - sum(row_height(row) for row in controls) - GRID
            if velocity is not None and curve_h < GLOBAL_CURVE_MIN_W:
                continue
            key = (0, 0, -INNER_W * curve_h)
            if best is None or key < best[0]:
                for section in second[1]:
                    section[0] += first_w + GRID
                best = (key, first[1] + second[1], (0, band_h + GRID, INNER_W, velocity_h))
    if best is None:
        raise SystemExit("the Global page's sections do not fit it")
    _, placed, (x, y, width, height) = best
    if velocity is not None:
        controls = layout_rows(velocity, width, "the Global page")
        curve_h = height - SECTION_TITLE_H - sum(row_height(row) for row in controls) - GRID
        curve = dict(screen("Velocity Curve", width - 2 * GRID, curve_h),
                     draw=lambda w, depth, x, y, width, height, prefix: curve_editor(w, depth, "Velo", x, y, width,
                                                                                     height))
        placed.append([x, y, "Velocity", width, height, Rows([[curve]] + controls)])
    return placed


def exact(sections, width):
    """The sections in shelves of the width, each as high as its rows and
    well shared (see well_shared): their height and places, or None."""
    if packed_height(sections, width) is None:
        return None
    placed = pack_sections(sections, width, INNER_H, fill=True)[0]
    if natural_spare(placed, sections) or not well_shared(placed):
        return None
    return max(s[1] + s[4] for s in placed), placed


# The sources whose response is a curve drawn in its editor beside the routes.
CURVE_SOURCES = {"Velo", "AT", "MW", "KBD", "MPE"}
# The Modulation page's sub-pages, each named for its first source: their
# sources (the mod wheel's curve and its value share one; the glide and the
# macros are the Global page's); the width of a shape screen and the least
# height of the routes' place under the sources' sections.
MOD_PAGES = [["LFO1"], ["LFO2"], ["Random1"], ["Random2"], ["Vibrato"], ["Tremolo"], ["Velo"], ["AT"],
             ["MW", "Modwheel"], ["KBD"], ["MPE"], ["Humanise"]]
MOD_SHAPE_W, ROUTES_MIN_H = 480, 64
