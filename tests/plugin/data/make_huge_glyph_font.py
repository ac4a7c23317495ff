#!/usr/bin/python3
# Writes huge_glyph.ttf: a valid TrueType font whose "A" is one closed
# contour of 20,000 on-curve points (a wobbly circle), the kind of glyph that
# keeps the shape builder busy. Needs fontTools (Debian: python3-fonttools).
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

POINTS = 20000


def huge_glyph():
    pen = TTGlyphPen(None)
    for i in range(POINTS):
        a = 2.0 * math.pi * i / POINTS
        r = 400 + 120 * math.sin(97 * a) + 40 * math.sin(1013 * a)
        p = (int(round(500 + r * math.cos(a))), int(round(500 + r * math.sin(a))))
        if i == 0:
            pen.moveTo(p)
        else:
            pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def main(out):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A"])
    fb.setupCharacterMap({ord("A"): "A"})
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": huge_glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (1000, 0)})
    fb.setupHorizontalHeader(ascent=900, descent=-100)
    fb.setupNameTable({"familyName": "Huge Glyph", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=900, usWinAscent=900, usWinDescent=100)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "huge_glyph.ttf")
