// Triangulation of the flat cap between consecutive inset levels.
#pragma once
#include <cstdint>
#include <vector>

#include "shape/ExtrudeRails.h"
#include "shape/Triangulator.h"

namespace dvk {

// Nests rings even-odd and triangulates each group (outer ring and its holes)
// with earcut, appending rail-index triangles to faceTris, counter-clockwise
// seen from +z. Triangles with a repeated rail index or zero area are dropped. Every point
// of rings must be in rail.pointMap. earcut is scratch reused across calls.
void TriangulateBand(const std::vector<const Path64*>& rings, const Rail& rail, Earcut& earcut,
                     std::vector<uint32_t>& faceTris);

}  // namespace dvk
