// Typed text to outline rings in one font, with a second font filling in
// missing glyphs: decoding, line layout with kerning and spacing, flattening.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Most code points laid out, line breaks included; the rest is ignored.
constexpr int kMaxTextCodepoints = 400;

// Most outline vertices one layout reads from its fonts, and most points it
// flattens them to: ten times what one shape may hold, so a real text never
// reaches it, while glyphs each within their own bound cannot add up to
// minutes of work or the memory cap.
constexpr size_t kMaxTextPoints = size_t(1) << 22;

// Most steps the library may take building the outlines of one layout
// (vertices written and copied, composite records read, charstring operators
// run): a glyph it rebuilds for every use cannot add up to seconds.
constexpr uint64_t kMaxTextWork = uint64_t(1) << 23;

// Lays out text (UTF-8, see DecodeText) and writes the rings of every glyph,
// by line, glyph and contour, in text units: one unit is the full height
// (ascent - descent) of the glyph's font, y up, first baseline at y = 0.
// letterSpacing adds 0.25 * letterSpacing after every glyph; line height is
// (0.6 + 0.8 * max(lineSpacing, 0)) * (1 + lineGap / (ascent - descent)) of the
// primary font; a non-finite spacing counts as 0. align: 1 left, 2 right,
// anything else centred.
// fallbackData (face 0) supplies glyphs the font lacks; null for none, and one
// that cannot be read is silently not used. faceIndex past a collection's
// faces uses face 0.
// rings is emptied first. On failure returns false with error set to
// "font cannot be read" (also when a glyph of the text has a damaged outline,
// or one that would cost far more time or memory than any real glyph, or
// when the text's glyphs together pass kMaxTextPoints or kMaxTextWork)
// or "no visible characters"; error is untouched on success.
// Pure: several calls may run at once with their own outputs.
bool BuildTextContours(const uint8_t* fontData, uint64_t fontSize, const uint8_t* fallbackData,
                       uint64_t fallbackSize, const std::string& text, float letterSpacing,
                       float lineSpacing, int align, std::vector<Ring>& rings, std::string& error,
                       int faceIndex = 0);

}  // namespace dvk
