"""The header's meters, the modulation sources' editors and routes, the keyboard range and the output views."""

import re
from xml.sax.saxutils import unescape

from .metrics import (
    COLOURS, CONTENTS, FONT, GRID, KNOB, LABEL_H, LABEL_SIZE, METRICS, RESOLUTIONS, SECTION_TITLE_H, SIZE_PARAM,
    TITLE_SIZE, VALUE_H, VALUE_SIZE, WAVETABLE_HIGHLIGHT, fits,
)
from .params import (
    DESTINATION_EDITOR, DESTINATION_ROWS, DESTINATION_ROW_H, DESTINATION_VALUE_W, DESTINATION_W, MOD_DESTINATIONS,
    MOD_DEST_NAMES, MOD_SOURCES, MOD_SOURCE_PARAM, SOURCE_EDITOR, SOURCE_PANEL_ROW_H, attrs, mod_activated,
    mod_amount, mod_curve, source_colours,
)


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
