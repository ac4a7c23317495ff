// Glyph outlines of lines and curves to closed rings.
#pragma once
#include <cstddef>
#include <vector>

#include "core/FontCtx.h"
#include "core/MeshData.h"

namespace dvk {

// Appends the rings of one glyph outline to rings, in the font's own contour
// direction. Each point (x, y) in font units lands at (x * scale + dx,
// y * scale + dy). A quadratic curve is cut into n pieces, n from the curve's
// bend measured against tol (font units), clamped to 2..24; a cubic to 2..32.
// Rings under 3 points are dropped, and a last point equal to the first
// (within 1e-9) is removed.
// pointsLeft is lowered by every point made; false, with rings holding part
// of the glyph, as soon as the glyph needs more points than pointsLeft.
bool Flatten(const std::vector<GlyphVertex>& outline, double scale, double dx, double dy,
             double tol, std::vector<Ring>& rings, size_t& pointsLeft);

}  // namespace dvk
