"""The macro strip and panel, the header, the keyboard strip, the filter and insert screens."""

import os
import re
from xml.sax.saxutils import unescape

from .metrics import (
    COLOURS, CONTENTS, FONT, GRID, HEADER_H, KEYS_H, KEYS_Y, LABEL_H, LABEL_SIZE, PAGE_H, PAGE_Y, RESOURCES,
    SECTION_TITLE_H, TITLE_SIZE, VALUE_H, VALUE_SIZE, WIDTH, fits, opaque_box, png,
)
from .params import attrs
from .modulation import (
    KBD_NOTE_PRESSED, PRODUCT_NAME, SAVE_W, TOOLBAR_W, TOOLBAR_X, TOOLBAR_Y, cpu_meter, modulation_source_choice,
    output_meters, read_items,
)
from .widgets import envelope_editor, small_button, toggle_to_slot
from .screens import backed_group, contents_items, overlay_group
from .browser import BUTTON_LOOK, browser_toolbar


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
