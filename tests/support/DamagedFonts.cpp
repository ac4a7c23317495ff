/*
 * Supplies fonts for testing how a reader copes with bad input, from two sources. DamagedFonts
 * makes them in memory: it parses a sound TrueType and a sound CFF font just far enough to find
 * chosen fields, then applies one edit to a fresh copy for each case. Positions worked out
 * beforehand on the intact bytes stay right because no copy takes a second edit. HostileFonts only
 * lists prepared files, along with the text to use and the outcome to expect.
 */
#include "tests/support/DamagedFonts.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/FontCtx.h"
#include "core/FontSet.h"
#include "tests/support/TestSupport.h"

namespace dvk::test {

// Holds 'A' and U+00C1 because several edits below damage the data of just those two glyphs;
// without them in the text that damage might not be reached.
const char* const kDamagedFontText = "AVAT To \xC3\x81";  // ends in U+00C1, a composite

namespace {

// A font's bytes with big-endian field access and its table directory (face 0).
struct Sfnt {
  std::vector<uint8_t> b;

  // Access goes through at(), so a position outside the bytes throws std::out_of_range instead of
  // touching stray memory.
  uint32_t U16(size_t at) const { return (uint32_t(b.at(at)) << 8) | b.at(at + 1); }
  uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
  void Put16(size_t at, uint32_t v) {
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, v >> 16);
    Put16(at + 2, v & 0xFFFF);
  }
  size_t Record(const char* tag) const {
    // Records of 16 bytes start at byte 12, with the table's offset at +8 and its length at +12. A
    // result of 0 means not found; Offset and Length do not test for it, so the tag has to exist.
    for (size_t i = 0, n = U16(4); i < n; ++i)
      if (std::memcmp(&b.at(12 + 16 * i), tag, 4) == 0) return 12 + 16 * i;
    return 0;
  }
  size_t Offset(const char* tag) const { return U32(Record(tag) + 8); }
  size_t Length(const char* tag) const { return U32(Record(tag) + 12); }

  // The format-4 subtable the reader uses (Windows Unicode BMP).
  size_t CmapSubtable() const {
    const size_t cmap = Offset("cmap");
    for (size_t i = 0, n = U16(cmap + 2); i < n; ++i) {
      const size_t rec = cmap + 4 + 8 * i;
      if (U16(rec) == 3 && U16(rec + 2) == 1) return cmap + U32(rec + 4);
    }
    return 0;
  }
  size_t CmapRecord() const {
    // The same search as CmapSubtable, but it returns the record, so that an edit can overwrite
    // the offset held at +4.
    const size_t cmap = Offset("cmap");
    for (size_t i = 0, n = U16(cmap + 2); i < n; ++i)
      if (U16(cmap + 4 + 8 * i) == 3 && U16(cmap + 4 + 8 * i + 2) == 1) return cmap + 4 + 8 * i;
    return 0;
  }
  // Start of glyph g in a font with short loca offsets.
  size_t Glyph(int g) const { return Offset("glyf") + 2 * size_t(U16(Offset("loca") + 2 * g)); }
};

int GlyphOf(const std::vector<uint8_t>& bytes, uint32_t codepoint) {
  FontCtx font;
  return font.Init(bytes.data(), bytes.size(), 0) ? font.FindGlyph(codepoint) : 0;
}

// A CFF table's INDEX at pos: count, offset size, where its offsets and data start.
struct CffIndex {
  size_t pos = 0, count = 0, offSize = 0, offsets = 0, data = 0, end = 0;
};

CffIndex ReadIndex(const Sfnt& f, size_t pos) {
  CffIndex x;
  x.pos = pos;
  x.count = f.U16(pos);
  if (x.count == 0) {
    x.end = pos + 2;
    return x;
  }
  x.offSize = f.b.at(pos + 2);
  x.offsets = pos + 3;
  // Offsets count from 1, so data lies one byte before the first object. With pos 100, two objects
  // and one-byte offsets, the offsets take 103 to 105 and data is 105; a last offset of 5 makes
  // end 110.
  x.data = x.offsets + x.offSize * (x.count + 1) - 1;
  size_t last = 0;
  for (size_t k = 0; k < x.offSize; ++k) last = (last << 8) | f.b.at(x.offsets + x.offSize * x.count + k);
  x.end = x.data + last;
  return x;
}

// The CharStrings offset from the top DICT (operator 17).
size_t CharStringsOffset(const Sfnt& f, size_t from, size_t to) {
  // Operands come before their operator in a DICT. Only the latest is kept, which is enough for
  // CharStrings as it takes one.
  long operand = 0;
  for (size_t p = from; p < to;) {
    const uint8_t b0 = f.b.at(p);
    if (b0 == 28) {
      operand = int16_t(f.U16(p + 1));
      p += 3;
    } else if (b0 == 29) {
      operand = long(int32_t(f.U32(p + 1)));
      p += 5;
    } else if (b0 == 30) {
      ++p;
      while (p < to && (f.b.at(p) & 0x0F) != 0x0F && (f.b.at(p) >> 4) != 0x0F) ++p;
      ++p;
    } else if (b0 >= 32 && b0 <= 246) {
      operand = b0 - 139;
      ++p;
    } else if (b0 >= 247 && b0 <= 250) {
      // Two-byte integers: bytes 248 and 10 give 256 + 10 + 108 = 374. The next branch mirrors
      // this below zero, from -108 to -1131.
      operand = (b0 - 247) * 256 + f.b.at(p + 1) + 108;
      p += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      operand = -(b0 - 251) * 256 - f.b.at(p + 1) - 108;
      p += 2;
    } else {
      if (b0 == 17) return size_t(operand);
      // Byte 12 starts a two-byte operator; its second byte must be skipped too, or a 17 there
      // would pass for CharStrings.
      p += b0 == 12 ? 2 : 1;
    }
  }
  return 0;
}

std::vector<DamagedFont> TrueTypeCases() {
  const FontEntry& anton = kFonts[2];
  const Sfnt base{std::vector<uint8_t>(anton.data, anton.data + anton.size)};
  const int a = GlyphOf(base.b, 'A');
  const int aacute = GlyphOf(base.b, 0xC1);
  const size_t loca = base.Offset("loca"), hhea = base.Offset("hhea"), maxp = base.Offset("maxp");
  const size_t gpos = base.Offset("GPOS"), sub = base.CmapSubtable();
  const size_t segs = base.U16(sub + 6) / 2;
  size_t segA = 0;  // the segment that maps 'A'
  while (segA + 1 < segs && base.U16(sub + 14 + 2 * segA) < 'A') ++segA;

  using Edit = std::function<void(Sfnt&)>;
  // Some positions need adding up. The cmap range offsets follow a 14-byte header, three arrays of
  // segs 16-bit entries and 2 bytes of padding, hence sub + 16 + 6 * segs. A glyph's instruction
  // length follows 10 header bytes and one 16-bit end point per contour. The composite's first
  // part number sits at +12, after the header and 16 bits of flags. Entry a + 1 of loca is where
  // glyph a ends, so changing it spoils the length of 'A'.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"cut to 64 bytes", [](Sfnt& f) { f.b.resize(64); }},
      {"cut to half", [](Sfnt& f) { f.b.resize(f.b.size() / 2); }},
      {"last byte cut", [](Sfnt& f) { f.b.pop_back(); }},
      {"glyf offset past the end", [](Sfnt& f) { f.Put32(f.Record("glyf") + 8, uint32_t(f.b.size())); }},
      {"hmtx length past the end", [](Sfnt& f) { f.Put32(f.Record("hmtx") + 12, uint32_t(f.b.size())); }},
      {"head too short", [](Sfnt& f) { f.Put32(f.Record("head") + 12, 20); }},
      {"hmtx too short", [](Sfnt& f) { f.Put32(f.Record("hmtx") + 12, 8); }},
      {"no long horizontal metrics", [hhea](Sfnt& f) { f.Put16(hhea + 34, 0); }},
      {"glyph count past loca", [maxp](Sfnt& f) { f.Put16(maxp + 4, 0xFFFF); }},
      {"no glyphs", [maxp](Sfnt& f) { f.Put16(maxp + 4, 0); }},
      {"loca goes backwards", [=](Sfnt& f) { f.Put16(loca + 2 * (a + 1), f.U16(loca + 2 * a) - 1); }},
      {"loca past glyf", [=](Sfnt& f) { f.Put16(loca + 2 * (a + 1), 0xFFFF); }},
      {"cmap table count huge", [](Sfnt& f) { f.Put16(f.Offset("cmap") + 2, 0xFFFF); }},
      {"cmap subtable past the table", [](Sfnt& f) { f.Put32(f.CmapRecord() + 4, uint32_t(f.Length("cmap") + 64)); }},
      {"cmap segment count huge", [sub](Sfnt& f) { f.Put16(sub + 6, 0xFFFE); }},
      {"cmap search past the segments", [sub](Sfnt& f) { f.Put16(sub + 12, 0xFFFE); }},
      {"cmap range offset past the table", [=](Sfnt& f) { f.Put16(sub + 16 + 6 * segs + 2 * segA, 0xFFFE); }},
      {"glyph contour count huge", [a](Sfnt& f) { f.Put16(f.Glyph(a), 0x7FFF); }},
      {"glyph instructions past the glyph",
       [a](Sfnt& f) { f.Put16(f.Glyph(a) + 10 + 2 * f.U16(f.Glyph(a)), 0xFFFF); }},
      {"composite glyph contains itself", [aacute](Sfnt& f) { f.Put16(f.Glyph(aacute) + 12, uint32_t(aacute)); }},
      {"GPOS lookup list past the table", [gpos](Sfnt& f) { f.Put16(gpos + 8, 0xFFF0); }},
      {"GPOS lookup count huge", [gpos](Sfnt& f) { f.Put16(gpos + f.U16(gpos + 8), 0xFFFF); }},
  };
  std::vector<DamagedFont> out;
  for (const auto& [name, edit] : edits) {
    Sfnt f = base;
    edit(f);
    out.push_back({std::string("TrueType: ") + name, std::move(f.b)});
  }
  return out;
}

std::vector<DamagedFont> CffCases() {
  std::ifstream in("/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", std::ios::binary);
  // Without this font installed there are no CFF cases, and DamagedFonts returns the TrueType ones
  // alone.
  if (!in) return {};
  const Sfnt base{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  const size_t cff = base.Offset("CFF ");
  const CffIndex names = ReadIndex(base, cff + base.b.at(cff + 2));
  const CffIndex topDicts = ReadIndex(base, names.end);
  // Only the low byte of each offset is read, which is enough while the top DICT's end offset
  // stays below 256.
  const size_t topDict = topDicts.data + base.b.at(topDicts.offsets + topDicts.offSize - 1);
  const size_t topEnd = topDicts.data + base.b.at(topDicts.offsets + 2 * topDicts.offSize - 1);
  const CffIndex chars = ReadIndex(base, cff + CharStringsOffset(base, topDict, topEnd));
  const size_t a = size_t(GlyphOf(base.b, 'A'));

  using Edit = std::function<void(Sfnt&)>;
  // An offset size must be 1 to 4, so 0 and 7 are both invalid. Entry a + 1 ends the charstring of
  // 'A' and entry count ends the last one; filling them with 0xFF gives the largest value their
  // size can hold.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"table cut to 16 bytes", [](Sfnt& f) { f.Put32(f.Record("CFF ") + 12, 16); }},
      {"name INDEX count huge", [names](Sfnt& f) { f.Put16(names.pos, 0xFFFF); }},
      {"name INDEX offset size 0", [names](Sfnt& f) { f.b.at(names.pos + 2) = 0; }},
      {"top DICT INDEX offset size 7", [topDicts](Sfnt& f) { f.b.at(topDicts.pos + 2) = 7; }},
      {"charstrings count huge", [chars](Sfnt& f) { f.Put16(chars.pos, 0xFFFF); }},
      {"charstring offset past its data",
       [chars, a](Sfnt& f) {
         for (size_t k = 0; k < chars.offSize; ++k) f.b.at(chars.offsets + chars.offSize * (a + 1) + k) = 0xFF;
       }},
      {"charstring data end past the table",
       [chars](Sfnt& f) {
         for (size_t k = 0; k < chars.offSize; ++k) f.b.at(chars.offsets + chars.offSize * chars.count + k) = 0xFF;
       }},
  };
  std::vector<DamagedFont> out;
  for (const auto& [name, edit] : edits) {
    Sfnt f = base;
    edit(f);
    out.push_back({std::string("CFF: ") + name, std::move(f.b)});
  }
  return out;
}

}  // namespace

std::vector<DamagedFont> DamagedFonts() {
  std::vector<DamagedFont> out = TrueTypeCases();
  for (DamagedFont& d : CffCases()) out.push_back(std::move(d));
  return out;
}

std::vector<HostileFont> HostileFonts() {
  // For glyphs that are affordable once: 400 in a row make the total cost the thing under test.
  const std::string kLong(400, 'A');
  const struct {
    const char* file;
    bool longText;
    bool accepted;
    // Points of a single glyph, not of the whole text. A refused row with a count here, such as
    // 1280 * 4, is sound alone and is refused only for the long text.
    size_t vertices;
    bool kerning;
    // Defaulted, so rows leave it out unless the font's set-up itself is expected to fail.
    bool setUp = true;
  } kCases[] = {
      {"cff-subr-tree-2.otf", false, true, 2049, true},  // a move and 4 * 2^9 lines
      {"cff-subr-tree-6.otf", false, false, 0, true},    // 40 million lines
      {"cff-subr-tree-8.otf", false, false, 0, true},    // 537 million lines, 7.5 GB of vertices
      {"cff-subr-tree-30.otf", false, false, 0, true},   // 8 * 10^13 lines
      {"cff-points-past-int.otf", false, false, 0, true},
      {"cff-heavy-glyph.otf", false, true, 98305, true},  // a move and 4^6 * 24 lines
      // 254 points and the closing line each
      {"glyf-composite-64.ttf", false, true, 64 * 255, true},
      // 4,095 parts, each appended by copying all before
      {"glyf-composite-4095.ttf", false, false, 0, true},
      // 2^20 records of a missing glyph, walked on every use.
      {"glyf-composite-missing.ttf", false, false, 0, true},
      // Sound alone; 400 of them copy 1.6 billion vertices.
      {"glyf-composite-copies.ttf", true, false, 1280 * 4, true},
      // Sound alone; 400 of them run 520 million operators.
      {"cff-busy-glyph.otf", true, false, 4, true},
      // Sound alone; 400 of them walk 600 MB of private dictionary.
      {"cff-cid-private.otf", true, false, 4, true},
      // The set-up would walk 4 GB of dictionaries.
      {"cff-cid-dicts.otf", false, false, 0, true, false},
      // Every kerning call searches 2^20 subtables: drawn unkerned.
      {"gpos-shared-ranges.ttf", true, true, 4, false},
      {"gpos-shared-glyphs.ttf", true, true, 4, false},
  };
  std::vector<HostileFont> out;
  for (const auto& c : kCases)
    out.push_back({SourcePath(std::string("tests/core/data/hostile-fonts/") + c.file),
                   c.longText ? kLong : "AA", c.accepted, c.vertices, c.kerning, c.setUp});
  return out;
}

}  // namespace dvk::test
