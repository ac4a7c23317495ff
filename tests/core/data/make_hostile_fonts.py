#!/usr/bin/python3
# Writes the hostile fonts of tests/core/data/hostile-fonts into DIR: small,
# well-formed fonts whose one glyph ("A") costs the outline reader far more
# than any real glyph. Needs fontTools (Debian: python3-fonttools).
#
#   cff-subr-tree-W.otf   CFF; "A" calls global subroutines in a tree ten
#                         levels deep, W calls per level, each leaf drawing
#                         four lines: 4 * W^9 lines (W 8: 537 million, more
#                         vertex memory than the helper may take; W 2: 2,048,
#                         a sound glyph)
#   cff-points-past-int.otf  CFF; lines of 30,000 units in one direction,
#                         98,304 of them, far past the int range
#   cff-heavy-glyph.otf   CFF; "A" draws 98,304 lines through a subroutine
#                         tree (4 wide, 7 deep, 24 lines a leaf): sound
#                         alone, but 400 of them are 39 million vertices
#   glyf-composite-N.ttf  TrueType; "A" is N copies of a 254-point glyph
#                         (N 4,095: the most parts a glyph may have)
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

BIAS = 107  # subroutine number bias of an INDEX with fewer than 1,240 entries


def common(fb, glyphs):
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({ord("A"): "A"})
    fb.setupHorizontalMetrics({g: (600, 0) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Hostile", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()


# subrs: programs of the global subroutines; program: that of "A".
def cff_font(path, subrs, program):
    fb = FontBuilder(1000, isTTF=False)
    common(fb, [".notdef", "A"])
    empty = T2CharStringPen(600, None).getCharString()
    fb.setupCFF("Hostile", {}, {".notdef": empty, "A": empty}, {})
    cff = fb.font["CFF "].cff
    top = cff.topDictIndex[0]
    for p in subrs:
        cff.GlobalSubrs.append(T2CharString(program=p))
    top.CharStrings["A"] = T2CharString(program=program, private=top.Private,
                                        globalSubrs=cff.GlobalSubrs)
    fb.font.recalcBBoxes = False  # fontTools would draw the outline to measure it
    fb.save(path)


def call(n):
    return [n - BIAS, "callgsubr"]


# Subroutine k calls k + 1 `width` times; the last of `levels` draws leaf.
def tree(width, levels, leaf):
    subrs = [call(k + 1) * width + ["return"] for k in range(levels - 1)]
    return subrs + [leaf + ["return"]]


def subr_tree(path, width):
    leaf = [1, 0, -1, 0, 1, 0, -1, 0, "rlineto"]
    cff_font(path, tree(width, 10, leaf), [100, 100, "rmoveto"] + call(0) + ["endchar"])


def points_past_int(path):
    leaf = [30000, 0] * 24 + ["rlineto"]
    cff_font(path, tree(4, 7, leaf), [0, 0, "rmoveto"] + call(0) + ["endchar"])


def heavy_glyph(path):
    leaf = [1, 0, -1, 0] * 12 + ["rlineto"]
    cff_font(path, tree(4, 7, leaf), [100, 100, "rmoveto"] + call(0) + ["endchar"])


def composite(path, parts):
    fb = FontBuilder(1000, isTTF=True)
    common(fb, [".notdef", "A", "dot"])
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    for i in range(1, 254):
        pen.lineTo((i, (i * 37) % 300))
    pen.closePath()
    dot = pen.glyph()
    pen = TTGlyphPen({"dot": dot})
    for i in range(parts):
        pen.addComponent("dot", (1, 0, 0, 1, i % 8, 0))
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph(), "dot": dot})
    fb.font.recalcBBoxes = False  # fontTools would draw the outline to measure it
    fb.save(path)


def main(out):
    for width in (2, 6, 8, 30):
        subr_tree(f"{out}/cff-subr-tree-{width}.otf", width)
    points_past_int(f"{out}/cff-points-past-int.otf")
    heavy_glyph(f"{out}/cff-heavy-glyph.otf")
    for parts in (64, 4095):
        composite(f"{out}/glyf-composite-{parts}.ttf", parts)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
