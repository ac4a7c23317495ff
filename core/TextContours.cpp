/*
 * Turns a string into outline rings in two stages. LayOut first gives each code point but a line
 * break a font, a glyph and a pen position, and measures the lines, because alignment needs the
 * full width before a glyph can be placed. BuildTextContours then reads each outline and has
 * Flatten append its rings. The vertex, point and work budgets run across the whole text, and one
 * failing glyph discards all rings.
 */
#include "core/TextContours.h"

#include <algorithm>
#include <cmath>

#include "core/FontCtx.h"
#include "core/TextDecode.h"
#include "core/TextFlatten.h"

namespace dvk {
namespace {

// One placed glyph.
struct Item {
  const FontCtx* font = nullptr;
  int glyph = 0;
  double x = 0.0;  // pen position, text units
};

struct Line {
  std::vector<Item> items;
  double width = 0.0;
};

// Each font is scaled by its own height, so both share one text unit: ascender 800 and descender
// -200 give 1/1000.
double UnitScale(const FontCtx& font) { return 1.0 / (double(font.ascender) - font.descender); }

std::vector<Line> LayOut(const std::vector<uint32_t>& codepoints, const FontCtx& primary,
                         const FontCtx* fallback, float letterSpacing) {
  std::vector<Line> lines(1);
  double pen = 0.0;
  const FontCtx* prevFont = nullptr;  // none at the start of a line
  int prevGlyph = 0;
  for (uint32_t c : codepoints) {
    Line& line = lines.back();
    if (c == '\n') {
      line.width = pen;
      lines.emplace_back();
      pen = 0.0;
      prevFont = nullptr;
      continue;
    }
    const FontCtx* font = &primary;
    int glyph = primary.FindGlyph(c);
    // Glyph 0 means not found. If the fallback lacks the character too, the primary font's glyph 0
    // is laid out.
    if (glyph == 0 && fallback != nullptr) {
      if (int g = fallback->FindGlyph(c)) {
        font = fallback;
        glyph = g;
      }
    }
    const double s = UnitScale(*font);
    // Glyph numbers count only within their own font, so a pair across two fonts gets no kerning.
    if (prevFont == font) pen += font->Kerning(prevGlyph, glyph) * s;
    line.items.push_back({font, glyph, pen});
    // Advance 500 at scale 1/1000 with letterSpacing 0.4 moves the pen by 0.5 + 0.1 = 0.6. The
    // spacing after the last glyph counts in the line's width too.
    pen += font->Advance(glyph) * s + 0.25 * double(letterSpacing);
    prevFont = font;
    prevGlyph = glyph;
  }
  lines.back().width = pen;
  return lines;
}

}  // namespace

bool BuildTextContours(const uint8_t* fontData, uint64_t fontSize, const uint8_t* fallbackData,
                       uint64_t fallbackSize, const std::string& text, float letterSpacing,
                       float lineSpacing, int align, std::vector<Ring>& rings, std::string& error,
                       int faceIndex) {
  rings.clear();
  // A non-finite spacing would turn every point into NaN or infinity.
  if (!std::isfinite(letterSpacing)) letterSpacing = 0.0f;
  if (!std::isfinite(lineSpacing)) lineSpacing = 0.0f;
  FontCtx primary;
  if (!primary.Init(fontData, fontSize, faceIndex)) {
    error = "font cannot be read";
    return false;
  }
  FontCtx fallbackCtx;
  const FontCtx* fallback = nullptr;
  if (fallbackData != nullptr && fallbackCtx.Init(fallbackData, fallbackSize, 0)) fallback = &fallbackCtx;

  std::vector<uint32_t> codepoints = DecodeText(text);
  if (codepoints.size() > size_t(kMaxTextCodepoints)) codepoints.resize(kMaxTextCodepoints);
  const std::vector<Line> lines = LayOut(codepoints, primary, fallback, letterSpacing);

  const double em = double(primary.ascender) - primary.descender;
  // lineSpacing 0.5 with no line gap gives 0.6 + 0.4 = 1.0.
  const double lineHeight =
      (0.6 + 0.8 * std::max(double(lineSpacing), 0.0)) * (1.0 + primary.lineGap / em);
  const double tol = em / 1500.0;
  std::vector<GlyphVertex> outline;
  size_t verticesLeft = kMaxTextPoints, pointsLeft = kMaxTextPoints;
  uint64_t workLeft = kMaxTextWork;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const double dx = align == 1 ? 0.0 : align == 2 ? -line.width : -line.width / 2;
    const double dy = -double(i) * lineHeight;
    for (const Item& item : line.items) {
      bool read = item.font->GlyphShape(item.glyph, outline, &workLeft) &&
                  outline.size() <= verticesLeft;
      if (read && !outline.empty()) {
        verticesLeft -= outline.size();
        read = Flatten(outline, UnitScale(*item.font), item.x + dx, dy, tol, rings, pointsLeft);
      }
      if (!read) {
        // The swap also frees the memory, which clear() would keep.
        std::vector<Ring>().swap(rings);
        error = "font cannot be read";
        return false;
      }
    }
  }
  if (rings.empty()) {
    error = "no visible characters";
    return false;
  }
  return true;
}

}  // namespace dvk
