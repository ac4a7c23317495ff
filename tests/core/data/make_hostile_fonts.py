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
#   glyf-composite-missing.ttf  TrueType; "A" is one real part and 2^20 part
#                         records naming a glyph past the font's glyphs (4 MB;
#                         the case found had 8 million, 33 MB: the library
#                         walks every record on each use all the same)
#   glyf-composite-copies.ttf  TrueType; "A" is 1,280 copies of a triangle:
#                         sound alone, but the library copies 4 million
#                         vertices each time it builds it
#   cff-busy-glyph.otf    CFF; "A" runs 655,000 hint operators and operands
#                         through a subroutine tree and draws a triangle:
#                         sound alone, but the library runs it twice per use
#   cff-cid-private.otf   CID-keyed CFF whose one font dictionary has a
#                         private dictionary of 768 KB of operands: the library
#                         walks it to find the local subroutines on every run
#                         of a charstring, twice per glyph drawn
#   cff-cid-dicts.otf     CID-keyed CFF of 65,535 font dictionaries sharing
#                         one private dictionary of 64 KB
#   gpos-shared-ranges.ttf  GPOS of 32 lookups, each of 32,764 pair
#                         subtables sharing one coverage of 65,535 ranges
#   gpos-shared-glyphs.ttf  the same with a coverage of 65,535 glyphs: every
#                         kerning call searches all 2^20 subtables
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables._g_l_y_f import Glyph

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


def busy_glyph(path):
    leaf = [0, 1, "hstem"] * 12
    draw = [100, 100, "rmoveto", 500, 0, -250, 700, "rlineto"]
    cff_font(path, tree(4, 8, leaf), draw + call(0) + ["endchar"])


def composite(path, parts, points=254):
    fb = FontBuilder(1000, isTTF=True)
    common(fb, [".notdef", "A", "dot"])
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    for i in range(1, points):
        pen.lineTo((i, (i * 37) % 300))
    pen.closePath()
    dot = pen.glyph()
    pen = TTGlyphPen({"dot": dot})
    for i in range(parts):
        pen.addComponent("dot", (1, 0, 0, 1, i % 8, 0))
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph(), "dot": dot})
    fb.font.recalcBBoxes = False  # fontTools would draw the outline to measure it
    fb.save(path)


# "A" as raw bytes: a composite of "dot" followed by `missing` records that
# name glyph 65,535 and carry no arguments (flags: more parts only).
def composite_missing(path, missing):
    fb = FontBuilder(1000, isTTF=True)
    common(fb, [".notdef", "A", "dot"])
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((500, 0))
    pen.lineTo((250, 700))
    pen.closePath()
    head = struct.pack(">hhhhh", -1, 0, 0, 500, 700)
    first = struct.pack(">HHhh", 0x23, 2, 0, 0)  # words, x/y values, more parts
    rest = struct.pack(">HH", 0x20, 0xFFFF) * (missing - 1) + struct.pack(">HH", 0, 0xFFFF)
    dot = pen.glyph()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": dot, "dot": dot})
    fb.font["glyf"]["A"] = Glyph(head + first + rest)
    fb.font.recalcBBoxes = False  # fontTools would parse the raw glyph
    fb.save(path)


def cff_index(items, off_size=4):
    data = b"".join(items)
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    packed = b"".join(o.to_bytes(off_size, "big") for o in offsets)
    return struct.pack(">HB", len(items), off_size) + packed + data


def dict_int(v):  # five-byte integer operand, so offsets are known up front
    return struct.pack(">Bi", 29, v)


# A CID-keyed CFF table, raw: `dicts` font dictionaries, all selecting one
# private dictionary of `private_size` bytes, mostly operands, that ends in
# its local subroutines' offset; every glyph uses the first font dictionary.
# "A" draws a triangle and calls the one local subroutine, which returns.
def cid_font(path, dicts, private_size):
    triangle = bytes([139 + 100, 139 + 100, 21, 247 + 1, 500 - 108 - 256, 139, 251, 250 - 108,
                      247 + 2, 700 - 108 - 512, 5, 139 - BIAS, 10, 14])
    charstrings = cff_index([bytes([14]), triangle])
    fd_select = struct.pack(">BHHBH", 3, 1, 0, 0, 2)
    header = bytes([1, 0, 4, 4])
    name = cff_index([b"Hostile"], 1)
    empty = struct.pack(">H", 0)  # string and global subroutine INDEXes

    def top(cs, fd_array, fd_sel):
        return (dict_int(cs) + bytes([17]) + dict_int(fd_array) + bytes([12, 36]) +
                dict_int(fd_sel) + bytes([12, 37]))

    top_index = cff_index([top(0, 0, 0)], 1)
    at = len(header) + len(name) + len(top_index) + 2 * len(empty)
    cs_at = at
    fd_select_at = cs_at + len(charstrings)
    fd_array_at = fd_select_at + len(fd_select)
    font_dict_size = len(dict_int(0) * 2) + 1
    fd_array_size = len(cff_index([b"\0" * font_dict_size] * dicts))
    private_at = fd_array_at + fd_array_size
    font_dict = dict_int(private_size) + dict_int(private_at) + bytes([18])
    fd_array = cff_index([font_dict] * dicts)
    # zeros for defaultWidthX, then Subrs: the INDEX right after the dictionary
    private = (bytes([139]) * (private_size - 7) + bytes([20]) + dict_int(private_size) +
               bytes([19]))
    subrs = cff_index([bytes([11])])
    top_index = cff_index([top(cs_at, fd_array_at, fd_select_at)], 1)
    table = (header + name + top_index + empty + empty + charstrings + fd_select + fd_array +
             private + subrs)
    fb = FontBuilder(1000, isTTF=False)
    common(fb, [".notdef", "A"])
    blank = T2CharStringPen(600, None).getCharString()
    fb.setupCFF("Hostile", {}, {".notdef": blank, "A": blank}, {})
    cff = DefaultTable("CFF ")
    cff.data = table
    fb.font["CFF "] = cff
    fb.font.recalcBBoxes = False
    fb.save(path)


# A GPOS table the library walks for every kerning call: `lookups` entries of
# the lookup list name one pair lookup whose `subtables` entries all name one
# pair subtable (format 1, no value records, so it adjusts nothing) with the
# given coverage.
def gpos_font(path, coverage, lookups=32, subtables=32764):
    header = struct.pack(">HHHHH", 1, 0, 0, 0, 10)  # no script or feature list
    lookup_list = struct.pack(">H", lookups) + struct.pack(">H", 2 + 2 * lookups) * lookups
    lookup = struct.pack(">HHH", 2, 0, subtables) + struct.pack(">H", 6 + 2 * subtables) * subtables
    pair = struct.pack(">HHHHH", 1, 10, 0, 0, 0)
    fb = FontBuilder(1000, isTTF=True)
    common(fb, [".notdef", "A"])
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((500, 0))
    pen.lineTo((250, 700))
    pen.closePath()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph()})
    gpos = DefaultTable("GPOS")
    gpos.data = header + lookup_list + lookup + pair + coverage
    fb.font["GPOS"] = gpos
    fb.save(path)


def main(out):
    for width in (2, 6, 8, 30):
        subr_tree(f"{out}/cff-subr-tree-{width}.otf", width)
    points_past_int(f"{out}/cff-points-past-int.otf")
    heavy_glyph(f"{out}/cff-heavy-glyph.otf")
    for parts in (64, 4095):
        composite(f"{out}/glyf-composite-{parts}.ttf", parts)
    busy_glyph(f"{out}/cff-busy-glyph.otf")
    composite(f"{out}/glyf-composite-copies.ttf", 1280, points=3)
    composite_missing(f"{out}/glyf-composite-missing.ttf", 1 << 20)
    cid_font(f"{out}/cff-cid-private.otf", 1, 768 << 10)
    cid_font(f"{out}/cff-cid-dicts.otf", 65535, 64 << 10)
    # Neither coverage holds a glyph of the font, so every search runs to its end.
    ranges = struct.pack(">HH", 2, 65535) + struct.pack(">HHH", 65535, 65535, 0) * 65535
    gpos_font(f"{out}/gpos-shared-ranges.ttf", ranges)
    glyphs = struct.pack(">HH", 1, 65535) + struct.pack(">H", 65535) * 65535
    gpos_font(f"{out}/gpos-shared-glyphs.ttf", glyphs)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
