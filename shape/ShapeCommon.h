// Steps the two shape builders share.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

// The extrusion's vertex budget.
constexpr uint64_t kShapeMaxVertices = 250000;

struct Box2 {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// Bounding box of the outer rings' points; all zero when there are none.
Box2 OuterBounds(const std::vector<Poly>& polys);

// Distance-field resolution of the longer side for a box of these sides.
int32_t SdfResolution(double w, double h);

// Mean distance-field cell size of out, from its rectangle and grid.
double SdfTexel(const MeshData& out);

// True when every float of options is finite.
bool FiniteOptions(const ShapeOptions& options);

// Bounds and hash; false with "no triangles" when the mesh has no index.
// When the front cap does not cover what the walls enclose (part of the
// outline could not be capped), out.error carries a note while the result
// is still true.
bool FinishShape(MeshData& out);

// Resets out to a default record carrying only reason.
bool FailShape(MeshData& out, const char* reason);

// True once the build's cancel flag is set.
bool ShapeCancelled(const ShapeOptions& options);

// FinishShape, after the cancel flag and the triangle budget.
bool FinishShapeChecked(const ShapeOptions& options, MeshData& out);

}  // namespace dvk
