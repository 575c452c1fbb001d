#!/usr/bin/python3
"""Checks the generated icon font "Quilvane.ttf" against the sources that draw with it.

    icon_font_test.py <source root> <generated Quilvane.ttf> <DejaVuSans.ttf>

- every icon code point (U+E000 to U+EFFF) the editor's sources use (charToString and
  juce_wchar constants, UTF-8 escapes, U+ names, \\u escapes, XML character
  references, raw characters) is in the generator's table;
- every icon of the table has a glyph with an outline, as fontTools reads
  the file, and fontconfig (fc-query) lists it in the font's charset;
- the text glyphs are DejaVu Sans's, unchanged.
"""

import os
import re
import subprocess
import sys
import unittest

from fontTools.ttLib import TTFont

SOURCE_ROOT, FONT, TEXT_FONT = sys.argv[1:4]
sys.path.insert(0, os.path.join(SOURCE_ROOT, "tools"))
import gen_icon_font  # noqa: E402

SOURCE_FOLDERS = [
    "jucequilvanelib/src",
    "wrapperlib/src",
    "orvella/src",
    "orvella/resources/gui_xml",
    "tools/guixml",
]
SOURCE_FILES = ["tools/gen_gui_xml.py", "orvella/resources/Orvella_gui.xml"]
SOURCE_SUFFIXES = (".cpp", ".h", ".xml", ".py")

# The icon font's icons are in the private use area below U+F000; Font
# Awesome's own code points from U+F000 on are drawn in
# "fontawesome-webfont.ttf" (the sort carets, the fader arrows).
ICON_RANGE = range(0xE000, 0xF000)
PATTERNS = [
    # juce::String::charToString(0xEA1C), static_cast<juce::juce_wchar>(0xE905)
    (re.compile(r"(?:charToString\(|juce_wchar>\()\s*0x([0-9a-fA-F]{4})\b"), lambda m: int(m.group(1), 16)),
    # "\xEE\xA4\x85"
    (
        re.compile(r"\\x([eE][eE])\\x([0-9a-fA-F]{2})\\x([0-9a-fA-F]{2})"),
        lambda m: ord(bytes(int(g, 16) for g in m.groups()).decode("utf-8")),
    ),
    (re.compile(r"U\+([0-9A-F]{4})\b"), lambda m: int(m.group(1), 16)),
    (re.compile(r"\\u([0-9a-fA-F]{4})"), lambda m: int(m.group(1), 16)),
    (re.compile(r"&#x([0-9a-fA-F]{4});"), lambda m: int(m.group(1), 16)),
    (re.compile("[\ue000-\uefff]"), lambda m: ord(m.group(0))),
]


def used_code_points(text):
    found = set()
    for pattern, value in PATTERNS:
        for match in pattern.finditer(text):
            code_point = value(match)
            if code_point in ICON_RANGE:
                found.add(code_point)
    return found


def source_files():
    for folder in SOURCE_FOLDERS:
        for base, _, names in os.walk(os.path.join(SOURCE_ROOT, folder)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(base, name)
    for name in SOURCE_FILES:
        path = os.path.join(SOURCE_ROOT, name)
        if os.path.exists(path):
            yield path


class IconFontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(FONT)
        cls.text_font = TTFont(TEXT_FONT)

    def test_the_patterns_read_each_way_of_writing_a_code_point(self):
        cases = [
            ("juce::String::charToString(0xEA1C)", {0xEA1C}),
            ("static_cast<juce::juce_wchar>(0xE905)", {0xE905}),
            ('"\\xEE\\xA4\\x85"', {0xE905}),
            ('"\\xee\\xaa\\xad"', {0xEAAD}),
            ("the glyph U+E913", {0xE913}),
            ('"\\uEB2B"', {0xEB2B}),
            ('icon-text="&#xE900;"', {0xE900}),
            ("\ue97d", {0xE97D}),
            ("colour 0xE0E0E0 and 0xE905FF", set()),
            ("U+0041 and \\u00e9", set()),
            ('kAscendingGlyph = "\\xef\\x83\\x98"; // U+F0D8', set()),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(used_code_points(text), expected)

    def test_every_icon_the_sources_use_is_in_the_table(self):
        used = {}
        for path in source_files():
            with open(path, encoding="utf-8", errors="replace") as f:
                for code_point in used_code_points(f.read()):
                    used.setdefault(code_point, os.path.relpath(path, SOURCE_ROOT))
        # The sources draw the popups', the result list's and the close buttons' icons at least.
        self.assertTrue({0xE905, 0xEA1C, 0xE90E, 0xEAAD} <= set(used), sorted(map(hex, used)))
        missing = {"U+%04X" % c: path for c, path in used.items() if c not in gen_icon_font.ICONS}
        self.assertEqual(missing, {})

    def test_every_icon_has_an_outline(self):
        cmap = self.font.getBestCmap()
        glyf = self.font["glyf"]
        hmtx = self.font["hmtx"]
        for code_point in gen_icon_font.ICONS:
            with self.subTest(code_point="U+%04X" % code_point):
                self.assertIn(code_point, cmap)
                name = cmap[code_point]
                self.assertNotEqual(name, ".notdef")
                glyph = glyf[name]
                glyph.recalcBounds(glyf)
                self.assertGreater(glyph.numberOfContours, 0)
                self.assertGreater(glyph.xMax - glyph.xMin, 200)
                self.assertGreater(glyph.yMax - glyph.yMin, 200)
                self.assertGreater(hmtx[name][0], 0)
                # Inside DejaVu's line box, so the icon is not clipped.
                self.assertGreaterEqual(glyph.yMin, self.font["hhea"].descent)
                self.assertLessEqual(glyph.yMax, self.font["hhea"].ascent)

    def test_each_icon_has_its_own_glyph(self):
        cmap = self.font.getBestCmap()
        glyf = self.font["glyf"]
        shapes = {}
        for code_point in gen_icon_font.ICONS:
            shape = glyf[cmap[code_point]].compile(glyf)
            shapes.setdefault(shape, []).append("U+%04X" % code_point)
        self.assertEqual([names for names in shapes.values() if len(names) > 1], [])

    def test_fontconfig_lists_every_icon(self):
        out = subprocess.run(
            ["fc-query", "--format", "%{family}\n%{charset}\n", FONT], check=True, capture_output=True, text=True
        ).stdout.split("\n")
        self.assertEqual(out[0], "DejaVu Sans")
        covered = set()
        for item in out[1].split():
            first, _, last = item.partition("-")
            covered.update(range(int(first, 16), int(last or first, 16) + 1))
        self.assertEqual(sorted(c for c in gen_icon_font.ICONS if c not in covered), [])
        self.assertTrue(set(map(ord, "Save Delete 0123456789")) <= covered)

    def test_the_text_glyphs_are_dejavu_sans(self):
        cmap = self.font.getBestCmap()
        text_cmap = self.text_font.getBestCmap()
        glyf = self.font["glyf"]
        text_glyf = self.text_font["glyf"]
        changed = []
        for code_point, name in text_cmap.items():
            if cmap.get(code_point) != name:
                changed.append("U+%04X" % code_point)
                continue
            if code_point < 0x0250 and glyf[name].compile(glyf) != text_glyf[name].compile(text_glyf):
                changed.append("U+%04X" % code_point)
        self.assertEqual(changed, [])
        self.assertEqual(self.font["head"].unitsPerEm, self.text_font["head"].unitsPerEm)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
