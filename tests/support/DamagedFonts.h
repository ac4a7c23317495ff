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

// A sound font whose one glyph, "A", costs the outline reader far more than
// any real glyph (tests/core/data/make_hostile_fonts.py), or a modest one of
// the same making. vertices: the outline's size when it is accepted.
struct HostileFont {
  std::string path;
  bool accepted = false;
  size_t vertices = 0;
};

std::vector<HostileFont> HostileFonts();

}  // namespace dvk::test
