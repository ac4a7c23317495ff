// Damaged copies of real fonts, one fault each, for the font reader's tests:
// cut files, offsets and counts past their tables, bad loca, cmap, hmtx,
// glyph, GPOS and CFF structures. Every one must give "font cannot be read".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk::test {

struct DamagedFont {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The text every damaged font is laid out with: it reaches the glyphs, the
// kerning and the composite glyph the cases damage.
extern const char* const kDamagedFontText;

// From a built-in TrueType font (glyf, GPOS) and, when the system has it, the
// CFF font /usr/share/fonts/opentype/urw-base35/C059-Bold.otf.
std::vector<DamagedFont> DamagedFonts();

// A sound font whose one glyph, "A", or whose kerning costs the font reader
// far more than any real font (tests/core/data/make_hostile_fonts.py), or a
// modest one of the same making. text: "AA", or 400 letters where the cost
// comes from repeating the glyph or the kerning call; accepted: whether that
// text is laid out; vertices: "A"'s outline size when the glyph is accepted
// alone (0 when it is refused); kerning: whether the font keeps its kerning;
// setUp: whether the font can be set up at all.
struct HostileFont {
  std::string path;
  std::string text;
  bool accepted = false;
  size_t vertices = 0;
  bool kerning = true;
  bool setUp = true;
};

std::vector<HostileFont> HostileFonts();

}  // namespace dvk::test
