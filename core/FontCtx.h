// One face of a TrueType or OpenType font, read through stb_truetype. The
// font bytes are borrowed: they must outlive the context and are only read.
// stb_truetype trusts its input: every table it follows is checked first
// (FontCheck), so a damaged font fails Init or gives a glyph no outline, and
// it allocates only what the checks have bounded.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/FontCheck.h"

struct stbtt_fontinfo;

namespace dvk {

// One step of a glyph outline, in font units, y up.
struct GlyphVertex {
  enum Type : uint8_t { kMove = 1, kLine = 2, kQuad = 3, kCubic = 4 };
  Type type = kMove;
  double x = 0.0, y = 0.0;    // end point
  double cx = 0.0, cy = 0.0;  // control point (kQuad), first control (kCubic)
  double cx1 = 0.0, cy1 = 0.0;  // second control point (kCubic)
};

struct FontCtx {
  std::unique_ptr<stbtt_fontinfo> info;
  // From the hhea table, in font units; a positive descender is read negated.
  int16_t ascender = 0;
  int16_t descender = 0;
  int16_t lineGap = 0;
  // Glyphs in the face (maxp); glyph indices run from 0 to glyphCount - 1.
  int glyphCount = 0;
  FontTables tables;
  // Glyph outlines checked so far; one context is used by one thread at a time.
  mutable std::vector<GlyphFacts> glyphFacts;

  FontCtx();
  FontCtx(FontCtx&&) noexcept;
  FontCtx& operator=(FontCtx&&) noexcept;
  ~FontCtx();

  // Sets up face faceIndex (>= 0) of the font at data. A faceIndex past the
  // faces of a collection falls back to face 0. Fails on null data, fewer than
  // 64 bytes, a face outside the data, tables that fail the checks, a font
  // stb_truetype cannot set up, or a descender not below the ascender.
  bool Init(const uint8_t* data, uint64_t size, int faceIndex);

  // The calls below need a successful Init. A glyph outside 0..glyphCount-1
  // has no advance or kerning, and GlyphShape refuses it.
  // Glyph index of a code point; 0 when the font has none or maps it past its glyphs.
  int FindGlyph(uint32_t codepoint) const;
  // Advance width in font units.
  int Advance(int glyph) const;
  // Pair kerning adjustment in font units (GPOS pairs, else the kern table);
  // 0 throughout for a font whose kerning the checks left out as too costly.
  int Kerning(int glyph1, int glyph2) const;
  // Replaces outline with the glyph's contours; empty when it has none. False,
  // with outline empty, when the glyph's outline is damaged or would cost far
  // more time or memory than any real glyph. With workLeft, the steps the
  // library takes for the outline are taken from it, and a glyph that needs
  // more than is left is refused before the library runs.
  bool GlyphShape(int glyph, std::vector<GlyphVertex>& outline, uint64_t* workLeft = nullptr) const;
};

}  // namespace dvk
