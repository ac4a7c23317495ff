// Triangulation of the flat cap between consecutive inset levels.
#pragma once
#include <cstdint>
#include <vector>

#include "shape/ExtrudeRails.h"
#include "shape/Triangulator.h"

namespace dvk {

// Triangulates each group of rings (an outer ring and its holes, as
// NestEvenOdd groups them) with earcut, appending rail-index triangles to
// faceTris, counter-clockwise seen from +z. Triangles with a repeated rail
// index or zero area are dropped. Every point of rings must be in
// rail.pointMap. earcut is scratch reused across calls; a band of many groups
// is cut into chunks triangulated side by side (ParallelFor), the other
// workers with scratch of their own, and the triangles come out in the order
// one pass gives them. Returns false when the triangles of some group do not
// cover it exactly (earcut gave up on part of it, or its rings cross);
// uncovered, when given, then has a 1 for each ring of such a group (one
// entry per ring; each ring is in one group).
bool TriangulateBand(const std::vector<const Path64*>& rings,
                     const std::vector<std::vector<int32_t>>& groups, const Rail& rail,
                     Earcut& earcut, std::vector<uint32_t>& faceTris,
                     std::vector<uint8_t>* uncovered = nullptr);

// As above, nesting rings even-odd first.
bool TriangulateBand(const std::vector<const Path64*>& rings, const Rail& rail, Earcut& earcut,
                     std::vector<uint32_t>& faceTris);

}  // namespace dvk
