#!/usr/bin/python3
"""Writes the editor's icon font "Quilvane.ttf".

The font is Debian's DejaVu Sans, so that text drawn in the icon font still
reads, with the editor's icons added at their private-use code points. Each
icon is a glyph of Debian's Font Awesome (package fonts-font-awesome), scaled
from its 1792 units per em into DejaVu's 2048 and centred on DejaVu's line
box, so an icon sits where a letter of the same font height would.

    gen_icon_font.py --text-font DejaVuSans.ttf --icon-font fontawesome-webfont.ttf \
        --output Quilvane.ttf

The output depends on the two input files only (no time stamp is written), so
a rebuild from the same packages gives the same bytes. The file keeps DejaVu
Sans's names and notices; it is made of both fonts, so DejaVu's licence
(Bitstream Vera terms) and Font Awesome's (SIL Open Font License 1.1) apply to
it as they apply to their glyphs.

ICONS is the table of the icons: code point, what the editor shows with it,
and the Font Awesome glyph drawn there (its code point and its name in
Debian's file). jucequilvanelib/tests/IconFont/icon_font_test.py checks that
every icon code point the editor's sources use is in the table and has an
outline.
"""

import argparse
import sys

try:
    from fontTools.pens.transformPen import TransformPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("gen_icon_font: fontTools is missing; install python3-fonttools (tools/setup.sh)")

# code point -> (meaning, Font Awesome code point, Font Awesome glyph name)
ICONS = {
    0xE900: ("featured preset, factory bank logo, welcome popup", 0xF005, "star"),
    0xE905: ("close and delete cross: window close button, chip cross, local preset delete", 0xF00D, "remove"),
    0xE908: ("combobox drop-down arrow", 0xF0D7, "caret_down"),
    0xE90E: ("error, warning and info popups", 0xF06A, "exclamation_sign"),
    0xE913: ("soft knob's value marker, turned with the value", 0xF0D8, "caret_up"),
    0xE97D: ("highlight container's edit toggle", 0xF044, "edit"),
    0xE9F1: ("eraser (draw cursor)", 0xF12D, "_283"),
    0xE9F2: ("folder of a sample list row", 0xF114, "folder_close_alt"),
    0xE9FE: ("pencil: draw cursor, rename", 0xF040, "pencil"),
    0xEA0A: ("delete: delete popup, remove buttons, bank delete", 0xF1F8, "_473"),
    0xEA0D: ("open the current preset (result list)", 0xF090, "signin"),
    0xEA12: ("new bank", 0xF055, "plus_sign"),
    0xEA16: ("sample of a sample list row", 0xF1C7, "_427"),
    0xEA1A: ("export bank", 0xF093, "upload_alt"),
    0xEA1B: ("import bank picture", 0xF03E, "picture"),
    0xEA1C: ("save: save popup, save as", 0xF0C7, "save"),
    0xEA46: ("open folder of an explorer row", 0xF07C, "folder_open"),
    0xEA48: ("closed folder of an explorer row", 0xF07B, "folder_close"),
    0xEA4A: ("text slider's up and down arrows", 0xF0DC, "sort"),
    0xEA82: ("user bank logo", 0xF007, "user"),
    0xEAAC: ("preset not liked (hover)", 0xF08A, "heart_empty"),
    0xEAAD: ("preset liked", 0xF004, "heart"),
    0xEB2B: ("new playlist", 0xF03A, "list"),
}


def icon_glyph_name(code_point):
    return "uni%04X" % code_point


def _vertical_centre(font):
    """The middle of the font's line box (Font Awesome's is its em box)."""
    hhea = font["hhea"]
    return (hhea.ascent + hhea.descent) / 2.0


def add_icons(text_font, icon_font, icons=ICONS):
    """Adds the icons of the table to text_font (both TTFont objects)."""
    scale = text_font["head"].unitsPerEm / icon_font["head"].unitsPerEm
    shift = _vertical_centre(text_font) - scale * _vertical_centre(icon_font)
    icon_cmap = icon_font.getBestCmap()
    icon_glyphs = icon_font.getGlyphSet()
    text_cmap = text_font.getBestCmap()
    glyf = text_font["glyf"]
    hmtx = text_font["hmtx"]
    order = list(text_font.getGlyphOrder())
    mappings = {}
    for code_point, (meaning, source, source_name) in sorted(icons.items()):
        if code_point in text_cmap:
            raise SystemExit("gen_icon_font: U+%04X (%s) already has a glyph in the text font" % (code_point, meaning))
        found = icon_cmap.get(source)
        if found != source_name:
            raise SystemExit(
                "gen_icon_font: U+%04X (%s): the icon font maps U+%04X to %r, not %r"
                % (code_point, meaning, source, found, source_name)
            )
        pen = TTGlyphPen(None)
        icon_glyphs[source_name].draw(TransformPen(pen, (scale, 0, 0, scale, 0, shift)))
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        if glyph.numberOfContours <= 0:
            raise SystemExit("gen_icon_font: U+%04X (%s): %r has no outline" % (code_point, meaning, source_name))
        name = icon_glyph_name(code_point)
        advance, _ = icon_font["hmtx"][source_name]
        order.append(name)
        glyf.glyphs[name] = glyph
        hmtx[name] = (round(advance * scale), glyph.xMin)
        mappings[code_point] = name
    glyf.glyphOrder = order
    text_font.setGlyphOrder(order)
    for table in text_font["cmap"].tables:
        if table.isUnicode() and table.format in (4, 12):
            table.cmap.update(mappings)
    # The OS/2 Unicode range bit of the private use area.
    os2 = text_font["OS/2"]
    os2.ulUnicodeRange2 |= 1 << (60 - 32)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--text-font", required=True, help="DejaVu Sans (fonts-dejavu-core)")
    parser.add_argument("--icon-font", required=True, help="Font Awesome (fonts-font-awesome)")
    parser.add_argument("--output", required=True, help="the icon font to write")
    args = parser.parse_args(argv)
    text_font = TTFont(args.text_font, recalcTimestamp=False)
    icon_font = TTFont(args.icon_font)
    add_icons(text_font, icon_font)
    text_font.save(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
