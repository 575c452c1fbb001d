"""The checks of the frames drawn over the root: the slots the XML reads, the opaque frames."""

import math
import os
import re
from xml.sax.saxutils import unescape

from . import metrics
from .metrics import DISABLED_TINT, ROOT_BACKGROUND, over
from .tutorial import TUTO_FILE, tutorial_gui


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
    path = os.path.join(metrics.RESOURCES, name)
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
