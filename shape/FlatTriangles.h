// How many triangles an outline gives at least, counted before the distance
// field and the extrusion are built, so that a mask over the triangle budget
// is refused early.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// The triangles a flat extrusion of polys makes: each ring is scaled to
// integers and cleaned as the extrusion does it, and a ring of n >= 3 points
// gives 2n wall triangles and n - 2 in each cap. Hole bridges and inset
// levels only add to that.
uint64_t FlatTriangleCount(const std::vector<Poly>& polys);

}  // namespace dvk
