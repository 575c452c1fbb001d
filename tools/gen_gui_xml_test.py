#!/usr/bin/python3
"""Checks of the editor's generator (tools/gen_gui_xml.py) and of the GUI it
wrote: a label or text that does not fit stops it with the text and its
control named; in the written GUI every text fits its place whole, and at
each resolution no two controls of a section overlap, none leaves its
section and no two sections overlap.

Run: /usr/bin/python3 tools/gen_gui_xml_test.py (Debian's fontTools)."""

import copy
import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_gui_xml as gen  # noqa: E402
import contents_fx_rules  # noqa: E402

PARAMS = gen.read_params()
WRITTEN = os.path.join(gen.RESOURCES, gen.MAIN_FILE)
PAGES = ["Mix", "Parts", "Layer A", "Layer B", "Modulation", "Functions", "Arp / Chords", "Master FX", "Global"]


def generate_with(name, **changes):
    params = copy.deepcopy(PARAMS)
    for p in params:
        if p["name"] == name:
            p.update(changes)
    return gen.generate(params)


class Node:
    def __init__(self, element, x, y, parent):
        self.tag = element.tag
        self.title = element.get("title", "")
        self.attrib = element.attrib
        self.element = element
        self.rect = (x + int(element.get("x", 0)), y + int(element.get("y", 0)), int(element.get("w", 0)),
                     int(element.get("h", 0)))
        self.parent = parent
        self.children = []


def tree():
    root = ET.parse(WRITTEN).getroot().find("components")
    nodes = []

    def walk(element, x, y, parent):
        for child in element:
            if child.tag == "multiple_params":
                continue
            node = Node(child, x, y, parent)
            nodes.append(node)
            if parent is not None:
                parent.children.append(node)
            walk(child, node.rect[0], node.rect[1], node)
    walk(root, 0, 0, None)
    return nodes


def scaled(rect, scale):
    x0, y0 = round(rect[0] * scale), round(rect[1] * scale)
    return x0, y0, round((rect[0] + rect[2]) * scale) - x0, round((rect[1] + rect[3]) * scale) - y0


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def inside(a, outer):
    return (a[0] >= outer[0] and a[1] >= outer[1] and a[0] + a[2] <= outer[0] + outer[2]
            and a[1] + a[3] <= outer[1] + outer[3])


def is_frame(node):
    return node.tag == "textbox" and node.title.endswith(" Frame")


def is_section(node):
    return node.tag == "smartcomponent" and re.search(r" Section( \d+)?$", node.title) is not None


def is_shared_cell(node):
    """A page of a cell that two controls share, the one in force shown."""
    return node.tag == "smartcomponent" and re.search(r" (Free|Synced|All Rates|Straight|Triplet|Dotted|Dotted 2) "
                                                      r"Rate$", node.title) is not None


def is_place(node):
    """The empty titled place of a widget still to come."""
    return node.tag == "smartcomponent" and node.title.endswith(" Place")


def ancestors(node):
    """The titles of the node's parents, nearest first."""
    titles = []
    while node.parent is not None:
        node = node.parent
        titles.append(node.title)
    return titles


def page_of(node):
    while node is not None and not (node.parent is not None and node.parent.title == gen.MOD_CONTAINER):
        node = node.parent
    return node.title[:-len(" Page")] if node is not None and node.title.endswith(" Page") else None


class GeneratorRefusesWhatDoesNotFit(unittest.TestCase):
    def test_a_text_too_wide_stops_it_naming_the_text_and_its_control(self):
        long = "Brightness Of The Voice Filter Before Both Insert Slots Of Its Layer"
        cases = [
            # (what, parameter, changes, the text the error names)
            ("label", "LayerA_Filter_Cutoff", {"display": "Layer A Filter " + long}, long),
            ("list step", "LayerA_InsertFx1_ModuleType",
             {"items": PARAMS_ITEMS["LayerA_InsertFx1_ModuleType"] + [long]}, long),
            ("value text", "LayerA_Filter_Cutoff", {"unit": "hertz of " + long}, "hertz of " + long),
        ]
        for what, name, changes, text in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as raised:
                    generate_with(name, **changes)
                message = str(raised.exception.code)
                self.assertIn(text, message)
                self.assertIn(name, message)

    def test_the_written_gui_is_what_the_generator_writes(self):
        text, _ = gen.generate(copy.deepcopy(PARAMS))
        with open(WRITTEN, encoding="utf-8") as f:
            self.assertEqual(f.read(), text, "run tools/gen_gui_xml.py")


PARAMS_ITEMS = {p["name"]: p["items"] for p in PARAMS}
PARAMS_BY_NAME = {p["name"]: p for p in PARAMS}
# The controls a musician sets.
CONTROL_TAGS = ("softknob", "softbar", "combobox", "buttoncontrolled")
# The editors that draw their parameters as points and curves.
ENVELOPE_TAGS = {"multisegment", "regen-drawing_loopablemultisegment"}


def internal_items(name):
    """The named steps of an internal parameter (the editor's own tools)."""
    with open(gen.CONTENTS, encoding="utf-8") as f:
        text = f.read()
    internal = text[text.index("<internal>"):]
    match = re.search(r'<param name="%s"[^>]*>(.*?)</param>' % re.escape(name), internal, re.S)
    return re.findall(r'<item text="([^"]*)"', match.group(1)) if match else []
# The engine's stepped values by their names' endings (modes, types, states,
# sync types, synced rates, control rates), and the continuous values named
# so: the SEM filter's mode blend (a position its filter mode sets) and the
# analog oscillators' noise colour.
STEPPED_NAME = re.compile(r"(Mode|Type|State|RateSynced|AllRateSynced|RateSyncedType|ControlRate|CtrlRate)$")
CONTINUOUS_NAMED_SO = re.compile(r"_SemMultiModeFilter_MultiMode$|_VA3Osc_NoiseType$")
# Values once drawn as knobs with a bare number, and a step each now names.
NAMED_STEPS = [("OutRangeVoices_Mode", "On"), ("LayerA_Morph_Mode", "Decibels"), ("Morph_Mode", "Sine"),
               ("LayerB_VoiceKiller_State", "Fading"), ("MPE_SlideMode", "2"), ("Glider_Mode", "Always"),
               ("LFO1_LFO_RateSyncedType", "Triplet"), ("ArpSeq_RateSyncedType", "Dotted"),
               ("Random1_RateSynced", "1/4"), ("Random2_AllRateSynced", "1/8 T"), ("Random1_RateType", "All Rates"),
               ("Function2_MultiPointEnvelope_ControlRate", "Off")]


# The pages whose sections are sized to their controls, and the most height
# such a section leaves free under them.
SIZED_PAGES = ("Modulation", "Master FX", "Global")
MOST_SPARE_H = 10 * gen.GRID


class FramesOverTheRoot(unittest.TestCase):
    FRAME = '<textbox title="%s Frame" x="%d" y="%d" w="40" h="30" editable="false" bg-color="FF2A2F36"/>'

    def found(self, components, actions="", constants="", syntax="", included=None):
        text = ('<rootnode%s><constants>%s</constants><components w="400" h="300">%s</components>'
                '<actions>%s</actions></rootnode>' % (syntax, constants, components, actions))
        return gen.frames_over_the_root(text, (included or {}).get)

    def test_only_frames_on_the_roots_background_alone_take_its_blend(self):
        group = ('<tabbed_group title="G"><controller component="P1"/><controller component="P2"/>'
                 '<default idx="0"/></tabbed_group>')
        cases = [
            # (what, components, found)
            ("in plain holders", '<smartcomponent title="H" x="5" y="5" w="200" h="200">%s</smartcomponent>'
             % (self.FRAME % ("A", 10, 10)), {"A Frame"}),
            ("in a holder with a colour", '<smartcomponent title="H" x="0" y="0" w="200" h="200" '
             'bg-color="FF102030">%s</smartcomponent>' % (self.FRAME % ("A", 10, 10)), set()),
            ("over an earlier box", '<button title="B" x="20" y="20" w="10" h="10"/>' +
             self.FRAME % ("A", 10, 10), set()),
            ("beside an earlier box", '<button title="B" x="100" y="100" w="10" h="10"/>' +
             self.FRAME % ("A", 10, 10), {"A Frame"}),
            ("over a frame", self.FRAME % ("A", 10, 10) + self.FRAME % ("B", 20, 20), {"A Frame"}),
            ("over a hidden box", '<button title="B" x="20" y="20" w="10" h="10" visible="false"/>' +
             self.FRAME % ("A", 10, 10), set()),
            ("on the later of a group's pages",
             '<smartcomponent title="P1" x="0" y="0" w="200" h="200">%s</smartcomponent>'
             '<smartcomponent title="P2" x="0" y="0" w="200" h="200">%s</smartcomponent>'
             % (self.FRAME % ("A", 10, 10), self.FRAME % ("B", 10, 10)), {"A Frame", "B Frame"}),
            ("given its disabled colour", self.FRAME.replace("/>", ' disable-color="FF000000"/>') % ("A", 1, 1),
             set()),
            ("that can be edited", self.FRAME.replace("false", "true") % ("A", 1, 1), set()),
        ]
        for what, components, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.found(components, group), expected)
        # Pages of no group hide nothing.
        pages = ('<smartcomponent title="P1" x="0" y="0" w="200" h="200">%s</smartcomponent>'
                 '<smartcomponent title="P2" x="0" y="0" w="200" h="200">%s</smartcomponent>'
                 % (self.FRAME % ("A", 10, 10), self.FRAME % ("B", 10, 10)))
        self.assertEqual(self.found(pages), {"A Frame"})

    def test_a_frame_an_editor_that_can_go_behind_it_would_cover_is_not_chosen(self):
        frame = self.FRAME % ("A", 10, 10)
        over = '<multisegment title="E" x="20" y="20" w="60" h="40"/>'
        beside = '<multisegment title="E" x="200" y="200" w="60" h="40"/>'
        adsr = '<adsrenvelope title="E" x="20" y="20" w="60" h="40"/>'
        held = '<smartcomponent title="%s" x="0" y="0" w="200" h="200">%s</smartcomponent>'
        status = '<connect signal="ToggleOn" src="B" slot="%s" dest="E"/>'
        cases = [
            # (what, components, actions, found)
            ("an envelope editor over it, its state never set", frame + over, "", {"A Frame"}),
            ("an envelope editor over it, its state set", frame + over, status % "Status", set()),
            ("the same, the slot given values", frame + over, status % "Status(0, 0)", set()),
            ("a looping one over it, its state set", frame + over.replace("multisegment", "loopablemultisegment"),
             status % "Status", set()),
            ("an ADSR editor over it, its state set", frame + adsr, status % "adsrenvelope_status", set()),
            ("an ADSR editor over it, the envelope editors' state set", frame + adsr, status % "Status", {"A Frame"}),
            ("an envelope editor beside it, its state set", frame + beside, status % "Status", {"A Frame"}),
            # Behind its siblings in the holder of both: under the frame.
            ("after it in its holder, its state set", held % ("H", frame + over), status % "Status", set()),
            # Behind its siblings in a holder of its own, later than the
            # frame: still over it.
            ("in a later holder of its own, its state set", frame + held % ("L", over), status % "Status",
             {"A Frame"}),
            # Earlier than the frame, it lies under it already: the frame is not chosen anyway.
            ("before it, its state set", over + frame, status % "Status", set()),
            # Holders moved from the corner: the areas met are the window's.
            ("its holder moved off it, after that holder at the frame's place in it",
             held.replace('x="0" y="0"', 'x="150" y="90"') % ("H", frame) + over, status % "Status", {"A Frame"}),
            ("after its holder and over it where that holder put it",
             held.replace('x="0" y="0"', 'x="150" y="90"') % ("H", frame) +
             over.replace('x="20" y="20"', 'x="170" y="110"'), status % "Status", set()),
            ("after the frame's holder in the holder around it, over it where both put it",
             held.replace('x="0" y="0"', 'x="100" y="50"') % (
                 "G", held.replace('x="0" y="0"', 'x="50" y="50"') % ("H", frame) +
                 over.replace('x="20" y="20"', 'x="70" y="70"')), status % "Status", set()),
        ]
        for what, components, actions, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.found(components, actions), expected)

    def test_a_slot_named_through_a_substitution_is_taken_as_any_slot_it_can_turn_out_to_be(self):
        frame_and_editor = self.FRAME % ("A", 10, 10) + '<multisegment title="E" x="20" y="20" w="60" h="40"/>'
        status = '<connect signal="ToggleOn" src="B" slot="%s" dest="E"/>'
        macros = ' syntax_version="2"'
        cases = [
            # (what, slot, constants, syntax, found)
            ("a signal's value", "$1", "", "", set()),
            ("a signal's value given values", "$1(0, 0)", "", "", set()),
            ("a name with a signal's value in it", "Sta$1", "", "", set()),
            ("a name another's signal's value cannot complete", "Press$1", "", "", {"A Frame"}),
            ("a signal's value among the arguments only", "Press($1, 0)", "", "", {"A Frame"}),
            ("a constant naming the slot", "STATE_SLOT", '<string name="STATE_SLOT" value="Status"/>', "", set()),
            ("a constant naming another", "STATE_SLOT", '<string name="STATE_SLOT" value="Press"/>', "",
             {"A Frame"}),
            ("a constant that completes the name", "StaTAIL", '<string name="TAIL" value="tus"/>', "", set()),
            ("a constant a parameter chooses", "STATE_SLOT", '<string name="STATE_SLOT" param="P"/>', "", set()),
            ("a macro naming the slot", "${slot}", '<string name="slot" value="Status"/>', macros, set()),
            ("a macro naming another", "${slot}", '<string name="slot" value="Press"/>', macros, {"A Frame"}),
            ("a macro no constant gives (a loop's variable)", "${slot}", "", macros, set()),
            ("nested macros naming the slot", "${SLOT_${N}}",
             '<string name="N" value="1"/><string name="SLOT_1" value="Status"/>', macros, set()),
            ("nested macros no constant gives", "${SLOT_${N}}", "", macros, set()),
            ("nested macros naming another", "${SLOT_${N}}",
             '<string name="N" value="1"/><string name="SLOT_1" value="Press"/>', macros, {"A Frame"}),
            ("a constant naming an earlier constant", "SLOT_A",
             '<string name="WORD" value="Status"/><string name="SLOT_A" value="WORD"/>', "", set()),
            ("a name with a parameter's constant in it", "PressSTATE", '<string name="STATE" param="P"/>', "",
             set()),
            ("a built-in constant", "PRODUCT_NAME", "", "", set()),
            ("an empty constant name", "Status", '<string name="" value="x"/>', "", set()),
            ("a constants file", "FROM_FILE", '<xmlfile filename="more.xml"/>', "", set()),
            ("a loop's variable in the plain syntax", '<for src="V" in="Status">%s</for>' % (status % "V"), "", "",
             set()),
            ("a template's attribute in the plain syntax", "ATTR", "", "", set(),
             '<template id="T"><attribute name="ATTR" type="string"/></template>'),
        ]
        for what, slot, constants, syntax, expected, *elsewhere in cases:
            with self.subTest(what):
                actions = slot if slot.startswith("<") else status % slot
                self.assertEqual(self.found(frame_and_editor + "".join(elsewhere), actions, constants, syntax),
                                 expected)

    def test_the_connections_of_a_file_read_as_a_component_count_as_the_roots(self):
        frame_and_editor = self.FRAME % ("A", 10, 10) + '<multisegment title="E" x="20" y="20" w="60" h="40"/>'
        status = '<connect signal="ToggleOn" src="B" slot="%s" dest="E"/>'
        layer = '<xmlfile_component title="Layer" filename="%s"/>'

        def file(actions="", constants="", components=""):
            return ('<rootnode><constants>%s</constants><components>%s</components><actions>%s</actions>'
                    '</rootnode>' % (constants, components, actions))
        cases = [
            # (what, the root's components, the root's constants, the files read, found)
            ("a file that sets the state", layer % "l.xml", "", {"l.xml": file(status % "Status")}, set()),
            ("a file that connects to another slot", layer % "l.xml", "", {"l.xml": file(status % "ShowPage0")},
             {"A Frame"}),
            ("a file with no actions", layer % "l.xml", "", {"l.xml": file()}, {"A Frame"}),
            ("a file that sets the ADSR editors' state", layer % "l.xml", "",
             {"l.xml": file(status % "adsrenvelope_status")}, {"A Frame"}),
            ("a file read inside a holder", '<smartcomponent title="H" x="300" y="200" w="50" h="50">%s'
             '</smartcomponent>' % layer % "l.xml", "", {"l.xml": file(status % "Status")}, set()),
            ("a file read by a file that is read", layer % "l.xml", "",
             {"l.xml": file(components=layer % "m.xml"), "m.xml": file(status % "Status")}, set()),
            ("a file's slot named by a constant of the root", layer % "l.xml", '<string name="S" value="Status"/>',
             {"l.xml": file(status % "S")}, set()),
            ("a file's slot named by a constant of its own", layer % "l.xml", "",
             {"l.xml": file(status % "S", '<string name="S" value="Status"/>')}, set()),
            ("a root's slot named by a constant the file names again (the first holds)", layer % "l.xml",
             '<string name="S" value="Status"/>',
             {"l.xml": file(constants='<string name="S" value="ShowPage0" ignore-if-exists="1"/>')}, set(),
             status % "S"),
            ("a file's slot given by a parameter's constant", layer % "l.xml", '<string name="S" param="P"/>',
             {"l.xml": file(status % "S")}, set()),
            ("a file's name given by a constant", layer % "NAME", '<string name="NAME" value="l.xml"/>',
             {"l.xml": file(status % "Status")}, set()),
            ("a file with a loop", layer % "l.xml", "", {"l.xml": file('<for src="V" in="Press">%s</for>' % (
                status % "V"))}, set()),
            ("a file's constants file", layer % "l.xml", "",
             {"l.xml": file(status % "S", '<xmlfile filename="more.xml"/>')}, set()),
        ]
        for what, components, constants, included, expected, *actions in cases:
            with self.subTest(what):
                self.assertEqual(self.found(frame_and_editor + components, "".join(actions), constants, "", included),
                                 expected)
        # The root's connections are made after its components, a read file's
        # constants among them.
        self.assertEqual(self.found(frame_and_editor + layer % "l.xml", status % "S", "", "",
                                    {"l.xml": file(constants='<string name="S" value="Status"/>')}), set())

    def test_a_file_read_as_a_component_is_painted_where_it_stands(self):
        frame = self.FRAME % ("A", 10, 10)
        layer = '<xmlfile_component title="Layer" filename="l.xml"/>'
        status = '<connect signal="ToggleOn" src="B" slot="%s" dest="E"/>'
        held = '<smartcomponent title="%s" x="0" y="0" w="200" h="200">%s</smartcomponent>'

        def file(components, actions=""):
            return '<rootnode><components>%s</components><actions>%s</actions></rootnode>' % (components, actions)
        box = file('<button title="B" x="300" y="250" w="10" h="10"/>')
        editor = file('<smartcomponent title="F" x="300" y="250" w="50" h="50">'
                      '<multisegment title="E" x="0" y="0" w="40" h="40"/></smartcomponent>')
        cases = [
            # (what, the root's components, the root's actions, the file's text, found)
            ("a file read after the frame", frame + layer, "", box, {"A Frame"}),
            ("a file read before the frame", layer + frame, "", box, set()),
            ("a file read before the frame, on another page of its group",
             held % ("P2", layer) + held % ("P1", frame), "", box, {"A Frame"}),
            ("a file read after the frame with an editor whose state is set", frame + layer, status % "Status",
             editor, set()),
            ("the same, the state set by the file", frame + layer, "", file(
                editor[len("<rootnode><components>"):editor.index("</components>")], status % "Status"), set()),
            ("the same, its state not set", frame + layer, "", editor, {"A Frame"}),
            ("the same, another kind's state set", frame + layer, status % "adsrenvelope_status", editor,
             {"A Frame"}),
            ("a file read after the frame in a holder of its own", held % ("H", frame) + held % ("L", layer),
             status % "Status", editor, {"A Frame"}),
            ("a file read after the frame's holder", held % ("H", frame) + layer, status % "Status", editor, set()),
        ]
        group = ('<tabbed_group title="G"><controller component="P1"/><controller component="P2"/>'
                 '<default idx="0"/></tabbed_group>')
        for what, components, actions, text, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.found(components, group + actions, included={"l.xml": text}), expected)
        # A frame of the file is not the generator's to blend.
        self.assertEqual(self.found(layer, included={"l.xml": file(frame)}), set())
        # A file read by the file read after the frame.
        self.assertEqual(self.found(frame + layer, status % "Status",
                                    included={"l.xml": file('<xmlfile_component title="M" filename="m.xml"/>'),
                                              "m.xml": editor}), set())

    def test_a_file_read_as_a_component_that_the_check_cannot_read_fails_it(self):
        frame_and_editor = self.FRAME % ("A", 10, 10) + '<multisegment title="E" x="20" y="20" w="60" h="40"/>'
        cases = [
            # (what, the file's name, constants, what the failure names)
            ("a file not given", "gone.xml", "", "gone.xml"),
            ("a file named by a parameter's constant", "NAME", '<string name="NAME" param="P"/>', "'NAME'"),
            ("a file named by a macro no constant gives", "${NAME}", "", "${NAME}"),
            ("a file with no name", "", "", "'Layer'"),
        ]
        for what, name, constants, named in cases:
            with self.subTest(what):
                syntax = ' syntax_version="2"' if "${" in name else ""
                with self.assertRaises(SystemExit) as failure:
                    self.found(frame_and_editor + '<xmlfile_component title="Layer" filename="%s"/>' % name, "",
                               constants, syntax, {"other.xml": "<rootnode/>"})
                self.assertIn(named, str(failure.exception))

    def test_a_chosen_frames_title_on_two_boxes_fails_the_pass(self):
        # The second box is inside a coloured holder: not chosen, but its
        # line would otherwise take the colour meant for the first.
        text = ('<rootnode><components w="400" h="300">\n%s\n<smartcomponent title="H" x="200" y="0" '
                'w="100" h="100" bg-color="FF102030">\n%s\n</smartcomponent>\n</components><actions/></rootnode>'
                % (self.FRAME % ("A", 10, 10), self.FRAME % ("A", 10, 10)))
        self.assertEqual(gen.frames_over_the_root(text), {"A Frame"})
        with self.assertRaises(SystemExit):
            gen.opaque_frames_over_the_root(text)
        alone = text.replace(self.FRAME % ("A", 10, 10), self.FRAME % ("B", 10, 10), 1)
        self.assertIn('disable-color="%s"' % gen.FRAME_OVER_ROOT, gen.opaque_frames_over_the_root(alone))

    def test_the_frames_of_the_written_gui_on_the_root_show_the_tint_over_the_root_opaquely(self):
        root = ET.parse(WRITTEN).getroot()
        frames = [e for e in root.find("components").iter("textbox") if e.get("title", "").endswith(" Frame")]
        blended = [e.get("title") for e in frames if e.get("disable-color") == gen.FRAME_OVER_ROOT]
        # The disabled tint over the root's shown colour: the captures' pixels.
        self.assertEqual(gen.FRAME_OVER_ROOT, "FF4D4D4D")
        self.assertIn("Mix Master Section 2 Frame", blended)
        self.assertIn("Header Frame", blended)
        # Over the Parts page's background picture: as it was.
        self.assertNotIn("Parts Synth 1 Frame", blended)
        with open(WRITTEN, encoding="utf-8") as f:
            self.assertEqual(gen.frames_over_the_root(f.read()), set())


class TutorialLayerInTheFramesCheck(unittest.TestCase):
    """The written GUI's frames check reads the tutorial layer the generator
    writes beside it."""

    def test_the_tutorial_layers_connections_reach_the_check_of_the_written_gui(self):
        with open(WRITTEN, encoding="utf-8") as f:
            written = f.read()
        self.assertIn('<xmlfile_component title="Tutorial Layer" filename="%s"/>' % gen.TUTO_FILE, written)
        self.assertEqual(gen.included_file_text(gen.TUTO_FILE), gen.tutorial_gui())
        blend = ' disable-color="%s"' % gen.FRAME_OVER_ROOT
        blended = {e.get("title") for e in ET.fromstring(written).find("components").iter("textbox")
                   if e.get("disable-color") == gen.FRAME_OVER_ROOT}
        bare = written.replace(blend, "")
        self.assertEqual(gen.frames_over_the_root(bare), blended)
        tutorial = gen.tutorial_gui()

        def setting(slot):
            return tutorial.replace("  </actions>", '    <connect signal="TutoClicked" src="Tutorial" slot="%s" '
                                    'dest="Tutorial List Group"/>\n  </actions>' % slot)
        cases = [
            # (the slot the tutorial layer connects to as well, frames no longer chosen)
            ("Status", {"Velocity Curve 2 Frame", "Function 1 Shape 2 Frame"}),
            ("adsrenvelope_status", {"Layer A Filter Envelope Section 2 Frame",
                                     "Layer B Filter Envelope Section 2 Frame"}),
        ]
        for slot, left_out in cases:
            with self.subTest(slot):
                chosen = gen.frames_over_the_root(bare, {gen.TUTO_FILE: setting(slot)}.get)
                self.assertTrue(left_out <= blended - chosen, sorted(blended - chosen))
                self.assertTrue(chosen < blended)
        with self.assertRaises(SystemExit) as failure:
            gen.frames_over_the_root(bare, {}.get)
        self.assertIn(gen.TUTO_FILE, str(failure.exception))

    def test_a_file_read_as_a_component_is_the_generators_text_before_the_resources_one(self):
        import tempfile
        kept = gen.metrics.RESOURCES
        with tempfile.TemporaryDirectory() as folder:
            try:
                gen.metrics.RESOURCES = folder
                # The main file is checked before the tutorial layer is written:
                # a copy left on disk from an earlier run is not the one checked.
                os.makedirs(os.path.join(folder, "gui_xml"))
                with open(os.path.join(folder, gen.TUTO_FILE), "w", encoding="utf-8") as f:
                    f.write("<rootnode/>")
                self.assertEqual(gen.included_file_text(gen.TUTO_FILE), gen.tutorial_gui())
                self.assertIsNone(gen.included_file_text("gui_xml/other.xml"))
                with open(os.path.join(folder, "gui_xml", "other.xml"), "w", encoding="utf-8") as f:
                    f.write("<rootnode/>")
                self.assertEqual(gen.included_file_text("gui_xml/other.xml"), "<rootnode/>")
            finally:
                gen.metrics.RESOURCES = kept


class RareValues(unittest.TestCase):
    """A module's rarely used values on its page when they fit there, on a
    "More" sub-page when they do not."""

    def layout(self, height):
        host = gen.automatable(copy.deepcopy(PARAMS))
        params = gen.take(host, "^LayerA_InsertFx1_Chorus_", set())
        self.assertEqual([p["short"] for p in params if gen.is_rare(p)], ["Stereo Mode"])
        w = gen.Writer()
        w.grid(0, "Fixture", params, 0, 0, gen.SLOT_W, height, "Chorus", stretch=True)
        xml = ET.fromstring("<page>%s</page>" % "\n".join(w.lines))
        tabs = [b.get("text") for b in xml.iter("modulation-drag-target") if " Pages Tab " in b.get("title")]
        sections = [s.get("title") for s in xml.iter("smartcomponent")
                    if re.search(r" Section( \d+)?$", s.get("title"))]
        return tabs, sections

    def test_rare_values_that_fit_stay_on_the_page_in_a_section_of_their_own(self):
        tabs, sections = self.layout(264)
        self.assertEqual(tabs, [])
        self.assertEqual(sections, ["Fixture Chorus Section", "Fixture Chorus More Section"])

    def test_rare_values_that_fit_only_among_their_modules_values_join_them(self):
        # A "More" sub-page of one control would leave its area empty.
        tabs, sections = self.layout(200)
        self.assertEqual(tabs, [])
        self.assertEqual(sections, ["Fixture Chorus Section"])

    def test_rare_values_that_fit_nowhere_on_the_pages_go_to_a_more_sub_page(self):
        # The voice filter's envelope's many rare values take a sub-page;
        # the filter's own few stay beside its controls on its first.
        nodes = tree()
        tabs = [n.attrib["text"] for n in nodes if n.title.startswith("Layer A Filter Pages Tab ")]
        self.assertEqual(tabs, ["Voice Filter", "Envelope", "Envelope More"])
        first = next(n for n in nodes if n.title == "Layer A Filter Page 1")
        titles = [c.attrib["text"] for s in first.children if is_section(s) for c in s.children
                  if c.title.endswith(" Title")]
        self.assertEqual(titles, ["Voice Filter", "Voice Filter More"])


class WrittenGui(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.nodes = tree()

    def test_every_label_list_step_and_value_text_fits_its_place_whole(self):
        by_name = {p["name"]: p for p in PARAMS + gen.controller_choice_params()}
        checked = 0
        for node in self.nodes:
            if page_of(node) not in PAGES:
                continue
            a = node.attrib
            texts, size, room = [], float(a.get("text-fontsize", a.get("font-size", 0)) or 0), node.rect[2]
            if node.tag == "button" and "text" in a:
                texts = [a["text"]]
            elif node.tag == "buttoncontrolled":
                texts = [a.get("text", ""), a.get("text-active", "")]
            elif node.tag == "combobox":
                items = by_name[a["param"]]["items"] if a["param"] in by_name else internal_items(a["param"])
                self.assertTrue(items, a["param"])
                texts, room = items, room - 20
            elif node.tag == "paramtext":
                texts = gen.value_texts(by_name[a["param"]])
            for text in texts:
                checked += 1
                self.assertLessEqual(gen.METRICS.width(text, size), room, "%r of %s" % (text, node.title))
        self.assertGreater(checked, 5000)

    def test_the_strip_keyboard_binds_the_128_note_parameters_from_the_first(self):
        keys = [n for n in self.nodes if n.tag == "soft-keyboard"]
        self.assertEqual([n.title for n in keys], ["Keyboard"])
        a = keys[0].attrib
        self.assertEqual((a["param"], a["nb-keys-handled"], a["nb-keys"], a["first-midi-note"], a["start-note-offset"]),
                         ("KeyboardNote1", "128", "61", "0", "36"))
        # The binding takes the ids after the first one's: the note parameters
        # stand one after another in note order in the contents, which number
        # them in order.
        names = [p.get("name") for p in ET.parse(gen.CONTENTS).getroot().iter("param")]
        first = names.index("KeyboardNote1")
        self.assertEqual(names[first:first + 128], ["KeyboardNote%d" % n for n in range(1, 129)])

    def test_knobs_show_their_value_text_switches_their_states_lists_their_steps(self):
        by_name = {p["name"]: p for p in PARAMS}
        values = {n.attrib["param"] for n in self.nodes if n.tag == "paramtext"}
        kinds = {}
        for node in self.nodes:
            if page_of(node) in PAGES and "param" in node.attrib and node.tag != "paramtext":
                kinds.setdefault(node.attrib["param"], set()).add(node.tag)
        # A lane's steps show their value texts over the lane (the step under
        # the pointer or being dragged), each step on a lane of its row.
        lane_steps = {n.attrib["param"] for lane in self.nodes if lane.tag == "adn_seq" for n in lane.children
                      if n.tag == "softbar"}
        # An envelope editor is the control of the points and curves it binds.
        drawn_as_points = {c.get("param") for n in self.nodes if n.tag in ENVELOPE_TAGS for c in n.element
                           if c.tag == "multiple_params" and kinds.get(c.get("param")) == {"multiple_params"}}
        continuous = switches = lists = 0
        for name, tags in kinds.items():
            p = by_name.get(name)
            # (The engine's meter values are shown, never set.)
            if p is None or name.startswith("Modulation_") or name in drawn_as_points or not p["sent"]:
                continue
            if name in lane_steps:
                self.assertEqual(tags, {"softbar"}, name)
                continuous += 0 if p["items"] else 1
                continue
            if not p["items"]:
                continuous += 1
                self.assertTrue(tags & {"softknob", "softbar"}, name)
                self.assertIn(name, values, name + " shows no value text")
            elif gen.is_switch(p):
                switches += 1
                self.assertIn("buttoncontrolled", tags, name)
            else:
                lists += 1
                self.assertTrue(tags & {"combobox", "buttoncontrolled"}, name)
        switch_texts = [(n.attrib["text"], n.attrib.get("text-active")) for n in self.nodes
                        if n.tag == "buttoncontrolled" and page_of(n) in PAGES and "text-active" in n.attrib]
        self.assertIn(("Off", "On"), switch_texts)
        self.assertGreater(continuous, 1400)
        self.assertGreater(switches, 100)
        self.assertGreater(lists, 100)

    def test_stepped_values_are_lists_or_switches_of_their_named_steps(self):
        by_name = {p["name"]: p for p in PARAMS}
        drawn = {}
        for node in self.nodes:
            if page_of(node) in PAGES and "param" in node.attrib:
                drawn.setdefault(node.attrib["param"], set()).add(node.tag)
        stepped = [name for name in drawn if name in by_name and STEPPED_NAME.search(name) and
                   not CONTINUOUS_NAMED_SO.search(name)]
        self.assertGreater(len(stepped), 200)
        for name in stepped:
            self.assertTrue(by_name[name]["items"], name + " has no named steps")
            self.assertFalse(drawn[name] & {"softknob", "softbar"}, name + " is a knob")
        for name, step in NAMED_STEPS:
            with self.subTest(name):
                self.assertIn(step, by_name[name]["items"])
                self.assertTrue(drawn[name] & {"combobox", "buttoncontrolled"}, name)

    def test_a_rate_shows_the_one_in_force_free_or_synced(self):
        groups = {g.get("title"): g for g in ET.parse(WRITTEN).getroot().find("actions").iter("tabbed_group")}
        cells = [n for n in self.nodes if is_shared_cell(n) and n.title.endswith(" Free Rate")]
        by_title = {n.title: n for n in self.nodes}
        shared = set()
        for free in cells:
            if free.title[:-len(" Free Rate")] + " Synced Rate" not in by_title:
                continue  # a rate its rate type chooses (below)
            synced = by_title[free.title[:-len(" Free Rate")] + " Synced Rate"]
            self.assertEqual(free.rect, synced.rect, free.title)
            free_params = [n.attrib["param"] for n in free.children + [c for n in free.children for c in n.children]
                           if n.tag == "softknob"]
            synced_params = [n.attrib["param"] for n in synced.children if n.tag == "combobox"]
            self.assertEqual(len(free_params), 1, free.title)
            self.assertEqual(synced_params, [free_params[0].replace("RateUnSynced", "RateSynced")], free.title)
            # Their group shows the free page while the tempo sync is off, the synced one while on.
            group = [g for g in groups.values()
                     if [c.get("component") for c in g.iter("controller")] == [free.title, synced.title]]
            self.assertEqual(len(group), 1, free.title)
            self.assertEqual(group[0].find("default").get("param"),
                             free_params[0].replace("RateUnSynced", "MidiSync"))
            shared.add(free_params[0].replace("RateUnSynced", ""))
        # A rate chosen by a rate type: one page per step of the type, all in one place, the
        # free rate first, the table of every length at "All Rates", the synced rate at the
        # other steps.
        typed = {}
        for g in groups.values():
            pages = [by_title[c.get("component")] for c in g.iter("controller")]
            selector = g.find("default").get("param") if g.find("default") is not None else None
            if pages and selector and selector.endswith("RateType") and all(map(is_shared_cell, pages)):
                typed[selector] = pages
        for selector, pages in typed.items():
            items = PARAMS_ITEMS[selector]
            self.assertEqual(len(pages), len(items), selector)
            self.assertEqual(len({p.rect for p in pages}), 1, selector)
            shown = [[c for c in p.children + [d for c in p.children for d in c.children]
                      if c.tag in ("softknob", "combobox")] for p in pages]
            self.assertEqual(shown[0][0].tag, "softknob", selector)
            for item, controls in zip(items[1:], shown[1:]):
                self.assertEqual(controls[0].tag, "combobox", selector)
                self.assertEqual(controls[0].attrib["param"].endswith("AllRateSynced"), item == "All Rates", selector)
        for base in ("Random1_", "Random2_", "LayerA_InsertFx1_Phaser_", "LayerB_InsertFx2_Juno6Chorus_",
                     "LayerA_InsertFx1_Chorus_", "LayerA_InsertFx2_FlangerBelLite_"):
            self.assertIn(base + "RateType", typed)
        self.assertEqual(PARAMS_ITEMS["Random1_RateType"][:2], ["Free", "All Rates"])
        # Each LFO, the vibrato, the tremolo and the functions have one rate cell.
        for base in ("LFO1_LFO_", "LFO2_LFO_", "Vibrato_LFO_", "Tremolo_LFO_", "Function1_MultiPointEnvelope_",
                     "Function2_MultiPointEnvelope_"):
            self.assertIn(base, shared)
            outside = [n.title for n in self.nodes if n.attrib.get("param") == base + "RateSynced" and
                       not any(is_shared_cell(a) for a in (n.parent, n.parent.parent) if a is not None)]
            self.assertEqual(outside, [], base)

    def test_the_master_fx_page_holds_its_values_on_one_page_with_the_effects_switch(self):
        master = [n for n in self.nodes if page_of(n) == "Master FX"]
        # Each effect's values on the page itself: no rows of sub-page tabs.
        self.assertEqual([n.title for n in master if " Pages Tab " in n.title and n.title.startswith("Master Delay")],
                         [])
        # The instrument's effects switch is on the page, in the output scope's title row.
        switches = [n for n in master if n.tag == "buttoncontrolled" and n.attrib.get("param") == gen.FX_ENABLE]
        self.assertEqual(len(switches), 1)
        self.assertEqual(switches[0].parent.title, "Output Scope")
        self.assertEqual((switches[0].attrib["text"], switches[0].attrib["text-active"]), ("Off", "On"))
        # The spectrum's decade lines are a step over its grid, not the texts' light grey.
        spectra = [n for n in master if n.tag == "spectrum"]
        self.assertEqual(len(spectra), 1)
        bold = spectra[0].attrib["bold-lines-highlight-color"]
        self.assertNotEqual(bold, gen.COLOURS["text_dim"])
        brightness = lambda colour: sum(int(colour[i:i + 2], 16) for i in (2, 4, 6))
        self.assertLess(brightness(bold), 0.6 * brightness(gen.COLOURS["text_dim"]))
        self.assertGreater(brightness(bold), brightness(spectra[0].attrib["grid-color"]))

    def test_an_empty_insert_slot_offers_every_effect_by_name(self):
        types = [e for e in ET.parse(gen.CONTENTS).getroot().iter("param")
                 if e.get("name") == "LayerA_InsertFx1_ModuleType" and e.find("item") is not None]
        items = [item.get("text") for item in types[0].iter("item")]
        self.assertEqual(items[0], "None")
        for layer in ("A", "B"):
            for slot in (1, 2):
                param = "Layer%s_InsertFx%d_ModuleType" % (layer, slot)
                empty = [n for n in self.nodes if n.title == "Layer %s Insert %d Effect None" % (layer, slot)]
                self.assertEqual(len(empty), 1)
                buttons = [n for n in self.nodes if n.tag == "buttoncontrolled" and n.attrib.get("param") == param
                           and inside(n.rect, empty[0].rect)]
                # One named button per effect, each choosing its own step of the slot's type.
                self.assertEqual(sorted((int(b.attrib["state-on-discrete-value"]), b.attrib["text"])
                                        for b in buttons), list(enumerate(items))[1:])
                for b in buttons:
                    self.assertTrue(b.attrib["tooltip"].startswith("Put the " + b.attrib["text"]))
                for i, a in enumerate(buttons):
                    for b in buttons[i + 1:]:
                        self.assertFalse(overlap(a.rect, b.rect), (a.title, b.title))
                texts = [n.attrib.get("text") for n in self.nodes if n.tag == "button" and inside(n.rect, empty[0].rect)]
                self.assertIn("Choose an Effect for This Slot", texts)
                for kind, _ in gen.INSERT_CHOICES:
                    self.assertIn(kind, texts)
                # The note that sent the musician to the list is gone.
                self.assertNotIn("No effect: choose one in the slot's Type list", texts)

    def test_the_chorus_cut_filters_are_named_apart_each_switch_before_its_frequency(self):
        for prefix, effect in (("LayerA_InsertFx1_Chorus_", "Chorus"), ("LayerB_InsertFx2_Flanger_Chorus_", "Flanger")):
            labels = {}
            for n in self.nodes:
                if n.attrib.get("param", "").startswith(prefix) and n.tag in ("softknob", "buttoncontrolled"):
                    suffix = n.attrib["param"][len(prefix):]
                    if suffix in ("LPFfc", "HPFfc", "LPFOn", "HPFOn"):
                        section = n.parent
                        while not is_section(section):
                            section = section.parent
                        label = [c for c in section.children if c.tag == "button" and c.rect[1] < n.rect[1] and
                                 c.rect[0] <= n.rect[0] + n.rect[2] // 2 < c.rect[0] + c.rect[2]]
                        labels[suffix] = (label[-1].attrib["text"], section.title, n.rect[0])
            self.assertEqual({k: v[0] for k, v in labels.items()},
                             {"HPFOn": "Low Cut", "HPFfc": "Low Cut Frequency", "LPFOn": "High Cut",
                              "LPFfc": "High Cut Frequency"}, effect)
            self.assertEqual(len({v[1] for v in labels.values()}), 1, effect)
            self.assertTrue(next(iter(labels.values()))[1].endswith("Filters Section"), labels)
            order = sorted(labels, key=lambda k: labels[k][2])
            self.assertEqual(order, ["HPFOn", "HPFfc", "LPFOn", "LPFfc"], effect)

    def test_the_browser_labels_its_fields_and_keeps_each_bank_name_under_its_picture(self):
        by_title = {n.title: n for n in self.nodes}
        pictures, names = by_title["Grid Packs Filter"], by_title["List Packs Filter"]
        self.assertEqual(pictures.attrib["elem-by-row"], names.attrib["elem-by-row"])
        self.assertEqual((pictures.rect[0], pictures.rect[2]), (names.rect[0], names.rect[2]))
        # Two rows of names end above the styles' heading.
        styles = by_title["Browser Styles Title"]
        self.assertGreaterEqual(names.rect[3], 2 * int(names.attrib["item-h"]))
        self.assertLessEqual(names.rect[1] + names.rect[3], styles.rect[1])
        fields = {"Preset Name Editor": "Name", "Preset Type Selector": "Type", "Preset Pack Selector": "Bank",
                  "Preset Sound Designer Editor": "Designer", "Preset Artist Editor": "Artist",
                  "Preset Comments Editor": "Comment"}
        popup = "PresetSavePopup Save "
        fields.update({popup + "Preset Name Editor": "Name", popup + "Author Name Editor": "Designer",
                       popup + "Artist Name Editor": "Artist", popup + "Pack Selector": "Bank",
                       popup + "Type Selector": "Type", popup + "Comment Name Editor": "Comment"})
        for title, text in fields.items():
            field, label = by_title[title], by_title[title + " Label"]
            self.assertEqual(label.attrib["text"], text, title)
            self.assertEqual(label.rect[1], field.rect[1], title)
            self.assertLessEqual(label.rect[0] + label.rect[2], field.rect[0], title)
            self.assertLessEqual(gen.METRICS.width(text, float(label.attrib["text-fontsize"])), label.rect[2], title)
        # The subtypes' names at the size of the list's, not a heading's.
        self.assertLessEqual(float(by_title["Grid Types Filter"].attrib["subtypes-font-size"]), 14)

    def test_the_midi_page_says_how_rows_are_made_under_the_rows(self):
        by_title = {n.title: n for n in self.nodes}
        rows = by_title["MIDI Assignments List"]
        panel = by_title["MIDI Assignments Frame"]
        hints = [by_title["MIDI Hint %d" % (k + 1)] for k in range(len(gen.MIDI_HINTS))]
        self.assertGreaterEqual(len(hints), 4)
        self.assertGreaterEqual(rows.rect[3], 12 * 20, "a dozen rows before the list scrolls")
        previous = rows.rect[1] + rows.rect[3]
        for hint in [by_title["MIDI Hints Title"]] + hints:
            self.assertGreaterEqual(hint.rect[1], previous, hint.title)
            previous = hint.rect[1] + hint.rect[3]
            self.assertTrue(inside(hint.rect, panel.rect), hint.title)
        self.assertTrue(any("Learn" in h.attrib["text"] for h in hints))

    def test_sub_pages_are_named_not_numbered(self):
        for node in self.nodes:
            if " Pages Tab " in node.title:
                self.assertFalse(node.attrib["text"].strip().isdigit(), node.title)

    def test_no_control_overlaps_another_nor_leaves_its_section_at_each_resolution(self):
        sections = [n for n in self.nodes if is_section(n)]
        self.assertGreater(len(sections), 300)
        for name, _, width, _ in gen.RESOLUTIONS:
            scale = width / gen.WIDTH
            with self.subTest(name):
                for section in sections:
                    outer = scaled(section.rect, scale)
                    stack = list(section.children)
                    while stack:
                        node = stack.pop()
                        self.assertTrue(inside(scaled(node.rect, scale), outer),
                                        "%s leaves %s at %s" % (node.title, section.title, name))
                        stack += node.children
                    items = [c for c in section.children if not is_frame(c)]
                    self.assert_apart(items, scale, name)
                places = [n for n in self.nodes if is_place(n)]
                for place in places:
                    for child in place.children:
                        self.assertTrue(inside(scaled(child.rect, scale), scaled(place.rect, scale)),
                                        "%s leaves %s at %s" % (child.title, place.title, name))
                parents = {id(s.parent): s.parent for s in sections + places}
                for parent in parents.values():
                    items = [c for c in parent.children if not is_frame(c) and
                             (is_section(c) or is_place(c) or not c.children)]
                    self.assert_apart(items, scale, name)

    def test_sections_are_filled_from_their_titles_down(self):
        # (The mixer's strips hold their faders at one height across the page.)
        empty = {}
        for node in self.nodes:
            if not is_section(node) or page_of(node) in (None, "Mix"):
                continue
            # (A response's routing switches stand in its title row.)
            items = [c for c in node.children if not is_frame(c) and not c.title.endswith(" Title")
                     and not c.title.endswith(" Routing")]
            top = min(c.rect[1] for c in items) - node.rect[1]
            bottom = max(c.rect[1] + c.rect[3] for c in items) - node.rect[1]
            self.assertEqual(top, gen.SECTION_TITLE_H, node.title + " leaves room above its controls")
            empty[node.title] = (page_of(node), node.rect[3] - bottom)
        # The pages of few controls in their sections: sections as high as
        # those need, with a few units to spare at most.
        for title, (page, spare) in empty.items():
            if page in SIZED_PAGES:
                self.assertLessEqual(spare, MOST_SPARE_H, title + " is empty under its controls")

    def test_no_sub_page_holds_a_lone_control(self):
        pages = [n for n in self.nodes if n.tag == "smartcomponent" and re.search(r" Page \d+$", n.title) and
                 any(" Pages Tab " in c.title for c in n.parent.children)]
        self.assertGreater(len(pages), 100)
        for page in pages:
            stack, controls = list(page.children), 0
            while stack:
                node = stack.pop()
                stack += node.children
                controls += node.tag in CONTROL_TAGS or is_place(node)
            self.assertGreater(controls, 1, page.title)

    def test_no_control_stands_alone_in_a_last_row_that_its_row_above_could_share(self):
        # (A knob does not move down into a row of switches: the row would
        # grow.)
        kinds = {"softknob": "knob", "combobox": "step", "buttoncontrolled": "step"}
        for section in (n for n in self.nodes if is_section(n) and page_of(n) in PAGES):
            rows = {}
            for node in section.children:
                if node.tag in kinds:
                    rows.setdefault(node.rect[1] - (node.tag == "softknob") * gen.LABEL_H, []).append(node)
            tops = sorted(rows)
            if len(tops) < 2 or len(rows[tops[-1]]) != 1 or len(rows[tops[-2]]) < 3:
                continue
            above = max(rows[tops[-2]], key=lambda n: n.rect[0])
            self.assertNotEqual(kinds[above.tag], kinds[rows[tops[-1]][0].tag],
                                "%s stands alone under %s" % (rows[tops[-1]][0].title, section.title))

    def test_the_virtual_analog_oscillators_share_their_sub_pages(self):
        for part in (1, 2):
            prefix = "Parts Synth %d Oscillator Page Virtual Analog Page " % part
            pages = [n for n in self.nodes if n.title.startswith(prefix)]
            self.assertEqual(len(pages), 3)
            for page in pages:
                self.assertEqual(len([s for s in page.children if is_section(s)]), 2, page.title)

    def test_the_sample_parts_modules_share_their_sub_pages(self):
        # The part's one-row modules (its player's amp envelope and the three
        # equaliser bands) stand on one sub-page, and its values take fewer
        # than ten of them.
        for part in (1, 2):
            prefix = "Parts MultiSample %d Controls " % part
            pages = [n for n in self.nodes if re.match(re.escape(prefix) + r"Page \d+$", n.title)]
            self.assertLess(len(pages), 10)
            holding = {}
            for page in pages:
                for section in (s for s in page.children if is_section(s)):
                    holding[section.title[len(prefix):-len(" Section")]] = page.title
            shared = {holding[title] for title in ("Amp", "EQ 1", "EQ 2", "EQ 3")}
            self.assertEqual(len(shared), 1, shared)

    def sample_part_pages(self, part):
        """A sample part's sub-pages: (tab text, [(section title, its controls)])."""
        prefix = "Parts MultiSample %d Controls" % part
        by_title = {n.title: n for n in self.nodes}
        pages = []
        for tab in (n for n in self.nodes if n.title.startswith(prefix + " Pages Tab ")):
            page = by_title["%s Page %s" % (prefix, tab.title.rsplit(" ", 1)[1])]
            sections = []
            for section in sorted((s for s in page.children if is_section(s)), key=lambda s: (s.rect[1], s.rect[0])):
                stack, controls = list(section.children), 0
                while stack:
                    node = stack.pop()
                    stack += node.children
                    controls += node.tag in CONTROL_TAGS
                title = next(c.attrib["text"] for c in section.children if c.title.endswith(" Title"))
                sections.append((title, controls))
            pages.append((tab.attrib["text"], sections))
        self.assertGreater(len(pages), 2)
        return pages

    def test_each_sub_page_is_named_for_the_section_it_opens_on(self):
        # A page that opens on the rest of a section begun before is named
        # for it and counted ("Granular 2"); a page of rarely used values
        # says "More" after the section it opens on ("Amp Envelope More").
        by_title = {n.title: n for n in self.nodes}
        groups = {}
        for tab in (n for n in self.nodes if " Pages Tab " in n.title):
            groups.setdefault(tab.title.rsplit(" Pages Tab ", 1)[0], []).append(tab)
        self.assertGreater(len(groups), 40)
        for prefix, tabs in groups.items():
            before, texts, plain = set(), [], []
            for tab in tabs:
                page = by_title["%s Page %s" % (prefix, tab.title.rsplit(" ", 1)[1])]
                titles = {}
                stack = list(page.children)
                while stack:
                    node = stack.pop()
                    stack += node.children
                    if is_section(node):
                        title = next(c.attrib["text"] for c in node.children if c.title.endswith(" Title"))
                        titles.setdefault((node.rect[1], node.rect[0]), []).append(title)
                # (Like sections one parameter chooses between stand in one
                # place under their common words.)
                first = titles[min(titles)]
                opens = " ".join(gen.common_words([{"display": t} for t in first])) if len(first) > 1 else first[0]
                text = tab.attrib["text"]
                name = re.sub(r" \d+$", "", text) if opens in before else text
                if name == "More":
                    # (Named so, the tabs would take another row.)
                    named = opens if opens.endswith(" More") else opens + " More"
                    plain.append((text, named + text[len("More"):]))
                else:
                    self.assertIn(name, (opens, opens + " More"), "%s of %s opens on %s" % (text, prefix, opens))
                self.assertEqual(text != name, opens in before, "%s of %s" % (text, prefix))
                texts.append(text)
                before.update(t for ts in titles.values() for t in ts)
                before.add(opens)
            if plain:
                named = [dict(plain).get(t, t) for t in texts]
                self.assertGreater(gen.tab_places(named, page.rect[2], prefix)[1],
                                   gen.tab_places(texts, page.rect[2], prefix)[1], prefix)

    def test_the_footers_bend_strip_tells_what_it_does_while_its_thumb_is_away(self):
        by_title = {n.title: n for n in self.nodes}
        # The bend strip tells what it does and how far it bends while its thumb is away.
        track = by_title["Pitch Bend Track"]
        inside = {n.title: n for n in track.children}
        self.assertEqual(inside["Pitch Bend Hint"].attrib["text"], "Drag to bend")
        self.assertEqual(inside["Pitch Bend Range Value"].attrib["param"], "PitchBendRange")
        self.assertEqual(inside["Pitch Bend Range Value"].tag, "paramtext")
        self.assertEqual([n.tag for n in track.children][-1], "ribbon")  # drawn over them, takes the drags

    def test_the_arpeggiators_lanes_and_steps_are_named_in_words(self):
        labels = {n.title: n.attrib.get("text") for n in self.nodes
                  if n.title.endswith(" Label") and page_of(n) == "Arp / Chords"}
        lanes = ["Pitch", "Octave", "Velocity", "Trigger", "Gate", "Slide"]
        # Each lane's values are named by what the lane plays.
        for family in ("Random %d Amount", "Clock Divider %d", "Generate %d", "Seq Length %d"):
            self.assertEqual([labels["Arpeggiator Arp %s Label" % (family % k)] for k in range(1, 7)], lanes, family)
        # The sub-pages are few and named in whole words, none numbered: the
        # lanes' pages by what their lanes hold, the section's by its modules.
        tabs = [n.attrib["text"] for n in self.nodes if re.match(r"^Arpeggiator Pages Tab \d+$", n.title)]
        lane_tabs = [n.attrib["text"] for n in self.nodes if re.match(r"^Arp Lanes Tab \d+$", n.title)]
        self.assertEqual(lane_tabs, ["Pattern", "Deviations", "Steps", "Lane Settings"])
        self.assertLessEqual(len(tabs), 3, tabs)
        for tab in tabs + lane_tabs:
            self.assertIsNone(re.search(r"\bTrig\b|\bGen\b|On Off|Column|\d", tab), tab)
        # Every per-step row is a lane of 16 steps, under its name: none is left
        # as a page of knobs.
        lanes = {n.title: n for n in self.nodes if n.tag == "adn_seq"}
        rows = sorted({re.sub(r"\d+$", "", n.attrib["param"]) for lane in lanes.values() for n in lane.children
                       if n.tag == "softbar"})
        self.assertEqual(rows, sorted("ArpSeq_" + r for r in (
            "Pitch", "PitchDev", "Octave", "OctaveDev", "Velocity", "VelocityDev", "TrigProba", "TrigProbaDev",
            "GateLength", "GateLengthDev", "Slide", "SlideDev", "OnOff", "ColumnLocked", "Chord", "PitchGen")))
        for title, lane in lanes.items():
            steps = [n.attrib["param"] for n in lane.children if n.tag == "softbar"]
            self.assertEqual(len(steps), 16, title)
            self.assertEqual(steps, [re.sub(r"\d+$", "", steps[0]) + str(k) for k in range(1, 17)], title)
            self.assertIn(title + " Label", labels, title)
            self.assertIn("value-color", lane.attrib, title)
        bound = {n.attrib.get("param") for n in self.nodes if n.tag != "softbar"}
        self.assertNotIn("ArpSeq_PitchDev3", bound)
        for text in ("Pitch Deviation", "Locked Steps", "Steps On", "Step Chords", "Generated Pitch"):
            self.assertIn(text, labels.values(), text)
        self.assertEqual(labels["Arpeggiator Arp Step On Off Random Label"], "Random Steps")
        # The lanes' actions are switches, their shares in per cent.
        by_title = {n.title: n for n in self.nodes}
        for title in ("Arp Generate 1", "Arp Clear Pitch", "Arp Clear Randomize"):
            self.assertEqual(by_title[title].tag, "buttoncontrolled", title)
        for name in ("ArpSeq_Random1_Amount", "ArpSeq_StepOnOffRandom", "Synth1_VeloModAmount"):
            self.assertEqual(PARAMS_BY_NAME[name]["unit"], "%", name)
        self.assertEqual(PARAMS_BY_NAME["ArpSeq_PhaseInit"]["unit"], "deg")

    def test_the_arpeggiator_opens_on_its_switch_then_its_clock(self):
        # Its switch first, then the tempo sync, the rate in force (the free
        # rate and the note length share one cell), the note's kind and the
        # length of every rate, in one row at the section's top left.
        by_title = {n.title: n for n in self.nodes}
        row = [by_title["Arp %s" % t] for t in ("On", "Tempo Sync", "Rate", "Sync Type", "Sync Rate All")]

        def section_of(node):
            while not is_section(node):
                node = node.parent
            return node
        section = section_of(row[0])
        self.assertEqual(page_of(section), "Arp / Chords")
        controls = []
        stack = list(section.children)
        while stack:
            node = stack.pop()
            stack += node.children
            if node.tag in CONTROL_TAGS:
                controls.append(node)
        self.assertGreater(len(controls), 10)
        self.assertEqual(min(controls, key=lambda n: (n.rect[1], n.rect[0])).title, "Arp On")
        self.assertTrue(all(section_of(n) is section for n in row))
        self.assertEqual(len({n.rect[1] for n in row if n.title != "Arp Rate"}), 1)
        self.assertEqual([n.rect[0] for n in row], sorted(n.rect[0] for n in row))
        labels = {n.title: n.attrib.get("text") for n in self.nodes if n.title.endswith(" Label")}
        self.assertEqual(labels["Arpeggiator Arp On Label"], "Arpeggiator")
        self.assertEqual(labels["Arpeggiator Arp Sync Type Label"], "Note Type")
        # The note length stands where the free rate does: one cell, the one in force shown.
        free, synced = by_title["Arp Rate"].rect, by_title["Arp Sync Rate"].rect
        self.assertEqual(free[0] + free[2] // 2, synced[0] + synced[2] // 2)
        self.assertEqual(free[1], synced[1])

    def test_the_parts_labels_and_section_titles_are_in_musicians_words(self):
        # The engines' own abbreviations never reach the Parts page: each
        # label and section title is made of whole words.
        raw = {"AB", "DW", "Shep", "Phi", "KV", "Sel", "Harm", "Hi", "Lo", "Rand", "Fc", "ST", "PD", "RM", "PM",
               "Coeff", "Dist"}
        checked = 0
        for node in self.nodes:
            if page_of(node) != "Parts" or "text" not in node.attrib or not (
                    node.title.endswith(" Label") or node.title.endswith(" Section Title")):
                continue
            checked += 1
            words = set(node.attrib.get("text", "").split(" "))
            self.assertFalse(words & raw, "%r of %s" % (node.attrib.get("text"), node.title))
        self.assertGreater(checked, 400)
        texts = {n.attrib.get("text") for n in self.nodes if page_of(n) == "Parts"}
        for shown in ("Shepard", "Formant", "Selection", "Glide", "Blend", "Partials", "Distortion Mod",
                      "Pitch Drift", "Velocity Split"):
            self.assertIn(shown, texts)

    def test_no_sample_part_sub_page_or_section_holds_a_lone_leftover(self):
        # A section of one control, or a sub-page of two, is what was left
        # over from its module.
        for part in (1, 2):
            for text, sections in self.sample_part_pages(part):
                self.assertGreater(sum(n for _, n in sections), 2, "%s of sample part %d" % (text, part))
                for title, controls in sections:
                    self.assertGreater(controls, 1, "%s on %s of sample part %d" % (title, text, part))

    def test_each_row_of_the_destination_editor_reads_its_amount_as_a_number_beside_its_bar(self):
        rows = [n for n in self.nodes if re.match(r"Modulation Destination Editor Dest \d+ Container$", n.title)]
        self.assertEqual(len(rows), gen.DESTINATION_ROWS)
        for row in rows:
            bar = next(c for c in row.children if c.tag == "softbar")
            value = next(c for c in row.children if c.tag == "paramtext")
            self.assertEqual(value.title, row.title.replace(" Container", " Value"))
            self.assertEqual(value.attrib["param"], bar.attrib["param"])
            self.assertEqual(value.attrib.get("signed-percent"), "true")
            # Right of the bar, inside the row, wide enough for "+100 %".
            self.assertGreaterEqual(value.rect[0], bar.rect[0] + bar.rect[2])
            self.assertLessEqual(value.rect[0] + value.rect[2], row.rect[0] + row.rect[2])
            self.assertGreaterEqual(value.rect[2], 32)

    def params_under(self, title):
        """The parameters bound by the nodes inside the node of that title."""
        found = set()
        for node in self.nodes:
            ancestor = node.parent
            while ancestor is not None and ancestor.title != title:
                ancestor = ancestor.parent
            if ancestor is not None and node.attrib.get("param"):
                found.add(node.attrib["param"])
        return found

    def test_the_parts_show_their_own_tunes_and_no_copy_of_the_layers_transpose(self):
        # The layer hands its tuning to its parts in every pass: a part's
        # copies of it are the engine's, not knobs. A part tunes by its own
        # coarse and fine values; the layer's transpose stands once, for the
        # layer. No label says the engine's "Engine Player".
        self.assertFalse([n.title for n in self.nodes if "LayerTuning" in n.attrib.get("param", "")])
        for part in (1, 2):
            prefix = "Parts MultiSample %d Controls " % part
            labels = [n for n in self.nodes if n.title.startswith(prefix) and n.title.endswith(" Label")]
            self.assertGreater(len(labels), 20)
            for label in labels:
                self.assertNotRegex(label.attrib.get("text", ""), r"\b(Engine|Player)\b", label.title)
            self.assertIn("MultiSample%d_Engine_SFZVoicePlayer_Coarse" % part,
                          self.params_under("Parts MultiSample %d" % part))
        for synth in (1, 2):
            self.assertIn("Synth%d_Engine_Coarse" % synth, self.params_under("Parts Synth %d" % synth))
        shown = {n.attrib.get("text") for n in self.nodes if n.title.endswith(" Label") and
                 re.match(r"Parts (Synth|MultiSample) \d ", n.title)}
        self.assertFalse([t for t in shown if t and re.search(r"Layer Tuning|Layer Transpose|Voice Transpose", t)],
                         shown)
        for layer in "AB":
            knobs = [n for n in self.nodes if n.tag == "softknob" and n.attrib.get("param") == "Layer%s_Tuning" % layer]
            self.assertEqual(len(knobs), 1, layer)

    def test_a_sample_part_has_fewer_than_eight_sub_pages_each_named_for_its_module(self):
        # No "More" pages of leftovers: each sub-page is one of the part's
        # modules (or the rest of one, counted), and every value of the part
        # stands on one of them or in the envelope's editor.
        by_title = {n.title: n for n in self.nodes}
        editors = {e.get("title"): [m.get("param") for m in e.iter("multiple_params")]
                   for e in ET.parse(WRITTEN).getroot().iter("adsrenvelope")}
        for part in (1, 2):
            pages = self.sample_part_pages(part)
            texts = [text for text, _ in pages]
            self.assertLess(len(pages), 8, texts)
            self.assertFalse([t for t in texts if "More" in t or t.startswith("Sample ")], texts)
            for text, sections in pages:
                self.assertIn(text.rstrip(" 23456789"), [title for title, _ in sections] +
                              ["Amp", "Layer", "Pitch", "Playback", "Filter"], text)
            prefix = "Parts MultiSample %d Controls" % part
            shown = set()
            for n in range(1, len(pages) + 1):
                stack = [by_title["%s Page %d" % (prefix, n)]]
                while stack:
                    node = stack.pop()
                    stack += node.children
                    shown.add(node.attrib.get("param"))
            for p in PARAMS:
                name = p["name"]
                # (The part's level, pan and routing stand on the Mix page.)
                if not re.match(r"MultiSample%d_(VCAEnv|Engine_SFZVoicePlayer)_" % part, name):
                    continue
                if re.search(r"_VCAEnv_ADSR_(Attack|Decay|Release)Curve$", name):
                    self.assertIn(name, editors["%s Envelope Editor" % prefix])
                    continue
                if gen.automatable([p]):
                    self.assertIn(name, shown, "%s of sample part %d" % (name, part))

    def test_the_granular_engine_shows_the_sample_slot_its_slot_buttons_chose(self):
        root = ET.parse(WRITTEN).getroot()
        by_title = {n.title: n for n in self.nodes}
        for part in (1, 2):
            groups = [g for g in root.find("actions").iter("tabbed_group") if g.find("default") is not None and
                      g.find("default").get("param") == "Synth%d_SampleSlot" % part and
                      g.get("title").startswith("Parts Synth %d Oscillator Page Granular " % part)]
            self.assertEqual(len(groups), 1)
            pages = [by_title[c.get("component")] for c in groups[0].iter("controller")]
            self.assertEqual(len(pages), 6)
            for slot, page in enumerate(pages, 1):
                self.assertEqual(page.rect, pages[0].rect, page.title)
                params, stack = set(), list(page.children)
                while stack:
                    node = stack.pop()
                    stack += node.children
                    params.add(node.attrib.get("param"))
                params.discard(None)
                self.assertGreater(len(params), 10, page.title)
                for param in params:
                    self.assertIn("_SampleGranularOsc_Slot%d_" % slot, param)

    def test_the_global_pages_lists_and_switches_share_their_rows(self):
        steps = [n for n in self.nodes if page_of(n) == "Global" and n.tag in ("combobox", "buttoncontrolled")]
        self.assertGreater(len(steps), 10)
        for node in steps:
            self.assertLessEqual(node.rect[2], node.parent.rect[2] // 2, node.title)

    def global_rows(self):
        """The Global page's sections, each with its rows: the controls (and
        screens) under each label line, from the title down."""
        out = []
        for section in (n for n in self.nodes if is_section(n) and page_of(n) == "Global"):
            items = [c for c in section.children if not is_frame(c) and not c.title.endswith(" Title")]
            tops = sorted({c.rect[1] for c in items if c.title.endswith(" Label") or c.tag == "smartcomponent"})
            rows = [[c for c in items if top <= c.rect[1] < (tops[k + 1] if k + 1 < len(tops) else 1 << 30)]
                    for k, top in enumerate(tops)]
            out.append((section, tops, rows))
        self.assertGreater(len(out), 4)
        return out

    def test_the_global_pages_sections_are_as_high_as_their_rows(self):
        for section, tops, rows in self.global_rows():
            needed = gen.SECTION_TITLE_H + sum(
                gen.grid_up(max(c.rect[1] + c.rect[3] for c in row) - top + gen.GRID) for top, row in zip(tops, rows))
            self.assertEqual(section.rect[3], needed, section.title + " is higher than its rows")

    def test_the_global_pages_sections_leave_no_empty_band(self):
        # The sections share the page whole: only the grid's gutters between
        # them are left.
        page = next(n for n in self.nodes if n.title == "Global Page")
        area = sum(s.rect[2] * s.rect[3] for s, _, _ in self.global_rows())
        self.assertGreaterEqual(area, 0.95 * (page.rect[2] - 2 * gen.GRID) * (page.rect[3] - 2 * gen.GRID))

    def test_no_global_control_stands_alone_under_a_row(self):
        for section, _, rows in self.global_rows():
            controls = [[c for c in row if c.tag in CONTROL_TAGS] for row in rows]
            for above, row in zip(controls, controls[1:]):
                if above:
                    self.assertNotEqual(len(row), 1, "%s stands alone in %s" % (row[0].title if row else "",
                                                                                 section.title))

    def test_the_filter_response_screens_are_dark_under_their_curves(self):
        def luminance(colour):
            return sum(int(colour[k:k + 2], 16) for k in (2, 4, 6))
        screens = [n for n in self.nodes if n.tag.startswith("filterscreen_")]
        self.assertGreater(len(screens), 10)
        for screen in screens:
            self.assertLessEqual(luminance(screen.attrib["bg-color"]), luminance(gen.COLOURS["panel"]), screen.title)

    def test_the_functions_unread_routing_values_are_read_outs_in_their_more_sections(self):
        # Kept and reported, routing nothing: each value in a box under its label, no knob to turn.
        knobs = {n.attrib.get("param") for n in self.nodes if n.tag in CONTROL_TAGS}
        texts = {n.attrib.get("param"): n for n in self.nodes if n.tag == "paramtext"}
        for fn in (1, 2):
            for suffix, label in (("CntrlSrc", "Control Source"), ("Destination", "Destination"),
                                  ("Amount", "Amount")):
                name = "Function%d_MultiPointEnvelope_%s" % (fn, suffix)
                self.assertNotIn(name, knobs)
                text = texts[name]
                self.assertEqual(page_of(text), "Functions")
                self.assertTrue(text.parent.title.endswith("Function %d More Section" % fn), text.parent.title)
                self.assertIn("routes nothing", text.attrib["tooltip"])
                box = [n for n in text.parent.children if n.title == text.title + " Box Frame"]
                self.assertEqual(len(box), 1, text.title)
                self.assertTrue(inside(text.rect, box[0].rect), text.title)
                # Its label above its box.
                above = [n for n in text.parent.children if n.tag == "button" and n.attrib.get("text") == label
                         and n.rect[0] == box[0].rect[0] and n.rect[1] + n.rect[3] == box[0].rect[1]]
                self.assertEqual(len(above), 1, text.title)
        self.assertEqual(PARAMS_BY_NAME["Function1_MultiPointEnvelope_Amount"]["unit"], "%")

    def test_the_values_the_engine_writes_are_lights_with_nothing_to_click(self):
        # The arpeggiator's pulse and start gates and the Turing sources' gates: a light each under its
        # label, lit from the value, and no control of the value anywhere.
        controlled = {n.attrib.get("param") for n in self.nodes if n.tag in CONTROL_TAGS}
        lights = {n.attrib.get("param"): n for n in self.nodes if n.tag == "led"}
        for name, label, page in (("ArpSeq_GateClockOut", "Pulse Output", "Arp / Chords"),
                                  ("ArpSeq_GateStartOut", "Start Output", "Arp / Chords"),
                                  ("Random1_Turing_GateOut", "Gate Out", "Modulation"),
                                  ("Random2_Turing_GateOut", "Gate Out", "Modulation")):
            self.assertNotIn(name, controlled)
            light = lights[name]
            self.assertEqual(page_of(light), page)
            self.assertEqual(light.rect[2], light.rect[3], "a disc")
            self.assertIn("Lit ", light.attrib["tooltip"])
            above = [n for n in light.parent.children if n.tag == "button" and n.attrib.get("text") == label
                     and n.rect[1] + n.rect[3] == light.rect[1] and n.rect[0] <= light.rect[0]
                     and light.rect[0] + light.rect[2] <= n.rect[0] + n.rect[2]]
            self.assertEqual(len(above), 1, name)

    def test_sections_sit_on_the_pages_grid(self):
        for node in self.nodes:
            if is_section(node) and page_of(node) in PAGES:
                page = node
                while page_of(page.parent) is not None:
                    page = page.parent
                x, y = node.rect[0] - page.rect[0], node.rect[1] - page.rect[1]
                for value in (x, y, node.rect[2], node.rect[3]):
                    self.assertEqual(value % gen.GRID, 0, node.title)

    def test_the_effect_screens_stand_above_their_effects_controls(self):
        def roles(node):
            return [(c.get("title"), c.get("param")) for c in node.element.iter("multiple_params")]
        expected = [("%s Insert %d Effect %s" % (layer, slot, text), "%s_InsertFx%d_%s_" % (
            layer.replace(" ", ""), slot, module), module) for layer in ("Layer A", "Layer B") for slot in (1, 2)
            for text, module in gen.INSERT_TYPES.items() if module in gen.FX_SCREENS]
        expected += [("Master %s Type %s" % (fx, text), "MasterFX_%s_%s_" % (fx, module), module)
                     for fx in ("Delay", "Reverb") for text, module in gen.MASTER_TYPES[fx] if module in gen.FX_SCREENS]
        # Every insert type but the filter, EQ, phaser and distortion; every
        # master type but the convolution reverb.
        self.assertEqual(len(expected), 4 * 12 + 4)
        cells = {"Master %s Type %s" % key: section for key, (section, _) in gen.MASTER_SCREEN_CELLS.items()}
        # The distortion's by its algorithm, on a page of its own.
        disto = [("%s Insert %d Effect Distortion" % (layer, slot), "%s_InsertFx%d_Disto_" % (
            layer.replace(" ", ""), slot), algorithm) for layer in ("Layer A", "Layer B") for slot in (1, 2)
            for algorithm in gen.DISTO_SCREENS]
        for page, prefix, algorithm in disto:
            tag, _, bindings = gen.DISTO_SCREENS[algorithm]
            found = [n for n in self.nodes if n.tag == tag and page in ancestors(n) and
                     any(t.endswith(" %s Screen Page" % algorithm) for t in ancestors(n))]
            self.assertEqual(len(found), 1, page + " " + algorithm)
            self.assertEqual(roles(found[0]), [(role, prefix + value) for role, value in bindings], page)
        # The pages follow the algorithm the engine runs, and the multi
        # distortion's curve is the one it plays: both values the engine
        # reports, not the musician's (who chooses the type).
        groups = {g.get("title"): g for g in ET.parse(WRITTEN).getroot().find("actions").iter("tabbed_group")}
        contents = gen.contents_params()
        for layer in ("Layer A", "Layer B"):
            for slot in (1, 2):
                prefix = "%s_InsertFx%d_Disto_" % (layer.replace(" ", ""), slot)
                group = groups["%s Insert %d Effect Distortion Screens Group" % (layer, slot)]
                self.assertEqual(group.find("default").get("param"), prefix + "ModuleType")
                self.assertEqual([c.get("component") for c in group.iter("controller")],
                                 ["%s Insert %d Effect Distortion %s Screen Page" % (layer, slot, algorithm)
                                  for algorithm in gen.DISTO_SCREENS])
                curve = [value for role, value in gen.DISTO_SCREENS["Multi"][2] if role == "DistoType"]
                for name in [prefix + "ModuleType"] + [prefix + value for value in curve]:
                    self.assertTrue(contents[name]["reported"], name)
                    self.assertFalse(contents[name]["sent"], name)
                self.assertEqual(contents[prefix + curve[0]]["items"], contents_fx_rules.MULTI_CURVES)
        for page, prefix, module in expected:
            tag, _, bindings = gen.FX_SCREENS[module]
            found = [n for n in self.nodes if n.tag == tag and page in ancestors(n)]
            self.assertEqual(len(found), 1, page)
            self.assertEqual(roles(found[0]), [(role, gen.screen_param(prefix, value)) for role, value in bindings],
                             page)
            # Above the effect's controls, over most of the page's width.
            page_node = found[0]
            while page_node.title != page:
                page_node = page_node.parent
            controls = [n for n in self.nodes if page in ancestors(n) and n.tag in ("softknob", "combobox", "buttoncontrolled")]
            self.assertTrue(controls, page)
            if page in cells:
                # A cell of its section (around the screen's own frame), beside the section's knobs.
                section = found[0].parent.parent
                while not is_section(section):
                    section = section.parent
                self.assertEqual(section.title, "%s %s Section" % (page, cells[page]))
                knobs = [c for c in controls if section.title in ancestors(c)]
                self.assertTrue(knobs, page)
                self.assertTrue(all(c.rect[0] >= found[0].rect[0] + found[0].rect[2] for c in knobs), page)
                continue
            bottom = found[0].rect[1] + found[0].rect[3]
            self.assertTrue(all(c.rect[1] >= bottom for c in controls), page)
            self.assertGreaterEqual(found[0].rect[2], page_node.rect[2] // 2, page)

    def test_the_later_widgets_have_their_places(self):
        places = [n.title for n in self.nodes if is_place(n)]
        # The sample parts' sample views and the virtual-analog displays are
        # drawn: no longer places.
        views = {n.title: n.tag for n in self.nodes}
        for part in (1, 2):
            self.assertEqual(views["Parts MultiSample %d Sample View" % part], "multisample-zone-view")
            self.assertEqual(views["Parts Synth %d Oscillator Page Display Virtual Analog Wave" % part], "vaoscviewer")
            self.assertNotIn("Parts MultiSample %d Sample View Place" % part, places)
            self.assertNotIn("Parts Synth %d Oscillator Page Display Virtual Analog Oscillator Display Place" % part,
                             places)
        # Each source's sub-page lists its routes in its source's panel.
        panels = {n.attrib["source-index"]: n for n in self.nodes if n.tag == "source-panel"}
        for source, title in (("5", "Modulation LFO1 LFO 1 Routes"), ("7", "Modulation Random1 Random 1 Routes"),
                              ("28", "Modulation Humanise Layer A Humanize Routes")):
            self.assertEqual(panels[source].title, title)
        screens = 4 * len([text for text, module in gen.INSERT_TYPES.items() if module is not None and
                           text not in gen.EFFECT_METERS and module not in gen.FX_SCREENS and
                           text not in gen.INSERT_FILTER_SCREENS and text != "EQ"])
        for pattern, count in ((r"^Layer [AB] Insert [12] Effect .* Screen Place$", screens),):
            self.assertEqual(len([t for t in places if re.search(pattern, t)]), count, pattern)

    def test_each_eq_insert_shows_its_five_bands_on_one_multiband_screen(self):
        eqs = [n for n in self.nodes if n.tag == "multibandeq"]
        self.assertEqual(len(eqs), 4)
        types = ",".join(gen.EQ_BAND_TYPES[item] for item in gen.contents_items("LayerA_InsertFx1_ParamEq_Mode1"))
        for eq in eqs:
            slot = re.match(r"^Layer ([AB]) Insert ([12]) Effect EQ Screen", eq.title)
            self.assertTrue(slot, eq.title)
            prefix = "Layer%s_InsertFx%s_ParamEq_" % slot.groups()
            self.assertFalse([c for c in eq.element if c.tag == "multiple_params"])
            bands = [c for c in eq.element if c.tag == "band"]
            self.assertEqual(len(bands), 5)
            for n, band in enumerate(bands, 1):
                self.assertEqual(band.get("mode-types"), types)
                roles = {c.get("title"): c.get("param") for c in band if c.tag == "multiple_params"}
                self.assertEqual(roles, {role: "%s%s%d" % (prefix, param, n) for role, param in (
                    ("Freq", "Cutoff"), ("Gain", "Gain"), ("Q", "Q"), ("Active", "On"), ("Mode", "Mode"))})

    def test_the_six_envelopes_are_shaped_in_their_adsr_editors(self):
        editors = [n for n in self.nodes if n.tag == "adsrenvelope"]
        self.assertFalse([n.title for n in self.nodes if n.title.endswith("Envelope Editor Place")])
        envelopes = {}
        for editor in editors:
            roles = {c.get("title"): c.get("param") for c in editor.element if c.tag == "multiple_params"}
            envelope = roles["attack"][:-len("_Attack")]
            envelopes[envelope] = editor
            for suffix, role in gen.ADSR_ROLES:
                self.assertEqual(roles[role], envelope + "_" + suffix, editor.title)
            # The engine's stages count no delay; the marker shows the stage the voice is in.
            self.assertEqual(editor.attrib["stages-without-delay"], "1")
            self.assertIn(editor.attrib["feedback-type"], ("smooth-scanner", "hard-scanner", "vertical-bar"))
        self.assertEqual(sorted(envelopes), ["LayerA_Filter_Env", "LayerB_Filter_Env", "MultiSample1_VCAEnv",
                                             "MultiSample2_VCAEnv", "Synth1_VCAEnv", "Synth2_VCAEnv"])
        self.assertEqual(page_of(envelopes["Synth1_VCAEnv"]), "Parts")
        self.assertEqual(page_of(envelopes["LayerB_Filter_Env"]), "Layer B")

    def test_each_envelope_editor_stands_beside_its_knobs_at_the_size_its_handles_need(self):
        # The editor's three curve handles are 50 px squares: its time stages
        # side by side, its curve twice as high as one.
        for editor in (n for n in self.nodes if n.tag == "adsrenvelope"):
            x, y, w, h = editor.rect
            self.assertGreaterEqual(w, 3 * 50, editor.title)
            self.assertGreaterEqual(h, 2 * 50, editor.title)
            section = editor.parent
            self.assertTrue(is_section(section), editor.title)
            self.assertEqual(y - section.rect[1], gen.SECTION_TITLE_H, editor.title)
            knobs = [c for c in section.children if c.tag == "softknob"]
            knobs += [k for c in section.children if c.tag == "modulation_drag_dest" for k in c.children]
            stages = [c for c in knobs if re.search(r"_(DelayTime|Attack|Decay|ADSR_Sustain|Release)$",
                                                    c.attrib["param"])]
            self.assertEqual(len(stages), 5, editor.title)
            # The stages' knobs are right of it, in its rows; no knob is under it.
            for knob in stages:
                self.assertGreaterEqual(knob.rect[0], x + w, knob.title)
                self.assertLess(knob.rect[1], y + h, knob.title)
            for knob in knobs:
                self.assertFalse(knob.rect[0] < x + w and knob.rect[1] < y + h + gen.GRID, knob.title)

    def test_each_filter_response_screen_has_its_titled_frame(self):
        screens = [n for n in self.nodes if n.tag.startswith("filterscreen_")]
        self.assertEqual(len(screens), 2 * len(gen.FILTER_SCREENS) + 4 * len(gen.INSERT_FILTER_SCREENS))
        for screen in screens:
            frame = screen.parent
            self.assertTrue(is_section(frame), screen.title)
            titles = [c for c in frame.children if c.title.endswith(" Title")]
            self.assertEqual(len(titles), 1, screen.title)
            self.assertTrue(titles[0].attrib["text"].endswith(" Response"), titles[0].attrib["text"])
            self.assertGreaterEqual(screen.rect[1], titles[0].rect[1] + titles[0].rect[3], screen.title)
            self.assertTrue(inside(screen.rect, frame.rect), screen.title)

    def test_the_velocity_section_shows_the_curve_its_switch_applies(self):
        sections = [n for n in self.nodes if is_section(n) and page_of(n) == "Global" and
                    n.title == "Global Velocity Section"]
        self.assertEqual(len(sections), 1)
        stack, editors, switches = list(sections[0].children), [], []
        while stack:
            node = stack.pop()
            stack += node.children
            if node.tag == "multisegment":
                editors.append(node)
            if node.attrib.get("param") == "VeloAmpCurveOn":
                switches.append(node)
        self.assertEqual(len(editors), 1)
        self.assertEqual(len(switches), 1)
        params = [c.get("param") for c in editors[0].element if c.tag == "multiple_params"]
        self.assertIn("Velo_Curve_PointY2", params)
        self.assertIn("Velo_Curve_Tension1", params)

    def test_the_part_panels_sections_fill_their_places(self):
        # Each sub-page of a part's panel (or its one page) is filled down to
        # its foot by the sections on it.
        areas = {}
        for node in self.nodes:
            if is_section(node) and page_of(node) == "Parts" and " Screen" not in node.title:
                areas.setdefault(id(node.parent), (node.parent, []))[1].append(node)
        self.assertGreater(len(areas), 20)
        for parent, sections in areas.values():
            bottom = max(s.rect[1] + s.rect[3] for s in sections)
            self.assertEqual(bottom, parent.rect[1] + parent.rect[3], parent.title + " is empty under its sections")

    def test_the_lfos_vibrato_and_tremolo_show_their_waveform_on_their_screens(self):
        screens = {n.title: n for n in self.nodes if n.tag == "lfoscreen"}
        self.assertEqual(sorted(screens), ["Modulation LFO1 Shape Screen", "Modulation LFO2 Shape Screen",
                                           "Modulation Tremolo Shape Screen", "Modulation Vibrato Shape Screen"])
        # The vibrato and the tremolo: their own waveform, phase, smoothing,
        # polarity and fade; no running phase of theirs to show.
        for source in ("Vibrato", "Tremolo"):
            screen = screens["Modulation %s Shape Screen" % source]
            roles = {c.get("title"): c.get("param") for c in screen.element if c.tag == "multiple_params"}
            self.assertEqual(roles, {"Shape": source + "_LFO_Waveform", "Phase": source + "_LFO_PhaseInit",
                                     "Smooth": source + "_LFO_Smooth", "Unipolar": source + "_LFO_Unipolar",
                                     "Fade": source + "_LFO_Fade"})
        for lfo in (1, 2):
            screen = screens["Modulation LFO%d Shape Screen" % lfo]
            self.assertEqual(page_of(screen), "Modulation")
            roles = {c.get("title"): c.get("param") for c in screen.element if c.tag == "multiple_params"}
            self.assertEqual(roles["Shape"], "LFO%d_LFO_Waveform" % lfo)
            self.assertEqual(roles["PhaseFeedback"], "LFO%d_LFO_CurrentPhaseFeedback" % lfo)
            self.assertEqual(roles["ValueFeedback"], "LFO%d_LFO_CurrentValueLFeedback" % lfo)
            for suffix in ("PhaseInit", "Smooth", "Unipolar", "Fade"):
                self.assertIn("LFO%d_LFO_%s" % (lfo, suffix), roles.values())
            # One listed waveform per step of the waveform list, in the list's order.
            declared = next(p for p in ET.parse(gen.CONTENTS).getroot().iter("param")
                            if p.get("name") == "LFO%d_LFO_Waveform" % lfo and p.find("item") is not None)
            items = [item.get("text") for item in declared.iter("item")]
            self.assertEqual(len(screen.attrib["waveforms"].split(",")), len(items))
            self.assertEqual(items, ["Sine", "Triangle", "Falling Saw", "Rising Saw", "Square", "Sample & Hold"])

    def test_functions_and_controller_curves_are_drawn_in_their_editors(self):
        editors = {n.title: n for n in self.nodes if n.tag in ENVELOPE_TAGS}
        for fn in (1, 2):
            editor = editors["Function %d Editor" % fn]
            self.assertEqual(editor.tag, "regen-drawing_loopablemultisegment")
            self.assertEqual(editor.attrib["max-points"], "64")
            self.assertEqual(page_of(editor), "Functions")
            params = [(c.get("param"), c.get("title")) for c in editor.element if c.tag == "multiple_params"]
            module = "Function%d_MultiPointEnvelope_" % fn
            self.assertEqual(params[:4], [(module + "PointX1", None), (module + "PointY1", None),
                                          (module + "PointX2", None), (module + "PointY2", None)])
            self.assertEqual(params[128], (module + "Tension1", None))
            for pair in ((module + "RandomX3", "RandX3"), (module + "RandomY64", "RandY64"),
                         (module + "LastActivePointIndex", "EnvelopLastActivePointIndex"),
                         (module + "LoopStartPoint", "Loop Start"), (module + "SustainPoint", "Sustain Point"),
                         (module + "LoopOn", "Display Sust Point"), (module + "Bipolar", "Bipolar"),
                         (module + "FeedbackNextPoint", "Feedback Current Phase"),
                         (module + "FeedbackPositionInSegment", "Current Phase Position"),
                         ("Function%d_Editor_DrawingTool" % fn, "Drawing Tool")):
                self.assertIn(pair, params)
        for source in ("Velocity", "Aftertouch", "Mod Wheel", "Keyboard", "MPE"):
            editor = editors["%s Curve Editor" % source]
            self.assertEqual(editor.tag, "multisegment")
            self.assertEqual(page_of(editor), "Modulation")
            params = [(c.get("param"), c.get("title")) for c in editor.element if c.tag == "multiple_params"]
            self.assertEqual(len(params), 8 + 3 + 2 + 2)
            curve = editor.element[-1].get("param").split("_Curve_")[0] + "_Curve_"
            # The played notes' position on the curve, from the engine.
            self.assertEqual(params[-2:], [(curve + "FeedbackNextPoint", "Feedback Current Phase"),
                                           (curve + "FeedbackPositionInSegment", "Current Phase Position")])
        # What an editor binds has no knob of its own; the rest of its module keeps its knobs.
        knobs = {n.attrib.get("param") for n in self.nodes if n.tag == "softknob"}
        self.assertNotIn("Function1_MultiPointEnvelope_PointX2", knobs)
        self.assertNotIn("Velo_Curve_Tension1", knobs)
        self.assertIn("Function1_MultiPointEnvelope_Scale", knobs)
        self.assertIn("Velo_Curve_Scale", knobs)

    def test_the_name_popups_title_glyph_is_drawn_in_the_icon_font(self):
        # The code sets the glyph (the rename pencil, U+E9FE) as the part's text: the text
        # font has no such glyph.
        icon = {n.title: n for n in self.nodes}["TextInputPopup Title Icon"]
        self.assertEqual(icon.attrib.get("text-font"), "Quilvane.ttf")

    def test_the_bank_lists_leave_out_the_wavetables_folder(self):
        # The lists read "ignore-banks" as names split at ","; the sample list
        # has no banks to leave out.
        lists = [n for n in self.nodes if n.tag == "newsamplebanklist"]
        self.assertTrue(lists)
        for node in lists:
            self.assertEqual(node.attrib.get("ignore-banks"), gen.WAVETABLE_SUBFOLDER, node.title)
            self.assertIn(node.attrib.get("sample-type"), ("sample", "instrument"), node.title)
        self.assertFalse([n.title for n in self.nodes if "ignored-banks" in n.attrib])
        self.assertFalse([n.title for n in self.nodes if n.tag == "samplefolderexplorer" and "ignore-banks" in n.attrib])

    def test_each_parts_chooser_opens_its_browser_over_the_parts_page(self):
        root = ET.parse(WRITTEN).getroot()
        connects = {(c.get("src"), c.get("signal"), c.get("slot"), c.get("dest"))
                    for c in root.find("actions").iter("connect")}
        browsers = {b.get("title"): b for b in root.find("components").iter("newsamplebrowser")}
        by_title = {n.title: n for n in self.nodes}
        slots = ["Synth%d_Engine_SampleFilePath%d" % (1, k) for k in range(1, 7)]
        cases = [("Sample 1 Instrument", ["MultiSample1_Mic1_FilePath"], None, "*.sfz"),
                 ("Sample 2 Instrument", ["MultiSample2_Mic1_FilePath"], None, "*.sfz"),
                 ("Parts Synth 1 Oscillator Page Granular Sample", slots, "Synth1_SampleSlot", "*.wav"),
                 ("Parts Synth 2 Oscillator Page Simpler Sample", [s.replace("Synth1", "Synth2") for s in slots],
                  "Synth2_SampleSlot", "*.wav")]
        for chooser, paths, slot, wildcard in cases:
            browser = [d for src, signal, slot_name, d in connects
                       if src == chooser + " Browse" and signal == "ToggleOn" and slot_name == "ShowBrowser"]
            self.assertEqual(len(browser), 1, chooser)
            element = browsers[browser[0]]
            declared = {m.get("title"): m.get("param") for m in element.iter("multiple_params")}
            self.assertEqual([declared["sample-path-%d" % (i + 1)] for i in range(len(paths))], paths)
            self.assertEqual(declared.get("current-sample"), slot)
            self.assertTrue(element.find(".//samplefolderexplorer").get("wildcard").startswith(wildcard))
            # Each list in a box of its own that scrolls it vertically: a folder
            # of many samples shows them all.
            boxes = {c.get("attached_comp"): c for c in element if c.tag == "zoomablecomponent"}
            for suffix, tag in (("_FactoryBankList", "newsamplebanklist"), ("_UserBankList", "newsamplebanklist"),
                                ("_SampleList", "samplefolderexplorer")):
                box = boxes[browser[0] + suffix]
                self.assertEqual([(c.tag, c.get("title")) for c in box], [(tag, browser[0] + suffix)])
                self.assertEqual((box.get("show-scrollbar"), box.get("zooming")), ("vertical", "false"))
            for step, slot_name in (("Previous", "LoadPrevious"), ("Next", "LoadNext")):
                self.assertIn((chooser + " " + step, "ToggleOff", slot_name, browser[0]), connects)
            self.assertIn((browser[0], "FileNameChanged", "SetTextBoxText", chooser + " Name"), connects)
            # The overlay: the whole Parts page, over everything on it.
            overlay = by_title[browser[0]]
            self.assertEqual(page_of(overlay), "Parts")
            self.assertEqual(overlay.rect[2:], (gen.WIDTH, gen.PAGE_H))
            self.assertEqual(element.get("visible"), "false")

    def test_each_output_meter_has_its_clip_light_and_peak_readout_and_the_cpu_its_meter(self):
        def bound(tag):
            found = []
            for node in self.nodes:
                if node.tag == tag:
                    found.append(node.attrib.get("param") or
                                 [c.get("param") for c in node.element.iter("multiple_params")][0])
            return sorted(found)
        self.assertEqual(bound("vumeterclip"), ["VU_LevelLeft", "VU_LevelRight"])
        self.assertEqual(bound("vumeterpeak"), ["VU_LevelLeft", "VU_LevelRight"])
        self.assertEqual(bound("cpumeter"), ["CPU"])
        for side in ("L", "R"):
            meter = next(n for n in self.nodes if n.title == "Output Meter " + side)
            clip = next(n for n in self.nodes if n.title == "Output Clip " + side)
            self.assertEqual(meter.rect[1], clip.rect[1], side)
            self.assertGreater(clip.rect[0], meter.rect[0] + meter.rect[2], side)

    def test_the_engines_levels_and_effect_meters_are_shown_where_they_are_set(self):
        def bound(node):
            return node.attrib.get("param"), [c.get("param") for c in node.element.iter("multiple_params")]
        # Each layer's fader has its level meters beside it, as long as its bar.
        for layer, title in (("LayerA", "Layer A"), ("LayerB", "Layer B")):
            fader = next(n for n in self.nodes if n.title == title + " Volume Fader")
            for side, param in (("L", layer + "_VuL_Level"), ("R", layer + "_VuR_Level")):
                meter = next(n for n in self.nodes if n.title == "%s Meter %s" % (title, side))
                self.assertEqual((meter.tag, bound(meter)[0], page_of(meter)), ("softvumeter", param, "Mix"))
                self.assertEqual((meter.rect[1], meter.rect[3]), (fader.rect[1], fader.rect[3]), meter.title)
                self.assertGreater(meter.rect[0], fader.rect[0] + fader.rect[2], meter.title)
        # Each insert slot's compressor, tape echo and distortion show their meter.
        for layer in ("Layer A", "Layer B"):
            for slot in (1, 2):
                prefix = "%s_InsertFx%d_" % (layer.replace(" ", ""), slot)
                for text, (value, _, tag) in gen.EFFECT_METERS.items():
                    page = "%s Insert %d Effect %s" % (layer, slot, text)
                    found = [n for n in self.nodes if n.tag == tag and page in ancestors(n)]
                    self.assertEqual([bound(n)[0] for n in found], [prefix + value], page)
        # Each synth part's harmonic oscillator shows its two display streams,
        # and the Master FX page the left output, their window following the
        # parts' frequencies.
        scopes = {tag: sorted(bound(n)[0] for n in self.nodes if n.tag == tag)
                  for tag in ("oscilloscope", "opengl_oscilloscope")}
        self.assertEqual(scopes, {"oscilloscope": ["Stream_MasterOutL"],
                                  "opengl_oscilloscope": ["Stream_Synth%dDisplay%s" % (k, side)
                                                          for k in (1, 2) for side in "LR"]})
        for node in self.nodes:
            if node.tag in scopes:
                self.assertEqual(bound(node)[1], ["Editor_ScopeFrequencies"], node.title)
                if node.tag == "opengl_oscilloscope":
                    self.assertIn("Harmonic", node.parent.title)
                self.assertEqual(page_of(node), "Master FX" if node.tag == "oscilloscope" else "Parts")

    def test_the_wavetable_display_shows_the_parts_table_in_two_views(self):
        root = ET.parse(WRITTEN).getroot()
        groups = {g.get("title"): [c.get("component") for c in g.iter("controller")]
                  for g in root.find("actions").iter("tabbed_group")}
        for k in (1, 2):
            prefix = "Synth%d_" % k
            views = {}
            for node in self.nodes:
                if node.tag in ("wtviewer", "wt3dviewer") and node.title.startswith("Parts Synth %d " % k):
                    views[node.tag] = node
            self.assertEqual(sorted(views), ["wt3dviewer", "wtviewer"])
            viewer = views["wtviewer"].element
            slots = {c.get("title"): c.get("param") for c in viewer.iter("multiple_params")}
            self.assertEqual(sorted(slots), sorted(slot for slot, _ in gen.WAVETABLE_VIEW_PARAMS))
            self.assertEqual(slots["wt-path"], prefix + "Engine_WavetableFilePath")
            self.assertEqual(slots["wt-pos"], prefix + "Engine_WTOsc_FrameIndex")
            self.assertEqual([c.get("param") for c in views["wt3dviewer"].element.iter("multiple_params")],
                             [prefix + p for p in gen.WAVETABLE_3D_PARAMS])
            # Both in the wavetable variant of the part's display, one shown at a time.
            for node in views.values():
                self.assertIn("Display Wavetable", node.parent.title)
                self.assertEqual(page_of(node), "Parts")
            self.assertIn([views["wtviewer"].title, views["wt3dviewer"].title], groups.values())
            self.assertEqual(views["wtviewer"].rect, views["wt3dviewer"].rect)
            # The part's browser writes the path the viewers read; its viewer's
            # failures and its chooser's buttons reach it.
            browsers = [n for n in self.nodes if n.tag == "wavetablebrowser" and n.attrib.get("param") ==
                        prefix + "Engine_WavetableFilePath"]
            self.assertEqual(len(browsers), 1)
            browser = browsers[0]
            self.assertEqual(browser.attrib.get("visible"), "false")
            # Each list in a box of its own that scrolls it vertically.
            boxes = {c.get("attached_comp"): c for c in browser.element if c.tag == "zoomablecomponent"}
            for suffix, tag in (("_BankList", "wavetablebanklist"), ("_WTList", "wavetablelist")):
                box = boxes[browser.title + suffix]
                self.assertEqual([(c.tag, c.get("title")) for c in box], [(tag, browser.title + suffix)])
                self.assertEqual((box.get("show-scrollbar"), box.get("zooming")), ("vertical", "false"))
            titles = [c.get("title") for c in browser.element]
            for suffix in ("_Close", "_ImportFolder", "_ImportFile"):
                self.assertIn(browser.title + suffix, titles)
            connects = [(c.get("signal"), c.get("src"), c.get("slot"), c.get("dest"))
                        for c in root.find("actions").iter("connect") if c.get("dest") == browser.title]
            self.assertIn(("LoadingFailed", views["wtviewer"].title, "LoadingFailed", browser.title), connects)
            self.assertEqual(sorted({slot for _, _, slot, _ in connects}),
                             ["AddFile", "AddFolder", "LoadNext", "LoadPrevious", "LoadingFailed", "ShowBrowser"])

    def test_the_filter_shows_the_chosen_models_controls_only(self):
        root = ET.parse(WRITTEN).getroot()
        for layer in ("A", "B"):
            groups = [g for g in root.find("actions").iter("tabbed_group")
                      if g.find("default") is not None and
                      g.find("default").get("param") == "Layer%s_Filter_ModuleType" % layer]
            self.assertEqual(len(groups), 1)
            pages = [c.get("component") for c in groups[0].iter("controller")]
            self.assertEqual(pages, ["Layer %s Filter Model %s" % (layer, text) for text, _ in gen.FILTER_MODELS])
            by_title = {n.title: n for n in self.nodes}
            for (text, model), page in zip(gen.FILTER_MODELS, pages):
                stack, params = [by_title[page]], set()
                while stack:
                    node = stack.pop()
                    stack += node.children
                    if "param" in node.attrib:
                        params.add(node.attrib["param"])
                self.assertTrue(params, page)
                # The parts' routing through the filter, on the model's response.
                routing = {"Layer%s_FilterOn%d" % (layer, part) for part in (1, 2)}
                self.assertEqual(params & routing, routing, page)
                for param in params - routing:
                    self.assertTrue(param.startswith("Layer%s_Filter_%s_" % (layer, model)), (page, param))
                switches = [n for n in self.nodes if n.title.startswith(page + " Screen") and
                            n.title.endswith(" Routing")]
                self.assertEqual([(n.attrib["param"], n.attrib["text"], n.attrib["text-active"]) for n in switches],
                                 [("Layer%s_FilterOn%d" % (layer, part), "Part %d Dry" % part,
                                   "Part %d Filtered" % part) for part in (1, 2)])
                screen = by_title[page + " Screen"]
                title = by_title[page + " Screen Section Title"]
                for n in switches:
                    self.assertEqual(n.parent.title, page + " Screen Section")
                    self.assertIn("mixed, then filtered", n.attrib["tooltip"])
                    self.assertFalse(overlap(n.rect, title.rect))
                    self.assertFalse(overlap(n.rect, screen.rect))
                # Twice the old strip (52 pixels) at least, so that a resonance's peak reads.
                self.assertGreaterEqual(screen.rect[3], 104)
                # A model whose response moves its cutoff and resonance says so.
                if text in ("SEM", "Multimode"):
                    self.assertEqual(screen.attrib.get("tooltip"),
                                     "Drag across for the cutoff, up or down for the resonance")

    def test_each_filter_model_and_filter_effect_draws_its_screen_over_its_own_values(self):
        root = ET.parse(WRITTEN).getroot()
        screens = {}
        for element in root.iter():
            if element.tag.startswith("filterscreen_"):
                screens[element.get("title")] = (element.tag, {p.get("title"): p.get("param")
                                                               for p in element.iter("multiple_params")})
        for layer in ("A", "B"):
            for text, model in gen.FILTER_MODELS:
                tag, roles = screens["Layer %s Filter Model %s Screen" % (layer, text)]
                self.assertEqual(tag, gen.FILTER_SCREENS[text][0])
                for role, param in roles.items():
                    self.assertIn(param, PARAMS_ITEMS, (text, role))
                    self.assertTrue(param.startswith("Layer%s_Filter_" % layer), param)
                # The knobs' parameters are the drags' twins.
                if "Cutoff" in roles:
                    self.assertEqual(roles["Cutoff_Cont"], "Layer%s_Filter_Cutoff" % layer)
            for slot in (1, 2):
                tag, roles = screens["Layer %s Insert %d Effect Filter Screen" % (layer, slot)]
                self.assertEqual(tag, "filterscreen_multimode")
                self.assertEqual(roles["Family"], "Layer%s_InsertFx%d_MultiModeFilter_Mode" % (layer, slot))
                tag, roles = screens["Layer %s Insert %d Effect Phaser Screen" % (layer, slot)]
                self.assertEqual(roles["Order"], "Layer%s_InsertFx%d_Phaser_NPoles" % (layer, slot))

    def test_every_knob_and_value_text_is_in_a_section(self):
        for node in self.nodes:
            if node.tag in ("softknob", "paramtext") and page_of(node) in PAGES:
                # (A modulation destination's knob stands in its drop destination.)
                holder = node.parent.parent if node.parent.tag == "modulation_drag_dest" else node.parent
                # (So does a control in a cell it shares with its twin.)
                holder = holder.parent if is_shared_cell(holder) else holder
                # (A route's ring is in its row, in its source's routes.)
                holder = holder.parent.parent if holder.parent.tag == "source-panel" else holder
                self.assertTrue(is_section(holder), node.title)

    def assert_apart(self, items, scale, resolution):
        rects = [(n, scaled(n.rect, scale)) for n in items]
        for i, (a, ra) in enumerate(rects):
            for b, rb in rects[i + 1:]:
                # A unison detune knob and the note shown in its place instead.
                names = {a.title.replace(" Drop", ""), b.title.replace(" Drop", "")}
                if b.title.replace(" Drop", "") + " Off" in names or a.title.replace(" Drop", "") + " Off" in names:
                    continue
                # The pages of one shared cell, one shown at a time.
                if is_shared_cell(a) and is_shared_cell(b) and ra == rb:
                    continue
                self.assertFalse(overlap(ra, rb), "%s overlaps %s at %s" % (a.title, b.title, resolution))


class HeaderMacroStrip(unittest.TestCase):
    """The macros' strip in the header: per macro its name, knob and value
    text bound to the macro's parameters, clear of the header's other
    controls."""

    @classmethod
    def setUpClass(cls):
        cls.nodes = tree()

    def test_each_macro_has_its_name_knob_and_value_text_in_the_strip(self):
        macros = gen.read_header_macros()
        self.assertEqual([m["name"] for m in macros], ["__Macro%d" % n for n in range(1, 5)])
        self.assertEqual([m["default_name"] for m in macros], ["Brightness", "Timbre", "Time", "Movement"])
        by_title = {n.title: n for n in self.nodes}
        strip = by_title["macroPanel"]
        self.assertTrue(inside(strip.rect, (0, 0, gen.WIDTH, gen.HEADER_H)), strip.rect)
        for n, macro in enumerate(macros, 1):
            for title, tag, param in (("Macro %d Name" % n, "textbox", macro["name"] + "_Name"),
                                      ("Macro %d Knob" % n, "softknob", macro["name"]),
                                      ("Macro %d Knob Value" % n, "paramtext", macro["name"])):
                node = by_title[title]
                self.assertEqual((node.tag, node.attrib.get("param")), (tag, param), title)
                self.assertIn("macroPanel", ancestors(node), title)
                self.assertTrue(inside(node.rect, strip.rect), title)
            self.assertEqual(by_title["Macro %d Knob Value" % n].attrib.get("unit"), "true")

    def test_no_header_control_overlaps_another(self):
        header = (0, 0, gen.WIDTH, gen.HEADER_H)
        def shown(node):
            while node is not None and node.attrib.get("visible") != "false":
                node = node.parent
            return node is None
        leaves = [n for n in self.nodes if not n.children and page_of(n) is None and not is_frame(n)
                  and inside(n.rect, header) and n.rect[2] > 0 and n.rect[3] > 0 and shown(n)]
        self.assertTrue(any(n.title == "Macro 1 Knob" for n in leaves))
        for i, a in enumerate(leaves):
            for b in leaves[i + 1:]:
                self.assertFalse(overlap(a.rect, b.rect), "%s overlaps %s" % (a.title, b.title))


class MacroPanelRows(unittest.TestCase):
    """Each row of the macro panel: its name, its destination chooser per
    macro (the edited macro's page in view) and its range knobs, side by side
    inside the panel."""

    @classmethod
    def setUpClass(cls):
        cls.by_title = {n.title: n for n in tree()}
        cls.groups = {g.get("title"): g for g in ET.parse(WRITTEN).getroot().find("actions").iter("tabbed_group")}

    def test_each_row_has_a_chooser_of_each_macro_beside_its_name_and_knobs(self):
        macros = gen.read_header_macros()
        panel = self.by_title[gen.MACRO_PANEL]
        for n in range(1, gen.MACRO_PANEL_ROWS + 1):
            row = [self.by_title[t] for t in ("Macro Container %d" % n, "Macro Min %d Knob" % n,
                                              "Macro Max %d Knob" % n, "Macro Min %d Knob Value" % n,
                                              "Macro Max %d Knob Value" % n)]
            for m, macro in enumerate(macros, 1):
                chooser = self.by_title["Macro %d Destination %d" % (m, n)]
                self.assertEqual((chooser.tag, chooser.attrib.get("param"), chooser.attrib.get("mapping-index")),
                                 ("param-selector", macro["name"], str(n - 1)), chooser.title)
                self.assertEqual([c.attrib.get("text") for c in chooser.children], [gen.MACRO_PANEL_CHOOSER])
                self.assertIn(gen.MACRO_PANEL, ancestors(chooser))
                placed = row + [chooser]
                for i, a in enumerate(placed):
                    self.assertTrue(inside(a.rect, panel.rect), a.title)
                    for b in placed[i + 1:]:
                        self.assertFalse(overlap(a.rect, b.rect), "%s overlaps %s" % (a.title, b.title))

    def test_the_edited_macro_shows_its_page_of_choosers(self):
        macros = gen.read_header_macros()
        for side in ("Column %d" % (c + 1) for c in range(gen.MACRO_PANEL_COLUMNS)):
            group = self.groups["Macro Destinations %s Group" % side]
            self.assertEqual(group.find("default").get("param"), gen.MACRO_EDITED)
            pages = [c.get("component") for c in group.iter("controller")]
            self.assertEqual(pages, ["Macro %d Destinations %s" % (m, side) for m in range(1, len(macros) + 1)])
            for m, page in enumerate(pages, 1):
                choosers = [c for c in self.by_title[page].children if c.tag == "param-selector"]
                self.assertEqual({c.attrib.get("param") for c in choosers}, {macros[m - 1]["name"]})
                self.assertEqual(len(choosers), gen.MACRO_PANEL_ROWS // gen.MACRO_PANEL_COLUMNS)

    def test_the_panel_covers_every_section_of_every_page_whole_and_its_slots_fill_it(self):
        # The whole page area: on every page, each section is covered whole, none cut.
        # Its slots fill it, apart, each holding its row's widgets.
        panel = self.by_title[gen.MACRO_PANEL]
        self.assertEqual(panel.rect, (0, gen.PAGE_Y, gen.WIDTH, gen.PAGE_H))
        pages = [n for n in self.by_title.values() if n.parent is not None and n.tag == "smartcomponent"
                 and n.title.endswith(" Page") and n.rect == (0, gen.PAGE_Y, gen.WIDTH, gen.PAGE_H)]
        self.assertGreaterEqual(len(pages), 11)
        for page in pages:
            sections = [n for n in self.by_title.values() if n.parent is page]
            self.assertGreater(len(sections), 0, page.title)
            for section in sections:
                self.assertTrue(inside(section.rect, panel.rect) or not overlap(section.rect, panel.rect),
                                (page.title, section.title))
        cards = [self.by_title["Macro Slot %d Back Frame" % n].rect for n in range(1, gen.MACRO_PANEL_ROWS + 1)]
        for i, card in enumerate(cards):
            self.assertTrue(inside(card, panel.rect), card)
            for other in cards[i + 1:]:
                self.assertFalse(overlap(card, other), (card, other))
        right = max(x + w for x, _, w, _ in cards)
        bottom = max(y + h for _, y, _, h in cards)
        self.assertLessEqual(panel.rect[0] + panel.rect[2] - right, gen.GRID)
        self.assertLessEqual(panel.rect[1] + panel.rect[3] - bottom, gen.GRID)
        for n in range(1, gen.MACRO_PANEL_ROWS + 1):
            for title in ("Macro Container %d" % n, "Macro Min %d Knob" % n, "Macro Max %d Knob" % n,
                          "Macro Min %d Knob Value" % n, "Macro Max %d Knob Value" % n,
                          "Macro 1 Destination %d" % n):
                self.assertTrue(inside(self.by_title[title].rect, cards[n - 1]), title)
            for role in ("Min", "Max"):
                value = self.by_title["Macro %s %d Knob Value" % (role, n)]
                self.assertEqual((value.tag, value.attrib.get("param")),
                                 ("paramtext", self.by_title["Macro %s %d Knob" % (role, n)].attrib.get("param")))


class PlaylistsMode(unittest.TestCase):
    """The browser's playlists mode stands beside the result list, so that
    presets are dragged from the list onto the new-playlist button and into
    the playlist's editor; its controls stay inside it and apart."""

    @classmethod
    def setUpClass(cls):
        cls.by_title = {n.title: n for n in tree()}

    def test_the_result_list_stays_in_view_beside_the_playlists(self):
        mode = self.by_title[gen.PLAYLISTS_MODE]
        for shown in ("PRL Header", "PRL Body", "searchbar", "Playlists Button"):
            self.assertFalse(overlap(mode.rect, self.by_title[shown].rect), shown)
        body = self.by_title["PRL Body"].rect
        for target in ("New Playlist Button", gen.PLAYLIST_EDITOR + " Zoomable"):
            rect = self.by_title[target].rect
            self.assertTrue(inside(rect, mode.rect), target)
            self.assertLessEqual(rect[0] + rect[2], body[0], target)
        # The editor sits level with the list: a drag from a row goes sideways into it.
        editor = self.by_title[gen.PLAYLIST_EDITOR + " Zoomable"].rect
        self.assertTrue(editor[1] < body[1] + body[3] and body[1] < editor[1] + editor[3])

    def test_the_playlists_controls_do_not_overlap(self):
        mode = self.by_title[gen.PLAYLISTS_MODE]
        controls = [n for n in mode.children if " Back" not in n.title]
        self.assertGreaterEqual(len(controls), 8)
        for i, a in enumerate(controls):
            self.assertTrue(inside(a.rect, mode.rect), a.title)
            for b in controls[i + 1:]:
                self.assertFalse(overlap(a.rect, b.rect), "%s overlaps %s" % (a.title, b.title))
        info = self.by_title[gen.PLAYLIST_EDITOR + " Current Playlist Info"]
        self.assertEqual(info.attrib.get("empty-text"), gen.PLAYLISTS_HINT)
        self.assertEqual(self.by_title["Stage Now Playing"].attrib.get("empty-text"), gen.STAGE_HINT)


class Connections(unittest.TestCase):
    def test_each_connection_names_a_component_or_an_action_written_before_it(self):
        # The editor resolves a connection's ends as it reads it: a group
        # written after the connection is not found and the GUI fails to load.
        # (Components the editor makes in code, such as its view, are named by
        # neither.)
        root = ET.parse(WRITTEN).getroot()
        components = {e.get("title") for e in root.find("components").iter() if e.get("title")}
        actions = root.find("actions")
        later = {a.get("title") for a in actions if a.tag != "connect" and a.get("title")} - components
        for action in actions:
            if action.tag != "connect":
                later.discard(action.get("title"))
                continue
            for end in ("src", "dest"):
                self.assertFalse(action.get(end) in later, "%s of %s" % (end, ET.tostring(action, "unicode")))

    def test_the_written_tour_gui_is_current_and_its_box_stays_in_the_editor_at_each_place(self):
        with open(os.path.join(gen.RESOURCES, gen.TUTO_FILE), encoding="utf-8") as f:
            self.assertEqual(f.read(), gen.tutorial_gui(), "run tools/gen_gui_xml.py")
        root = ET.fromstring(gen.tutorial_gui())
        places = root.find("actions").find("ms-component-animator").findall("step")
        self.assertEqual(len(places), len(gen.TUTO_BOX_PLACES))
        for step in places:
            x, y = int(step.get("x")), int(step.get("y"))
            self.assertTrue(0 <= x and x + gen.TUTO_BOX_W <= gen.WIDTH and 0 <= y and
                            y + gen.TUTO_BOX_H <= gen.HEIGHT, ET.tostring(step, "unicode"))
        # The eleven text styles, each once.
        display = root.find("components").iter("tuto_text_display")
        self.assertEqual([e.tag for e in next(display)], [name for name, *_ in gen.TUTO_STYLES])
        self.assertEqual(len(gen.TUTO_STYLES), 11)
        # The tours' layer is the editor's last component: it lies over all the others.
        main = ET.parse(WRITTEN).getroot().find("components")
        self.assertEqual(list(main)[-1].get("filename"), gen.TUTO_FILE)


if __name__ == "__main__":
    unittest.main()
