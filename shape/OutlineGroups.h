// The union of outline rings taken group by group. Clipper's union slows with
// the loops it closes times the points it holds: wavy outlines (thousands of
// turns per ring) in several glyphs take minutes in one call, which nothing
// can stop midway. Rings whose boxes are split by a straight gap cannot
// affect each other, so such outlines are united group by group, with the
// cancel flag checked in between and each group's work bounded.
#pragma once
#include <vector>

#include "core/MeshData.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

enum class GroupUnion { Done, Cancelled, TooDetailed };

// Unites rings by the non-zero rule into polys, as UnionNonZero. Inputs with
// no wavy ring take one call, unchanged; otherwise group by group, refusing a
// group whose estimated work (its local minima times its points) is over the
// bound, and stopping once options.cancel is set.
GroupUnion UnionInGroups(const std::vector<Ring>& rings, const ShapeOptions& options,
                         std::vector<Poly>& polys);

}  // namespace dvk
