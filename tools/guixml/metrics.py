"""The editor generator's window metrics, colours, the font's measures and the PNG writer."""

import math
import os
import re
import struct
import zlib


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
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
HARMONIC_BAR = "FF6FD3C0"
WAVETABLE_HIGHLIGHT = "FFF0A040"


# The wavetable library's place below the sample root: its own folder in the
# factory and user groups, beside the sample banks.
WAVETABLE_SUBFOLDER = "Wavetables"
WAVETABLE_DEFAULT_BANK = "Basic"
WAVETABLE_DEFAULT = "Basic Shapes.wav"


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
