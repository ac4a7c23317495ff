// Stepped extrusion: flat outline polygons to a closed mesh whose caps carry
// inset rings, so the renderer can raise any bevel from the cap vertices'
// inset distance and outward direction without a rebuild.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Appends to out a front cap (z 0), a back cap (z -max(depth, 1e-4)) and side
// walls of polys (outer rings with holes, shape units), and returns the
// number of inset levels built, also stored in out.bevelSteps. Cap vertices
// carry tan = (inset distance, outward direction x, y, 1); the deepest inset
// is bevel. texel is the resolution unit that spaces the levels; maxVertices
// bounds their count. out.uvTransform is set to the uv arguments; no other
// field besides vertices, indices, bevelSteps and the note below is touched. Each Poly's
// outer ring fills and its holes cut, whatever their direction; rings that
// cross or touch are united first, and points where the result touches
// itself are parted, so walls and caps stay manifold. Rings of fewer than 3
// points or zero area are dropped; with nothing left the mesh gets no
// vertices and no indices. Every level lies strictly inside the one before
// it; where one cannot, the levels end there and the cap stays flat inside.
// A cap that still would not close over the walls is built flat; should
// even that fail, out.error gets the note "part of the outline could not be
// filled". Once *cancel is set (null: never) the build stops at its next
// step and writes nothing; the caller checks the flag.
// The scale from shape units to the extrusion's integer grid: the largest
// power of two that keeps every coordinate of polys within +-2^24, so that
// every integer point converts to float exactly.
double IntegerScale(const std::vector<Poly>& polys);
// The same for coordinates no larger than largest in magnitude.
double IntegerScaleFor(double largest);

int32_t ExtrudeBeveled(const std::vector<Poly>& polys, float depth, float uvOffsetX,
                       float uvOffsetY, float uvScaleX, float uvScaleY, float wallInset,
                       double bevel, double texel, uint64_t maxVertices, MeshData& out,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace dvk
