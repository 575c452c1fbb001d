"""The XML writer that places a page's sections and controls."""

import copy
from xml.sax.saxutils import quoteattr

from .metrics import (
    COLOURS, CONTROL_H, FONT, GRID, KNOB, LABEL_H, LABEL_SIZE, MAIN_KNOB, SECTION_TITLE_H, TAB_ROW_H, TITLE_SIZE,
    VALUE_H, VALUE_SIZE, fits, opaque_box,
)
from .params import (
    MOD_DESTINATION_OF, SOURCE_EDITOR, UNISON_DETUNE, UNISON_OFF, attrs, free_rate, mod_activated, mod_amount,
    rate_steps,
)
from .widgets import widget_place
from .layout import (
    MOD_TOOLTIP, STORED_ONLY_TIP, cell, common_words, is_rare, layout_rows, modules, more_titled, pack_sections,
    page_names, rare_placed, row_height, side_width, stretch_shelves, tab_places, with_screens,
)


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


def fitted_height(params, width, height, title=None, groups=None):
    """The height the controls' sections take when they share the width and
    are as high as their controls (Writer.grid with fit), at most the
    height; the controls are left as they were."""
    groups = [(t, copy.deepcopy(g)) for t, g in groups] if groups else None
    return Writer().grid(0, "Measure", copy.deepcopy(params), 0, 0, width, height, title, True, True, groups)
