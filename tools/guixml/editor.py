"""The whole editor: every page written in one pass."""

import re
from xml.sax.saxutils import quoteattr

from .metrics import (
    CHORDS_W, COLOURS, EDITOR_H, FILTER_W, FONT, GRID, HALF_W, HEIGHT, INNER_H, INNER_W, MASTER_SCOPE_H,
    MENU_TEXT_H, MOD_BUTTONS_Y, PAGE_H, PAGE_Y, REFERENCE_RESOLUTION, RESOLUTIONS, SLOT_W, TABS_H, TABS_Y, WIDTH,
    grid_up, musicians_words,
)
from .params import HUMANIZE_SOURCES, INSERT_TYPES, MOD_CONTAINER, SOURCE_INDEX, attrs, automatable, rates_in_force
from .modulation import (
    CUT_SCREENS, CUT_SECTIONS, MASTER_CUTS, cut_screen, modulation_editors, modulation_manager,
    modulation_source_buttons, output_scope, output_spectrum, read_size_param, routes,
)
from .widgets import (
    ARP_OPENING, ARP_OPENING_LABELS, CHORD_CHOICE_H, CURVE_POINTS, IMPULSE_H, LFO_SCREEN_ROLES, PREVIEWED_SOURCES,
    SCALE_H, STEP_LANES_H, ZONE_MEMORY_INDEX, ZONE_PARAM, arp_words, chord_choice, chord_keys, curve_editor,
    envelope_params, function_editor, impulse_response_view, lfo_screen, sample_browser_overlay, scale_picker,
    source_preview, source_title, step_lanes,
)
from .layout import (
    CURVE_SOURCES, GLOBAL_LABELS, GLOBAL_SECTIONS, MASTER_TYPES, MOD_PAGES, MOD_SHAPE_W, ROUTES_MIN_H,
    global_layout, pack_sections, section, short_names, tab_places, take,
)
from .writer import Writer, fitted_height
from .screens import (
    EFFECT_SCREEN_H, FILTER_MODELS, LAYER_H, LAYER_OWN_LABELS, MODEL_H, SLOT_H, VOWEL_PAD_W, effect_meters,
    insert_screens, master_screen_cells, master_screens, mixer_section, part_panel, strip_rows_height, strip_width,
    wavetable_browser_overlay,
)
from .browser import (
    BROWSER_PAGE, BROWSER_STYLES, TOOLBAR, browser_page, midi_page, preset_columns, stage_overlay, text_input_popup,
)
from .macros import (
    CUT_FILTER, CUT_FILTER_LABELS, MACRO_PAD_W, accent, header, insert_choices, insert_filter_screens,
    keyboard_strip, layer_filter_screens, macro_pad, macro_panel, read_header_macros, vowel_pad,
)
from .pictures import ORGANISER_PARAMS, UNISON_PARAMS, VORNAK_BG_PARAMS
from .tutorial import TUTO_FILE, about_panel
from .frames import opaque_frames_over_the_root


# The order of the arpeggiator's lanes' own settings on their page.
PER_LANE_ORDER = ["SeqLength", "ClockDivider", "Generate", "Random"]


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
    # The lanes' own settings (their lengths, clocks, generators and random
    # amounts) are a page of the lanes.
    lane_settings = take(host, r"^ArpSeq_(%s)\d" % "|".join(PER_LANE_ORDER), used)
    lane_settings.sort(key=lambda p: PER_LANE_ORDER.index(re.match(r"^ArpSeq_([A-Za-z]+?)\d", p["name"]).group(1)))
    for p in lane_settings:
        p["short"] = arp_words(p["short"])
    step_lanes(w, 4, GRID, GRID, arp_w, host, used, lane_settings)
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
