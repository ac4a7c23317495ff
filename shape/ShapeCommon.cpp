/*
 * Closes the two ends of a build around the geometry work: measurements taken from the outline and
 * the distance field, and the checks that decide how the build ends. FinishShapeChecked is the
 * last step and tests the cancel flag, then the triangle budget, then hands over to FinishShape,
 * which compares the cap with the walls. Early exits go through FailShape, so a refused build
 * leaves no half-filled mesh behind.
 */
#include "shape/ShapeCommon.h"

#include <algorithm>
#include <cmath>

namespace dvk {

const char* const kShapeCancelled = "cancelled";
const char* const kShapeTooManyPoints = "shape is too detailed (too many outline points)";
const char* const kShapeTooManyTriangles = "shape is too detailed (too many triangles)";
const char* const kShapePartlyFilled = "part of the outline could not be filled";

Box2 OuterBounds(const std::vector<Poly>& polys) {
  Box2 box;
  bool any = false;
  for (const Poly& poly : polys) {
    for (const V2& p : poly.outer) {
      // The first point seeds the box; growing it from the zero default would pull the origin into
      // every outline.
      if (!any) {
        box = {p.x, p.y, p.x, p.y};
        any = true;
        continue;
      }
      box.minX = std::min(box.minX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxX = std::max(box.maxX, p.x);
      box.maxY = std::max(box.maxY, p.y);
    }
  }
  return box;
}

int32_t SdfResolution(double w, double h) {
  const double longer = std::max(w, h), shorter = std::min(w, h);
  // A 6 x 1 box gives 1536; 2 x 1 gives 512 and is raised to 1024; from 8 x 1 on it stays at 2048.
  const double n = 256.0 * longer / std::max(shorter, 1e-9);
  // Compared before truncation so that huge ratios cannot overflow.
  if (!(n < 2048.0)) return 2048;
  return std::clamp(int32_t(n), 1024, 2048);
}

double SdfTexel(const MeshData& out) {
  const float tx = (out.sdfRect[2] - out.sdfRect[0]) / float(std::max(out.sdfWidth, 1));
  const float ty = (out.sdfRect[3] - out.sdfRect[1]) / float(std::max(out.sdfHeight, 1));
  return double(tx + ty) / 2.0;
}

bool FiniteOptions(const ShapeOptions& options) {
  return std::isfinite(options.threshold) && std::isfinite(options.smoothing) &&
         std::isfinite(options.depth) && std::isfinite(options.bevelWidth) &&
         std::isfinite(options.minAreaPx);
}

namespace {

// Twice the front cap's area and twice the area its walls enclose, from the
// written vertices: the walls' top edges run along the outline.
void CapAndWallArea(const MeshData& out, double& cap, double& walls) {
  cap = walls = 0.0;
  for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
    const Vertex* v[3] = {&out.vertices[out.indices[t]], &out.vertices[out.indices[t + 1]],
                          &out.vertices[out.indices[t + 2]]};
    if (v[0]->region == float(kRegionFront)) {
      cap += (double(v[1]->pos[0]) - v[0]->pos[0]) * (double(v[2]->pos[1]) - v[0]->pos[1]) -
             (double(v[2]->pos[0]) - v[0]->pos[0]) * (double(v[1]->pos[1]) - v[0]->pos[1]);
    } else if (v[0]->region == float(kRegionSide)) {
      for (int k = 0; k < 3; ++k) {
        const float* p = v[k]->pos;
        const float* q = v[(k + 1) % 3]->pos;
        // Wall triangles run their top edge against the outline's direction.
        if (p[2] == 0.0f && q[2] == 0.0f) walls -= double(p[0]) * q[1] - double(q[0]) * p[1];
      }
    }
  }
}

}  // namespace

bool FinishShape(MeshData& out) {
  out.ComputeBounds();
  out.ComputeHash();
  if (out.indices.empty()) {
    out.error = "no triangles";
    return false;
  }
  double cap = 0.0, walls = 0.0;
  CapAndWallArea(out, cap, walls);
  // With walls at 2.0 a difference up to 0.002 passes. The negated test also catches NaN.
  if (!(std::fabs(cap - walls) <= 1e-3 * std::fabs(walls))) {
    out.error = kShapePartlyFilled;
  }
  return true;
}

bool FailShape(MeshData& out, const char* reason) {
  // reason is read after the reset, so it must not point into out.
  out = MeshData();
  out.error = reason;
  return false;
}

bool ShapeCancelled(const ShapeOptions& options) {
  // Relaxed order is enough because no other data is read on the strength of the flag.
  return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

bool FinishShapeChecked(const ShapeOptions& options, MeshData& out) {
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  // A negative budget counts as 0 instead of wrapping to a huge unsigned number.
  if (out.indices.size() / 3 > uint64_t(std::max<int64_t>(options.maxTriangles, 0)))
    return FailShape(out, kShapeTooManyTriangles);
  return FinishShape(out);
}

}  // namespace dvk
