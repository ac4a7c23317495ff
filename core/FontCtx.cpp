#include "core/FontCtx.h"

// The only user of stb_truetype: its functions stay local to this file, so no
// other library compiling it can clash at link time.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace dvk {
namespace {

uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool IsCollection(const uint8_t* data) {
  return data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f';
}

// stb_truetype reads a collection's offset table without knowing the size:
// refuse face indices whose table entry lies outside the data.
bool FaceEntryInside(const uint8_t* data, uint64_t size, int faceIndex) {
  if (!IsCollection(data)) return true;
  const uint64_t numFaces = ReadU32(data + 8);
  if (uint64_t(faceIndex) >= numFaces) return true;  // stb answers -1 itself
  return 12 + 4 * (uint64_t(faceIndex) + 1) <= size;
}

// stb_truetype trusts the table directory: a truncated or cut file would make
// it read past the data. Every table the directory names must lie inside it.
bool TablesInside(const uint8_t* data, uint64_t size, uint64_t offset) {
  if (offset + 12 > size) return false;
  const uint64_t numTables = (uint32_t(data[offset + 4]) << 8) | data[offset + 5];
  if (offset + 12 + 16 * numTables > size) return false;
  for (uint64_t t = 0; t < numTables; ++t) {
    const uint8_t* rec = data + offset + 12 + 16 * t;
    if (uint64_t(ReadU32(rec + 8)) + ReadU32(rec + 12) > size) return false;
  }
  return true;
}

int FaceOffset(const uint8_t* data, uint64_t size, int faceIndex) {
  if (faceIndex < 0 || !FaceEntryInside(data, size, faceIndex)) return -1;
  return stbtt_GetFontOffsetForIndex(data, faceIndex);
}

}  // namespace

FontCtx::FontCtx() = default;
FontCtx::FontCtx(FontCtx&&) noexcept = default;
FontCtx& FontCtx::operator=(FontCtx&&) noexcept = default;
FontCtx::~FontCtx() = default;

bool FontCtx::Init(const uint8_t* data, uint64_t size, int faceIndex) {
  info.reset();
  if (data == nullptr || size < 64) return false;
  int offset = FaceOffset(data, size, faceIndex);
  if (offset < 0 && faceIndex != 0) offset = FaceOffset(data, size, 0);
  if (offset < 0 || uint64_t(offset) >= size) return false;
  if (!TablesInside(data, size, uint64_t(offset))) return false;
  auto fi = std::make_unique<stbtt_fontinfo>();
  if (!stbtt_InitFont(fi.get(), data, offset)) return false;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(fi.get(), &ascent, &descent, &gap);
  // The descender lies below the baseline by definition; some fonts (Coiny
  // among the built-in ones) store it positive, which would double their size.
  if (descent > 0) descent = -descent;
  if (descent >= ascent) return false;
  ascender = int16_t(ascent);
  descender = int16_t(descent);
  lineGap = int16_t(gap);
  info = std::move(fi);
  return true;
}

int FontCtx::FindGlyph(uint32_t codepoint) const {
  if (codepoint > 0x10FFFF) return 0;
  return stbtt_FindGlyphIndex(info.get(), int(codepoint));
}

int FontCtx::Advance(int glyph) const {
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(info.get(), glyph, &advance, &lsb);
  return advance;
}

int FontCtx::Kerning(int glyph1, int glyph2) const {
  return stbtt_GetGlyphKernAdvance(info.get(), glyph1, glyph2);
}

void FontCtx::GlyphShape(int glyph, std::vector<GlyphVertex>& outline) const {
  outline.clear();
  stbtt_vertex* v = nullptr;
  const int n = stbtt_GetGlyphShape(info.get(), glyph, &v);
  outline.reserve(size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    GlyphVertex g;
    g.type = GlyphVertex::Type(v[i].type);
    g.x = v[i].x;
    g.y = v[i].y;
    g.cx = v[i].cx;
    g.cy = v[i].cy;
    g.cx1 = v[i].cx1;
    g.cy1 = v[i].cy1;
    outline.push_back(g);
  }
  stbtt_FreeShape(info.get(), v);
}

}  // namespace dvk
