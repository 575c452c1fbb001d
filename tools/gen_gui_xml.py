#!/usr/bin/python3
"""Writes the product's editor GUI from the contents' host parameters.

Run from anywhere:  /usr/bin/python3 tools/gen_gui_xml.py
(Debian's Python 3 with its fontTools, which measures the texts in the
editor's Inter font). It reads orvella/resources/Orvella.xml
(written by tools/gen_contents_xml.py) and writes, under orvella/resources:

* Orvella_gui.xml: the editor's entry file (the preset database's
  instruments and the name of the real GUI file);
* gui_xml/Orvella_main.xml: the editor itself;
* bitmap/background_bmp/<set>/Placeholders/*.png: the nine pictures behind
  the four part places, one per layer kind pair, in each image set;
* bitmap/background_bmp/<set>/Browser/*.png and Banks/<pack>.png: the preset
  browser's icons and the factory packs' pictures.

The editor is one window of 1200 x 780: a header, a row of page tabs, the
pages and a keyboard strip under them; every host parameter of the contents
has a control on one page. A page's areas are made
of titled sections, one per module, on a grid of 8 px; an area whose sections
do not fit goes on in sub-pages named for what they hold, and the areas that
follow a type parameter (a synth part's engine, an insert slot's effect) show
the controls of the type that parameter selects. Continuous parameters are
soft knobs with their value text and unit under them, on/off switches show
their state's text, other lists are comboboxes; each control has its label,
in musicians' whole words, above it. Every text is measured in the editor's
font: one that does not fit stops the generator with its control's name.
"""

import colorsys
import copy
import math
import os
import functools
import re
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr, unescape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "orvella", "resources")
CONTENTS = os.path.join(RESOURCES, "Orvella.xml")
MAIN_FILE = "gui_xml/Orvella_main.xml"

WIDTH, HEIGHT = 1200, 780
# The header above every page (product name, preset toolbar, modulation
# source, output meters, CPU meter), the page tabs under it, the pages' area
# under the tabs and the keyboard strip at the bottom.
HEADER_H = 72
TABS_Y, TABS_H = 76, 24
PAGE_Y, PAGE_H = 104, 600
KEYS_Y, KEYS_H = 712, 60
# The pages' grid: every section and control sits on 8 px units of its page.
GRID = 8
# A page's room inside its margins; the layer pages' filter and insert slot
# columns; the halves of the pages of two modules; the chord generator's
# column beside the arpeggiator; the Modulation page's source buttons.
INNER_W, INNER_H = WIDTH - 2 * GRID, PAGE_H - 2 * GRID
FILTER_W, SLOT_W = 400, 384
HALF_W = (INNER_W - GRID) // 2 // GRID * GRID
CHORDS_W = 288
MOD_BUTTONS_Y = PAGE_H - 96
# The places of the widgets still to come: a function's editor, the
# arpeggiator's step lanes' editor, the output scope and spectrum (at
# least).
EDITOR_H, LANES_H = 200, 144
# The least height of the output's scope and spectrum under the master effects.
MASTER_SCOPE_H = 112
# A control's cell: its label above it (LABEL_H), then a knob (a main one or a
# secondary one) with its value text under it, or a switch or list of
# CONTROL_H; a row of cells leaves one unit under it.
LABEL_H, CONTROL_H, VALUE_H = 12, 20, 12
MAIN_KNOB, KNOB = 48, 32
LABEL_SIZE, VALUE_SIZE, TITLE_SIZE = 10, 9, 11
# The widest cell a label or value text may take before the generator refuses
# it, and the widest list.
MAX_CELL_W, MAX_LIST_W = 192, 256
SECTION_TITLE_H = 16
TAB_ROW_H = 16

COLOURS = {
    "panel": "FF2A2F36",
    "panel_dark": "FF1E2227",
    "text": "FFE4E7EB",
    "text_dim": "FF9AA3AD",
    "accent": "FFD8DCE0",
    "track": "FF202428",
    "tab": "FF353B43",
    # The marked lines of a spectrum's grid (its decades): a step over its other
    # lines, under the curves (its texts keep text_dim).
    "grid_mark": "FF4D545E",
    "tab_on": "FF5C7FA3",
    "layer_a": "FF3E6F8E",
    "layer_b": "FF8E5A3E",
    "layer_a_lit": "FF7FB6D9",
    "layer_b_lit": "FFD9A07F",
    "modulation": "FFE88723",
    "meter": "FF6FBF73",
    "meter_hot": "FFE0C341",
    "meter_clip": "FFE05A4A",
}
FONT = "Inter-Regular.ttf"
# The editor's icon font (tools/gen_icon_font.py), for the glyphs the code sets as texts.
ICON_FONT = "Quilvane.ttf"
# The installed file of that font (the build copies it into the bundle's
# fonts under the name above): its advances measure every text.
FONT_FILE = "/usr/share/fonts/opentype/inter/Inter-Regular.otf"


class Metrics:
    """Text widths in the editor's font, as the editor draws them: a text's
    size is its font's point height, the em (a value text's, its height, the
    ascent plus descent, is smaller: measured by the em it takes no less),
    each character takes its glyph's advance rounded up to whole pixels at
    the size it is drawn (the font has no kerning table the toolkit reads). A
    text's width is the widest it takes at any of the resolutions, in the
    editor's own pixels."""

    def __init__(self, path=FONT_FILE):
        from fontTools.ttLib import TTFont
        with TTFont(path) as font:
            self.cmap = font.getBestCmap()
            self.advances = {name: advance for name, (advance, _) in font["hmtx"].metrics.items()}
            self.units = font["head"].unitsPerEm
        self.cache = {}

    def width(self, text, size):
        key = (text, size)
        if key not in self.cache:
            advances = [self.advances[self.cmap.get(ord(c), ".notdef")] for c in text]
            self.cache[key] = max(sum(math.ceil(a * size * scale / self.units) for a in advances) / scale
                                  for scale in (w / WIDTH for _, _, w, _ in RESOLUTIONS))
        return self.cache[key]



class LazyMetrics:
    """The editor font's metrics, read at their first use: a tool that only
    reads this module's tables (the contents generator reads the modulation
    destinations) needs no font library."""

    def __init__(self):
        self.metrics = None

    def __getattr__(self, name):
        if self.metrics is None:
            self.metrics = Metrics()
        return getattr(self.metrics, name)


METRICS = LazyMetrics()


def fits(text, size, width, owner):
    """Stops the generator when the text does not fit its place whole."""
    needed = METRICS.width(text, size)
    if needed > width:
        raise SystemExit("%r of %s does not fit: %.1f px wide at %g px, its place %d px"
                         % (text, owner, needed, size, width))


def grid_up(pixels):
    return int(-(-pixels // GRID) * GRID)


# Musicians' words for the contents' names, whole words or phrases replaced
# by whole words, the longer first; a section title carries the words its
# controls share ("Amp Envelope", then "Attack").
SHORT_NAMES = [
    ("Key Tracking Amount", "Key Track"), ("Keyboard Tracking Amount", "Key Track"),
    ("Keyboard Tracking", "Key Track"), ("Key Tracking Freq", "Key Track Base"), ("Key Tracking", "Key Track"),
    ("KbdAmount", "Key Track"), ("Kbd Amount", "Key Track"), ("Kbd Tracking", "Key Track"),
    ("Velocity Scale Amount", "Velocity Scale"), ("Velocity Time Amount", "Velocity Time"),
    ("Keyboard Time Amount", "Key Time"), ("Keyboard Note", "Key Note"),
    ("Min Attack With Delay", "Attack After Delay"),
    ("High Pass Frequency", "Low Cut"), ("Low Pass Frequency", "High Cut"), ("HP Freq", "Low Cut"),
    ("LP Freq", "High Cut"), ("High Pass", "Low Cut"), ("Low Pass", "High Cut"),
    ("Cutoff Frequency", "Cutoff"), ("Dry/Wet", "Mix"), ("Time Multiplier", "Time Scale"),
    ("Retrig Behavior", "Retrigger"), ("Retrig", "Retrigger"), ("Reso", "Resonance"), ("Amt", "Amount"),
    ("Env", "Envelope"), ("Osc", "Oscillator"), ("Freq", "Frequency"), ("Vel", "Velocity"),
    ("Kbd", "Key"), ("Decay Time", "Decay"), ("Attack Time", "Attack"), ("Release Time", "Release"),
    ("Sustain Level", "Sustain"), ("Delay Time", "Delay"), ("ADSR Sustain", "Sustain"), ("Cntrl Src", "Control Source"),
]
# A phrase of the table stays one word while the controls are grouped by
# their labels' words.
BOUND = "\u00a0"
SHORT_PATTERNS = [(re.compile(r"(?<!\S)%s(?!\S)" % re.escape(words)), whole.replace(" ", BOUND))
                  for words, whole in SHORT_NAMES]


# The synthesizer engines' own abbreviations in the words a musician reads:
# each becomes whole words that still group the controls by module (the
# harmonic engine's "Form" values make its "Formant" section, its three
# partial layouts the "Selection", "Cluster" and "Shepard" ones).
ENGINE_WORDS = [
    ("Harm Count", "Partials"), ("Sel Effect", "Effect"), ("Sel Stereo", "Stereo Mode"),
    ("Amp Smoother", "Gain Smoothing"), ("Odd Even", "Odd/Even"), ("Rand Phase On", "Random Phase"),
    ("Form Section", "Formant Shift"), ("Form Depth", "Formant Depth"), ("Form AB", "Formant Blend"),
    ("Form A", "Formant Shape A"), ("Form B", "Formant Shape B"),
    ("Hi Pass On", "Formant Low Cut"), ("Lo Pass On", "Formant High Cut"),
    ("Partial Select FM", "Selection FM"), ("Partial Select Gain", "Selection Gain"),
    ("Partial Select", "Selection Centre"), ("Partial Window", "Selection Width"),
    ("Cluster DW", "Cluster Mix"), ("Cluster Select", "Cluster First Partial"), ("Cluster Window", "Cluster Count"),
    ("Shep Select", "Shepard Centre"), ("Shep Window", "Shepard Width"), ("Shep Phi", "Shepard Glide"),
    ("Shep Gain", "Shepard Gain"), ("Stereo Per Depth", "Stereo Periodic Depth"),
    ("KV Key Map", "Key/Velocity Octave"), ("KV Velocity Map", "Velocity Split"),
    ("Resonator Fc Coarse", "Resonator Tune"), ("Resonator Dry Wet", "Resonator Mix"),
    ("Pitch Drift ST", "Pitch Drift"), ("Freq Coeff", "Frequency Ratio"), ("Phase Dist", "Phase Distortion"),
    ("PD Amount", "Distortion Mod"), ("RM Amount", "Ring Mod"), ("PM Amount", "Phase Mod"),
    # The layer's transpose as the part's voices take it, and as the part does.
    ("Engine Layer Tuning", "Voice Transpose"), ("Layer Tuning", "Layer Transpose"),
]
ENGINE_PATTERNS = [(re.compile(r"(?<!\S)%s(?!\S)" % re.escape(words)), whole) for words, whole in ENGINE_WORDS]


def musicians_words(text, bound=False):
    for pattern, whole in ENGINE_PATTERNS:
        text = pattern.sub(whole, text)
    for pattern, whole in SHORT_PATTERNS:
        text = pattern.sub(whole, text)
    return text if bound else text.replace(BOUND, " ")


# What the editor's root paints under everything (its colour over black), and
# the colour a box that cannot be edited fills itself with unless given one
# (jucequilvanelib: ViewComp.cpp, ComponentColours.h).
ROOT_BACKGROUND = 0xEE2A2A2A
DISABLED_TINT = 0xD4555555


def over(upper, lower):
    """The opaque colour of `upper` (ARGB) drawn over the opaque `lower`: each
    channel plus the difference scaled by the alpha plus one, in 256ths, as
    the toolkit's OpenGL renderer blends (77,77,77 for the disabled tint over
    the root's background, in the captures of every page at 100 %; the
    software renderer blends that tint to 76)."""
    alpha = (upper >> 24) + 1
    channels = []
    for shift in (16, 8, 0):
        a, b = (upper >> shift) & 0xFF, (lower >> shift) & 0xFF
        channels.append(b + (((a - b) * alpha) >> 8))
    return "FF%02X%02X%02X" % tuple(channels)


# The root's background as it shows (over black), and a frame's disabled
# colour drawn over it.
ROOT_SHOWN = int(over(ROOT_BACKGROUND, 0xFF000000), 16)
FRAME_OVER_ROOT = over(DISABLED_TINT, ROOT_SHOWN)
# The holders that paint nothing of their own: their only attributes place
# and name them.
PLAIN_HOLDERS = ("smartcomponent", "draggable_modulation_container")
PLAIN_HOLDER_KEYS = {"title", "x", "y", "w", "h", "visible", "build-when-shown"}
# The editors that move themselves behind their siblings (toBack()) in their
# display state 0, and the slot that sets that state: the envelope editors
# (BasicMultiPointEnvelopEditor and its kinds) and the ADSR editor.
BEHIND_IN_STATE_0 = {"multisegment": "Status", "loopablemultisegment": "Status",
                     "regen-drawing_multisegment": "Status", "regen-drawing_loopablemultisegment": "Status",
                     "adsrenvelope": "adsrenvelope_status"}


# What in a slot's text the builder substitutes only as it builds: a signal's
# value ("$1"), and in the macro syntax a reference that no constant here gives
# (a loop's variable, a template's attribute, a built-in constant).
LATER_SUBSTITUTION = r"\$\{[^}]*\}|\$\w*"
# A constant whose text is known only then (one bound to a parameter, a
# built-in one).
UNKNOWN_TEXT = "\0"
# The string constants the builder itself gives, whatever the XML says.
BUILT_IN_STRING_CONSTANTS = ("PRODUCT_NAME", "__SKIN__", "__PROGRAM_DATA__", "BLOCK_IDX", "PARAM_IDX")
# The elements through which names come that this XML does not give: loops,
# conditions, "with" and array blocks, templates (their attributes become
# constants) and constants files. (A component read from another file, the
# tutorial layer, is read with it: its constants and connections are taken
# in as the builder takes them, see slot_name_patterns.)
UNSEEN_NAMES = {"for", "if", "with", "array", "replace", "group", "template", "attribute", "xmlfile"}


def included_file_text(name):
    """The text of a file that the editor's XML reads as a component
    (xmlfile_component), by its name as the builder takes it (relative to the
    resources): the text this generator writes for it, else the file in the
    resources, else None."""
    written = {TUTO_FILE: tutorial_gui}.get(name)
    if written is not None:
        return written()
    path = os.path.join(RESOURCES, name)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def slot_name_patterns(root, included=included_file_text, files=None):
    """The names of the slots the connections of the XML `root` reach, each as
    a pattern, with those of the files it reads as components
    (xmlfile_component, whose text `included` gives by the file's name, and
    theirs in turn): the builder builds such a file where it stands among the
    components, its first constants block joining the constants, and then
    connects its actions; the root's actions come after all its components.
    A file `included` cannot give, or whose name is known only as the
    builder runs, fails the check (SystemExit): its connections could reach
    any slot. Their text is substituted as the builder does it
    (SShared::Substitute) with the string constants known then, each
    expanded as it is defined, in the order of the XML (the first of a name
    holds): in the plain syntax wherever a name occurs (the whole text first,
    then each name, then the whole result again), in the macro syntax
    (syntax_version above 1, the root's: the builder refuses a file read with
    another) as "${name}", inner references first. What stays unknown until
    the build stands for any text, so that such a slot is taken to reach
    every slot whose name its known parts allow: a constant bound to a
    parameter or given by the builder, a signal's value, and in the macro
    syntax a reference no constant gives. In the plain syntax a name cannot
    be told from other text: a text that takes an unknown constant stands
    for any text as a whole, and while any of the files holds a loop, a
    template, a constants file or anything else that gives names it does not
    show (UNSEEN_NAMES, or string constants outside its first block), every
    slot stands for any slot. The name is the text before its arguments
    ("Press($1, 0)" names Press). `files`, when given, takes each
    xmlfile_component element read and the root of the file it reads."""
    import xml.etree.ElementTree as ET
    macro = int(root.get("syntax_version", "1")) > 1
    constants = {name: UNKNOWN_TEXT for name in BUILT_IN_STRING_CONSTANTS}

    def value(name):
        known = constants.get(name)
        # An inserted value is not searched again: one that could hold a
        # reference is taken as unknown.
        return UNKNOWN_TEXT if known is None or re.search(r"[${}]", known) else known

    def substituted(text):
        if macro:
            inner = re.compile(r"\$\{([^${}]*)\}")
            while inner.search(text):
                text = inner.sub(lambda m: value(m.group(1)), text)
            start = text.find("${")
            if start >= 0:  # a reference left open, or a name made of one
                end = text.rfind("}")
                text = text[:start] + UNKNOWN_TEXT + (text[end + 1:] if end > start else "")
            return text
        if text in constants:
            return constants[text]
        replaced, any_name = text, False
        for name in sorted(constants):
            if name in replaced:
                any_name = True
                replaced = replaced.replace(name, constants[name])
        if UNKNOWN_TEXT in replaced:
            return UNKNOWN_TEXT
        return constants.get(replaced, replaced) if any_name else text

    unseen = False
    patterns = []
    read = set()

    def build(root):
        nonlocal unseen
        own = root.find("constants")  # the builder reads the first
        unseen = unseen or any(
            e.tag in UNSEEN_NAMES or e.tag.startswith("template") or
            (e.tag == "constants" and e is not own and e.find(".//string") is not None) for e in root.iter())
        for block in [own] if own is not None else []:
            for e in block.iter("string"):
                name = e.get("name")
                if not name or name in constants:  # an empty name names nothing (the builder takes none)
                    continue
                fixed = e.get("value") is not None and e.get("param") is None
                text = substituted(e.get("value")) if fixed else UNKNOWN_TEXT
                constants[name] = UNKNOWN_TEXT if text.startswith("item_list(") else text
        for e in root.iter("xmlfile_component"):
            name = substituted(e.get("filename", ""))
            if not name or re.search("%s|%s" % (UNKNOWN_TEXT, LATER_SUBSTITUTION), name):
                raise SystemExit("the paint-order check cannot tell which file %r reads as a component: %r"
                                 % (e.get("title"), e.get("filename")))
            if name in read:  # a second reading registers its components' titles again, which the builder refuses
                continue
            read.add(name)
            text = included(name)
            if text is None:
                raise SystemExit("the paint-order check cannot read %s, which %r reads as a component"
                                 % (name, e.get("title")))
            file_root = ET.fromstring(text.encode("utf-8"))
            if files is not None:
                files[e] = file_root
            build(file_root)
        for e in root.iter():
            if not e.get("slot"):
                continue
            name = substituted(e.get("slot")).split("(")[0].strip()
            parts = re.split("(%s|%s)" % (UNKNOWN_TEXT, LATER_SUBSTITUTION), name)
            patterns.append(re.compile("".join(".*" if n % 2 else re.escape(part) for n, part in enumerate(parts))))

    build(root)
    return [re.compile(".*", re.S)] * len(patterns) if unseen else patterns


def frames_over_the_root(text, included=included_file_text):
    """The titles of the frames (boxes that cannot be edited, with no colour
    of their own for that) that lie on the root's own background alone: every
    holder around them paints nothing, and nothing before them in the order
    of painting covers any of their area but the other pages of a tabbed
    group that holds them (one page of a group shows at a time).

    The order of painting is taken as the order of the XML: a component is
    painted over its earlier siblings. A widget that moves itself in that
    order at run time breaks this: the envelope and curve editors call
    toBack() in their display state 0 (BEHIND_IN_STATE_0), and one that
    follows a frame and overlaps it, as a sibling of the frame or of one of
    its holders, would then go under that frame, opaque, and not show. So
    such a frame is left out while anything connects to the slot that sets
    the state of that editor's kind (whichever editor the connection
    reaches), or to a slot whose name may turn out to be it
    (slot_name_patterns, which takes in the files the XML reads as
    components, their text given by `included`). No page connects to those
    slots today.

    A file read as a component (xmlfile_component, the tutorial layer) is
    built where it stands, its components placed wherever the file puts
    them: it is taken as covering the whole window there, and as an editor
    that goes behind its siblings there when the file, or one it reads,
    holds one whose state is set. Its own frames are not chosen (the
    generator blends only the main file's)."""
    import xml.etree.ElementTree as ET
    root = ET.fromstring(text.encode("utf-8"))
    groups = {}
    actions = root.find("actions")
    for n, group in enumerate(actions.iter("tabbed_group") if actions is not None else ()):
        for controller in group.iter("controller"):
            if controller.get("component") is not None:
                groups[controller.get("component")] = n

    files = {}
    connected = slot_name_patterns(root, included, files)

    def goes_behind(e):
        if e in files:
            return any(goes_behind(o) for o in files[e].iter() if o is not files[e])
        slot = BEHIND_IN_STATE_0.get(e.tag)
        return slot is not None and any(pattern.fullmatch(slot) for pattern in connected)

    def plain(e):
        return (e.tag in PLAIN_HOLDERS and set(e.attrib) <= PLAIN_HOLDER_KEYS and
                all(c.get("w") is not None for c in e))

    placed = []  # (element, area, holders)

    def walk(parent, x0, y0, holders):
        for e in parent:
            if e in files:
                placed.append((e, (-math.inf, -math.inf, math.inf, math.inf), holders))
                continue
            if e.get("w") is None or e.get("h") is None:
                continue
            x, y = x0 + int(e.get("x", 0)), y0 + int(e.get("y", 0))
            area = (x, y, x + int(e.get("w")), y + int(e.get("h")))
            placed.append((e, area, holders))
            walk(e, x, y, holders + [e])

    walk(root.find("components"), 0, 0, [])

    def meet(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

    found = set()
    for i, (e, area, holders) in enumerate(placed):
        if not (e.tag == "textbox" and e.get("editable") == "false" and e.get("disable-color") is None and
                e.get("title", "").endswith(" Frame") and not list(e)):
            continue
        if not all(plain(h) for h in holders):
            continue
        # The pages a tabbed group shows instead of one that holds the frame.
        others = set()
        for h in holders:
            if h.get("title") in groups:
                others |= {id(o) for o, _, _ in placed
                           if groups.get(o.get("title")) == groups[h.get("title")] and o is not h}
        inside = {id(h) for h in holders}

        # A later editor that goes behind its siblings goes under the frame
        # when they hold the frame: its holder is one of the frame's.
        def under_when_behind(o, a, hs):
            return goes_behind(o) and meet(area, a) and (id(hs[-1]) in inside if hs else True)

        if all(not meet(area, a) or id(o) in inside or plain(o) or id(o) in others or
               any(id(h) in others for h in hs) for o, a, hs in placed[:i]) and \
                not any(under_when_behind(o, a, hs) for o, a, hs in placed[i + 1:]):
            found.add(e.get("title"))
    return found


def opaque_frames_over_the_root(text):
    """The frames on the root's background alone filled with their disabled
    colour already drawn over it, so that the root's background need not show
    through them. The colour is the OpenGL renderer's blend, so the pixels
    stay the same only where that renderer draws the frame's pixels whole:
    the insides at 100 %. Pixels a frame's outline covers partly come out one
    level lighter per channel (a translucent colour at partial coverage
    blends a little lighter than its opaque result): at 100 % the corners'
    pixels of the top row, at 90 % and 75 % also whole columns of frame
    edges and the bottom corners. The software renderer (no OpenGL 2, or a
    component's snapshot) blended the tint to 76 inside, so there every
    inside pixel now reads a level lighter, 77 as on OpenGL, and at the
    scaled sizes edge pixels differ by up to four levels."""
    titles = frames_over_the_root(text)
    lines = text.split("\n")
    named = {}  # line number: the title of the box it starts
    for n, line in enumerate(lines):
        start = line.find('<textbox title="')
        if start >= 0:
            named[n] = unescape(line[start + 16:line.index('"', start + 16)], {"&quot;": '"'})
    # A chosen title must be one box's, or its line may be another box's.
    seen = [t for t in named.values() if t in titles]
    twice = sorted({t for t in seen if seen.count(t) > 1})
    if twice:
        raise SystemExit("chosen frames' titles on more than one box: " + ", ".join(twice[:5]))
    for n, title in named.items():
        line = lines[n]
        if title in titles:
            if not line.endswith('"/>'):
                raise SystemExit("a frame's line is not one element: " + title)
            lines[n] = line[:-2] + ' disable-color="%s"/>' % FRAME_OVER_ROOT
            titles.discard(title)
    if titles:
        raise SystemExit("frames not found in the text: " + ", ".join(sorted(titles)[:5]))
    return "\n".join(lines)


def opaque_box(colour, opaque=True):
    """The attributes that make a box that cannot be edited fill itself with
    its own colour instead of the translucent disabled colour: for the backs
    of overlays and popups."""
    return [("disable-color", COLOURS[colour])] if opaque else []


# The resolutions: name, image set, size. The editor is laid out at "100%";
# the larger sizes draw the pictures of the double-size image set.
# A first opening takes the largest one up to "100%" that fits the display.
RESOLUTIONS = [("75%", "100%", 900, 585), ("90%", "100%", 1080, 702), ("100%", "100%", 1200, 780),
               ("125%", "200%", 1500, 975), ("150%", "200%", 1800, 1170), ("200%", "200%", 2400, 1560)]
# The editor's size, a parameter of the contents.
SIZE_PARAM = "GUI Size"
# The height of a menu's text: the editor's larger texts' size.
MENU_TEXT_H = 13
IMAGE_SETS = {"100%": 1, "200%": 2}
# The resolution the editor is laid out at.
REFERENCE_RESOLUTION = "100%"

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
        # the tab buttons a modulation drag resting on opens their page with
        self.drag_targets = set()
        # (synth part, detune control, the note shown instead)
        self.unison_detune = []
        # The sample browsers' overlays the Parts page lays over itself:
        # (title, sample-path parameters, slot parameter or None, instrument).
        self.sample_browsers = []
        self.wavetable_browsers = []
        # The areas (by their grids' prefixes) whose like sections show one at
        # a time, the one a parameter chooses: the sections' title pattern
        # and the parameter; and the placed sections that stand for them.
        self.follows = {}
        self.followed = {}
        # The page's accent: its section titles' colour and its knobs' rings'.
        self.title_colour = "text"
        self.ring_colour = "accent"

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

    def control(self, depth, param, x, y, prefix):
        """A labelled control of the parameter in its cell at (x, y) (see
        cell()): a knob with its value text under it, a switch showing its
        state's text, or a list showing the named step."""
        kind, width, height = cell(param)
        if "synced" in param:
            return self.rate_in_force(depth, param, x, y, width, height, prefix)
        if kind == "screen" and "draw" in param:
            return param["draw"](self, depth, x, y, width, height, prefix)
        if kind == "screen":
            return widget_place(self, depth, "%s %s" % (prefix, param["screen"]), x, y, width, height, param["screen"])
        self.label(depth, prefix + " " + param["display"] + " Label", x, y, width, LABEL_H, param["short"],
                   LABEL_SIZE)
        title = self.unique(param["display"])
        cy = y + LABEL_H
        if kind == "switch":
            self.add(depth, "<buttoncontrolled%s/>" % attrs([
                ("title", title), ("x", x), ("y", cy), ("w", width), ("h", CONTROL_H), ("param", param["name"]),
                ("text", param["items"][0]), ("text-active", param["items"][1]), ("text-font", FONT),
                ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text_dim"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["track"]),
                ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
        elif kind == "list":
            self.add(depth, "<combobox%s/>" % attrs([
                ("title", title), ("x", x), ("y", cy), ("w", width), ("h", CONTROL_H), ("param", param["name"]),
                ("header-name", param["display"]), ("text-font", FONT), ("text-fontsize", VALUE_SIZE),
                ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))
        elif kind == "readout":
            self.panel(depth, title + " Box", x, cy, width, CONTROL_H, "track")
            self.add(depth, "<paramtext%s/>" % attrs([
                ("title", title), ("x", x), ("y", cy + (CONTROL_H - VALUE_H) // 2), ("w", width), ("h", VALUE_H),
                ("param", param["name"]), ("unit", "true"), ("text-font", FONT), ("font-size", VALUE_SIZE),
                ("text-color", COLOURS["text_dim"]), ("tooltip", STORED_ONLY_TIP)]))
        else:
            size = MAIN_KNOB if kind == "main" else KNOB
            kx = x + (width - size) // 2
            self.knob(depth, param["name"], title, kx, cy, size)
            self.add(depth, "<paramtext%s/>" % attrs([
                ("title", self.unique(title + " Value")), ("x", x), ("y", cy + size), ("w", width),
                ("h", VALUE_H), ("param", param["name"]), ("unit", "true"), ("text-font", FONT),
                ("font-size", VALUE_SIZE), ("text-color", COLOURS["text"])]))
            detune = UNISON_DETUNE.match(param["name"])
            if detune:
                off = self.label(depth, title + " Off", x, cy, width, size, UNISON_OFF, VALUE_SIZE, justify="c")
                self.unison_detune.append((int(detune.group(1)), title, off))
        self.bound.add(param["name"])
        return title

    def rate_in_force(self, depth, param, x, y, width, height, prefix):
        """The free rate's control and its synced twin's in one cell, each on
        a page of its own: the tempo sync switch shows the one in force."""
        free = free_rate(param)
        pages = []
        for twin, text in rate_steps(param):
            twin = free if twin["name"] == free["name"] else dict(twin, short=param["short"])
            page = self.unique("%s %s %s Rate" % (prefix, free["display"], text))
            pages.append(page)
            self.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y), ("w", width),
                                                          ("h", height)]))
            own_w = cell(twin)[1]
            self.control(depth + 1, twin, (width - own_w) // 2, 0, prefix)
            self.add(depth, "</smartcomponent>")
        self.tabbed_group(prefix + " " + free["display"] + " In Force", None, pages, param=param["sync"])
        return pages[0]

    def knob(self, depth, name, title, x, y, size):
        """A soft knob of the parameter; a modulation destination's shows and
        edits the chosen source's amount on its ring."""
        look = [("title", title), ("x", x), ("y", y), ("w", size), ("h", size), ("param", name),
                ("radius", 0.9), ("ring-thickness", 0.3), ("bg-color", COLOURS["track"]),
                ("fg-color", COLOURS[self.ring_colour]), ("center-color", COLOURS["panel_dark"])]
        if name not in MOD_DESTINATION_OF:
            self.add(depth, "<softknob%s/>" % attrs(look))
            return
        destination = MOD_DESTINATION_OF[name]
        self.drop_destination(depth, title, destination, x, y, size, size)
        look = [("x", 0), ("y", 0)] + [pair for pair in look if pair[0] not in ("x", "y")]
        self.add(depth + 1, "<softknob%s>" % attrs(look + [
            ("type", "modulation"), ("mod-color", COLOURS["modulation"]), ("tooltip", MOD_TOOLTIP)]))
        self.mod_params(depth + 2, destination)
        self.add(depth + 1, "</softknob>")
        self.add(depth, "</modulation_drag_dest>")
        self.mod_destinations.setdefault(destination, []).append(title)

    def drop_destination(self, depth, title, destination, x, y, w, h):
        """Opens the drop destination of a matrix destination around its
        control (at the destination's place; the control at 0, 0 in it)."""
        self.add(depth, "<modulation_drag_dest%s>" % attrs([
            ("title", self.unique(title + " Drop")), ("x", x), ("y", y), ("w", w), ("h", h),
            ("dest-index", destination), ("source-editor-name", SOURCE_EDITOR)]))

    def mod_destination_bar(self, depth, name, title, x, y, w, h, vertical=False):
        """A bar that is a modulation destination: while a source is chosen it
        shows and edits that source's amount on it."""
        destination = MOD_DESTINATION_OF[name]
        self.drop_destination(depth, title, destination, x, y, w, h)
        self.add(depth + 1, "<softbar%s>" % attrs([
            ("title", title), ("x", 0), ("y", 0), ("w", w), ("h", h), ("param", name), ("type", "modulation"),
            ("horizontal", 0 if vertical else 1), ("bg-color", COLOURS["track"]),
            ("fg-color", COLOURS[self.ring_colour]),
            ("mod-color", COLOURS["modulation"]), ("tooltip", MOD_TOOLTIP)]))
        self.mod_params(depth + 2, destination)
        self.add(depth + 1, "</softbar>")
        self.add(depth, "</modulation_drag_dest>")
        self.mod_destinations.setdefault(destination, []).append(title)

    def mod_params(self, depth, destination):
        """A destination's amount of the chosen source, and that source's
        on/off switch of it: a source that is switched off shows as inactive."""
        self.add(depth, '<multiple_params%s/>' % attrs([("param", mod_amount(0, destination)),
                                                        ("title", "mod-amount")]))
        self.add(depth, '<multiple_params%s/>' % attrs([("param", mod_activated(0, destination)),
                                                        ("title", "mod-activated")]))

    def tab_buttons(self, depth, prefix, texts, x, y, w, h, size=10):
        """A row of page buttons; their names."""
        names = []
        step = max(24, min(w // max(1, len(texts)), 110))
        for i, text in enumerate(texts):
            name = self.unique(prefix + " Tab " + str(i + 1))
            self.drag_targets.add(name)
            self.add(depth, "<modulation-drag-target%s/>" % attrs([
                ("title", name), ("x", x + i * step), ("y", y), ("w", step - 3), ("h", h), ("text", text),
                ("text-font", FONT), ("text-fontsize", size), ("text-color", COLOURS["text_dim"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
                ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
            names.append(name)
        return names

    def tabbed_group(self, name, buttons, pages, param=None):
        group = self.unique(name + " Group")
        lines = ['<tabbed_group title=%s>' % quoteattr(group)]
        if param is not None:
            lines.append('  <default param=%s idx="0"/>' % quoteattr(param))
        for i, page in enumerate(pages):
            button = buttons[i] if buttons else None
            lines.append("  <controller%s/>" % attrs([("control", button), ("component", page)]))
        if param is None:
            lines.append('  <default idx="0"/>')
        lines.append("</tabbed_group>")
        # A modulation drag resting on a tab shows its page.
        for i, button in enumerate(buttons or []):
            if button in self.drag_targets:
                lines.append('<connect%s/>' % attrs([("signal", "IsDraggedOverByASource"), ("src", button),
                                                     ("slot", "ShowPage%d" % i), ("dest", group)]))
        self.actions += lines

    def grid(self, depth, prefix, params, x, y, w, h, title=None, stretch=False, fit=False, groups=None):
        """The controls in the area as titled sections, one per module (the
        controls whose labels begin with the same words, which become the
        section's title); when they do not all fit, sub-pages named for the
        sections they hold. The rarely used values go to the last sub-pages,
        "More". With stretch, a page's sections share its whole area and
        their controls spread over them; with fit as well, the sections
        share its width only and are as high as their controls. Groups, when
        given, are the modules' (title, params) in their order instead of
        the one of the title. The height taken from the area's top."""
        sections, more, merged = [], [], []
        for group_title, group in groups or [(title or "Main", params)]:
            rare = [p for p in group if is_rare(p)]
            common = [p for p in group if not is_rare(p)]
            if not common:
                common, rare = rare, []
            # The module's sections with its rare values among the others,
            # their labels from the same words (a module without rare values
            # has the same sections there).
            merged += with_screens(modules([dict(p) for p in group], group_title))
            sections += with_screens(modules(common, group_title))
            more += modules(rare, group_title) if rare else []
        if prefix in self.follows:
            sections, merged = self.folded(prefix, sections), self.folded(prefix, merged)

        def pack(placed_sections, height):
            pages = pack_sections(placed_sections, w, height, fill=stretch)
            return [stretch_shelves(page, height) for page in pages] if stretch and not fit else pages

        def used(pages):
            return max(s[1] + s[4] for placed in pages for s in placed)
        # Rare values that fit beside or under the others on their pages go
        # there (see rare_placed): a sub-page of a few values would leave its
        # area empty. (Fitted sections keep the room under them for what
        # follows.)
        common_sections, rare_sections = sections, more
        if more and not fit:
            sections, more = rare_placed(common_sections, rare_sections, merged, w, h)
        pages = pack(sections, h)
        if len(pages) == 1 and not more:
            self.sections(depth, prefix, pages[0], x, y, spread=stretch)
            return used(pages) if fit else h
        # The tabs take rows of their own above the pages.
        tabs_h = TAB_ROW_H
        while True:
            if rare_sections and not fit:
                sections, more = rare_placed(common_sections, rare_sections, merged, w, h - tabs_h)
            pages = pack(sections, h - tabs_h)
            more_pages = pack(more_titled(more, sections), h - tabs_h) if more else []
            # (The rare values' pages are named for their sections where that
            # takes no row of tabs more.)
            texts = page_names(pages, more_pages, w)
            if tab_places(texts, w, prefix)[1] > tab_places(page_names(pages, more_pages, w, True), w, prefix)[1]:
                texts = page_names(pages, more_pages, w, True)
            places, needed = tab_places(texts, w, prefix)
            if needed <= tabs_h:
                break
            tabs_h = needed
        buttons = self.page_tabs(depth, prefix + " Pages", texts, places, x, y)
        names = []
        # Fitted sub-pages are as high as the highest one's sections.
        pages_h = used(pages + more_pages) if fit else h - tabs_h
        for n, placed in enumerate(pages + more_pages):
            page = self.unique(prefix + " Page " + str(n + 1))
            names.append(page)
            self.add(depth, "<smartcomponent%s>" % attrs([
                ("title", page), ("x", x), ("y", y + tabs_h), ("w", w), ("h", pages_h)]))
            self.sections(depth + 1, prefix, placed, 0, 0, spread=stretch)
            self.add(depth, "</smartcomponent>")
        self.tabbed_group(prefix + " Pages", buttons, names)
        return tabs_h + pages_h

    def folded(self, prefix, sections):
        """The sections with the like ones the area follows (see follows) in
        the place of the first, which stands for them all under the common
        words of their titles."""
        pattern, param = self.follows[prefix]
        alike = [(t, ps) for t, ps in sections if pattern.search(t)]
        if len(alike) < 2:
            return sections
        title = " ".join(common_words([{"display": t} for t, _ in alike])) or alike[0][0]
        self.followed[(prefix, title)] = (param, alike)
        at = next(i for i, (t, _) in enumerate(sections) if pattern.search(t))
        rest = [(t, ps) for t, ps in sections if not pattern.search(t)]
        return rest[:at] + [(title, alike[0][1])] + rest[at:]

    def page_tabs(self, depth, prefix, texts, places, x, y):
        """The sub-page buttons at their places (see tab_places); their names."""
        names = []
        for i, (text, (tx, ty, tw)) in enumerate(zip(texts, places)):
            name = self.unique(prefix + " Tab " + str(i + 1))
            self.drag_targets.add(name)
            self.add(depth, "<modulation-drag-target%s/>" % attrs([
                ("title", name), ("x", x + tx), ("y", y + ty), ("w", tw), ("h", TAB_ROW_H - 2), ("text", text),
                ("text-font", FONT), ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text_dim"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
                ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3)]))
            names.append(name)
        return names

    def sections(self, depth, prefix, placed, x, y, spread=False):
        """Placed sections (see pack_sections): each a titled frame holding its
        rows of controls from its title down (with spread, each row's cells
        share its width, and the rows what is left of its height, a share
        under each, on the grid)."""
        for sx, sy, title, sw, sh, rows in placed:
            if (prefix, title) in self.followed:
                param, alike = self.followed[(prefix, title)]
                pages = []
                for alike_title, params in alike:
                    page = self.unique("%s %s Page" % (prefix, alike_title))
                    pages.append(page)
                    self.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x + sx), ("y", y + sy),
                                                                ("w", sw), ("h", sh)]))
                    alike_rows = layout_rows(params, sw, "its place")
                    if len(alike_rows) != len(rows):
                        raise SystemExit("the section %r does not fit one page" % alike_title)
                    self.sections(depth + 1, prefix, [(0, 0, alike_title, sw, sh, alike_rows)], 0, 0, spread)
                    self.add(depth, "</smartcomponent>")
                self.tabbed_group("%s %s" % (prefix, title), None, pages, param=param)
                continue
            name = self.unique("%s %s Section" % (prefix, title))
            self.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x + sx), ("y", y + sy), ("w", sw),
                                                        ("h", sh)]))
            self.panel(depth + 1, name, 0, 0, sw, sh)
            fits(title, TITLE_SIZE, sw - 2 * GRID, "the section of " + prefix)
            self.label(depth + 1, name + " Title", GRID, 2, sw - 2 * GRID, SECTION_TITLE_H - 2, title, TITLE_SIZE,
                       self.title_colour)
            # Spread rows begin under the title; what is left of the height
            # goes under them, a share each.
            row_gap = 0
            if spread:
                spare = sh - SECTION_TITLE_H - sum(row_height(row) for row in rows)
                row_gap = spare // len(rows) // GRID * GRID
            # The side editor fills its column down to the first row under
            # it, or to the section's foot.
            beside = getattr(rows, "beside", 0)
            if side_width(rows):
                under = SECTION_TITLE_H + sum(row_height(row) + row_gap for row in rows[:beside])
                bottom = under if beside < len(rows) else sh
                self.control(depth + 1, dict(rows.side, h=bottom - SECTION_TITLE_H - GRID), GRID, SECTION_TITLE_H,
                             prefix)
            cy = SECTION_TITLE_H
            for k, row in enumerate(rows):
                left = side_width(rows) if k < beside else 0
                gap = 0
                if spread:
                    spare = sw - GRID - left - sum(cell(param)[1] + GRID for param in row)
                    gap = spare // (len(row) + 1) // GRID * GRID
                cx = GRID + left + gap
                for param in row:
                    self.control(depth + 1, param, cx, cy, prefix)
                    cx += cell(param)[1] + GRID + gap
                cy += row_height(row) + row_gap
            self.add(depth, "</smartcomponent>")

    def typed(self, depth, prefix, type_param, variants, x, y, w, h, screen=None, empty="%s: nothing to set",
              stretch=False, tops=None, screens=None, sides=None, empties=None):
        """One page per value of the type parameter, each with its controls
        (under the place of the screen, its title and height, when the type's
        values have one); a value without controls says `empty` (of its
        name) in the middle of its area. `tops` maps a value's text to a
        strip above its controls: its height and what draws it (depth,
        page, width); `sides` to a column left of them: its width and what
        draws it (depth, page, width, height). `screens` maps a value's text to
        what draws its screen (depth, page, width, height) in the place of the
        empty one; `empties` a value without controls to what draws its
        area (depth, page, width, height) instead of the note."""
        pages = []
        for text, params in variants:
            page = self.unique(prefix + " " + text)
            pages.append(page)
            self.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", y), ("w", w), ("h", h)]))
            if tops and text in tops:
                top_h, draw = tops[text]
                draw(depth + 1, page, w)
                self.add(depth + 1, "<smartcomponent%s>" % attrs([
                    ("title", self.unique(page + " Controls")), ("x", 0), ("y", top_h), ("w", w), ("h", h - top_h)]))
                depth, h = depth + 1, h - top_h
            if sides and text in sides:
                side_w, draw = sides[text]
                draw(depth + 1, page, side_w, h)
                self.add(depth + 1, "<smartcomponent%s>" % attrs([
                    ("title", self.unique(page + " Controls")), ("x", side_w), ("y", 0), ("w", w - side_w),
                    ("h", h)]))
                depth, w = depth + 1, w - side_w
            if params and screen and screens and text in screens:
                screens[text](depth + 1, page, w, screen[1])
                self.grid(depth + 1, page, params, 0, screen[1] + GRID, w, h - screen[1] - GRID, text, stretch)
            elif params and screen:
                widget_place(self, depth + 1, page + " " + screen[0], 0, 0, w, screen[1], text + " " + screen[0])
                self.grid(depth + 1, page, params, 0, screen[1] + GRID, w, h - screen[1] - GRID, text, stretch)
            elif params:
                self.grid(depth + 1, page, params, 0, 0, w, h, text, stretch)
            elif empties and text in empties:
                empties[text](depth + 1, page, w, h)
            else:
                self.panel(depth + 1, page + " Empty", 0, 0, w, h, "panel_dark")
                note = empty % text if "%s" in empty else empty
                fits(note, 11, w - 2 * GRID, page)
                self.label(depth + 1, page + " Empty Note", GRID, h // 2 - 10, w - 2 * GRID, 20, note, 11,
                           justify="c")
            if sides and text in sides:
                self.add(depth, "</smartcomponent>")
                depth, w = depth - 1, w + sides[text][0]
            if tops and text in tops:
                self.add(depth, "</smartcomponent>")
                depth, h = depth - 1, h + tops[text][0]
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
# An ADSR editor stands beside its envelope's knobs, as high as their rows:
# its four time stages each as wide as a curve handle (50 px) and its curve at
# least twice as high as one.
ADSR_EDITOR_WIDTHS, ADSR_EDITOR_H = (200, 184, 168, 160), 104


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


def fitted_height(params, width, height, title=None, groups=None):
    """The height the controls' sections take when they share the width and
    are as high as their controls (Writer.grid with fit), at most the
    height; the controls are left as they were."""
    groups = [(t, copy.deepcopy(g)) for t, g in groups] if groups else None
    return Writer().grid(0, "Measure", copy.deepcopy(params), 0, 0, width, height, title, True, True, groups)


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


def source_title(source):
    """A modulation source's section title: its contents name's words."""
    return {"LFO1": "LFO 1", "LFO2": "LFO 2", "Random1": "Random 1", "Random2": "Random 2", "Velo": "Velocity",
            "AT": "Aftertouch", "MW": "Mod Wheel", "KBD": "Keyboard", "Humanise": "Humanize",
            "Glider": "Glide", "Modwheel": "Wheel"}.get(source, source)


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
HARMONIC_BAR = "FF6FD3C0"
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
WAVETABLE_HIGHLIGHT = "FFF0A040"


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


# The wavetable library's place below the sample root: its own folder in the
# factory and user groups, beside the sample banks.
WAVETABLE_SUBFOLDER = "Wavetables"
WAVETABLE_DEFAULT_BANK = "Basic"
WAVETABLE_DEFAULT = "Basic Shapes.wav"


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
    bottom = PAGE_H - 4 * GRID
    buttons = [("_ImportFile", "Import file...", 2 * GRID), ("_ImportFolder", "Import folder...", 18 * GRID),
               ("_Close", "Close", WIDTH - 14 * GRID)]
    for suffix, text, bx in buttons:
        w.names.add(browser + suffix)
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", browser + suffix), ("x", bx), ("y", bottom), ("w", 12 * GRID), ("h", 22), ("text", text),
            ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</wavetablebrowser>")
    navigator = w.unique(browser + " Files")
    w.add(depth, "<file_navigator%s/>" % attrs([
        ("title", navigator), ("x", 0), ("y", 0), ("w", 1), ("h", 1), ("visible", "false"),
        ("wildcard", "*.wav;*.aif;*.aiff")]))
    for signal, slot, src, dest in (("OpenFileNavigator", "OpenFileBrowser", browser, navigator),
                                    ("OpenFolderNavigator", "OpenFolderBrowser", browser, navigator),
                                    ("FileChanged", "AddFile", navigator, browser),
                                    ("FolderChanged", "AddFolder", navigator, browser)):
        w.actions.append('<connect signal="%s" src=%s slot="%s" dest=%s/>' % (signal, quoteattr(src), slot,
                                                                              quoteattr(dest)))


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
SAMPLE_MODULES = [("Pitch", r"_(Coarse|Fine|PitchRandom|SFZVoicePlayer_LayerTuning|TuningMode|KeyboardOffset)$"),
                  ("Playback", r"_Layer\d_ConfGainComp$"),
                  ("Amp", r"_SFZVoicePlayer_Amp(Attack|Decay|Sustain|Release)$"), ("EQ", r"_EQ\d_"),
                  ("Filter", r"_(BipolarFilter_|Filter(Cutoff|Res|Attack|Decay|Sustain|Release|VelTrack)$|"
                             r"EnvFilterAmount$)"),
                  ("Amp Envelope", r"_VCAEnv_(DelayTime|Attack|Decay|ADSR_Sustain|Release|NaturalRelease|OutState|"
                                   r"OutStatePhase|ADSR_(HardRetrig|ConfRetrigBehavior|ADRMode|ReleaseLink)|"
                                   r"ReleaseMode)$"),
                  ("Amp Envelope Scaling", r"_VCAEnv_"),
                  ("Layer", r"_(Layer\d_|LayerMix|LayerTremolo)|^MultiSample\d_LayerTuning$")]
SAMPLE_LABELS = {"_SFZVoicePlayer_LayerTuning": "Voice Transpose", "_LayerTuning": "Layer Transpose",
                 "_EnvFilterAmount": "Filter Envelope", "_SampleStartRandAmount": "Start Random",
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


# The levels of the engine's output, left and right, above every page: the
# bar turns yellow from -6 dB and red at full scale; the peak stays a moment.
# Beside each bar its clip light, which stays lit after the level reached
# full scale until a click clears it, and the highest peak in dB, which shows
# a new lower peak 1.5 s after the last one.
METER_PARAMS = [("L", "VU_LevelLeft"), ("R", "VU_LevelRight")]
METER_W, CLIP_W = 150, 10
PEAK_X, PEAK_W = 1048, 48


def output_meters(w, depth, x, y):
    w.label(depth, "Output Meters Label", x, y, 180, 14, "Output", 10)
    w.label(depth, "Output Peak Label", PEAK_X, y, PEAK_W, 14, "Peak", 10)
    for i, (side, param) in enumerate(METER_PARAMS):
        my = y + 16 + i * 12
        w.label(depth, "Output Meter %s Label" % side, x, my - 2, 12, 12, side, 9)
        title = w.unique("Output Meter " + side)
        w.add(depth, "<softvumeter%s>" % attrs([
            ("title", title), ("x", x + 14), ("y", my), ("w", METER_W), ("h", 8), ("param", param),
            ("horizontal", 1), ("release-time", 600), ("peak-hold-time", 800), ("peak-cursor-size", 2),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["meter"]), ("separation-thickness", 0)]))
        w.add(depth + 1, '<optionalcolor%s/>' % attrs([("threshold", -6), ("color", COLOURS["meter_hot"])]))
        w.add(depth + 1, '<optionalclippingcolor%s/>' % attrs([("threshold", 0), ("color", COLOURS["meter_clip"])]))
        w.add(depth, "</softvumeter>")
        w.add(depth, "<vumeterclip%s>" % attrs([
            ("title", w.unique("Output Clip " + side)), ("x", x + 14 + METER_W + 4), ("y", my), ("w", CLIP_W),
            ("h", 8), ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["meter_clip"]),
            ("rounded-corners-size", 2), ("tooltip", "Clipped: click to clear")]))
        w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", param), ("title", "Peak")]))
        w.add(depth, "</vumeterclip>")
        w.add(depth, "<vumeterpeak%s/>" % attrs([
            ("title", w.unique("Output Peak " + side)), ("x", PEAK_X), ("y", my - 2), ("w", PEAK_W), ("h", 12),
            ("param", param), ("reset-time", 1500), ("text", "-inf"), ("text-font", FONT), ("text-fontsize", 9),
            ("text-color", COLOURS["text"]), ("text-justify", "r")]))


# The engine's load as a whole percentage, while voices are added.
def cpu_meter(w, depth, x, y):
    w.label(depth, "CPU Meter Label", x, y, 80, 14, "CPU", 10)
    w.add(depth, "<cpumeter%s/>" % attrs([
        ("title", w.unique("CPU Meter")), ("x", x), ("y", y + 16), ("w", 80), ("h", 24), ("param", "CPU"),
        ("text", "0%"), ("text-font", FONT), ("text-fontsize", 16), ("text-color", COLOURS["text"]),
        ("text-justify", "l")]))


# The modulation manager: the source chosen in the header's list or with a
# source button of the Modulation page shows its amounts on the destination
# bars of every page, where a drag sets them.
def modulation_source_choice(w, depth, x, y):
    w.label(depth, "Modulation Source Label", x, y, 200, 14, "Modulation source (drag a control to set)", 10)
    w.add(depth, "<combobox%s/>" % attrs([
        ("title", w.unique("Modulation Source")), ("x", x), ("y", y + 16), ("w", 200), ("h", 20),
        ("param", MOD_SOURCE_PARAM), ("header-name", read_display_name(MOD_SOURCE_PARAM)), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"])]))


def modulation_source_buttons(w, depth, x, y, width, height):
    texts = read_source_names()
    per_row = (len(texts) + 2) // 3
    step = width // per_row
    w.label(depth, "Modulation Assign Label", x, y, width, 12, "Modulate with", 9)
    for i, text in enumerate(texts):
        title = w.unique("Modulation Source Button %d" % (i + 1))
        fits(text, 9, step - GRID, title)
        w.add(depth, "<buttoncontrolled%s>" % attrs([
            ("title", title), ("x", x + (i % per_row) * step), ("y", y + 16 + (i // per_row) * 24),
            ("w", step - 4), ("h", 20), ("param", MOD_SOURCE_PARAM), ("text", text), ("text-font", FONT),
            ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["modulation"]), ("rounded-corners-size", 3)]))
        w.mod_source_titles.append(title)
        drag_source(w, depth + 1, i, title, text, 0, 0, step - 4, 20)
        w.add(depth, "</buttoncontrolled>")


def drag_source(w, depth, source, button, text, x, y, width, height):
    """The drag source over the whole of a source's button: a click or the
    start of a drag chooses the source (the button's own choice, so both
    show one amount), a drag carries it to a destination, a rest opens the
    destination editor beside it. What travels with the pointer is the
    source's name in its colour."""
    drag = w.unique(button + " Drag")
    w.add(depth, "<modulation_drag_source%s>" % attrs([
        ("title", drag), ("x", x), ("y", y), ("w", width), ("h", height), ("source-index", source),
        ("destination-editor-name", DESTINATION_EDITOR),
        # (A button takes the pointer only where it paints: all but clear.)
        ("bg-color", "01000000"), ("bg-active-color", "01000000"),
        ("tooltip", "Drag %s onto a control to modulate it" % text)]))
    w.add(depth + 1, "<modulation_drag_source_display%s>" % attrs([
        ("title", w.unique(drag + " Display")), ("x", 0), ("y", 0), ("w", width), ("h", height)]))
    w.add(depth + 2, "<button%s/>" % attrs([
        ("title", w.unique(drag + " Name")), ("x", 0), ("y", 0), ("w", width), ("h", height), ("text", text),
        ("text-font", FONT), ("text-fontsize", 9), ("text-color", COLOURS["panel_dark"]),
        ("bg-color", source_colours()[source]), ("rounded-corners-size", 3)]))
    w.add(depth + 1, "</modulation_drag_source_display>")
    w.add(depth, "</modulation_drag_source>")
    # Every click flips the drag source, and either flip chooses the source,
    # as does the start of a drag.
    w.actions += ['<connect%s/>' % attrs([("signal", signal), ("src", drag), ("slot", "SwitchOn"), ("dest", button)])
                  for signal in ("ToggleOn", "ToggleOff", "StartDragging")]


def modulation_editors(w, depth):
    """The source editor (a knob per route of the destination under the
    pointer, in its source's colour) and the destination editor (a row per
    destination of the source under the pointer), over everything else."""
    colours = ",".join(source_colours())
    w.add(depth, "<source-editor-with-matrix%s>" % attrs([
        ("title", SOURCE_EDITOR), ("x", 0), ("y", 0), ("w", 100), ("h", 100), ("visible", "false"),
        ("nb-src", MOD_SOURCES), ("nb-dest", MOD_DESTINATIONS), ("src-colors", colours), ("knob-size", KNOB),
        ("space-between-knobs", 4), ("max-knob-per-row", 6), ("margin", 4), ("bg-margin", 2),
        # (Under a knob its value text stays in sight.)
        ("below-owner-margin", VALUE_H + 1)]))
    w.names.add(SOURCE_EDITOR)
    w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_amount(0, 0)), ("title", "first-amount")]))
    w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_activated(0, 0)), ("title", "first-activated")]))
    w.add(depth + 1, "<smartcomponent%s>" % attrs([("title", SOURCE_EDITOR + " Background"), ("x", 0), ("y", 0),
                                                  ("w", 100), ("h", 100), ("bg-color", COLOURS["panel_dark"]),
                                                  ("border-color", COLOURS["modulation"]), ("border-thickness", 1)]))
    for k in range(1, MOD_SOURCES + 1):
        w.add(depth + 2, "<softknob%s/>" % attrs([
            ("title", "%s Amount %d" % (SOURCE_EDITOR, k)), ("x", 0), ("y", 0), ("w", KNOB), ("h", KNOB),
            ("param", mod_amount(0, 0)), ("radius", 0.9), ("ring-thickness", 0.3), ("bipolar", "true"),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["modulation"]),
            ("center-color", COLOURS["panel_dark"]), ("visible", "false"), ("tooltip", "Amount of this route"),
            # The route's amount as a number in the ring.
            ("center-text-display", "true"), ("center-text-signed-percent", "true"), ("center-text-font", FONT),
            ("center-text-size", 8), ("center-text-color", COLOURS["text"])]))
    w.add(depth + 1, "</smartcomponent>")
    w.add(depth, "</source-editor-with-matrix>")
    rows_h = DESTINATION_ROWS * DESTINATION_ROW_H
    w.add(depth, "<destination-editor-with-matrix%s>" % attrs([
        ("title", DESTINATION_EDITOR), ("x", 0), ("y", 0), ("w", DESTINATION_W), ("h", rows_h + 4),
        ("visible", "false"), ("nb-src", MOD_SOURCES), ("nb-dest", MOD_DESTINATIONS),
        ("dest-names", ",".join(read_destination_names())), ("source-editor-name", SOURCE_EDITOR),
        ("bg-color", COLOURS["panel_dark"]), ("border-color", COLOURS["modulation"]), ("border-thickness", 1)]))
    w.names.add(DESTINATION_EDITOR)
    w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_amount(0, 0)), ("title", "first-amount")]))
    w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", mod_activated(0, 0)), ("title", "first-activated")]))
    for k in range(1, DESTINATION_ROWS + 1):
        row = "%s Dest %d" % (DESTINATION_EDITOR, k)
        w.add(depth + 1, "<smartcomponent%s>" % attrs([("title", row + " Container"), ("x", 2),
                                                      ("y", 2 + (k - 1) * DESTINATION_ROW_H),
                                                      ("w", DESTINATION_W - 4), ("h", DESTINATION_ROW_H)]))
        w.add(depth + 2, "<button%s/>" % attrs([
            ("title", row + " Text"), ("x", 4), ("y", 0), ("w", 152), ("h", DESTINATION_ROW_H), ("text", ""),
            ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text"]), ("text-justify", "l")]))
        w.add(depth + 2, "<softbar%s/>" % attrs([
            ("title", row + " Amount"), ("x", 160), ("y", 4), ("w", DESTINATION_W - 160 - DESTINATION_VALUE_W - 12),
            ("h", DESTINATION_ROW_H - 8), ("param", mod_amount(0, 0)), ("horizontal", 1), ("bipolar", "true"),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["modulation"]), ("tooltip", "Amount of this route")]))
        # The route's amount as a number, as the routes list reads it.
        w.add(depth + 2, "<paramtext%s/>" % attrs([
            ("title", row + " Value"), ("x", DESTINATION_W - DESTINATION_VALUE_W - 8), ("y", 0),
            ("w", DESTINATION_VALUE_W), ("h", DESTINATION_ROW_H), ("param", mod_amount(0, 0)),
            ("signed-percent", "true"), ("text-font", FONT), ("font-size", 9), ("text-color", COLOURS["text"])]))
        w.add(depth + 1, "</smartcomponent>")
    w.add(depth, "</destination-editor-with-matrix>")


def routes(w, depth, prefix, source, text, x, y, width, height):
    """A source's titled routes: its source panel, and under it how a route
    is made."""
    name = w.unique(prefix + " Routes Section")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height)
    title = "%s Routes" % text
    clear_w = 64
    fits(title, TITLE_SIZE, width - 2 * GRID, name)
    w.label(depth + 1, name + " Title", GRID, 2, width - 2 * GRID, SECTION_TITLE_H - 2, title, TITLE_SIZE,
            w.title_colour)
    # Every route of the source back to none, one step of the edit history.
    clear = w.unique(prefix + " Routes Clear All")
    fits("Clear All", 9, clear_w - 4, clear)
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", clear), ("x", width - GRID - clear_w), ("y", height - 19), ("w", clear_w), ("h", 16),
        ("text", "Clear All"), ("text-font", FONT), ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text_dim"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab"]),
        ("rounded-corners-size", 3), ("tooltip", "Remove every route of %s" % text)]))
    panel = w.unique(prefix + " Routes")
    w.actions += ['<connect%s/>' % attrs([("signal", signal), ("src", clear), ("slot", "ClearModulations"),
                                          ("dest", panel)]) for signal in ("ToggleOn", "ToggleOff")]
    hint = "Drag %s from its button below onto a control to make a route" % text
    fits(hint, 10, width - 3 * GRID - 64, name)
    w.label(depth + 1, name + " Hint", GRID, height - 18, width - 3 * GRID - 64, 14, hint, 10)
    source_panel(w, depth + 1, panel, source, 0, SECTION_TITLE_H, width,
                 height - SECTION_TITLE_H - 20)
    w.add(depth, "</smartcomponent>")


def source_panel(w, depth, title, source, x, y, width, height):
    """The routes of one source, a row each: on/off, the destination's name,
    the amount, the response curve and clear."""
    w.add(depth, "<source-panel%s>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", height), ("source-index", source),
        ("nb-dest", MOD_DESTINATIONS), ("nb-src", MOD_SOURCES), ("source-editor-name", SOURCE_EDITOR),
        ("bg-color", COLOURS["panel_dark"])]))
    w.names.add(title)
    for param, role in ((mod_amount(0, 0), "first-amount"), (mod_activated(0, 0), "first-activated"),
                        (mod_curve(0, 0), "first-curve"), (MOD_DEST_NAMES, "dest-names"),
                        ("PresetLoading", "preset-loading")):
        w.add(depth + 1, '<multiple_params%s/>' % attrs([("param", param), ("title", role)]))
    row = title + " Dest "
    h = SOURCE_PANEL_ROW_H
    curve_x = width - 3 * GRID - 2 * h - 40
    # The amount as a bipolar ring and a signed per cent, then as a bar.
    ring = h - 4
    text_w = 40
    bar_x = 200 + ring + text_w + GRID
    amount_w = curve_x - GRID - bar_x
    w.add(depth + 1, "<smartcomponent%s>" % attrs([("title", row + "Container"), ("x", 0), ("y", 0), ("w", width),
                                                  ("h", h)]))
    w.add(depth + 2, "<ibutton%s/>" % attrs([
        ("title", row + "OnOff"), ("x", GRID), ("y", 3), ("w", h - 6), ("h", h - 6), ("bg-color", COLOURS["tab"]),
        ("active-bg-color", COLOURS["modulation"]), ("border-color", COLOURS["text_dim"]), ("border-thickness", 1),
        ("active-border-color", COLOURS["modulation"]), ("active-border-thickness", 1),
        ("tooltip", "Route on or off")]))
    w.add(depth + 2, "<smartcomponent%s/>" % attrs([
        ("title", row + "Name"), ("x", GRID + h), ("y", 0), ("w", 200 - h - GRID), ("h", h), ("text-font", FONT),
        ("text-fontsize", 10), ("text-color", COLOURS["text"]), ("text-justify", "l")]))
    w.add(depth + 2, "<softknob%s/>" % attrs([
        ("title", row + "AmountRing"), ("x", 200), ("y", 2), ("w", ring), ("h", ring), ("radius", 0.95),
        ("ring-thickness", 0.4), ("bipolar", "true"), ("bg-color", COLOURS["tab"]),
        ("fg-color", COLOURS["modulation"]), ("center-color", COLOURS["panel_dark"]),
        ("tooltip", "Amount of this route")]))
    fits("-100 %", 10, text_w, title)
    w.add(depth + 2, "<smartcomponent%s/>" % attrs([
        ("title", row + "AmountText"), ("x", 200 + ring + 2), ("y", 0), ("w", text_w), ("h", h), ("text-font", FONT),
        ("text-fontsize", 10), ("text-color", COLOURS["text"]), ("text-justify", "r")]))
    w.add(depth + 2, "<softbar%s/>" % attrs([
        ("title", row + "Amount"), ("x", bar_x), ("y", 5), ("w", amount_w), ("h", h - 10), ("horizontal", 1),
        ("bipolar", "true"), ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["modulation"]),
        ("tooltip", "Amount of this route")]))
    w.add(depth + 2, "<curveslopeslider%s/>" % attrs([
        ("title", row + "Curve"), ("x", curve_x), ("y", 2), ("w", 40), ("h", h - 4), ("bipolar", "true"),
        ("text-color", COLOURS["modulation"]), ("bg-color", COLOURS["track"]), ("tooltip", "Response curve")]))
    w.add(depth + 2, "<ibutton%s/>" % attrs([
        ("title", row + "Clear"), ("x", width - GRID - 2 * h), ("y", 2), ("w", 2 * h), ("h", h - 4), ("text", "Clear"),
        ("text-font", FONT), ("text-fontsize", 9), ("text-color", COLOURS["text_dim"]), ("bg-color", COLOURS["tab"]),
        ("rounded-corners-size", 3), ("tooltip", "Remove this route")]))
    w.add(depth + 1, "</smartcomponent>")
    w.add(depth, "</source-panel>")


def read_destination_names():
    """The names the contents give the matrix's destinations, in order."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*>(.*?)</param>' % MOD_DEST_NAMES, text, re.S)
    if not match:
        raise SystemExit("the contents have no " + MOD_DEST_NAMES)
    names = [unescape(t) for t in re.findall(r'<item text="([^"]*)"', match.group(1))]
    if len(names) != MOD_DESTINATIONS or any("," in n for n in names):
        raise SystemExit("%s lists %d names, not %d without commas" % (MOD_DEST_NAMES, len(names), MOD_DESTINATIONS))
    return names


def read_display_name(name):
    """The name the contents show for a parameter."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*display_name="([^"]*)"' % re.escape(name), text)
    if not match:
        raise SystemExit("the contents give %s no display name" % name)
    return unescape(match.group(1))


def read_items(name):
    """The step texts the contents give a parameter of any list."""
    text = open(CONTENTS, encoding="utf-8").read()
    match = re.search(r'<param name="%s"[^>]*>(.*?)</param>' % re.escape(name), text, re.S)
    if not match:
        raise SystemExit("the contents have no " + name)
    return [unescape(t) for t in re.findall(r'<item text="([^"]*)"', match.group(1))]


def read_size_param():
    """The contents' editor-size parameter, whose steps must be the
    resolutions' names in their order."""
    steps = read_items(SIZE_PARAM)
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
KBD_PARAMS = [("playable-notes", "_PlayableNotes"), ("kbd-offset", "_KeyboardOffset"), ("tuning-mode", "_TuningMode"),
              ("played-zone", "_PlayedZone")]
KBD_NOTE_PRESSED = "KeyboardNote1"


def keyboard_range(w, depth, title, prefix, x, y, width, h):
    title = w.unique(title)
    w.add(depth, "<multisample-kbd-range%s>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", h), ("range-box-size", 11),
        ("white-key-color", COLOURS["text"]), ("black-key-color", COLOURS["panel_dark"]),
        ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["tab_on"]), ("border-color", COLOURS["tab_on"]),
        ("border-thickness", 1), ("text-font", FONT), ("text-fontsize", 9), ("zone-color", WAVETABLE_HIGHLIGHT)]))
    for declared, suffix in KBD_PARAMS:
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", prefix + suffix), ("title", declared)]))
    w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", KBD_NOTE_PRESSED), ("title", "note-pressed")]))
    w.add(depth, "</multisample-kbd-range>")


# The header, above every page: the product's name; the preset box (the
# preset toolbar: previous, the preset's name with "*" while it is modified,
# next, like, the settings menu; and save); the modulation source choice; the
# output meters with their clip lights and peak readouts; the CPU meter.
PRODUCT_NAME = "ORVELLA"
TOOLBAR_X, TOOLBAR_Y = 216, 28
TOOLBAR_BUTTONS = [("Toolbar_Preset_Previous", 0, 22, "<", None), ("Toolbar_Preset_Preset", 24, 232, "", None),
                   ("Toolbar_Preset_Next", 258, 22, ">", None), ("Toolbar_Preset_Favorite", 282, 22, None, "like"),
                   ("Toolbar_Settings_Button", 306, 22, "...", None)]
TOOLBAR_W = 328
SAVE_W = 56


# The sound leaving the instrument, left and right, on the Master FX page:
# its waveform (the scope's window follows the synth parts' notes) beside its
# spectrum, each in a titled frame down to the page's foot.
OUTPUT_STREAMS = ["Stream_MasterOutL", "Stream_MasterOutR"]


def view_frame(w, depth, title, x, y, width, height):
    """A titled frame for a view; the view's area inside it (x, y, w, h)."""
    name = w.unique(title)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name), ("x", x), ("y", y), ("w", width), ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height, "panel_dark")
    fits(title, TITLE_SIZE, width - GRID, name)
    w.label(depth + 1, name + " Title", GRID // 2, 1, width - GRID, SECTION_TITLE_H - 2, title, TITLE_SIZE)
    return name, (GRID // 2, SECTION_TITLE_H, width - GRID, height - SECTION_TITLE_H - GRID // 2)


# The instrument's switch of its effects (the Global page's "Effects"), shown
# on the Master FX page too: the master effects play only while it is on.
FX_ENABLE = "FX_Enable"
FX_SWITCH_W = 56


def output_scope(w, depth, x, y, width, height):
    name, (vx, vy, vw, vh) = view_frame(w, depth, "Output Scope", x, y, width, height)
    # The effects' switch at the right of the frame's title row, its label before it.
    switch_x = width - GRID // 2 - FX_SWITCH_W
    label = "Effects"
    label_w = int(METRICS.width(label, LABEL_SIZE)) + 4
    w.label(depth + 1, name + " Effects Label", switch_x - GRID // 2 - label_w, 1, label_w, SECTION_TITLE_H - 2,
            label, LABEL_SIZE)
    w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("Master FX Effects")), ("x", switch_x), ("y", 1), ("w", FX_SWITCH_W),
        ("h", SECTION_TITLE_H - 2), ("param", FX_ENABLE), ("text", "Off"), ("text-active", "On"), ("text-font", FONT),
        ("text-fontsize", VALUE_SIZE), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "The master effects play while this is On")]))
    w.bound.add(FX_ENABLE)
    w.add(depth + 1, "<oscilloscope%s>" % attrs([
        ("title", w.unique(name + " View")), ("x", vx), ("y", vy), ("w", vw), ("h", vh),
        ("param", OUTPUT_STREAMS[0])]))
    w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", "Editor_ScopeFrequencies")]))
    w.add(depth + 1, "</oscilloscope>")
    w.add(depth, "</smartcomponent>")


def spectrum_attrs():
    """The output spectrum's analysis and look, shared by the cut-off views."""
    return [("window-size-samples", 8192), ("overlap-factor", 4), ("min-frequency", 20), ("max-frequency", 20000),
            ("min-db", -96), ("max-db", 0), ("time-avg-ms", 120), ("display-mode", "curve-gradient"),
            ("grid-color", COLOURS["tab"]), ("grid-highlight-color", COLOURS["text_dim"]),
            ("bold-lines-highlight-color", COLOURS["grid_mark"]),
            ("text-font", FONT), ("text-fontsize", VALUE_SIZE)]


def output_spectrum(w, depth, x, y, width, height):
    name, (vx, vy, vw, vh) = view_frame(w, depth, "Output Spectrum", x, y, width, height)
    w.add(depth + 1, "<spectrum%s>" % attrs([
        ("title", w.unique(name + " View")), ("x", vx), ("y", vy), ("w", vw), ("h", vh), ("param", OUTPUT_STREAMS[0]),
        ("spectrum-color-1", COLOURS["layer_a_lit"]), ("spectrum-color-2", COLOURS["layer_b_lit"])] +
        spectrum_attrs()))
    w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", OUTPUT_STREAMS[1])]))
    w.add(depth + 1, "</spectrum>")
    w.add(depth, "</smartcomponent>")


# The master effects' cut-off filters drawn over the output's spectrum: the
# high pass and the low pass as a band-pass outline whose two points drag the
# frequencies (their switches keep their controls beside it). The view is a
# cell of its variant's section, as wide as a few knobs and as high as a row
# of them.
MASTER_CUTS = {("Reverb", "Convolution"): ("MasterFX_Reverb_ConvoReverb_HPFFreq", "MasterFX_Reverb_ConvoReverb_LPFFreq"),
               ("Delay", "Delay"): ("MasterFX_Delay_Delay_HPFreq", "MasterFX_Delay_Delay_LPFreq")}
CUTS_W = 160
# The section that takes a variant's cut-off cell when it is not the
# variant's first: the convolution's first is full under its impulse view.
CUT_SECTIONS = {"Convolution": "Impulse"}
# The cut-off cells of the sections being written, by section title.
CUT_SCREENS = {}


def cut_screen(section, names):
    cut = {"screen": "Cut-offs", "name": "", "display": "Cut-offs", "short": "Cut-offs", "items": [], "w": CUTS_W,
           "h": LABEL_H + KNOB + VALUE_H, "placed": False}
    cut["draw"] = lambda w, depth, x, y, width, height, prefix: cut_filters(w, depth, cut, prefix, names, x, y, width,
                                                                             height)
    return cut


def cut_filters(w, depth, cut, prefix, names, x, y, width, height):
    cut["placed"] = True
    w.label(depth, prefix + " Cut-offs Label", x, y, width, LABEL_H, "Cut-offs", LABEL_SIZE)
    w.add(depth, "<eq_spectrum%s>" % attrs([
        ("title", w.unique(prefix + " Cut-offs")), ("x", x), ("y", y + LABEL_H), ("w", width),
        ("h", height - LABEL_H), ("nb-spectrum-streams", 1), ("filter-curve-type", "simple-hp-lp"),
        ("padding-ratio", 0.05), ("spectrum-color", COLOURS["tab_on"]), ("filter-color", COLOURS["modulation"]),
        ("filter-curve-thickness", 2), ("filter-control-points-color", COLOURS["accent"]),
        ("filter-legend-color", COLOURS["text_dim"]), ("display-amplitude-labels", 0),
        ("display-frequency-labels", 0), ("filter-min-db", 0), ("filter-max-db", 1), ("bg-color", COLOURS["track"])] +
        [a for a in spectrum_attrs() if a[0] != "display-mode"]))
    for param, title in ((OUTPUT_STREAMS[0], "Spectrum Stream 1"), (names[0], "High Pass Frequency"),
                         (names[1], "Low Pass Frequency")):
        w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", param), ("title", title)]))
    w.add(depth, "</eq_spectrum>")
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


# The arpeggiator's step lanes, in the engine's order: each lane's 16 steps,
# its length (the lane's end bar), and the step it plays. Two columns of
# three lanes, each under its name.
STEP_LANES = [("Pitch", "Pitch"), ("Octave", "Octave"), ("Velocity", "Velocity"),
              ("Trigger Probability", "TrigProba"), ("Gate Length", "GateLength"), ("Slide", "Slide")]
STEP_COUNT = 16
STEP_LANE_H = 60
STEP_LANES_H = 3 * (LABEL_H + STEP_LANE_H) + 2 * GRID
# The lanes' second length choice, which the instrument does not have (left
# at the first length).
SEQ_LENGTH_SELECTOR = "ArpSeq_SeqLengthSelector"


def step_lanes(w, depth, x, y, width, host, used):
    """The six "adn_seq" lanes over the step values, their lengths and play
    positions: a drag across a lane paints the steps passed, with Shift it
    raises them all, the end bar drags the length."""
    by_name = {p["name"]: p for p in host}
    column_w = (width - GRID) // 2
    step_w = column_w // STEP_COUNT
    for k, (text, lane) in enumerate(STEP_LANES):
        lx = x + (k // 3) * (column_w + GRID)
        ly = y + (k % 3) * (LABEL_H + STEP_LANE_H + GRID)
        title = w.unique("Arp %s Lane" % text)
        w.label(depth, title + " Label", lx, ly, column_w, LABEL_H, text, LABEL_SIZE)
        length, play = "ArpSeq_SeqLength%d" % (k + 1), "ArpSeq_CurrentStep%d" % (k + 1)
        steps = ["ArpSeq_%s%d" % (lane, n) for n in range(1, STEP_COUNT + 1)]
        # The steps and the length keep their knobs and lists (with their
        # value texts) in the section under the lanes; the play position is
        # the engine's feedback, a meter value of the host list.
        for name in [length] + steps:
            if name not in by_name:
                raise SystemExit("the %s lane has no parameter %s" % (text, name))
        used.add(play)
        w.add(depth, "<adn_seq%s>" % attrs([
            ("title", title), ("x", lx), ("y", ly + LABEL_H), ("w", step_w * STEP_COUNT), ("h", STEP_LANE_H),
            ("max-steps", STEP_COUNT), ("bar-color", COLOURS["modulation"]), ("bar-handle", 1),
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
    bottom = PAGE_H - 4 * GRID
    buttons = [("_ImportSample", "Import file...", 2 * GRID), ("_ImportFolder", "Import folder...", 18 * GRID),
               ("_Close", "Close", WIDTH - 14 * GRID)]
    for suffix, text, bx in buttons:
        w.names.add(browser + suffix)
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", browser + suffix), ("x", bx), ("y", bottom), ("w", 12 * GRID), ("h", 22), ("text", text),
            ("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
            ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
    w.add(depth, "</newsamplebrowser>")
    navigator = w.unique(browser + " Files")
    w.add(depth, "<file_navigator%s/>" % attrs([
        ("title", navigator), ("x", 0), ("y", 0), ("w", 1), ("h", 1), ("visible", "false"),
        ("wildcard", "*.sfz" if instrument else "*.wav;*.aif;*.aiff;*.flac;*.ogg")]))
    for signal, slot, src, dest in (("OpenFileNavigator", "OpenFileBrowser", browser, navigator),
                                    ("OpenFolderNavigator", "OpenFolderBrowser", browser, navigator),
                                    ("FileChanged", "AddSample", navigator, browser),
                                    ("FolderChanged", "AddFolder", navigator, browser)):
        w.actions.append('<connect signal="%s" src=%s slot="%s" dest=%s/>' % (signal, quoteattr(src), slot,
                                                                              quoteattr(dest)))


# The macro strip under the header's right half, in view on every page: per
# macro its name (the name parameter's text, "Brightness" on a fresh
# instance), its knob and its value text. The macros are the mappable host
# parameters the contents append after the others; each drives the
# destinations of its mapping rows.
MACRO_STRIP_X, MACRO_STRIP_Y = 614, 52
MACRO_STRIP_W, MACRO_STRIP_H = WIDTH - 2 * GRID - MACRO_STRIP_X, 20
MACRO_NAME_W, MACRO_KNOB, MACRO_VALUE_W = 72, 20, 36
# The add-destination button at the strip's right end: while it is on, the next
# control clicked becomes a destination of the edited macro.
MACRO_ADD_W = MACRO_STRIP_H
MACRO_ASSIGN_MODE = "MapAssignModeOn"
MAPPING_DESCRIPTION = os.path.join(RESOURCES, "mapping.pref.xml")


def read_header_macros():
    """The macros: the mappable parameters of the contents' appended host
    list, in order, each with its name parameter and its default name."""
    text = open(CONTENTS, encoding="utf-8").read()
    appended = text[text.index("<vstappended>"):text.index("</vstappended>")] if "<vstappended>" in text else ""
    names = re.findall(r'<macro name="([^"]*)"', open(MAPPING_DESCRIPTION, encoding="utf-8").read()) \
        if os.path.exists(MAPPING_DESCRIPTION) else []
    macros = []
    for attributes in re.findall(r"<param ([^>]*?)/?>", appended):
        fields = dict(re.findall(r'([a-z_-]+)="([^"]*)"', attributes))
        if fields.get("mappable") != "1":
            continue
        name = unescape(fields["name"])
        macros.append({"name": name, "display": unescape(fields.get("display_name", name)),
                       "name_param": name + "_Name",
                       "default_name": unescape(names[len(macros)]) if len(macros) < len(names) else ""})
    return macros


def read_macro_destinations():
    """The names the macro panel's rows show: each destination of the mapping
    description under its own display name, else its parameter's."""
    if not os.path.exists(MAPPING_DESCRIPTION):
        return []
    with open(CONTENTS, encoding="utf-8") as contents:
        shown = {unescape(n): unescape(d) for n, d in
                 re.findall(r'<param name="([^"]*)" display_name="([^"]*)"', contents.read())}
    with open(MAPPING_DESCRIPTION, encoding="utf-8") as description:
        destinations = re.findall(r"<dest ([^>]*?)/?>", description.read())
    texts = []
    for attributes in destinations:
        fields = dict(re.findall(r'([a-z_-]+)="([^"]*)"', attributes))
        name = unescape(fields.get("name", ""))
        texts.append(unescape(fields["display_name"]) if "display_name" in fields else shown.get(name, name))
    return sorted(set(texts))


def macro_strip(w, depth, macros, x, y):
    """The "macroPanel" strip: "Macro n Name", "Macro n Knob" and its value
    text per macro, side by side."""
    if not macros:
        return
    w.add(depth, "<smartcomponent%s>" % attrs([("title", "macroPanel"), ("x", x), ("y", y), ("w", MACRO_STRIP_W),
                                               ("h", MACRO_STRIP_H)]))
    w.names.add("macroPanel")
    step = (MACRO_STRIP_W - MACRO_ADD_W - 4) // len(macros)
    if MACRO_NAME_W + MACRO_KNOB + MACRO_VALUE_W + 8 > step:
        raise SystemExit("the macro strip has no room for %d macros" % len(macros))
    for i, macro in enumerate(macros):
        n, cx = i + 1, i * step
        name = w.unique("Macro %d Name" % n)
        fits(macro["default_name"] or macro["display"], LABEL_SIZE, MACRO_NAME_W - 8, name)
        # The name stands for its macro: a click makes it the edited macro (the one
        # the add-destination button fills) and opens the macro panel.
        w.add(depth + 1, "<param-selector%s>" % attrs([
            ("title", w.unique("Macro %d Selector" % n)), ("x", cx), ("y", 0), ("w", MACRO_NAME_W),
            ("h", MACRO_STRIP_H), ("param", macro["name"]), ("show-popup", "false"),
            ("tooltip", macro["display"] + ": click to show its destinations")]))
        w.add(depth + 2, "<textbox%s/>" % attrs([
            ("title", name), ("x", 0), ("y", 0), ("w", MACRO_NAME_W), ("h", MACRO_STRIP_H),
            ("param", macro["name_param"]), ("editable", "false"), ("text-font", FONT),
            ("text-fontsize", LABEL_SIZE), ("text-color", COLOURS["text"]), ("text-justify", "r"),
            ("justify-text-editor", "true"),
            ("bg-color", COLOURS["panel_dark"]), ("tooltip", macro["display"])] + opaque_box("panel_dark")))
        w.add(depth + 1, "</param-selector>")
        knob = w.unique("Macro %d Knob" % n)
        w.add(depth + 1, "<softknob%s/>" % attrs([
            ("title", knob), ("x", cx + MACRO_NAME_W + 4), ("y", 0), ("w", MACRO_KNOB), ("h", MACRO_KNOB),
            ("param", macro["name"]), ("radius", 0.9), ("ring-thickness", 0.3), ("bg-color", COLOURS["track"]),
            ("fg-color", COLOURS["accent"]), ("center-color", COLOURS["panel_dark"]),
            ("tooltip", macro["display"])]))
        fits("1.000", VALUE_SIZE, MACRO_VALUE_W, knob + " Value")
        w.add(depth + 1, "<paramtext%s/>" % attrs([
            ("title", w.unique(knob + " Value")), ("x", cx + MACRO_NAME_W + MACRO_KNOB + 8), ("y", 4),
            ("w", MACRO_VALUE_W), ("h", VALUE_H), ("param", macro["name"]), ("unit", "true"), ("text-font", FONT),
            ("font-size", VALUE_SIZE), ("text-color", COLOURS["text"])]))
        w.bound.update({macro["name"], macro["name_param"]})
    add = "Panel Macro Add Destination"
    w.names.add(add)
    w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
        ("title", add), ("x", MACRO_STRIP_W - MACRO_ADD_W), ("y", 0), ("w", MACRO_ADD_W), ("h", MACRO_ADD_W),
        ("param", MACRO_ASSIGN_MODE), ("text", "+"), ("text-active", "+"), ("text-font", FONT),
        ("text-fontsize", 14), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "Add destinations: press, then click the controls the macro is to move")]))
    w.add(depth, "</smartcomponent>")


# The macro panel over the whole page area, opened by a click on a macro's
# name in the strip: the edited macro's destinations as a list of its 32 slots
# in two columns. A mapped slot shows its row: the destination's name (a click
# selects the row, Shift a range, Command one more; Delete un-maps the selected
# rows, the row's menu "Delete" one), its chooser, and its range-start and
# range-end knobs with their value texts; a slot without destination shows its
# number. Covering the whole page area, it leaves every section of every page
# whole. An assignment started from the open panel (the strip's add button, a
# row's "Assign") has the panel step aside until the control is clicked, then
# the panel shows again with the new row.
MACRO_PANEL = "Macro Content Panel"
MACRO_PANEL_X = 0
MACRO_PANEL_Y, MACRO_PANEL_W, MACRO_PANEL_H = PAGE_Y, WIDTH - MACRO_PANEL_X, PAGE_H
MACRO_PANEL_ROWS, MACRO_PANEL_COLUMNS = 32, 2
MACRO_PANEL_TITLE_H, MACRO_PANEL_CARD_GAP = 36, 4
MACRO_PANEL_ROW_PITCH = (MACRO_PANEL_H - MACRO_PANEL_TITLE_H - GRID + MACRO_PANEL_CARD_GAP) // (
    MACRO_PANEL_ROWS // MACRO_PANEL_COLUMNS)
MACRO_PANEL_CARD_H = MACRO_PANEL_ROW_PITCH - MACRO_PANEL_CARD_GAP
MACRO_PANEL_LINE_H = MACRO_PANEL_CARD_H - 6
MACRO_PANEL_KNOB = 24
MACRO_PANEL_NAME_W = 300
MACRO_PANEL_VALUE_W = 30
# Between the range-start knob's value text and the range-end knob.
MACRO_PANEL_RANGE_GAP = 10
MACRO_PANEL_CURVE_MIN_W = 80
# The curve's points at this scale are 9 pixels wide, which leaves most of the
# slot's height to the curve.
MACRO_PANEL_CURVE_SCALE = 0.15
# The shade of the macro's place under a row's curve: the lit tab colour, faint
# enough that the curve over it stays the brightest thing in the slot.
MACRO_PANEL_VIEW_COLOUR = "505C7FA3"


# Beside each row's name its destination chooser ("Pick"): a popup of the
# destinations the macro may drive under "Main", "-" (none) and "Assign". One
# page of choosers per macro, the page of the edited macro in view; the panel
# shows a row's chooser with its row.
MACRO_PANEL_CHOOSER, MACRO_PANEL_CHOOSER_W = "Pick", 28
MACRO_EDITED = "Macro Edited"


def macro_panel_column_x(column):
    """The left edge and the width of a column of the panel's slots."""
    column_w = (MACRO_PANEL_W - (MACRO_PANEL_COLUMNS + 1) * GRID) // MACRO_PANEL_COLUMNS
    return GRID + column * (column_w + GRID), column_w


def destination_pages(w, depth, macros, rows_per_column):
    """The macros' destination choosers: per column of slots a strip of pages,
    one page per macro, that covers the choosers only."""
    height = rows_per_column * MACRO_PANEL_ROW_PITCH
    for column in range(MACRO_PANEL_COLUMNS):
        side = "Column %d" % (column + 1)
        pages = []
        x = macro_panel_column_x(column)[0] + 4 + MACRO_PANEL_NAME_W + 2
        for m, macro in enumerate(macros, 1):
            page = w.unique("Macro %d Destinations %s" % (m, side))
            pages.append(page)
            w.add(depth, "<smartcomponent%s>" % attrs([("title", page), ("x", x), ("y", MACRO_PANEL_TITLE_H + 3),
                                                       ("w", MACRO_PANEL_CHOOSER_W), ("h", height)]))
            for k in range(rows_per_column):
                r = column * rows_per_column + k
                chooser = w.unique("Macro %d Destination %d" % (m, r + 1))
                w.add(depth + 1, "<param-selector%s>" % attrs([
                    ("title", chooser), ("x", 0), ("y", k * MACRO_PANEL_ROW_PITCH), ("w", MACRO_PANEL_CHOOSER_W),
                    ("h", MACRO_PANEL_LINE_H), ("param", macro["name"]), ("mapping-index", r),
                    ("text-color", "00000000"), ("visible", "false"),
                    ("tooltip", "Choose the destination of this row")]))
                w.add(depth + 2, "<button%s/>" % attrs([
                    ("title", chooser + " Label"), ("x", 0), ("y", 0), ("w", MACRO_PANEL_CHOOSER_W),
                    ("h", MACRO_PANEL_LINE_H), ("text", MACRO_PANEL_CHOOSER), ("text-font", FONT),
                    ("text-fontsize", LABEL_SIZE), ("text-color", COLOURS["text"]), ("text-justify", "c"),
                    ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]))
                w.add(depth + 1, "</param-selector>")
            w.add(depth, "</smartcomponent>")
        w.tabbed_group("Macro Destinations " + side, None, pages, param=MACRO_EDITED)


def macro_panel_row(w, depth, macros, n, column_w):
    """Row n's group in its slot: the destination's name, per end of the range
    its knob and its value text, and the row's curve (hidden until the row has
    a destination)."""
    row = "Macro Row %d" % n
    w.names.add(row)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", row), ("x", 0), ("y", 0), ("w", column_w),
                                               ("h", MACRO_PANEL_CARD_H), ("visible", "false")]))
    d = depth + 1
    container = "Macro Container %d" % n
    w.names.add(container)
    w.add(d, "<button%s/>" % attrs([
        ("title", container), ("x", 4), ("y", 3), ("w", MACRO_PANEL_NAME_W), ("h", MACRO_PANEL_LINE_H),
        ("toggle", "true"), ("left-click-only", "true"), ("text-font", FONT), ("text-fontsize", LABEL_SIZE),
        ("text-color", COLOURS["text"]), ("text-color-active", COLOURS["panel_dark"]), ("text-justify", "l"),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("visible", "false")]))
    left = 4 + MACRO_PANEL_NAME_W + 2 + MACRO_PANEL_CHOOSER_W + 6
    step = MACRO_PANEL_KNOB + 2 + MACRO_PANEL_VALUE_W + MACRO_PANEL_RANGE_GAP
    if left + 2 * step - MACRO_PANEL_RANGE_GAP > column_w:
        raise SystemExit("the macro panel's row has no room for its knobs")
    for k, (role, suffix) in enumerate((("Min", "RangeStart"), ("Max", "RangeEnd"))):
        knob = "Macro %s %d Knob" % (role, n)
        w.names.add(knob)
        param = "%s_Mapped%d_%s" % (macros[0]["name"].lstrip("_"), n, suffix)
        kx = left + k * step
        w.add(d, "<softknob%s/>" % attrs([
            ("title", knob), ("x", kx), ("y", (MACRO_PANEL_CARD_H - MACRO_PANEL_KNOB) // 2), ("w", MACRO_PANEL_KNOB),
            ("h", MACRO_PANEL_KNOB), ("param", param), ("radius", 0.9), ("ring-thickness", 0.3),
            ("bg-color", COLOURS["track"]), ("fg-color", COLOURS["accent"]), ("center-color", COLOURS["panel_dark"]),
            ("visible", "false"), ("tooltip", "Range start" if role == "Min" else "Range end")]))
        fits("0.000", VALUE_SIZE, MACRO_PANEL_VALUE_W, knob + " Value")
        value = "%s Value" % knob
        w.names.add(value)
        w.add(d, "<paramtext%s/>" % attrs([
            ("title", value), ("x", kx + MACRO_PANEL_KNOB + 2), ("y", (MACRO_PANEL_CARD_H - VALUE_H) // 2),
            ("w", MACRO_PANEL_VALUE_W), ("h", VALUE_H), ("param", param), ("unit", "true"), ("text-font", FONT),
            ("font-size", VALUE_SIZE), ("text-color", COLOURS["text"]), ("visible", "false")]))
        w.bound.add(param)
    # The curve after the knobs, to the slot's right edge: its points' x and y in
    # pairs, then its step count (the number of segments in use).
    curve = "%s_Mapped%d_Curve" % (macros[0]["name"].lstrip("_"), n)
    points = len(read_items(curve + "Steps"))
    cx = left + 2 * step - MACRO_PANEL_RANGE_GAP + GRID
    if column_w - 4 - cx < MACRO_PANEL_CURVE_MIN_W:
        raise SystemExit("the macro panel's row has no room for its curve")
    pairs = []
    for k in range(1, points + 1):
        pairs += [("%sX%d" % (curve, k), None), ("%sY%d" % (curve, k), None)]
    pairs.append((curve + "Steps", "EnvelopLastActivePointIndex"))
    # Under the curve, the macro's place on it: shaded from the left edge to the
    # macro's position (a view only: the curve above takes the mouse).
    view = "Macro Envelope %d Macro View" % n
    w.names.add(view)
    w.add(d, "<softbar%s/>" % attrs([
        ("title", view), ("x", cx), ("y", 2), ("w", column_w - 4 - cx), ("h", MACRO_PANEL_CARD_H - 4),
        ("param", macros[0]["name"]), ("horizontal", 1), ("bg-color", "00000000"),
        ("fg-color", MACRO_PANEL_VIEW_COLOUR), ("visible", "false")]))
    envelope_editor(w, d, "multisegment", "Macro Envelope %d Editor" % n, cx, 2, column_w - 4 - cx,
                    MACRO_PANEL_CARD_H - 4, pairs,
                    [("max-points", points), ("has-tension", "false"), ("widgets-scale", MACRO_PANEL_CURVE_SCALE),
                     ("visible", "false"),
                     ("tooltip", "The row's curve: what the macro's position becomes")])
    w.names.add("Macro Envelope %d Editor" % n)
    w.add(depth, "</smartcomponent>")


def macro_panel(w, depth, macros):
    """The "macro-content-panel", hidden until a macro's name is clicked."""
    if not macros:
        return
    rows_per_column = MACRO_PANEL_ROWS // MACRO_PANEL_COLUMNS
    if MACRO_PANEL_TITLE_H + rows_per_column * MACRO_PANEL_ROW_PITCH - MACRO_PANEL_CARD_GAP + GRID > MACRO_PANEL_H:
        raise SystemExit("the macro panel has no room for its rows")
    w.names.add(MACRO_PANEL)
    # Its rows are built when the panel first shows (or when the panel needs them).
    w.add(depth, "<macro-content-panel%s>" % attrs([("title", MACRO_PANEL), ("x", MACRO_PANEL_X),
                                                      ("y", MACRO_PANEL_Y), ("w", MACRO_PANEL_W),
                                                      ("h", MACRO_PANEL_H), ("visible", "false"),
                                                      ("build-when-shown", 1)]))
    d = depth + 1
    w.panel(d, MACRO_PANEL + " Back", 0, 0, MACRO_PANEL_W, MACRO_PANEL_H, "panel_dark", opaque=True)
    w.label(d, "Macro Panel Title", GRID, 8, 240, 20, "Destinations", TITLE_SIZE, "text")
    # The panel closes when its close button is clicked; the button lights only
    # while it is pressed.
    close = "Macro Panel Close"
    w.names.add(close)
    w.add(d, "<button%s/>" % attrs([
        ("title", close), ("x", MACRO_PANEL_W - 64 - GRID), ("y", 8), ("w", 64), ("h", 20), ("text", "Close"),
        ("monostable", "true")] + BUTTON_LOOK))
    column_w = macro_panel_column_x(0)[1]
    fits(MACRO_PANEL_CHOOSER, LABEL_SIZE, MACRO_PANEL_CHOOSER_W - 4, "Macro Destination")
    for text in read_macro_destinations():
        fits(text, LABEL_SIZE, MACRO_PANEL_NAME_W - GRID, "Macro Container")
    for r in range(MACRO_PANEL_ROWS):
        n = r + 1
        cx = macro_panel_column_x(r // rows_per_column)[0]
        cy = MACRO_PANEL_TITLE_H + (r % rows_per_column) * MACRO_PANEL_ROW_PITCH
        # The slot: its card and its number, the row's group over them.
        w.panel(d, "Macro Slot %d Back" % n, cx, cy, column_w, MACRO_PANEL_CARD_H, "panel", opaque=True)
        w.add(d, "<smartcomponent%s>" % attrs([("title", w.unique("Macro Slot %d" % n)), ("x", cx), ("y", cy),
                                               ("w", column_w), ("h", MACRO_PANEL_CARD_H)]))
        w.label(d + 1, "Macro Slot %d Number" % n, 4 + GRID, 3, 40, MACRO_PANEL_LINE_H, str(n), LABEL_SIZE)
        macro_panel_row(w, d + 1, macros, n, column_w)
        w.add(d, "</smartcomponent>")
    destination_pages(w, d, macros, rows_per_column)
    w.add(depth, "</macro-content-panel>")
    group = overlay_group(w, MACRO_PANEL)
    w.actions += [
        '<connect signal="OpenMacroPanel" src="%s" slot="SetActivePage(1)" dest="%s"/>' % (MACRO_PANEL, group),
        '<connect signal="CloseMacroPanel" src="%s" slot="SetActivePage(0)" dest="%s"/>' % (MACRO_PANEL, group)]


def header(w, depth):
    w.panel(depth, "Header", 0, 0, WIDTH, HEADER_H, "panel_dark")
    w.label(depth, "ProductName", 2 * GRID, 14, 184, 44, PRODUCT_NAME, 30, "text")
    w.label(depth, "Preset Box Label", TOOLBAR_X, 10, 200, 14, "Preset", LABEL_SIZE)
    w.add(depth, "<smartcomponent%s>" % attrs([("title", "Browser Toolbar Place"), ("x", TOOLBAR_X),
                                               ("y", TOOLBAR_Y), ("w", TOOLBAR_W), ("h", 22)]))
    w.names.add("Browser Toolbar Place")
    browser_toolbar(w, depth + 1)
    w.add(depth, "</smartcomponent>")
    # Save opens the save popup over the browser's page.
    save = "Browser Save As Button"
    w.add(depth, "<button%s/>" % attrs([
        ("title", save), ("x", TOOLBAR_X + TOOLBAR_W + GRID), ("y", TOOLBAR_Y), ("w", SAVE_W), ("h", 22),
        ("text", "Save"), ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 11),
        ("text-color", COLOURS["text"]), ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
        ("bg-active-color", COLOURS["tab"]), ("rounded-corners-size", 3), ("tooltip", "Save the sound as a preset")]))
    w.names.add(save)
    # Learn mode from every page: while it is on, a click on a control and a moved
    # MIDI controller assign one to the other.
    w.add(depth, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("Header MIDI Learn")), ("x", TOOLBAR_X + TOOLBAR_W + GRID), ("y", TOOLBAR_Y + 24),
        ("w", SAVE_W), ("h", 16), ("param", "MIDI Assign"), ("text", "Learn"), ("text-active", "Learn"),
        ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3), ("tooltip", "MIDI learn: click a control, then move a controller")]))
    modulation_source_choice(w, depth, 632, 10)
    output_meters(w, depth, 856, 10)
    cpu_meter(w, depth, 1104, 10)
    macro_strip(w, depth, read_header_macros(), MACRO_STRIP_X, MACRO_STRIP_Y)


# The keyboard strip's keys: 61 of the 128 note parameters ("KeyboardNote1" is
# note 0), from C1 at first; the octave buttons move that window by twelve
# notes, as far as the parameters go. The ribbon of the pitch bend lies left of
# them (x 16 to 112).
STRIP_KEYS_X = 128
STRIP_KEYS_COUNT = 61
STRIP_KEYS_FIRST = 36
STRIP_OCTAVE_W = 24
STRIP_KEYS_RIGHT = WIDTH - 2 * GRID
KEYBOARD_NOTE_COUNT = 128


def soft_keyboard(w, depth, title, x, y, width, height):
    """A drawn keyboard over the note parameters: its white and black key
    templates take the editor's colours (lit in the chosen tab's colour)."""
    white_keys = sum(1 for n in range(STRIP_KEYS_FIRST, STRIP_KEYS_FIRST + STRIP_KEYS_COUNT)
                     if n % 12 not in (1, 3, 6, 8, 10))
    white_w = width // white_keys
    w.names.add(title)
    w.add(depth, "<soft-keyboard%s>" % attrs([
        ("title", title), ("x", x), ("y", y), ("w", width), ("h", height), ("param", KBD_NOTE_PRESSED),
        ("nb-keys", STRIP_KEYS_COUNT), ("nb-keys-handled", KEYBOARD_NOTE_COUNT), ("first-midi-note", 0),
        ("start-note-offset", STRIP_KEYS_FIRST)]))
    for name, key_w, key_h, colour, border in (("White", white_w, height, "text", "panel_dark"),
                                               ("Black", white_w * 3 // 5, height * 3 // 5, "panel_dark", "track")):
        template = "%s %s Key Template" % (title, name)
        w.names.add(template)
        w.add(depth + 1, "<ibutton%s/>" % attrs([
            ("title", template), ("x", 0), ("y", 0), ("w", key_w), ("h", key_h), ("bg-color", COLOURS[colour]),
            ("active-bg-color", COLOURS["tab_on"]), ("border-color", COLOURS[border]),
            ("active-border-color", COLOURS[border]), ("border-thickness", 1), ("active-border-thickness", 1)]))
    w.add(depth, "</soft-keyboard>")


# The pitch-bend ribbon at the keyboard strip's left end, left of the keys;
# its thumb's picture (as high as the ribbon).
RIBBON_X, RIBBON_W = 2 * GRID, 96
RIBBON_THUMB = ("bitmap", "background_bmp", "__SET__", "Ribbon", "thumb.png")


def ribbon_thumb(scale):
    """The ribbon's thumb, 40 x 40 (times the scale): a lit bar down its
    middle, 6 wide, fading at its ends; transparent around it."""
    size = 40 * scale
    lit = (0xE4, 0xE7, 0xEB)

    def pixel(x, y):
        if abs(x - (size - 1) / 2.0) > 3 * scale:
            return (0, 0, 0, 0)
        edge = min(y, size - 1 - y) / (6.0 * scale)
        return lit + (int(255 * min(1.0, edge)),)
    return png(size, size, pixel)


def keyboard_strip(w, depth):
    """The keyboard strip under the pages: the pitch-bend ribbon at its left
    end, then keys that play and show the notes, between the buttons that
    move them an octave down or up."""
    w.panel(depth, "Keyboard Strip", 0, KEYS_Y - GRID // 2, WIDTH, KEYS_H + GRID // 2, "panel_dark")
    fits("Pitch Bend", LABEL_SIZE, RIBBON_W, "the pitch-bend ribbon")
    w.label(depth, "Pitch Bend Label", RIBBON_X, KEYS_Y, RIBBON_W, 14, "Pitch Bend", LABEL_SIZE)
    track = w.unique("Pitch Bend Track")
    ribbon_h = KEYS_H - 20
    w.add(depth, "<smartcomponent%s>" % attrs([
        ("title", track), ("x", RIBBON_X), ("y", KEYS_Y + 16), ("w", RIBBON_W), ("h", ribbon_h),
        ("bg-color", COLOURS["track"]), ("border-color", COLOURS["tab_on"]), ("border-thickness", 1),
        ("rounded-corners-size", 3)]))
    # Under the strip (its thumb shows only while it is played): how far it
    # bends, the instrument's bend range, and the hint to drag it.
    hint, range_label = "Drag to bend", "Range"
    fits(hint, VALUE_SIZE, RIBBON_W - GRID, "the pitch-bend ribbon's hint")
    w.label(depth + 1, "Pitch Bend Hint", 0, 4, RIBBON_W, 12, hint, VALUE_SIZE, justify="c")
    w.label(depth + 1, "Pitch Bend Range Label", GRID // 2, ribbon_h - 16, RIBBON_W // 2, 12, range_label,
            VALUE_SIZE)
    w.add(depth + 1, "<paramtext%s/>" % attrs([
        ("title", w.unique("Pitch Bend Range Value")), ("x", RIBBON_W // 2), ("y", ribbon_h - 16),
        ("w", RIBBON_W // 2 - GRID // 2), ("h", 12), ("param", "PitchBendRange"), ("unit", "true"),
        ("text-font", FONT), ("font-size", VALUE_SIZE), ("text-color", COLOURS["text"])]))
    w.add(depth + 1, "<ribbon%s/>" % attrs([
        ("title", w.unique("Pitch Bend Ribbon")), ("x", 0), ("y", 0), ("w", RIBBON_W), ("h", ribbon_h),
        ("param", "VST3_PitchBend"), ("image", "/".join(RIBBON_THUMB).replace("__SET__", "__SIZE__"))]))
    w.add(depth, "</smartcomponent>")
    w.bound.add("VST3_PitchBend")
    w.label(depth, "Keyboard Strip Label", STRIP_KEYS_X, KEYS_Y, 80, 14, "Keyboard", LABEL_SIZE)
    # Named as the tours look it up: a running tour gives the keys its mask's colour.
    keys = "Keyboard"
    keys_y, keys_h = KEYS_Y + 16, KEYS_H - 20
    keys_x = STRIP_KEYS_X + STRIP_OCTAVE_W + GRID
    soft_keyboard(w, depth, keys, keys_x, keys_y, STRIP_KEYS_RIGHT - STRIP_OCTAVE_W - GRID - keys_x, keys_h)
    for title, x, text, step, tip in (
            ("Keyboard Strip Octave Down", STRIP_KEYS_X, "<", -12, "Play the keys an octave lower"),
            ("Keyboard Strip Octave Up", STRIP_KEYS_RIGHT - STRIP_OCTAVE_W, ">", 12,
             "Play the keys an octave higher")):
        button = small_button(w, depth, title, x, keys_y, STRIP_OCTAVE_W, keys_h, text, 12, tip)
        toggle_to_slot(w, button, "ShiftStartNoteOffset(%d)" % step, keys)


def vowel_pad(w, depth, page, layer, width, height):
    """The formant filter's pad, left of its controls: one handle through the
    vowels (across) and the resonance (up). (The frequency shift is set by the
    engine itself: a handle on it would move nothing.)"""
    name = w.unique(page + " Vowel Pad")
    w.panel(depth, name, 0, 0, width, height, "panel_dark")
    text = "Vowel And Q"
    fits(text, LABEL_SIZE, width - GRID, name)
    w.label(depth, name + " Title", GRID // 2, 1, width - GRID, 14, text, LABEL_SIZE)
    side = min(width - 2 * GRID, height - 16 - GRID)
    w.add(depth, "<vocalfilter%s>" % attrs([
        ("title", name), ("x", (width - side) // 2), ("y", 16), ("w", side), ("h", side),
        ("param", layer + "_Filter_FormantFilter_Vowel"), ("fg-color", COLOURS[w.ring_colour])]))
    w.add(depth + 1, "<multiple_params%s/>" % attrs([("param", layer + "_Filter_FormantFilter_Q")]))
    w.add(depth, "</vocalfilter>")
    w.bound.update({layer + "_Filter_FormantFilter_Vowel", layer + "_Filter_FormantFilter_Q"})


# The filter-response screens above each voice filter model's knobs and in
# the filter and phaser insert effects: the screen's tag and its parameters,
# (role, name after the layer's "_Filter_" or the slot's prefix). The
# cutoff's and the resonance's twins are the knobs' own parameters: a drag
# on the curve moves them and the knobs follow.
FILTER_SCREEN_H = 136
FILTER_CUTOFF = [("Cutoff", "Cutoff"), ("Cutoff_Cont", "Cutoff")]
FILTER_RESONANCE = [("Resonance", "Resonance"), ("Resonance_Cont", "Resonance")]
FILTER_SCREENS = {
    "SEM": ("filterscreen_sem", [], FILTER_CUTOFF + FILTER_RESONANCE + [
        ("Mode", "SemMultiModeFilter_MultiMode"), ("BandPass", "SemMultiModeFilter_BandPassSwitch")]),
    "Multimode": ("filterscreen_multimode", [], FILTER_CUTOFF + FILTER_RESONANCE + [
        ("Type", "MultiModeBiquad_Mode")]),
    "Surgeon": ("filterscreen_surgeon", [], FILTER_CUTOFF + [("Mode", "SurgeonFilter_Mode")]),
    "Comb": ("filterscreen_comb", [], FILTER_CUTOFF + [
        ("Gain", "CombFilter_Gain"), ("Gain_Cont", "CombFilter_Gain"), ("FeedFwd", "CombFilter_FilterType")]),
    "Phaser": ("filterscreen_phaser", [], FILTER_CUTOFF + [("Order", "PhaserFilter_NPoles")]),
    "Formant": ("filterscreen_formant", [], [("Q", "FormantFilter_Q"), ("Q_Cont", "FormantFilter_Q"),
                                            ("Vowel", "FormantFilter_Vowel")]),
}
INSERT_FILTER_SCREENS = {
    "Filter": ("filterscreen_multimode", [("with-q", "true")], [
        ("Cutoff", "MultiModeFilter_Freq"), ("Cutoff_Cont", "MultiModeFilter_Freq"), ("Resonance", "MultiModeFilter_Q"),
        ("Resonance_Cont", "MultiModeFilter_Q"), ("Family", "MultiModeFilter_Mode"),
        ("Slope", "MultiModeFilter_Slope")]),
    "Phaser": ("filterscreen_phaser", [], [("Cutoff", "Phaser_Freq"), ("Cutoff_Cont", "Phaser_Freq"),
                                          ("Order", "Phaser_NPoles")]),
}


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


def filter_screen(w, depth, name, entry, prefix, width, height, text, routing=()):
    """A filter-response screen over the whole width in a frame titled with
    the text, its parameters named after the prefix; the routing's switches
    (parameter, part) at the title row's end."""
    tag, extra, roles = entry
    frame = w.unique(name + " Section")
    backed_group(w, depth, frame, 0, 0, width, height)
    switches_w = len(routing) * (ROUTING_SWITCH_W + GRID // 2)
    fits(text, LABEL_SIZE, width - GRID - switches_w, name)
    w.label(depth + 1, frame + " Title", GRID // 2, 1, width - GRID - switches_w, SECTION_TITLE_H - 2, text,
            LABEL_SIZE)
    for k, (param, part) in enumerate(routing):
        dry, filtered = "%s Dry" % part, "%s Filtered" % part
        for state in (dry, filtered):
            fits(state, VALUE_SIZE, ROUTING_SWITCH_W - 4, name)
        w.add(depth + 1, "<buttoncontrolled%s/>" % attrs([
            ("title", w.unique("%s %s Routing" % (name, part))),
            ("x", width - GRID // 2 - (len(routing) - k) * (ROUTING_SWITCH_W + GRID // 2) + GRID // 2), ("y", 1),
            ("w", ROUTING_SWITCH_W), ("h", SECTION_TITLE_H - 2), ("param", param), ("text", dry),
            ("text-active", filtered), ("text-font", FONT), ("text-fontsize", VALUE_SIZE),
            ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
            ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
            ("tooltip", ROUTING_TOOLTIP % part)]))
        w.bound.add(param)
    w.add(depth + 1, "<%s%s>" % (tag, attrs([
        ("title", w.unique(name)), ("x", GRID // 2), ("y", SECTION_TITLE_H), ("w", width - GRID),
        ("h", height - SECTION_TITLE_H - GRID // 2), ("fg-color", COLOURS[w.ring_colour]),
        ("bg-color", COLOURS["track"]), ("line-thickness", 2), ("dB-scale-min", -60), ("dB-scale-max", 30)] +
        extra + screen_drag_tooltip(roles))))
    for role, param in roles:
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", prefix + param), ("title", role)]))
    w.add(depth + 1, "</%s>" % tag)
    w.add(depth, "</smartcomponent>")
    w.bound.update(prefix + param for _, param in roles)


# Which of the layer's two parts the voice filter takes, on its response:
# both mixed, then filtered; one filtered beside the other, dry; none.
ROUTING_SWITCH_W = 84
ROUTING_TOOLTIP = ("Whether %s goes through the voice filter. With both parts through, they are mixed, then "
                   "filtered; with one, it is filtered and the other plays dry beside it")


def screen_drag_tooltip(roles):
    """What a drag on a response moves, said where it moves both."""
    bound = {role for role, _ in roles}
    if {"Cutoff_Cont", "Resonance_Cont"} <= bound:
        return [("tooltip", "Drag across for the cutoff, up or down for the resonance")]
    return []


def layer_filter_screens(w, layer):
    """What draws each voice filter model's screen above its knobs, the
    parts' routing through the filter in its title row."""
    routing = [("%s_FilterOn%d" % (layer, part), "Part %d" % part) for part in (1, 2)]
    return {text: (FILTER_SCREEN_H, lambda d, page, width, entry=entry, text=text: filter_screen(
        w, d, page + " Screen", entry, layer + "_Filter_", width, FILTER_SCREEN_H - GRID,
        "%s Filter Response" % text, routing)) for text, entry in FILTER_SCREENS.items()}


# The chorus's (and the flanger's chorus's) low and high cut: each switch
# beside its frequency in a section of their own, the switch named for its
# filter and the knob for the filter's frequency.
CUT_FILTER = re.compile(r"_Chorus_(LPF|HPF)(fc|On)$")
CUT_FILTER_LABELS = {"LPF": "High Cut", "HPF": "Low Cut"}


# The effects an empty insert slot offers, by kind: a column each.
INSERT_CHOICES = [
    ("Filter & EQ", ["Filter", "EQ", "Phaser"]),
    ("Drive", ["Compressor", "Distortion", "Bit Crusher"]),
    ("Modulation", ["Chorus", "Ensemble", "Flanger", "Vintage Flanger", "Auto Pan"]),
    ("Space & Pitch", ["Reverb", "Delay", "Tape Echo", "Octaver", "Unison"]),
]
INSERT_CHOICE_H = 20


def insert_choices(w, depth, page, type_param, items, width, height):
    """The empty slot's effects, a named button each under its kind: a click
    puts that effect in the slot (the slot's type set to it)."""
    offered = [text for _, texts in INSERT_CHOICES for text in texts]
    if sorted(offered) != sorted(items[1:]) or items[0] != "None":
        raise SystemExit("%s lists the effects %s" % (type_param, items))
    w.panel(depth, page + " Empty", 0, 0, width, height, "panel_dark")
    title = "Choose an Effect for This Slot"
    fits(title, TITLE_SIZE, width - 2 * GRID, page)
    w.label(depth, page + " Choices Title", GRID, 4, width - 2 * GRID, 16, title, TITLE_SIZE, w.title_colour)
    columns = len(INSERT_CHOICES)
    column_w = (width - GRID - (columns - 1) * GRID // 2) // columns
    top = 4 + 16 + GRID // 2
    rows = max(len(texts) for _, texts in INSERT_CHOICES)
    if top + LABEL_H + rows * (INSERT_CHOICE_H + 4) > height:
        raise SystemExit("%s: the effects to choose do not fit in %d px" % (page, height))
    for column, (kind, texts) in enumerate(INSERT_CHOICES):
        x = GRID // 2 + column * (column_w + GRID // 2)
        fits(kind, LABEL_SIZE, column_w, page)
        w.label(depth, w.unique("%s %s Kind" % (page, kind)), x, top, column_w, LABEL_H, kind, LABEL_SIZE)
        for row, text in enumerate(texts):
            fits(text, LABEL_SIZE, column_w - 4, page)
            w.add(depth, "<buttoncontrolled%s/>" % attrs([
                ("title", w.unique("%s Choose %s" % (page, text))), ("x", x),
                ("y", top + LABEL_H + row * (INSERT_CHOICE_H + 4)), ("w", column_w), ("h", INSERT_CHOICE_H),
                ("param", type_param), ("state-on-discrete-value", items.index(text)), ("text", text),
                ("text-font", FONT), ("text-fontsize", LABEL_SIZE), ("text-color", COLOURS["text"]),
                ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
                ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
                ("tooltip", "Put the %s in this slot" % text)]))


def insert_filter_screens(w, prefix):
    """What draws the filter, phaser and EQ insert effects' screens."""
    screens = {text: (lambda d, page, width, height, entry=entry, text=text: filter_screen(
        w, d, page + " Screen", entry, prefix + "_", width, height, "%s Response" % text))
        for text, entry in INSERT_FILTER_SCREENS.items()}
    screens["EQ"] = lambda d, page, width, height: eq_screen(w, d, page + " Screen", prefix + "_ParamEq_", width,
                                                             height)
    return screens


# The EQ insert's bands on its screen: each band's type follows its type
# list (the screen's name of each of its entries).
EQ_BANDS = 5
EQ_BAND_TYPES = {"Low Pass": "LowPass", "Band Pass": "BandPass", "High Pass": "HighPass", "Low Shelf": "LowShelf",
                 "Bell": "Peak", "High Shelf": "HiShelf"}


def eq_screen(w, depth, name, prefix, width, height):
    """The EQ insert's combined response with a handle per band (frequency
    across, gain up; right drag or wheel for the Q), in a titled frame."""
    frame = w.unique(name + " Section")
    backed_group(w, depth, frame, 0, 0, width, height)
    text = "EQ Response"
    fits(text, LABEL_SIZE, width - GRID, name)
    w.label(depth + 1, frame + " Title", GRID // 2, 1, width - GRID, SECTION_TITLE_H - 2, text, LABEL_SIZE)
    w.add(depth + 1, "<multibandeq%s>" % attrs([
        ("title", w.unique(name)), ("x", GRID // 2), ("y", SECTION_TITLE_H), ("w", width - GRID),
        ("h", height - SECTION_TITLE_H - GRID // 2), ("fg-color", COLOURS[w.ring_colour]),
        ("bg-color", COLOURS["track"]), ("grid-color", COLOURS["panel"]), ("line-thickness", 2),
        ("pt-color", COLOURS["text"])]))
    bound = []
    for band in range(1, EQ_BANDS + 1):
        items = contents_items(prefix + "Mode%d" % band)
        if any(item not in EQ_BAND_TYPES for item in items):
            raise SystemExit("%sMode%d lists the types %s" % (prefix, band, items))
        w.add(depth + 2, "<band%s>" % attrs([("mode-types", ",".join(EQ_BAND_TYPES[item] for item in items))]))
        for role, param in (("Freq", "Cutoff"), ("Gain", "Gain"), ("Q", "Q"), ("Active", "On"), ("Mode", "Mode")):
            w.add(depth + 3, "<multiple_params%s/>" % attrs([("param", "%s%s%d" % (prefix, param, band)),
                                                             ("title", role)]))
            bound.append("%s%s%d" % (prefix, param, band))
        w.add(depth + 2, "</band>")
    w.add(depth + 1, "</multibandeq>")
    w.add(depth, "</smartcomponent>")
    w.bound.update(bound)


# The macro pad of the Modulation page, right of the source buttons: Morph
# across, Colour up, in one gesture.
MACRO_PAD_W = 216
MACRO_PIN = 16


def macro_pad(w, depth, x, y, width, height):
    name = w.unique("Modulation Macro Pad")
    w.add(depth, "<smartcomponent%s>" % attrs([("title", name + " Section"), ("x", x), ("y", y), ("w", width),
                                               ("h", height)]))
    w.panel(depth + 1, name, 0, 0, width, height)
    text = "Morph Across, Colour Up"
    fits(text, LABEL_SIZE, width - 2 * GRID, name)
    w.label(depth + 1, name + " Title", GRID, 1, width - 2 * GRID, 14, text, LABEL_SIZE, w.title_colour)
    w.add(depth + 1, "<xypad%s>" % attrs([
        ("title", name), ("x", GRID), ("y", 16), ("w", width - 2 * GRID), ("h", height - 16 - GRID // 2),
        ("bg-color", COLOURS["track"]), ("rounded-corners-size", 3)]))
    for param, role in (("Morph", "XYPad X"), ("Colour", "XYPad Y")):
        w.add(depth + 2, "<multiple_params%s/>" % attrs([("param", param), ("title", role)]))
    w.add(depth + 2, "<smartcomponent%s>" % attrs([
        ("title", name + " Pin"), ("x", 0), ("y", 0), ("w", MACRO_PIN), ("h", MACRO_PIN),
        ("bg-color", COLOURS["modulation"]), ("rounded-corners-size", MACRO_PIN // 2)]))
    # Shown while the pointer is over the pin: a light ring round it.
    w.add(depth + 3, "<smartcomponent%s/>" % attrs([
        ("title", name + " Pin Hover"), ("x", 0), ("y", 0), ("w", MACRO_PIN), ("h", MACRO_PIN),
        ("border-color", COLOURS["text"]), ("border-thickness", 2), ("rounded-corners-size", MACRO_PIN // 2)]))
    w.add(depth + 2, "</smartcomponent>")
    w.names.update({name + " Pin", name + " Pin Hover"})
    w.add(depth + 1, "</xypad>")
    w.add(depth, "</smartcomponent>")
    w.bound.update({"Morph", "Colour"})


def accent(w, colour, rings=True):
    """The accent of the sections that follow: their titles' colour and, with
    rings, their knobs' and faders' (none: the neutral look)."""
    w.title_colour = colour or "text"
    w.ring_colour = colour if colour and rings else "accent"


def generate(params):
    w = Writer()
    host = rates_in_force(automatable(params))
    by_name = {p["name"]: p for p in host}
    used = set()
    tabs = ["Mix", "Parts", "Layer A", "Layer B", "Modulation", "Functions", "Arp / Chords", "Master FX", "Global",
            "Browser", "MIDI"]
    w.add(2, "<smartcomponent%s>" % attrs([("title", "Background"), ("x", 0), ("y", 0), ("w", WIDTH),
                                           ("h", HEIGHT)]))
    w.names.add("Background")
    w.add(2, "<draggable_modulation_container%s>" % attrs([("title", MOD_CONTAINER), ("x", 0), ("y", 0),
                                                            ("w", WIDTH), ("h", HEIGHT)]))
    w.names.add(MOD_CONTAINER)
    tab_names = w.tab_buttons(3, "Main", tabs, GRID, TABS_Y, WIDTH - 2 * GRID, TABS_H, 12)
    keyboard_strip(w, 3)
    pages = []

    # A page builds its widgets when it is first shown (or when a name on it
    # is looked up) unless it is eager: built with the editor.
    def page(title, eager=False):
        name = w.unique(title + " Page")
        pages.append(name)
        w.add(3, "<smartcomponent%s>" % attrs([("title", name), ("x", 0), ("y", PAGE_Y), ("w", WIDTH),
                                               ("h", PAGE_H)] + ([] if eager else [("build-when-shown", 1)])))
        return name

    def end_page():
        w.add(3, "</smartcomponent>")

    # Mix: a section per layer (its fader and part levels), the master
    # (its volume and the master effects' mixes, which stay on their own page
    # as well), and under them a section per part.
    page("Mix")
    # A strip per part (its level fader, bypass and solo), per layer (its
    # fader and its parts' levels and tuning) and the master's (its volume
    # and the master effects' mixes, which stay on their own page as well),
    # side by side across the page, their faders as long as the page allows.
    strips = []
    for prefix, title in (("MultiSample1", "Sample 1"), ("MultiSample2", "Sample 2"), ("Synth1", "Synth 1"),
                          ("Synth2", "Synth 2")):
        knobs = take(host, r"^%s_(Pan|Bypass|Solo)$" % prefix, used)
        strips.append((title, [("%s_Volume" % prefix, title + " Volume Fader", "Volume")], knobs))
    strips = [strip + ((),) for strip in strips]
    # A layer's strip: its level meters beside its fader.
    for layer, title in (("LayerA", "Layer A"), ("LayerB", "Layer B")):
        knobs = take(host, r"^%s_(Pan|Part1Volume|Part2Volume|Morph|Tuning)$" % layer, used)
        strips.append((title, [("%s_Volume" % layer, title + " Volume Fader", "Volume")], knobs,
                       ("%s_VuL_Level" % layer, "%s_VuR_Level" % layer)))
    strips.append(("Master", [("MasterVolume", "Master Volume Fader", "Volume"),
                              ("MasterFX_Delay_Wet", "Delay Mix Knob", "Delay"),
                              ("MasterFX_Reverb_Wet", "Reverb Mix Knob", "Reverb")], [], ()))
    for title, faders, knobs, _ in strips:
        for p in knobs:
            p["short"] = musicians_words(p["display"].replace(title + " ", "", 1))
    rows_h = max(strip_rows_height(knobs, title) for title, _, knobs, _ in strips)
    widths = [strip_width(faders, knobs, title, meters) for title, faders, knobs, meters in strips]
    spare = (INNER_W - sum(widths) - GRID * (len(widths) - 1)) // len(widths) // GRID * GRID
    if spare < 0:
        raise SystemExit("the Mix page's strips are wider than the page")
    x = GRID
    for i, ((title, faders, knobs, meters), width) in enumerate(zip(strips, widths)):
        width = WIDTH - GRID - x if i + 1 == len(widths) else width + spare
        accent(w, {"Layer A": "layer_a_lit", "Layer B": "layer_b_lit"}.get(title), rings=False)
        mixer_section(w, 4, title, faders, knobs, by_name, used, x, GRID, width, INNER_H, rows_h, meters)
        x += width + GRID
    accent(w, None)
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
    # The places take the page's height under the title line, down to its
    # foot: a synth part's sub-page then holds two of its oscillators.
    place_w, place_h = (INNER_W - 2 * GRID) // 2 // GRID * GRID, (PAGE_H - 3 * GRID) // 2 // GRID * GRID
    for k, place in enumerate(("A1", "A2", "B1", "B2")):
        x = GRID + (k % 2) * (place_w + 2 * GRID)
        y = 2 * GRID + (k // 2) * (place_h + GRID)
        name = w.unique("%s %s Placeholder" % (organiser, place))
        w.add(5, "<layer-part-placeholder%s/>" % attrs([("title", name), ("x", x), ("y", y), ("w", place_w),
                                                       ("h", place_h)]))
    w.label(4, "Parts Layers Title", GRID, 0, 600, 2 * GRID,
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
    for browser, paths, slot_param, instrument in w.sample_browsers:
        sample_browser_overlay(w, 4, browser, paths, slot_param, instrument)
    for browser, prefix in w.wavetable_browsers:
        wavetable_browser_overlay(w, 4, browser, prefix)
    end_page()

    # The layers: filter, the two insert slots (the controls of the chosen
    # effect), the rest of the layer.
    for layer in ("LayerA", "LayerB"):
        title = "Layer A" if layer == "LayerA" else "Layer B"
        page(title)
        accent(w, "layer_a_lit" if layer == "LayerA" else "layer_b_lit")
        # The voice filter: its common values, then the chosen model's own.
        models = "|".join(model for _, model in FILTER_MODELS)
        common = take(host, "^%s_Filter_(?!(%s)_)" % (layer, models), used)
        # The parts' routing through the filter stands on its response (see layer_filter_screens).
        used.update("%s_FilterOn%d" % (layer, part) for part in (1, 2))
        short_names(common, title.split(" ") + ["Filter"])
        w.grid(4, title + " Filter", common, GRID, GRID, FILTER_W, INNER_H - MODEL_H - GRID, "Voice Filter", True)
        type_param = layer + "_Filter_ModuleType"
        if [text for text, _ in FILTER_MODELS] != by_name[type_param]["items"]:
            raise SystemExit("%s lists the models %s" % (type_param, by_name[type_param]["items"]))
        variants = [(text, take(host, "^%s_Filter_%s_" % (layer, model), used)) for text, model in FILTER_MODELS]
        w.typed(4, title + " Filter Model", type_param, variants, GRID, INNER_H - MODEL_H + GRID, FILTER_W, MODEL_H,
                stretch=True, sides={"Formant": (VOWEL_PAD_W, lambda d, pg, sw, sh, lay=layer: vowel_pad(w, d, pg, lay,
                                                                                                      sw, sh))},
                tops=layer_filter_screens(w, layer))
        for slot in (1, 2):
            x = FILTER_W + 2 * GRID + (slot - 1) * (SLOT_W + GRID)
            slot_name = "%s Insert %d" % (title, slot)
            prefix = "%s_InsertFx%d" % (layer, slot)
            type_param = prefix + "_ModuleType"
            common = take(host, "^%s_(ModuleType|Bypass|CopyOnBypass|CrossfadeOnBypass|Dry|Dry_Wet|EmptyModule|"
                          "FadeOnModuleChange)$" % prefix, used)
            w.grid(4, slot_name + " Slot", common, x, GRID, SLOT_W, SLOT_H, "Insert %d" % slot, True)
            items = by_name[type_param]["items"]
            variants = [(text, take(host, "^%s_%s_" % (prefix, INSERT_TYPES[text]), used) if INSERT_TYPES[text]
                         else []) for text in items]
            for _, params in variants:
                for p in params:
                    cut = CUT_FILTER.search(p["name"])
                    if cut:
                        p["short"] = "Filters " + CUT_FILTER_LABELS[cut.group(1)] + (
                            " Frequency" if cut.group(2) == "fc" else "")
                        # Low cut first, each switch before its frequency.
                        p["first"] = (2 if cut.group(1) == "LPF" else 0) + (1 if cut.group(2) == "fc" else 0)
            w.typed(4, slot_name + " Effect", type_param, variants, x, SLOT_H + 2 * GRID, SLOT_W,
                    INNER_H - SLOT_H - LAYER_H - 2 * GRID, ("Screen", EFFECT_SCREEN_H),
                    "No effect: choose one in the slot's Type list", stretch=True,
                    screens=dict(insert_screens(w, prefix, effect_meters(w, prefix)),
                                 **insert_filter_screens(w, prefix)),
                    empties={items[0]: lambda d, pg, pw, ph, tp=type_param, its=items: insert_choices(
                        w, d, pg, tp, its, pw, ph)})
        # The layer's own voice values under its insert slots.
        own = take(host, r"^(%s_(Humanise|Morph_Mode|VoiceKiller_State|VoiceKiller_Stereo)|%sVCFPoly)$"
                   % (layer, layer), used)
        for p in own:
            p["short"] = LAYER_OWN_LABELS[p["name"].replace(layer, "", 1)]
        placed = pack_sections([("Layer", own)], 2 * SLOT_W + GRID, LAYER_H, fill=True)
        if len(placed) != 1:
            raise SystemExit("the %s section does not fit under its insert slots" % title)
        w.sections(4, title, placed[0], FILTER_W + 2 * GRID, PAGE_H - GRID - LAYER_H, spread=True)
        end_page()
    accent(w, None)
    # The layers' remaining controls go on the global page.

    page("Modulation")
    accent(w, "modulation", rings=False)
    # A sub-page per source (see MOD_PAGES): its sections across the top, as
    # high as their controls, and under them the places of the source's
    # shape screen (the LFOs') and of the chosen source's routes, down to the
    # source buttons.
    mod = []
    for sources in MOD_PAGES:
        curved = [source for source in sources if source in CURVE_SOURCES]
        for source in curved:
            used.update(p for p, _ in envelope_params(source + "_Curve_", CURVE_POINTS, False))
        groups = [(source, take(host, "^%s(_|$)" % re.escape(source), used)) for source in sources]
        groups = [(source, chosen) for source, chosen in groups if chosen]
        if groups:
            mod.append((source_title(groups[0][0]), groups))
    places, tabs_h = tab_places([text for text, _ in mod], INNER_W, "the Modulation page")
    buttons = w.page_tabs(4, "Modulation Sources", [text for text, _ in mod], places, GRID, 0)
    pages_y = grid_up(tabs_h)
    area_h = MOD_BUTTONS_Y - GRID - pages_y
    mod_pages = []
    for text, groups in mod:
        name = w.unique("Modulation " + groups[0][0])
        mod_pages.append(name)
        w.add(4, "<smartcomponent%s>" % attrs([("title", name), ("x", GRID), ("y", pages_y), ("w", INNER_W),
                                               ("h", area_h)]))
        used_h = w.grid(5, name, [], 0, 0, INNER_W, area_h, stretch=True, fit=True,
                        groups=[(source_title(source), chosen) for source, chosen in groups])
        below_y = used_h + GRID
        below_h = area_h - below_y
        if below_h < ROUTES_MIN_H:
            raise SystemExit("the %s sources leave no room for their routes" % text)
        routes_x = 0
        if groups[0][0] in LFO_SCREEN_ROLES:
            lfo_screen(w, 5, groups[0][0], name + " Shape", 0, below_y, MOD_SHAPE_W, below_h)
            routes_x = MOD_SHAPE_W + GRID
        elif groups[0][0] in PREVIEWED_SOURCES:
            source_preview(w, 5, groups[0][0], name + " Output", 0, below_y, MOD_SHAPE_W, below_h)
            routes_x = MOD_SHAPE_W + GRID
        elif groups[0][0] in CURVE_SOURCES:
            curve_editor(w, 5, groups[0][0], 0, below_y, MOD_SHAPE_W, below_h)
            routes_x = MOD_SHAPE_W + GRID
        panels = [(SOURCE_INDEX[groups[0][0]], source_title(groups[0][0]))] if groups[0][0] in SOURCE_INDEX \
            else HUMANIZE_SOURCES
        panel_w = (INNER_W - routes_x - GRID * (len(panels) - 1)) // len(panels) // GRID * GRID
        for k, (source, panel_title) in enumerate(panels):
            left = routes_x + k * (panel_w + GRID)
            routes(w, 5, "%s %s" % (name, panel_title), source, panel_title, left, below_y,
                   INNER_W - left if k + 1 == len(panels) else panel_w, below_h)
        w.add(4, "</smartcomponent>")
    modulation_source_buttons(w, 4, GRID, MOD_BUTTONS_Y, INNER_W - MACRO_PAD_W - GRID, PAGE_H - MOD_BUTTONS_Y - GRID)
    macro_pad(w, 4, WIDTH - GRID - MACRO_PAD_W, MOD_BUTTONS_Y, MACRO_PAD_W, PAGE_H - MOD_BUTTONS_Y - GRID)
    w.tabbed_group("Modulation Sources", buttons, mod_pages)
    end_page()

    accent(w, None)
    page("Functions")
    for i, fn in enumerate(("Function1", "Function2")):
        x = GRID + i * (HALF_W + GRID)
        function_editor(w, 4, fn, "Function %d" % (i + 1), x, GRID, HALF_W, EDITOR_H, used)
        section(w, 4, fn, take(host, "^%s_" % fn, used), x, EDITOR_H + 2 * GRID, HALF_W, INNER_H - EDITOR_H - GRID,
                "Function %d" % (i + 1))
    end_page()

    page("Arp / Chords")
    arp_w = INNER_W - CHORDS_W - GRID
    step_lanes(w, 4, GRID, GRID, arp_w, host, used)
    scale_y = GRID + STEP_LANES_H + GRID
    scale_picker(w, 4, GRID, scale_y, arp_w, host, used)
    rest_y = scale_y + SCALE_H + GRID
    arp = take(host, "^ArpSeq_", used)
    # The arpeggiator's section opens on its switch, then its clock: the
    # tempo sync, the rate in force (Hz, or the note length while synced),
    # the note's kind and the length of every rate.
    opening = []
    for rank, name in enumerate(ARP_OPENING):
        p = next(p for p in arp if p["name"] == name)
        p["first"] = rank
        opening.append(p)
    for p in arp:
        p["short"] = arp_words(p["short"])
    for p in opening:
        p["short"] = ARP_OPENING_LABELS.get(p["name"], p["short"])
    section(w, 4, "Arpeggiator", arp, GRID, rest_y, arp_w, PAGE_H - GRID - rest_y, "Arpeggiator")
    chord_choice(w, 4, WIDTH - GRID - CHORDS_W, GRID, CHORDS_W, host, used)
    chords_x, chords_y = WIDTH - GRID - CHORDS_W, 2 * GRID + CHORD_CHOICE_H
    keys = take(host, r"^ChordGenerator_ChordKey\d+$", used)
    generator_h = w.grid(4, "Chord Generator", take(host, "^ChordGenerator_", used), chords_x, chords_y, CHORDS_W,
                         INNER_H - CHORD_CHOICE_H - GRID, "Chord Generator", stretch=True, fit=True)
    keys_y = chords_y + generator_h + GRID
    chord_keys(w, 4, chords_x, keys_y, CHORDS_W, PAGE_H - GRID - keys_y, keys)
    end_page()

    page("Master FX")
    # Two columns, the delay's and the reverb's: each effect's common values
    # (as high as the higher of the two needs, side by side), then the
    # running type's own, as high as its highest type needs, then the output
    # scope or the spectrum under them down to the page's foot.
    columns = []
    for fx in ("Delay", "Reverb"):
        types = MASTER_TYPES[fx]
        type_param = "MasterFX_%s_ModuleType" % fx
        if [text for text, _ in types] != by_name[type_param]["items"]:
            raise SystemExit("%s lists the types %s" % (type_param, by_name[type_param]["items"]))
        common = take(host, "^MasterFX_%s_(?!(%s)_)" % (fx, "|".join(t for _, t in types)), used)
        variants = [(text, take(host, "^MasterFX_%s_%s_" % (fx, kind), used)) for text, kind in types]
        # The page has room for every value: no "More" sub-pages (a second row of
        # tabs named like the first), the rarely used values beside the others.
        for p in common + [p for _, params in variants for p in params]:
            p["rare"] = False
        columns.append((fx, type_param, common, variants))
    room = INNER_H - MASTER_SCOPE_H - 2 * GRID
    common_h = max(fitted_height(common, HALF_W, room, fx) for fx, _, common, _ in columns)
    for i, (fx, type_param, common, variants) in enumerate(columns):
        x = GRID + i * (HALF_W + GRID)
        # The convolution's impulse response is drawn above its controls.
        tops = {"Convolution": (IMPULSE_H, lambda d, page, width: impulse_response_view(w, d, page, width))} \
            if fx == "Reverb" else {}
        tops.update(master_screens(w, fx))
        top_of = {text: tops[text][0] if text in tops else 0 for text, _ in variants}
        # The variants with cut-off filters show them over the output's
        # spectrum in a cell of their section, before its knobs.
        CUT_SCREENS.clear()
        CUT_SCREENS.update({CUT_SECTIONS.get(text, text): cut_screen(text, MASTER_CUTS[(fx, text)])
                            for text, _ in variants if (fx, text) in MASTER_CUTS})
        CUT_SCREENS.update(master_screen_cells(w, fx))
        cuts = dict(CUT_SCREENS)
        fitted = {text: fitted_height(params, HALF_W, room - common_h - GRID - top_of[text], text)
                  for text, params in variants}
        type_h = max(fitted[text] + top_of[text] for text, _ in variants)
        # A type's screen takes the height its controls leave.
        tops.update(master_screens(w, fx, {text: type_h - fitted[text] for text, _ in variants}))
        scope_y = GRID + common_h + GRID + type_h + GRID
        CUT_SCREENS.clear()
        w.grid(4, "Master " + fx, common, x, GRID, HALF_W, common_h, fx, stretch=True, fit=True)
        CUT_SCREENS.update(cuts)
        w.typed(4, "Master %s Type" % fx, type_param, variants, x, GRID + common_h + GRID, HALF_W, type_h,
                stretch=True, tops=tops)
        for text, cut in CUT_SCREENS.items():
            if not cut["placed"]:
                raise SystemExit("the cut-off filters of the %s %s have no place" % (fx, text))
        CUT_SCREENS.clear()
        (output_scope, output_spectrum)[i](w, 4, x, scope_y, HALF_W, PAGE_H - GRID - scope_y)
    end_page()

    page("Global")
    # The instrument's own settings, a section each, sharing the page.
    rest = [p for p in host if p["name"] not in used]
    short_names(rest, [])
    used.update(p["name"] for p in rest)
    # The page's few knobs are all of the main size.
    for p in rest:
        p["large"] = True
        p["short"] = GLOBAL_LABELS.get(p["name"], musicians_words(re.sub(r"^Glider ", "", p["short"])))
    sections, left = [], list(rest)
    for title, pattern in GLOBAL_SECTIONS:
        chosen = [p for p in left if re.search(pattern, p["name"])]
        left = [p for p in left if p not in chosen]
        if chosen:
            sections.append((title, chosen))
    if left:
        sections.append(("More", left))
    velocity = dict(sections).get("Velocity")
    others = [(t, ps) for t, ps in sections if t != "Velocity"]
    placed = global_layout(others, velocity)
    w.sections(4, "Global", placed, GRID, GRID, spread=True)
    end_page()

    # The browser's page is built when it first shows, or when the preset
    # toolbar or the browser's controller first needs what it holds (a save
    # as, a shortcut, the hardware).
    page("Browser")
    browser_page(w, 4)
    end_page()

    # The MIDI assignment list orders its rows as the assignments are made
    # while it exists: it is there from the opening.
    page("MIDI", eager=True)
    midi_page(w, 4)
    end_page()
    stage_overlay(w, 3)
    macro_panel(w, 3, read_header_macros())
    # The header after the pages.
    header(w, 3)
    preset_columns(w, 3)
    modulation_editors(w, 3)
    w.add(2, "</draggable_modulation_container>")

    w.add(2, "</smartcomponent>")
    w.tabbed_group("Main Pages", tab_names, pages)
    # The browser's shortcuts bring its page forward.
    if pages.index("Browser Page") != BROWSER_PAGE:
        raise SystemExit("the browser's page is not page %d" % BROWSER_PAGE)
    w.actions.append('<connect signal="ShowBrowserPanel" src="Browser" slot="ShowPage%d" dest="Main Pages Group"/>'
                     % BROWSER_PAGE)
    # The header's save button brings the browser's page forward, where its
    # popup opens.
    w.actions += ['<connect signal="%s" src="Browser Save As Button" slot="ShowPage%d" dest="Main Pages Group"/>'
                  % (signal, BROWSER_PAGE) for signal in ("ToggleOn", "ToggleOff")]
    # Every click of the save button (it flips its state each time) opens the
    # popup, once its page shows.
    w.actions += ['<connect signal="%s" src="Browser Save As Button" slot="SaveAs" dest="%s"/>' % (signal, TOOLBAR)
                  for signal in ("ToggleOn", "ToggleOff")]
    # A chip of the information panel turned on or off gives the chosen
    # presets that word (or takes it away) and saves them.
    w.actions.append('<connect signal="AddOrRemoveNames" src="preset_viewer_characteristics" '
                     'slot="AddOrRemoveCharacteristicsView" dest="Browser Info Viewer"/>')
    w.actions += ['<connect signal="AddOrRemoveNames" src="Characteristics Set %s" '
                  'slot="AddOrRemoveCharacteristicsSet" dest="Browser Info Viewer"/>' % group
                  for group in ("Styles", "Genres", "Characteristics")]


    missing = [p["name"] for p in host + read_header_macros() if p["name"] not in w.bound]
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
    out += ["  </constants>", '  <resolutions reference="%s">' % REFERENCE_RESOLUTION]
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
            out.append('      <multiple_params param="Synth%d_Engine_SampleFilePath%d" title="sample-path-%d"/>'
                       % (part, slot, (part - 1) * 6 + slot))
    out += ["    </vornak_multi_sample_memory>",
            '    <vornak_multi_sample_memory title="Zone Samples" memory-index="%d" max-duration="60000">'
            % ZONE_MEMORY_INDEX]
    for part in (1, 2):
        out.append('      <multiple_params param="%s" title="sample-path-%d"/>'
                   % (ZONE_PARAM % ("MultiSample%d" % part), part))
    out += ["    </vornak_multi_sample_memory>", "  </sharedcomponents>",
            '  <components w="%d" h="%d">' % (WIDTH, HEIGHT)]
    out += w.lines
    # The missing-sample popup lists the samples a state or preset names that
    # are not on the disk, each with "Locate".
    # Its place holds one row (its parts 60 high, a row 100) over the editor's middle.
    popup_w, popup_h = 600, 220
    popup_x, popup_y = (WIDTH - popup_w) // 2, (HEIGHT - popup_h) // 2
    out += ['    <sample-missing-popup%s>' % attrs([
                ("title", "SampleMissingPopup"), ("x", popup_x), ("y", popup_y), ("w", popup_w), ("h", popup_h),
                ("bg-color", COLOURS["panel"]),
                ("visible", "false"), ("sample-bg-color", COLOURS["panel_dark"]), ("sample-text-color", COLOURS["text"]),
                ("sample-button-hover", "00FFFFFF"), ("sample-textbox-fontsize", 12), ("sample-button-fontsize", 13)]),
            '      <smartcomponent title="SampleMissingPopup Top" w="%d" h="60"/>' % popup_w,
            '      <smartcomponent title="SampleMissingPopup Bottom" y="60" w="%d" h="60">' % popup_w,
            '        <button%s/>' % attrs([
                ("title", "SampleMissingPopup Ok Button"), ("x", popup_w // 2 - 50), ("y", 15), ("w", 100), ("h", 30),
                ("text", "Ok"), ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]),
                ("bg-color", COLOURS["tab"]), ("rounded-corners-size", 3)]),
            '      </smartcomponent>',
            '    </sample-missing-popup>']
    out += ['    <message-popup title="MessagePopup" x="0" y="0" w="%d" h="%d" visible="false"/>' % (WIDTH, HEIGHT)]
    out += text_input_popup()
    out += about_panel()
    # The tours' layer over everything else: the mask, the text box, the
    # list of tours and the welcome prompt.
    out.append('    <xmlfile_component%s/>' % attrs([("title", "Tutorial Layer"), ("filename", TUTO_FILE)]))
    out += ["  </components>", "  <actions>"]
    out += ["    " + line for line in w.actions]
    # The settings menu's "About" opens the about panel through the editor's view.
    out.append('    <connect signal="OpenAbout" src=%s slot="OpenAbout" dest="View Component"/>' % quoteattr(TOOLBAR))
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
    return opaque_frames_over_the_root("\n".join(out)), w.bound


# The tours' GUI (its own file): the mask over the whole editor, the text box
# of a running tour (its title, step counter, the step's texts in a viewport
# of their own, Back, Close and Next), the list of tours as a panel over the
# current page (the settings menu's "Tutorials" opens it, starting a tour or
# Close closes it) and the prompt that offers the tour at the first start.
TUTO_FILE = "gui_xml/gui-tuto.xml"
TUTO_BOX_W, TUTO_BOX_H = 300, 300
# The text box's places, one per kind of step, beside what the step explains
# (a tour's step moves the box there through the animator "Tutorial Box
# Places", slot "SetStep"): left of the browser's list, left of the Mix
# page's layer strips, right of layer A's filter, under the header's macros,
# under the preset toolbar and Save.
TUTO_BOX_PLACES = [(12, 396), (180, 300), (420, 136), (884, 84), (560, 84)]
TUTO_LIST_W, TUTO_LIST_H = 360, 240
# The looks of the tours' eleven text styles (size, colour, gap under a
# paragraph, capitals), in the editor's palette.
TUTO_STYLES = [("title", 15, "text", 6, False), ("header", 11, "accent", 4, True), ("body", 12, "text", 8, False),
               ("header2", 12, "layer_a_lit", 4, False), ("body2", 11, "text_dim", 6, False),
               ("header3", 10, "text_dim", 3, True), ("body3", 10, "text_dim", 5, False),
               ("tips", 11, "modulation", 6, False), ("image", 12, "text", 8, False),
               ("maintitle", 18, "text", 8, False), ("above-header", 9, "text_dim", 2, True)]
# The list's title, category headers and rows: size, colour, gap, indent.
TUTO_LIST_STYLES = [("maintitle", 16, "text", 10, 0), ("header", 11, "text_dim", 4, 0), ("body", 13, "text", 6, 8)]


def tuto_button(title, x, y, w, h, text):
    return '<button%s/>' % attrs([
        ("title", title), ("x", x), ("y", y), ("w", w), ("h", h), ("text", text), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["tab"]),
        ("rounded-corners-size", 3)])


def tutorial_gui():
    """The text of the tours' GUI file."""
    box = [("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]), ("border-thickness", 1),
           ("rounded-corners-size", 4)]
    viewport_w, viewport_h = TUTO_BOX_W - 24, TUTO_BOX_H - 80
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- Generated by tools/gen_gui_xml.py: the tours' mask, text box, list and prompt. Edit the",
             "     generator, not this file. -->",
             "<rootnode>", "  <components>",
             '    <tuto_focus_component%s/>' % attrs([
                 ("title", "Tutorial_Focus"), ("x", 0), ("y", 0), ("w", WIDTH), ("h", HEIGHT),
                 ("focus-color", COLOURS["layer_a_lit"]), ("visible", "false")]),
             '    <smartcomponent%s>' % attrs([
                 ("title", "Tutorial_Main"), ("x", TUTO_BOX_PLACES[0][0]), ("y", TUTO_BOX_PLACES[0][1]),
                 ("w", TUTO_BOX_W), ("h", TUTO_BOX_H), ("visible", "false")]),
             '      <smartcomponent%s>' % attrs([("title", "tuto_TextBox"), ("x", 0), ("y", 0), ("w", TUTO_BOX_W),
                                                 ("h", TUTO_BOX_H)] + box),
             '        <button%s/>' % attrs([
                 ("title", "Tutorial_Title"), ("x", 12), ("y", 8), ("w", 216), ("h", 20), ("text-font", FONT),
                 ("text-fontsize", 14), ("text-color", COLOURS["text"]), ("text-justify", "l")]),
             '        <button%s/>' % attrs([
                 ("title", "tuto_TextBox_Steps"), ("x", 232), ("y", 8), ("w", 56), ("h", 20), ("text-font", FONT),
                 ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-justify", "r")]),
             '        <zoomablecomponent%s>' % attrs([
                 ("title", "Tuto Text Viewport"), ("x", 12), ("y", 36), ("w", viewport_w), ("h", viewport_h),
                 ("attached_comp", "Tutorial_TextDisplay")]),
             '          <tuto_text_display%s>' % attrs([("title", "Tutorial_TextDisplay"), ("w", viewport_w - 10),
                                                       ("h", 10)])]
    for name, size, colour, gap, capitals in TUTO_STYLES:
        lines.append('            <%s%s/>' % (name, attrs([
            ("font", FONT), ("fontsize", size), ("text-color", COLOURS[colour]), ("text-y", gap),
            ("uppercase", "true" if capitals else "false")])))
    buttons_y = TUTO_BOX_H - 36
    lines += ['          </tuto_text_display>', '        </zoomablecomponent>',
              '        ' + tuto_button("tuto_TextBox_Prev", 12, buttons_y, 72, 24, "Back"),
              '        ' + tuto_button("tuto_TextBox_Close", (TUTO_BOX_W - 72) // 2, buttons_y, 72, 24, "Close"),
              '        ' + tuto_button("tuto_TextBox_Next", TUTO_BOX_W - 84, buttons_y, 72, 24, "Next"),
              '      </smartcomponent>', '    </smartcomponent>']
    list_x, list_y = (WIDTH - TUTO_LIST_W) // 2, PAGE_Y + 96
    lines += ['    <smartcomponent%s>' % attrs([("title", "Tutorial List Panel"), ("x", list_x), ("y", list_y),
                                                ("w", TUTO_LIST_W), ("h", TUTO_LIST_H)] + box),
              # The rows take the list's face as theirs (a row answers clicks where its face is not clear).
              '      <tuto-list%s>' % attrs([("title", "Tuto_List"), ("x", 16), ("y", 16), ("w", TUTO_LIST_W - 32),
                                            ("h", 10), ("bg-color", COLOURS["panel"])])]
    for name, size, colour, gap, indent in TUTO_LIST_STYLES:
        lines.append('        <%s%s/>' % (name, attrs([
            ("font", FONT), ("fontsize", size), ("text-color", COLOURS[colour]), ("text-y", gap),
            ("text-x", indent)])))
    lines += ['      </tuto-list>',
              '      ' + tuto_button("Tutorial List Close", TUTO_LIST_W - 88, TUTO_LIST_H - 36, 72, 24, "Close"),
              '    </smartcomponent>',
              '    <smartcomponent%s/>' % attrs([("title", "Tutorial List Hidden"), ("x", 0), ("y", 0), ("w", 0),
                                                 ("h", 0)]),
              '    <message-popup%s/>' % attrs([("title", "First Start MessagePopup"), ("x", 0), ("y", 0),
                                                ("w", WIDTH), ("h", HEIGHT), ("visible", "false")]),
              # The tour editor's zones: drawn with a rubber band over the whole editor while the
              # editor's zone editing is on, hidden otherwise.
              '    <tuto_zones_selection%s/>' % attrs([("title", "Tutorial Zones Selection"), ("x", 0), ("y", 0),
                                                      ("w", WIDTH), ("h", HEIGHT), ("visible", "false")]),
              "  </components>", "  <actions>",
              '    <tuto_action%s/>' % attrs([("title", "Tutorial"), ("launch-first-time", "true")]),
              '    <ms-component-animator%s>' % attrs([("title", "Tutorial Box Places"),
                                                       ("component", "Tutorial_Main")])]
    lines += ['      <step%s/>' % attrs([("x", x), ("y", y)]) for x, y in TUTO_BOX_PLACES]
    lines += ['    </ms-component-animator>',
              # The list shows (page 0) or not (page 1).
              '    <tabbed_group title="Tutorial List Group">',
              '      <controller component="Tutorial List Panel"/>',
              '      <controller component="Tutorial List Hidden"/>',
              '      <default idx="1"/>',
              '    </tabbed_group>',
              '    <connect%s/>' % attrs([("signal", "TutoClicked"), ("src", TOOLBAR), ("slot", "ShowPage0"),
                                          ("dest", "Tutorial List Group")]),
              '    <connect%s/>' % attrs([("signal", "TutoLaunchedVoid"), ("src", "Tutorial"), ("slot", "ShowPage1"),
                                          ("dest", "Tutorial List Group")])]
    lines += ['    <connect%s/>' % attrs([("signal", signal), ("src", "Tutorial List Close"), ("slot", "ShowPage1"),
                                          ("dest", "Tutorial List Group")]) for signal in ("ToggleOn", "ToggleOff")]
    lines += ["  </actions>", "</rootnode>", ""]
    return "\n".join(lines)


# The about panel: the product's name, version, build architecture and build
# time (the panel fills its empty labels), over the darkened editor; a click
# on it or beside it, or Escape, closes it.
ABOUT_W, ABOUT_H = 360, 176
ABOUT_ROWS = [("Version", "_Version"), ("Architecture", "_BuildArch"), ("Build", "_BuildTime")]


def about_panel():
    x, y = (WIDTH - ABOUT_W) // 2, (HEIGHT - ABOUT_H) // 2
    text = [("text-font", FONT), ("text-color", COLOURS["text"])]
    lines = ['    <aboutpanel%s>' % attrs([("title", "AboutPanel"), ("x", x), ("y", y), ("w", ABOUT_W), ("h", ABOUT_H)]),
             '      <smartcomponent%s>' % attrs([
                 ("title", "AboutPanel_Content"), ("x", 0), ("y", 0), ("w", ABOUT_W), ("h", ABOUT_H),
                 ("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]), ("border-thickness", 1),
                 ("rounded-corners-size", 4)]),
             '        <label%s/>' % attrs([("title", "AboutPanel_Name"), ("x", 24), ("y", 16), ("w", ABOUT_W - 48),
                                           ("h", 40), ("text-fontsize", 26), ("text-justify", "l")] + text)]
    for row, (caption, suffix) in enumerate(ABOUT_ROWS):
        row_y = 72 + row * 28
        lines += ['        <label%s/>' % attrs([
                      ("title", "AboutPanel %s Caption" % caption), ("x", 24), ("y", row_y), ("w", 96), ("h", 20),
                      ("text", caption), ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text_dim"]),
                      ("text-justify", "l")]),
                  '        <label%s/>' % attrs([("title", "AboutPanel" + suffix), ("x", 124), ("y", row_y),
                                               ("w", ABOUT_W - 148), ("h", 20), ("text-fontsize", 12),
                                               ("text-justify", "l")] + text)]
    lines += ['      </smartcomponent>', '    </aboutpanel>']
    return lines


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


# The browser's list and fields take the width the editor has beyond 1000 px.
BROWSER_DX = WIDTH - 1000
# The browser's page in the tab order.
BROWSER_PAGE = 9


# The banks' pictures and names, as many a row; the names' two rows; the
# styles under them.
PACKS_PER_ROW, PACK_NAMES_H = 4, 50
# The banks' pictures' grid's height, and the names' place under it.
PACKS_H = 74
PACK_NAMES_Y = 102 + PACKS_H + 4
STYLES_Y = PACK_NAMES_Y + PACK_NAMES_H + 24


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
    w.panel(d, "Browser Filters", 6, 2, 310, PAGE_H - 6, "panel_dark")
    # The product's picture at the head of the filters; the button that opens
    # the types with their subtypes over the list.
    w.add(d, "<preset-info-background%s/>" % attrs([("title", "Info Beauty Shot"), ("x", 12), ("y", 8), ("w", 298),
                                                    ("h", BEAUTY_SHOT_H)]))
    w.names.add("Info Beauty Shot")
    w.add(d, "<button%s/>" % attrs([("title", "Types Filter Button"), ("x", 12), ("y", 52), ("w", 298), ("h", 24),
                                    ("text", "Types and subtypes"), ("toggle", "true")] + BUTTON_LOOK))
    w.names.add("Types Filter Button")
    # The banks as pictures and as names (both bound to the banks list; a
    # right-click on a bank opens its menu), the styles.
    # Each bank's name lies under its picture (as many a row); the names have
    # room for a second row before the styles.
    # A bank's picture is a square as wide as its cell less its side paddings: the cell is
    # as tall as the picture under its top padding, so that the grid shows it whole.
    grids = [("smartfilledbankimage", "Grid Packs Filter", 102, PACKS_H, PACKS_PER_ROW, PACKS_H - 4, "Packs",
              [("image-horizontal-padding", 3), ("image-top-padding", 3), ("image-corner", 3),
               ("image-path", BANK_IMAGES)]),
             ("smartfilledbanklist", "List Packs Filter", PACK_NAMES_Y, PACK_NAMES_H, PACKS_PER_ROW, 22, None, []),
             ("smartfilledcomponent", "List Characteristics Styles Filter", STYLES_Y, 184, 3, 20, "Styles", [])]
    for tag, title, y, h, columns, item_h, heading, extra in grids:
        if heading is not None:
            w.label(d, "Browser " + heading + " Title", 12, y - 18, 200, 16, heading, 11, "text")
        w.names.add(title)
        # The styles leave the column's right part to the colour tags.
        width = 298 - TAGS_LIST_W - 8 if heading == "Styles" else 298
        w.add(d, "<%s%s/>" % (tag, attrs([("title", title), ("x", 12), ("y", y), ("w", width), ("h", h),
                                          ("elem-by-row", columns), ("item-h", item_h)] + GRID_LOOK + extra)))
    tags_list(w, d, 310 - TAGS_LIST_W, STYLES_Y)
    midi_controller_row(w, d, 12, PAGE_H - 52, 298)
    # The modes: all presets or the liked ones, and the user's presets only.
    modes = w.tab_buttons(d, "Browser Modes", ["All", "Liked", "Playlists"], 326, 4, 180, 22)
    w.names.update(["All Sounds Button", "Liked Sounds Button", "Playlists Button"])
    w.lines[-3] = w.lines[-3].replace('"%s"' % modes[0], '"All Sounds Button"')
    w.lines[-2] = w.lines[-2].replace('"%s"' % modes[1], '"Liked Sounds Button"')
    w.lines[-1] = w.lines[-1].replace('"%s"' % modes[2], '"Playlists Button"')
    w.add(d, "<button%s/>" % attrs([
        ("title", "User Filter Button"), ("x", 508), ("y", 4), ("w", 50), ("h", 22), ("text", "User"),
        ("toggle", "true"), ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("text-color-active", COLOURS["text"]), ("bg-color", COLOURS["tab"]), ("bg-active-color", COLOURS["tab_on"]),
        ("rounded-corners-size", 3)]))
    w.names.add("User Filter Button")
    for name in ("Browser All Mode", "Browser Liked Mode"):
        w.names.add(name)
        w.add(d, "<smartcomponent%s/>" % attrs([("title", name), ("x", 0), ("y", 0), ("w", 0), ("h", 0)]))
    w.add(d, "<smartsearchbarpresetbrowser%s/>" % attrs([
        ("title", "searchbar"), ("x", 562), ("y", 4), ("w", 208 + BROWSER_DX), ("h", 22), ("text-font", FONT),
        ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
        ("border-color", COLOURS["tab"]), ("border-thickness", 1), ("rounded-corners-size", 3),
        ("placeholder", "Search")]))
    w.names.add("searchbar")
    w.add(d, "<button%s/>" % attrs([
        ("title", "clear_searchbar_button"), ("x", 774 + BROWSER_DX), ("y", 4), ("w", 22), ("h", 22),
        ("img-off", ICON_FOLDER + "delete.png"), ("img-on", ICON_FOLDER + "delete.png"),
        ("tooltip", "Clear the search")]))
    w.names.add("clear_searchbar_button")
    w.add(d, "<activefilterscomponent%s/>" % attrs([
        ("title", "Active Filters"), ("x", 326), ("y", 30), ("w", 470 + BROWSER_DX), ("h", 24), ("item-h", 20), ("cross", 1),
        ("last-element", 1), ("last-element-name", "Clear all")] + GRID_LOOK))
    w.names.add("Active Filters")
    # The number of presets found (and selected), from the header.
    w.add(d, "<textbox%s/>" % attrs([
        ("title", "Browser Count"), ("x", 802 + BROWSER_DX), ("y", 2), ("w", 190), ("h", 24), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["panel"]),
        ("border-thickness", 0)]))
    w.names.add("Browser Count")
    header = "PRL Header"
    w.add(d, "<presetbrowserresultlistheader%s>" % attrs([
        ("title", header), ("x", 326), ("y", 58), ("w", 470 + BROWSER_DX), ("h", 24),
        ("predefined-style", "Browser Rows")]))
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
        ("title", header + " Random"), ("x", 410 + BROWSER_DX), ("y", 2), ("w", 56), ("h", 20), ("text", "Shuffle"),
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
        ("title", "PRL Body"), ("x", 326), ("y", 84), ("w", 470 + BROWSER_DX), ("h", PAGE_H - 90),
        ("predefined-style", "Browser Rows")]))
    w.names.add("PRL Body")
    # The playlists take the filters' place while their tab is on, beside the
    # list their presets are dragged from.
    # (The group comes first: the playlists' connections name it.)
    w.tabbed_group("Browser Modes", ["All Sounds Button", "Liked Sounds Button", "Playlists Button"],
                   ["Browser All Mode", "Browser Liked Mode", PLAYLISTS_MODE])
    playlists_mode(w, d, 6, 2, 310, PAGE_H - 6)
    # The preset information beside the list (the header's save button saves
    # the current sound under a new name).
    w.add(d, "<smartcomponent%s>" % attrs([("title", "Browser Info Place"), ("x", 802 + BROWSER_DX), ("y", 30), ("w", 190),
                                           ("h", 366)]))
    w.names.add("Browser Info Place")
    # Behind the information: the picture of the current preset's type, which
    # the preset toolbar sets.
    w.add(d + 1, "<preset-info-background%s/>" % attrs([
        ("title", "preset info viewer image background"), ("x", 0), ("y", 0), ("w", 190), ("h", 366)]))
    w.names.add("preset info viewer image background")
    info_viewer(w, d + 1, 190, 366)
    w.add(d, "</smartcomponent>")
    types_filter_panel(w, d, 6, 82, 988 + BROWSER_DX, PAGE_H - 86)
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
    # The popup opens in the middle of the page.
    save_h = save_popup_height()
    save_popup(w, d, (WIDTH - SAVE_POPUP_W) // 2, (PAGE_H - save_h) // 2, SAVE_POPUP_W, save_h)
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
        '<connect signal="ResultListSelectionChanged" src="Browser" slot="UpdateInfo" dest="Browser Info Viewer"/>']



# One type of the types panel: its name at the top, its subtypes' grid below,
# their names at the size of the list's.
TYPE_ITEM_H, TYPE_PADDING = 82, 6
SUBTYPES_FONT_SIZE = 13
# Room for every instrument type of the taxonomy.
TYPES_SHOWN = 16


PLAYLISTS_MODE = "Browser Playlists Mode"
PLAYLIST_EDITOR = "Playlist Editor"
STAGE_VIEW = "Stage View"
# The playlists' column and the rows of the menu and of the editor.
PLAYLIST_ROW_H, PLAYLIST_EDITOR_ROW_H = 24, 26
# The playlists the menu shows without scrolling.
PLAYLISTS_SHOWN = 5
# What the playlists' information line and the stage view's now-playing line
# say while no playlist is open.
PLAYLISTS_HINT = "Open or make a playlist, then drag presets into it"
STAGE_HINT = "No playlist open: choose one with Playlists"


def playlists_mode(w, depth, x, y, width, height):
    """The playlists in the filters' column, beside the result list (the
    presets are dragged from the list into them): the new-playlist button (a
    click names a playlist, presets dropped on it make one) above the
    playlists' menu, then the open playlist's name and information, the
    buttons that add a song, open the playlist's menu and open the stage
    view, and the playlist's editor (its songs and their presets)."""
    w.names.add(PLAYLISTS_MODE)
    backed_group(w, depth, PLAYLISTS_MODE, x, y, width, height, opaque=True)
    d = depth + 1
    inner = width - 12
    new = "New Playlist Button"
    w.names.add(new)
    w.add(d, "<newplaylistbutton%s/>" % attrs([
        ("title", new), ("x", 6), ("y", 6), ("w", inner), ("h", 24), ("text", "+ New Playlist"),
        ("text-color-hover", COLOURS["text"]), ("tooltip", "Drop presets here to make a playlist of them")]
        + [kv for kv in BUTTON_LOOK if kv[0] != "text-color-active"]))
    menu, scroll = "Playlists Menu", "Playlists Menu Zoomable"
    w.names.update([menu, scroll])
    menu_h = PLAYLISTS_SHOWN * (PLAYLIST_ROW_H + 2)
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 6), ("y", 36), ("w", inner), ("h", menu_h),
        ("attached_comp", menu), ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", 6),
        ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    w.add(d + 1, "<playlistsmenu%s/>" % attrs([
        ("title", menu), ("x", 0), ("y", 0), ("w", inner - 8), ("h", PLAYLIST_ROW_H),
        ("item-h", PLAYLIST_ROW_H), ("item-spacing", 2), ("item-active-color", COLOURS["tab_on"]),
        ("item-hover-color", COLOURS["tab"]), ("text-color", COLOURS["text_dim"]),
        ("text-color-hover", COLOURS["text"]), ("text-color-active", COLOURS["text"]),
        ("item-rounded-corners-size", 3), ("text-font", FONT), ("text-fontsize", 12), ("text-x", 8),
        ("text-justify", "l")]))
    w.add(d, "</zoomablecomponent>")
    top = 36 + menu_h + 6
    w.label(d, PLAYLIST_EDITOR + " Current Playlist Name", 6, top, inner, 22, "", 14, "text")
    # The information line tells what to do while no playlist is open.
    info = PLAYLIST_EDITOR + " Current Playlist Info"
    w.names.add(info)
    fits(PLAYLISTS_HINT, 10, inner - 8, info)
    w.add(d, "<textbox%s/>" % attrs([
        ("title", info), ("x", 6), ("y", top + 24), ("w", inner), ("h", 16), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 10), ("text-color", COLOURS["text_dim"]),
        ("bg-color", COLOURS["panel_dark"]), ("border-thickness", 0), ("empty-text", PLAYLISTS_HINT)]
        + opaque_box("panel_dark")))
    buttons = [("Playlist Add Song Button", "+ Song", "Adds a song to the playlist"),
               ("Playlist Menu Button", "Playlist", "Renames, saves as, exports or deletes the playlist"),
               ("Playlist Stage Button", "Stage", "Plays the playlist from the stage view")]
    button_w = (inner - 4 * (len(buttons) - 1)) // len(buttons)
    for i, (title, text, tooltip) in enumerate(buttons):
        w.names.add(title)
        # Each click flips a button: both of its signals are one click.
        w.add(d, "<button%s/>" % attrs([("title", title), ("x", 6 + (button_w + 4) * i), ("y", top + 44),
                                        ("w", button_w), ("h", 22), ("text", text), ("tooltip", tooltip),
                                        ("toggle", "true")] + BUTTON_LOOK))
    scroll = PLAYLIST_EDITOR + " Zoomable"
    w.names.update([scroll, PLAYLIST_EDITOR])
    editor_y = top + 72
    w.add(d, "<zoomablecomponent%s>" % attrs([
        ("title", scroll), ("x", 6), ("y", editor_y), ("w", inner), ("h", height - editor_y - 6),
        ("attached_comp", PLAYLIST_EDITOR), ("zooming", "false"), ("show-scrollbar", "vertical"),
        ("scrollbar-width", 6), ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
    w.add(d + 1, "<playlistcomponent%s/>" % attrs([
        ("title", PLAYLIST_EDITOR), ("x", 0), ("y", 0), ("w", inner - 8), ("h", 10),
        ("item-h", PLAYLIST_EDITOR_ROW_H), ("item-active-color", COLOURS["tab_on"]),
        ("item-hover-color", COLOURS["tab"]), ("text-color", COLOURS["text"]), ("text-color-hover", COLOURS["text"]),
        ("text-color-active", COLOURS["text"]), ("text-color-grey", COLOURS["text_dim"]),
        ("dragging-line-color", COLOURS["modulation"]), ("text-font", FONT), ("text-fontsize", 11),
        ("text-x", 10), ("text-justify", "l")]))
    w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    w.actions += [
        # The menu opens the playlists' tab when it opens a playlist and goes back
        # to all sounds when the open playlist is deleted.
        '<connect signal="OpenPlaylistsView" src="%s" slot="ShowPage2" dest="Browser Modes Group"/>' % menu,
        '<connect signal="OpenAllSoundsView" src="%s" slot="ShowPage0" dest="Browser Modes Group"/>' % menu,
        # The settings menu's and the list's "+ New Playlist" name a playlist of the chosen presets.
        '<connect signal="CreateNewPlaylist" src="%s" slot="NewPlaylistFromToolbar" dest="%s"/>' % (TOOLBAR, new),
        '<connect signal="CreateNewPlaylist" src="PRL Body" slot="NewPlaylistFromToolbar" dest="%s"/>' % new,
        '<connect signal="RenamePlaylist" src="%s" slot="RenameCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu),
        '<connect signal="DeletePlaylist" src="%s" slot="DeleteCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu),
        '<connect signal="ExportPlaylist" src="%s" slot="ExportCurrentPlaylist" dest="%s"/>' % (PLAYLIST_EDITOR, menu)]
    w.actions += ['<connect signal="%s" src="%s" slot="%s" dest="%s"/>' % (signal, button, slot, PLAYLIST_EDITOR)
                  for button, slot in (("Playlist Add Song Button", "CreateNewSong"),
                                       ("Playlist Menu Button", "PlaylistMenuClicked"))
                  for signal in ("ToggleOn", "ToggleOff")]


def stage_overlay(w, depth):
    """The stage view over the pages (the header and the keyboard strip stay):
    the open playlist's songs in large rows on the left, the displayed song's
    presets on the right, the song and preset playing above them, the button
    that chooses another playlist and the one that closes the view. The arrows
    step through the presets."""
    w.names.add(STAGE_VIEW)
    backed_group(w, depth, STAGE_VIEW, 0, PAGE_Y, WIDTH, PAGE_H, opaque=True)
    d = depth + 1
    now = "Stage Now Playing"
    w.names.add(now)
    fits(STAGE_HINT, 26, WIDTH - 360 - 8, now)
    w.add(d, "<textbox%s/>" % attrs([
        ("title", now), ("x", GRID * 2), ("y", GRID), ("w", WIDTH - 360), ("h", 40), ("editable", "false"),
        ("text-font", FONT), ("text-fontsize", 26), ("text-color", COLOURS["text"]), ("bg-color", COLOURS["panel_dark"]),
        ("border-thickness", 0), ("empty-text", STAGE_HINT)] + opaque_box("panel_dark")))
    for i, (title, text) in enumerate((("Stage Choose Playlist Menu Button", "Playlists"),
                                       ("Stage Close Button", "Close"))):
        w.names.add(title)
        w.add(d, "<button%s/>" % attrs([
            ("title", title), ("x", WIDTH - 320 + i * 156), ("y", GRID + 4), ("w", 148), ("h", 32), ("text", text),
            ("toggle", "true")]
            + [kv if kv[0] != "text-fontsize" else ("text-fontsize", 14) for kv in BUTTON_LOOK]))
    rows_y, rows_h = 64, PAGE_H - 64 - GRID * 2
    songs_w = 440
    lists = [("Playlist Live Viewport", "liveplaylistpanel", "Live Playlist Panel", GRID * 2, songs_w, 64,
              COLOURS["tab_on"]),
             ("Playlist Content Viewport", "liveplaylistcomponent", "Live Playlist Component",
              GRID * 4 + songs_w, WIDTH - songs_w - GRID * 6, 72, COLOURS["modulation"])]
    for scroll, tag, title, x, width, item_h, active in lists:
        w.names.update([scroll, title])
        w.add(d, "<zoomablecomponent%s>" % attrs([
            ("title", scroll), ("x", x), ("y", rows_y), ("w", width), ("h", rows_h), ("attached_comp", title),
            ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", 8),
            ("scrollbar-color", COLOURS["tab"]), ("button-combos", "false")]))
        w.add(d + 1, "<%s%s/>" % (tag, attrs([
            ("title", title), ("x", 0), ("y", 0), ("w", width - 12), ("h", item_h), ("item-height", item_h),
            ("item-text-x-pos", 16), ("item-text-color-active", COLOURS["panel_dark"]),
            ("item-text-color-inactive", COLOURS["text"]), ("item-bg-color-active", active),
            ("item-hover-color", COLOURS["tab"]), ("text-font", FONT), ("text-fontsize", 20)])))
        w.add(d, "</zoomablecomponent>")
    w.add(depth, "</smartcomponent>")
    group = overlay_group(w, STAGE_VIEW)
    w.actions += [
        # The editor's button opens the view (the view's own closes it).
        '<connect signal="ToggleStateChanged" src="Playlist Stage Button" slot="SetActivePage" dest="%s"/>' % group,
        '<connect signal="ToggleOn" src="Stage Close Button" slot="SwitchOff" dest="Playlist Stage Button"/>',
        '<connect signal="ToggleOff" src="Stage Close Button" slot="SwitchOff" dest="Playlist Stage Button"/>',
        '<connect signal="song-preset-name-changed" src="Live Playlist Panel" slot="SetTextBoxText" dest="%s"/>' % now]


def text_input_popup():
    """The popup that asks for a name (a playlist's, a song's): its title, the
    text entry and the two buttons, over the whole editor."""
    popup_w, popup_h = 360, 170
    x, y = (WIDTH - popup_w) // 2, (HEIGHT - popup_h) // 2
    look = [("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"])]
    return [
        '    <text-input-popup%s>' % attrs([("title", "TextInputPopup"), ("x", x), ("y", y), ("w", popup_w),
                                             ("h", popup_h), ("visible", "false"), ("bg-color", COLOURS["panel"]),
                                             ("rounded-corners-size", 6)]),
        '      <button%s/>' % attrs([("title", "TextInputPopup Title"), ("x", 16), ("y", 10), ("w", popup_w - 64),
                                     ("h", 28), ("text-justify", "l")] + look),
        # The title's glyph (the rename pencil) is the icon font's.
        '      <button%s/>' % attrs([("title", "TextInputPopup Title Icon"), ("x", popup_w - 44), ("y", 10),
                                     ("w", 28), ("h", 28), ("text-font", ICON_FONT), ("text-fontsize", 16),
                                     ("text-color", COLOURS["text"])]),
        '      <button%s/>' % attrs([("title", "TextInputPopup Message"), ("x", 16), ("y", 40), ("w", popup_w - 32),
                                     ("h", 20), ("text-justify", "l")] + look),
        '      <textbox%s/>' % attrs([("title", "TextInputPopup Text Entry"), ("x", 16), ("y", 66),
                                      ("w", popup_w - 32), ("h", 30), ("bg-color", COLOURS["track"]),
                                      ("border-color", COLOURS["tab"]), ("border-thickness", 1),
                                      ("rounded-corners-size", 3)] + look),
        '      <button%s/>' % attrs([("title", "TextInputPopup Buttons 1"), ("x", popup_w - 232), ("y", 120),
                                     ("w", 100), ("h", 32), ("bg-color", COLOURS["tab_on"]),
                                     ("rounded-corners-size", 3)] + look),
        '      <button%s/>' % attrs([("title", "TextInputPopup Buttons 2"), ("x", popup_w - 116), ("y", 120),
                                     ("w", 100), ("h", 32), ("bg-color", COLOURS["tab"]),
                                     ("rounded-corners-size", 3)] + look),
        '    </text-input-popup>']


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
    backed_group(w, depth, panel, x, y, width, height, colour="panel", opaque=True)
    d = depth + 1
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
        ("subtypes-font-size", SUBTYPES_FONT_SIZE),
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


# The MIDI page: the configuration toolbar, learn, and the assignment list with
# its row editors (channel, controller, range) under its column header.
MIDI_LIST_W = WIDTH - 4 * GRID
# The assignment rows the page shows before the list scrolls (the rows' style's
# height), and what the page says under them of making and changing rows.
MIDI_ROWS_SHOWN, MIDI_ROW_H = 16, 20
MIDI_HINTS = [
    "Learn: press Learn, click a control on any page, then move a knob, fader or key of your controller.",
    "Assign from list: choose the control from the menu, then move your controller.",
    "Ch and CC: choose a row's channel, or type another controller number in its CC cell.",
    "Min and Max: drag up or down to set the range the controller sweeps.",
    "Right-click a row for Absolute or Relative (endless encoders), Delete or Change Parameter; "
    "a row's \u00d7 or the Delete key removes rows.",
]
MIDI_SAVE_W, MIDI_SAVE_H = 360, 150


def midi_page(w, depth):
    d = depth
    x, width = 2 * GRID, MIDI_LIST_W
    w.panel(d, "MIDI Assignments", GRID, GRID, width + 2 * GRID, PAGE_H - 2 * GRID, "panel_dark")
    w.label(d, "MIDI Config Title", x, 2 * GRID, 200, 16, "MIDI configuration", TITLE_SIZE, "text")
    midi_config_toolbar(w, d, x, 2 * GRID + 20, 420)
    # The second learn button, and the parameter menu that starts learn without a click on a control.
    w.add(d, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("MIDI Page Learn")), ("x", x + 440), ("y", 2 * GRID + 20), ("w", 80), ("h", 24),
        ("param", "MIDI Assign"), ("text", "Learn"), ("text-active", "Learn"), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "MIDI learn: click a control, then move a controller")]))
    w.names.add("Midi Assign From List")
    w.add(d, "<button%s/>" % attrs([
        ("title", "Midi Assign From List"), ("x", x + 528), ("y", 2 * GRID + 20), ("w", 132), ("h", 24),
        ("text", "Assign from list"), ("tooltip", "Choose the parameter to learn from a menu")] + BUTTON_LOOK))
    midi_controller_choice(w, d, x + 700, 2 * GRID)
    top = 2 * GRID + 56
    header = w.unique("MIDI Assignments Header")
    w.add(d, "<midiassignmentresultlistheader%s/>" % attrs([
        ("title", header), ("x", x), ("y", top), ("w", width), ("h", 24), ("predefined-style", "Browser Rows")]))
    list_h = MIDI_ROWS_SHOWN * MIDI_ROW_H
    w.add(d, "<midiassignmentresultlist%s/>" % attrs([
        ("title", w.unique("MIDI Assignments List")), ("x", x), ("y", top + 24), ("w", width),
        ("h", list_h), ("predefined-style", "Browser Rows"), ("slider-margin", 2),
        ("slider-text-color", COLOURS["text"])]))
    # Under the rows, how rows are made and changed.
    hints_y = top + 24 + list_h + GRID
    w.label(d, "MIDI Hints Title", x, hints_y, 300, 16, "Assigning controllers", TITLE_SIZE, "text")
    for n, hint in enumerate(MIDI_HINTS):
        fits(hint, LABEL_SIZE, width, "the MIDI page's hints")
        w.label(d, "MIDI Hint %d" % (n + 1), x, hints_y + 20 + n * 18, width, 16, hint, LABEL_SIZE, "text_dim")
    midi_save_popup(w, d, x + (width - MIDI_SAVE_W) // 2, 2 * GRID + 52)


# The hardware controller's list: the configuration toolbar finds it by this
# name, lists the models the configurations know first and warns of unsaved
# changes before another controller's configuration replaces them.
MIDI_CONTROLLER_CHOOSER = "Midi_Settings_Select_MidiController"


def midi_controller_choice(w, depth, x, y):
    """The hardware MIDI controller the plug-in follows (its configuration
    becomes current) and the lock that keeps it from other instances."""
    choice, lock = controller_choice_params()
    w.label(depth, "MIDI Controller Title", x, y, 200, 16, "MIDI controller", TITLE_SIZE, "text")
    w.names.add(MIDI_CONTROLLER_CHOOSER)
    w.add(depth, "<combobox%s/>" % attrs([
        ("title", MIDI_CONTROLLER_CHOOSER), ("x", x), ("y", y + 20), ("w", 260), ("h", 24), ("param", choice["name"]),
        ("header-name", choice["display"]), ("text-font", FONT), ("text-fontsize", 11),
        ("text-color", COLOURS["text"]), ("bg-color", COLOURS["track"]),
        ("tooltip", "The hardware controller: its MIDI configuration becomes current")]))
    w.add(depth, "<buttoncontrolled%s/>" % attrs([
        ("title", w.unique("MIDI Controller Lock")), ("x", x + 268), ("y", y + 20), ("w", 80), ("h", 24),
        ("param", lock["name"]), ("text", "Lock"), ("text-active", "Locked"), ("text-font", FONT),
        ("text-fontsize", 11), ("text-color", COLOURS["text_dim"]), ("text-color-active", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("bg-active-color", COLOURS["tab_on"]), ("rounded-corners-size", 3),
        ("tooltip", "Keep the controller for this instance")]))
    w.bound.update([choice["name"], lock["name"]])


def midi_config_toolbar(w, depth, x, y, width):
    """The current configuration's name (with "*" while it is not saved) and the
    menu of the configurations and their files."""
    w.names.update(["MIDI Config Toolbar", "Toolbar_MidiConfig_MidiMenu", "Toolbar_MidiConfig_ConfigName"])
    w.add(depth, "<toolbar_midiconfig%s>" % attrs([
        ("title", "MIDI Config Toolbar"), ("x", x), ("y", y), ("w", width), ("h", 24), ("extension", "prefmidi")]))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "MIDI Config Toolbar Frame"), ("x", 0), ("y", 0), ("w", width), ("h", 24), ("editable", "false"),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    w.names.add("MIDI Config Toolbar Frame")
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Toolbar_MidiConfig_ConfigName"), ("x", 8), ("y", 0), ("w", width - 84), ("h", 24), ("text", ""),
        ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]), ("text-justify", "l")]))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Toolbar_MidiConfig_MidiMenu"), ("x", width - 72), ("y", 2), ("w", 70), ("h", 20),
        ("text", "Configs"), ("tooltip", "Save, choose, import and export MIDI configurations")] + BUTTON_LOOK))
    w.add(depth, "</toolbar_midiconfig>")


def midi_save_popup(w, depth, x, y):
    """The name a configuration is saved under; hidden until the toolbar asks."""
    names = ["MidiSavePopup", "MidiConfig_Save Title", "Save MidiConfig Name Label", "Save MidiConfig Name Editor",
             "MidiConfig Save Buttons Ok", "MidiConfig Save Buttons Cancel", "MidiConfig Save Buttons Discard"]
    w.names.update(names)
    w.add(depth, "<smartcomponent%s>" % attrs([
        ("title", "MidiSavePopup"), ("x", x), ("y", y), ("w", MIDI_SAVE_W), ("h", MIDI_SAVE_H), ("visible", "false")]))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "MidiSavePopup Frame"), ("x", 0), ("y", 0), ("w", MIDI_SAVE_W), ("h", MIDI_SAVE_H),
        ("editable", "false"), ("bg-color", COLOURS["panel"]), ("border-color", COLOURS["tab_on"]),
        ("border-thickness", 1), ("rounded-corners-size", 4)] + opaque_box("panel")))
    w.names.add("MidiSavePopup Frame")
    text = [("text-font", FONT), ("text-color", COLOURS["text"]), ("text-justify", "l")]
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "MidiConfig_Save Title"), ("x", 12), ("y", 10), ("w", MIDI_SAVE_W - 24), ("h", 18),
        ("text", "Save the MIDI configuration"), ("text-fontsize", 12)] + text))
    w.add(depth + 1, "<button%s/>" % attrs([
        ("title", "Save MidiConfig Name Label"), ("x", 12), ("y", 32), ("w", MIDI_SAVE_W - 24), ("h", 16),
        ("text", "Name"), ("text-fontsize", 10)] + text))
    w.add(depth + 1, "<textbox%s/>" % attrs([
        ("title", "Save MidiConfig Name Editor"), ("x", 12), ("y", 52), ("w", MIDI_SAVE_W - 24), ("h", 24),
        ("editable", "true"), ("text-font", FONT), ("text-fontsize", 12), ("text-color", COLOURS["text"]),
        ("bg-color", COLOURS["track"]), ("border-thickness", 0), ("rounded-corners-size", 3)]))
    for i, (suffix, label) in enumerate((("Discard", "Discard"), ("Cancel", "Cancel"), ("Ok", "Save"))):
        w.add(depth + 1, "<button%s/>" % attrs([
            ("title", "MidiConfig Save Buttons " + suffix), ("x", MIDI_SAVE_W - 12 - (3 - i) * 84 + 4),
            ("y", MIDI_SAVE_H - 36), ("w", 80), ("h", 24), ("text", label)] +
            ([("visible", "false")] if suffix == "Discard" else []) + BUTTON_LOOK))
    w.add(depth, "</smartcomponent>")


# The preset toolbar: the tour's welcome prompt finds it by this name.
TOOLBAR = "ToolbarPreset"
# The browser's text boxes and comboboxes share one look.
FIELD_LOOK = [("text-font", FONT), ("text-fontsize", 11), ("text-color", COLOURS["text"]),
              ("bg-color", COLOURS["track"]), ("border-color", COLOURS["tab"]), ("border-thickness", 1),
              ("rounded-corners-size", 3)]
# The height of one line of a browser field.
FIELD_LINE_H = 24
# A field label's height: a line of the fields' text (the label of a taller field stands at its top).
FIELD_LABEL_H = 22


# The room of the labels before the preset's fields: the information
# panel's, the save popup's.
INFO_LABEL_W, SAVE_LABEL_W = 58, 60


def labelled_fields(w, depth, fields, x, y, width, label_w, gap):
    """The browser's fields (title, label, item type, height) one under the
    other, each with its label before it (a field taller than a line has its
    label at its top); the height reached."""
    for title, label, item_type, h in fields:
        fits(label, LABEL_SIZE, label_w - 4, title)
        w.label(depth, title + " Label", x, y, label_w - 4, min(h, FIELD_LABEL_H), label, LABEL_SIZE, "text_dim")
        browser_field(w, depth, title, x + label_w, y, width - label_w, h, item_type)
        y += h + gap
    return y


def browser_field(w, depth, title, x, y, width, h, item_type=None):
    """A text box of the browser's look, or a combobox of banks or types (its
    text box and its menu button). A box taller than a line (a comment) wraps
    its text over its lines instead of cutting it at its right edge."""
    w.names.add(title)
    if item_type is None:
        wrap = [("multiline", "true")] if h > 2 * FIELD_LINE_H else []
        w.add(depth, "<textbox%s/>" % attrs([("title", title), ("x", x), ("y", y), ("w", width), ("h", h),
                                             ("editable", "true")] + wrap + FIELD_LOOK))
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


# An information panel's set: its title's height, the rows its area shows and
# the width of the area's scrollbar.
INFO_SET_TITLE_H, INFO_SET_ROWS, INFO_SET_SCROLLBAR_W = 12, 2, 6


def characteristics_grid(w, depth, title, y, width, h, per_row=3, visible=True):
    """A grid of characteristic names (the info viewer's and the save popup's)."""
    w.names.add(title)
    w.add(depth, "<simplefilledcomponent%s/>" % attrs([("title", title), ("x", 0), ("y", y), ("w", width),
                                                      ("h", h), ("elem-by-row", per_row), ("item-h", 16)]
                                                     + GRID_LOOK + ([] if visible else [("visible", "false")])))


# The presets in columns, opened under the preset's name on every page: the
# groups (all presets, the browser's narrowed results, the sound types) and
# the presets of the chosen group. A click beside it or Escape closes it; a
# click or Return on a preset loads it and closes it.
PRESET_COLUMNS = "PresetToolbarPopup Container"
PRESET_GROUP_W, PRESET_NAME_W, PRESET_ROW_H, PRESET_ROWS = 176, 232, 22, 14


def preset_columns(w, depth):
    columns_w = PRESET_GROUP_W + PRESET_NAME_W + GRID
    width, height = columns_w + 2 * GRID, PRESET_ROWS * PRESET_ROW_H + 2 * GRID
    w.names.update([PRESET_COLUMNS, "Preset Columns", "Preset Column Browser", "Preset Columns View",
                    "Preset Columns Row", "Preset Groups", "Preset Names", "Preset Column Template",
                    "Preset Group Item", "Preset Column Item"])
    w.add(depth, "<toplevel%s>" % attrs([
        ("title", PRESET_COLUMNS), ("x", TOOLBAR_X + 24), ("y", TOOLBAR_Y + 24), ("w", width), ("h", height),
        ("close-on-click", "true"), ("close-on-escape", "true"), ("center-on-opening", "false"),
        ("darkening-parent", "false")]))
    d = depth + 1
    w.panel(d, "Preset Columns Back", 0, 0, width, height, "panel_dark", opaque=True)
    w.add(d, "<MCBDispatcher%s>" % attrs([("title", "Preset Columns"), ("x", GRID), ("y", GRID), ("w", columns_w),
                                          ("h", height - 2 * GRID), ("default-browser", "Preset Column Browser")]))
    w.add(d + 1, "<MCBToolbarPresetBrowser%s>" % attrs([
        ("title", "Preset Column Browser"), ("x", 0), ("y", 0), ("w", columns_w), ("h", height - 2 * GRID),
        ("zoomable-component", "Preset Columns View"), ("list-container", "Preset Columns Row"),
        ("list-template", "Preset Column Template"), ("item-template", "Preset Column Item"),
        ("animation-duration-ms", 200), ("easing", "OutCubic")]))
    rows_h = height - 2 * GRID
    w.add(d + 2, "<zoomablecomponent%s>" % attrs([
        ("title", "Preset Columns View"), ("x", 0), ("y", 0), ("w", columns_w), ("h", rows_h),
        ("attached_comp", "Preset Columns Row"), ("zooming", "false"), ("button-combos", "false")]))
    w.add(d + 3, "<smartcomponent%s>" % attrs([("title", "Preset Columns Row"), ("x", 0), ("y", 0), ("w", columns_w),
                                               ("h", rows_h)]))
    w.add(d + 4, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Groups"), ("x", 0), ("y", 0),
                                                         ("w", PRESET_GROUP_W), ("h", rows_h)]))
    w.add(d + 4, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Names"), ("x", PRESET_GROUP_W + GRID),
                                                         ("y", 0), ("w", PRESET_NAME_W), ("h", rows_h)]))
    w.add(d + 3, "</smartcomponent>")
    w.add(d + 2, "</zoomablecomponent>")
    w.add(d + 2, "<MCBBrowserlistcontainer%s/>" % attrs([("title", "Preset Column Template"), ("x", 0), ("y", 0),
                                                         ("w", PRESET_NAME_W), ("h", rows_h)]))
    item_look = [("h", PRESET_ROW_H), ("text-font", FONT), ("text-fontsize", 11), ("text-justify", "l"),
                 ("text-color", COLOURS["text"]), ("text-color-active", COLOURS["text"]),
                 ("text-color-pre-selected", COLOURS["text"]), ("bg-color", COLOURS["track"]),
                 ("bg-active-color", COLOURS["tab_on"]), ("bg-color-pre-selected", COLOURS["tab"])]
    w.add(d + 2, "<MCBBrowsertextitem%s/>" % attrs([("title", "Preset Group Item"), ("x", 0), ("y", 0),
                                                     ("w", PRESET_GROUP_W), ("list-names", "Preset Groups")] +
                                                    item_look))
    w.add(d + 2, "<MCBBrowsertextitem%s/>" % attrs([("title", "Preset Column Item"), ("x", 0), ("y", 0),
                                                     ("w", PRESET_NAME_W)] + item_look))
    w.add(d + 1, "</MCBToolbarPresetBrowser>")
    w.add(d, "</MCBDispatcher>")
    w.add(depth, "</toplevel>")


def browser_toolbar(w, depth):
    """The product's preset toolbar: previous, the preset's name (its menu),
    next, like and the settings menu."""
    w.names.add(TOOLBAR)
    # It names the browser, which it builds (with its page) when the browser's
    # controller asks for its view.
    w.add(depth, "<browser_toolbar_preset%s>" % attrs([("title", TOOLBAR), ("x", 0), ("y", 0), ("w", TOOLBAR_W),
                                                       ("h", 22), ("browser", "Browser")]))
    for title, x, width, text, picture in TOOLBAR_BUTTONS:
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
    y = labelled_fields(w, d, [("Preset Name Editor", "Name", None, 22), ("Preset Type Selector", "Type", "Types", 22),
                               ("Preset Pack Selector", "Bank", "Packs", 22),
                               ("Preset Sound Designer Editor", "Designer", None, 22),
                               ("Preset Artist Editor", "Artist", None, 22),
                               ("Preset Comments Editor", "Comment", None, 56)], 0, 16, width, INFO_LABEL_W, 4)
    # The preset's own characteristics, which the viewer keeps, stay hidden: the
    # three sets show them lit in their first rows, so a list of them above
    # would show each twice. The sets share the room down to the panel's foot,
    # each under its title in an area of its own that scrolls its words (whole,
    # as wide as each takes).
    characteristics_grid(w, d, "preset_viewer_characteristics", y, width, 60, per_row=2, visible=False)
    groups = ("Styles", "Genres", "Characteristics")
    # Each area shows two whole rows of its words (a row is an item and the
    # padding under it, the last row without it).
    area_h = INFO_SET_ROWS * (SAVE_ITEM_H + SAVE_GRID_PAD) - SAVE_GRID_PAD
    gap = (height - y) // len(groups) - INFO_SET_TITLE_H - area_h
    if gap < 2:
        raise SystemExit("the information panel's sets take more than its height")
    for group in groups:
        w.label(d, "Characteristics Set " + group + " Title", 0, y, width, INFO_SET_TITLE_H, group, 10, "text_dim")
        y += INFO_SET_TITLE_H
        grid, scroll = "Characteristics Set " + group, "Characteristics Set " + group + " Zoomable"
        w.names.update([grid, scroll])
        w.add(d, "<zoomablecomponent%s>" % attrs([
            ("title", scroll), ("x", 0), ("y", y), ("w", width), ("h", area_h), ("attached_comp", grid),
            ("zooming", "false"), ("show-scrollbar", "vertical"), ("scrollbar-width", INFO_SET_SCROLLBAR_W),
            ("scrollbar-color", COLOURS["text_dim"]), ("scrollbar-bg-color", COLOURS["track"]),
            ("button-combos", "false")]))
        w.add(d + 1, "<simplefilledcomponent%s/>" % attrs([
            ("title", grid), ("x", 0), ("y", 0), ("w", width - INFO_SET_SCROLLBAR_W - 2), ("h", area_h),
            ("elem-by-row", 0), ("item-h", SAVE_ITEM_H)] + GRID_LOOK))
        w.add(d, "</zoomablecomponent>")
        y += area_h + gap
    if y > height:
        raise SystemExit("the information panel's characteristics take more than its height")
    w.add(depth, "</preset-viewer>")


# The words an instrument's preset is described by, in each set, as the
# browser offers them (its taxonomy's table): the save popup's grids are as
# tall as their words take.
TAXONOMY_FILE = os.path.join(ROOT, "jucequilvanelib", "src", "InstrumentCatalog", "SoundTaxonomy.cpp")
SAVE_SETS = ("Styles", "Genres", "Characteristics")
SAVE_POPUP_W, SAVE_FIELDS_W, SAVE_GRID_W = 880, 300, 540
SAVE_ITEM_H, SAVE_GRID_PAD = 16, 3


def read_descriptor_words():
    """Each set's words of the instrument descriptors' table."""
    with open(TAXONOMY_FILE, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("InstrumentDescriptors()"):]
    body = body[:body.index("return descriptors;")]
    words = {}
    for name, items in re.findall(r'\{"(\w+)",\s*\{([^}]*)\}\}', body):
        words[name] = re.findall(r'"([^"]*)"', items)
    for name in SAVE_SETS:
        if not words.get(name):
            raise SystemExit("the taxonomy has no " + name)
    return words


def flow_rows(words, width):
    """The rows a flowing grid of the width takes for the words: each item its
    text's width, 10 pixels and its rounded corner, a padding apart (as the
    grid lays them out)."""
    rows, x = 1, 0
    for word in words:
        item = max(math.ceil(METRICS.width(word, 10)) + 10 + 3, 2 * SAVE_ITEM_H)
        if x + item + SAVE_GRID_PAD > width and x > 0:
            rows, x = rows + 1, 0
        x += item + SAVE_GRID_PAD
    return rows


def flow_height(rows):
    """A flowing grid's height for its rows: each item's height and a pixel,
    and a padding around each row."""
    return rows * (SAVE_ITEM_H + 1) + (rows + 1) * SAVE_GRID_PAD


def save_popup_height():
    """The save popup's height: its fields' column or its grids' (a row more
    each for words a user adds), and its buttons' row."""
    words = read_descriptor_words()
    grids = sum(16 + flow_height(flow_rows(words[name], SAVE_GRID_W) + 1) + 6 for name in SAVE_SETS)
    return 36 + max(6 * 30 + 36, grids) + 48


def save_popup(w, depth, x, y, width, height):
    """The save popup ("PresetSavePopup", its fields named after it): title,
    then on the left name, author, artist, bank, type and comment, on the right
    the styles, genres and characteristics to give the preset, each titled;
    its Cancel and Ok buttons under them."""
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
    labelled_fields(w, d, [(popup + suffix, label, item_type, h) for suffix, label, item_type, h in (
        (" Save Preset Name Editor", "Name", None, 24), (" Save Author Name Editor", "Designer", None, 24),
        (" Save Artist Name Editor", "Artist", None, 24), (" Save Pack Selector", "Bank", "Packs", 24),
        (" Save Type Selector", "Type", "Types", 24), (" Save Comment Name Editor", "Comment", None, 60))],
        12, 36, SAVE_FIELDS_W, SAVE_LABEL_W, 6)
    # The sets to describe the preset by, each as tall as its words flow.
    words = read_descriptor_words()
    gx, gy = width - 12 - SAVE_GRID_W, 36
    for name in SAVE_SETS:
        w.label(d, popup + " Save " + name + " Title", gx, gy, SAVE_GRID_W, 14, name, 10, "text_dim")
        gy += 16
        h = flow_height(flow_rows(words[name], SAVE_GRID_W) + 1)
        title = popup + " Save Viewer Characteristics " + name
        w.names.add(title)
        w.add(d, "<simplefilledcomponent%s/>" % attrs([
            ("title", title), ("x", gx), ("y", gy), ("w", SAVE_GRID_W), ("h", h), ("elem-by-row", 0),
            ("item-h", SAVE_ITEM_H)] + GRID_LOOK))
        gy += h + 6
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
    with open(os.path.join(RESOURCES, TUTO_FILE), "w", encoding="utf-8", newline="\n") as f:
        f.write(tutorial_gui())
    for folder, scale in IMAGE_SETS.items():
        out = os.path.join(RESOURCES, "bitmap", "background_bmp", folder, "Placeholders")
        os.makedirs(out, exist_ok=True)
        for file, a, b in PICTURES:
            with open(os.path.join(out, file), "wb") as f:
                f.write(background(scale, a, b))
        write_browser_pictures(os.path.dirname(out), scale)
        thumb = os.path.join(RESOURCES, *[folder if part == "__SET__" else part for part in RIBBON_THUMB])
        os.makedirs(os.path.dirname(thumb), exist_ok=True)
        with open(thumb, "wb") as f:
            f.write(ribbon_thumb(scale))
        shot = os.path.join(RESOURCES, *[folder if part == "__SET__" else part for part in BEAUTY_SHOT])
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        with open(shot, "wb") as f:
            f.write(beauty_shot(scale))
    # The widget editor's templates are taken from the written GUI: they follow it.
    import gen_widget_templates

    return gen_widget_templates.main([])


if __name__ == "__main__":
    sys.exit(main())
