#!/usr/bin/python3
"""Converts a CFF-flavoured OpenType font to TrueType outlines.

    to_truetype.py IN.otf OUT.ttf FAMILY

The game's TrueType labels get a real .ttf. Outlines are turned from cubic to
quadratic curves (within half a unit of the 1000-unit em), hinting is dropped, and
the family is renamed, as the font's licence asks of modified versions; the
copyright and licence records stay as they are.
"""
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable


def convert(src, dst, family):
    font = TTFont(src, recalcTimestamp=False)
    order = font.getGlyphOrder()
    glyphs = font.getGlyphSet()

    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyphs)
        # TrueType contours run the other way round from CFF ones.
        glyphs[name].draw(Cu2QuPen(pen, max_err=0.5, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()

    del font["CFF "]
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    font.sfntVersion = "\x00\x01\x00\x00"
    font["head"].glyphDataFormat = 0
    font["head"].indexToLocFormat = 0
    # A fixed creation date keeps the output the same on every run.
    font["head"].created = font["head"].modified = 3600 * 24 * 365 * 96

    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements", "maxComponentDepth"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order

    names = font["name"]
    postscript = family.replace(" ", "")
    for record in names.names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 3:
            record.string = f"{family} Regular (TrueType conversion)"
        elif record.nameID == 4:
            record.string = f"{family} Regular"
        elif record.nameID == 6:
            record.string = f"{postscript}-Regular"
    font.save(dst, reorderTables=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: to_truetype.py IN.otf OUT.ttf FAMILY")
    convert(sys.argv[1], sys.argv[2], sys.argv[3])
