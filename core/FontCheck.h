// Checks, before stb_truetype follows them, the font tables it reads without
// bounds: table sizes, the character map it picks, horizontal metrics, loca,
// kern and GPOS pair kerning, and each glyf outline before it is fetched.
// A font that passes can be read by the library without reading outside the
// tables or recursing without end. The CFF table is checked next to the
// library's own reader (FontCtx.cpp).
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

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
};

// What a glyph outline costs the library, once checked.
struct GlyphFacts {
  int8_t state = 0;  // 0 not checked, 1 sound, -1 damaged, 2 being checked
  uint8_t height = 0;  // component nesting below this glyph
  uint32_t visits = 0;  // glyphs the library parses for it, itself included
  uint32_t vertices = 0;  // outline vertices it allocates at most
  uint16_t reach = 0;  // largest absolute coordinate of its outline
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

}  // namespace dvk
