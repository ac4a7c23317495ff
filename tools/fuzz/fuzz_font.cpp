// Font bytes as the import helper's text mode gets them: a few layouts with
// the built-in fallback, then every outline, advance and kerning pair of the
// first glyphs directly, so glyphs no character maps to are reached too.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FontCtx.h"
#include "core/FontSet.h"
#include "core/TextContours.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kTexts[] = {"AVAVA To", "\xC3\xA9 fi\\n\xE1\xBB\x87 \xE2\x82\xAC", "0123456789"};
  std::vector<dvk::Ring> rings;
  std::string error;
  for (int face = 0; face < 2; ++face) {
    for (const char* text : kTexts) {
      dvk::BuildTextContours(data, size, dvk::kFonts[0].data, dvk::kFonts[0].size, text, 1.0f,
                             0.5f, 0, rings, error, face);
    }
  }
  dvk::FontCtx font;
  if (!font.Init(data, size, 0)) return 0;
  const int glyphs = font.glyphCount < 48 ? font.glyphCount : 48;
  std::vector<dvk::GlyphVertex> outline;
  for (int g = 0; g < glyphs; ++g) {
    font.GlyphShape(g, outline);
    font.Advance(g);
    for (int h = 0; h < 8 && h < glyphs; ++h) font.Kerning(g, h);
  }
  for (uint32_t c = 0; c < 0x180; ++c) font.FindGlyph(c);
  font.FindGlyph(0x1F600);
  return 0;
}
