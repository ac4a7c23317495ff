// Checks, before stb_truetype follows them, the font tables it reads without
// bounds: table sizes, the character map it picks, horizontal metrics, loca,
// kern and GPOS pair kerning, and each glyf outline or CFF charstring before
// it is fetched. A font that passes can be read by the library without
// reading outside the tables, recursing without end, drawing points past its
// 16-bit vertices, or spending more than a bounded time and memory on one
// glyph or one kerning call; kerning that would cost more is left out. The
// layout tables are checked in FontCheckTables.cpp, the CFF table's structure
// next to the library's own reader (FontCtx.cpp).
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

// Pair kerning: the entries the check reads (lookups, subtables, coverage
// ranges, pair sets), and the steps one kerning call of the library may take;
// a layout makes up to some hundreds of calls. Real fonts stay far below both.
constexpr uint64_t kMaxKernWalk = uint64_t(1) << 20;
constexpr uint64_t kMaxKernCallSteps = uint64_t(1) << 16;

// One table as the library finds it: the first directory record with the tag.
// offset 0 means absent, as the library sees it.
struct FontTable {
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct FontTables {
  const uint8_t* data = nullptr;
  FontTable cmap, loca, head, glyf, hhea, hmtx, kern, gpos, maxp, cff;
  int numGlyphs = 0;
  int locaFormat = 0;  // 0 short offsets, 1 long
  // False when the library's pair kerning would cost far more per call than
  // in any real font: the font is then laid out without kerning.
  bool kerning = true;
  uint32_t kernWalk = 0;  // GPOS entries the check read, up to where it stopped
  uint32_t kernCallSteps = 0;  // steps of one kerning call, as far as counted
};

// What a glyph outline costs the library, once checked.
struct GlyphFacts {
  int8_t state = 0;  // 0 not checked, 1 sound, -1 damaged, 2 being checked
  uint8_t height = 0;  // component nesting below this glyph
  uint16_t reach = 0;  // largest absolute coordinate of its outline
  uint32_t visits = 0;  // glyphs the library parses for it, itself included
  uint32_t vertices = 0;  // outline vertices it allocates at most (CFF: exactly)
  // Steps it takes to build the outline: glyf vertices written and copied,
  // CFF operators and operands run.
  uint32_t work = 0;
};

// Bytes as the library keeps them for a CFF font; null and 0 when absent.
struct CffBytes {
  const uint8_t* p = nullptr;
  uint64_t size = 0;
};

// What the library runs for one CFF glyph: the CharStrings INDEX and the
// global and local subroutine INDEXes (for a CID font, the local ones of the
// glyph's font dictionary).
struct CffGlyphCode {
  CffBytes charstrings, globalSubrs, localSubrs;
  // Entries and bytes the library reads to find the local subroutines, at
  // the first local call of each run (a CID font's FDSelect and dictionaries).
  uint64_t lookupWalk = 0;
};

// Checks the table directory entries and the tables the library reads when it
// sets up the face at faceOffset and when it maps code points, reads advances
// and pair kerning. The directory itself must already lie inside the data.
// Fills tables; false for a font the library must not read.
bool CheckFontTables(const uint8_t* data, uint64_t size, uint64_t faceOffset, FontTables& tables);

// Checks the glyf outline of glyph (and, for a composite, of its parts) as the
// library will parse it. facts holds the results per glyph (sized on first use)
// so each glyph is checked once. Only for fonts with a glyf table.
bool CheckGlyph(const FontTables& tables, int glyph, std::vector<GlyphFacts>& facts);

// Runs the charstring of glyph as the library will, counting its work and
// vertices and following its points. False when it costs more than any real
// glyph by far or draws a point outside the 16-bit range; else fills
// f.vertices with what the library will allocate (0 when it gives up on the
// charstring itself) and sets f.state to 1.
bool CheckCharstring(const CffGlyphCode& code, int glyph, GlyphFacts& f);

}  // namespace dvk
