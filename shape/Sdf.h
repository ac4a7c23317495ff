// The signed distance field every shape carries: half-float distances of its
// outline over a box of the shape's plane, stored in MeshData.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Builds the field of polys over the box (minX, minY)..(maxX, maxY) with N
// texels on the longer side (at least 8 on either side; texels need not be
// square) and sets sdfWidth, sdfHeight, sdfRect, sdfRange, strokeHalfWidth,
// sdf and hasSdf of out. Distances are in shape units, positive inside,
// exact point-to-segment distances near the outline, clamped to +-range;
// row 0 of out.sdf is the lowest y. bevelWidth above 0 is the range;
// otherwise the range is derived from the estimated stroke half width and is
// at least 4 mean texels. A box that is empty or not finite leaves out
// without a field (hasSdf false, sdf empty). N below 8 counts as 8.
// alongside, when set, is called once on this thread, after every field of
// out but sdf and hasSdf is final, while the distances are measured on
// another: it may read those fields and write any other, never sdf or
// hasSdf. Exceptions of either reach the caller once both are done.
void BuildSdfFromPolys(const std::vector<Poly>& polys, double minX, double minY, double maxX,
                       double maxY, int32_t N, float bevelWidth, MeshData& out,
                       const std::function<void()>& alongside = {});

}  // namespace dvk
