#include "shape/ShapeCommon.h"

#include <algorithm>
#include <cmath>

namespace dvk {

const char* const kShapeCancelled = "cancelled";
const char* const kShapeTooManyPoints = "shape is too detailed (too many outline points)";
const char* const kShapeTooManyTriangles = "shape is too detailed (too many triangles)";

Box2 OuterBounds(const std::vector<Poly>& polys) {
  Box2 box;
  bool any = false;
  for (const Poly& poly : polys) {
    for (const V2& p : poly.outer) {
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

bool FinishShape(MeshData& out) {
  out.ComputeBounds();
  out.ComputeHash();
  if (out.indices.empty()) {
    out.error = "no triangles";
    return false;
  }
  return true;
}

bool FailShape(MeshData& out, const char* reason) {
  out = MeshData();
  out.error = reason;
  return false;
}

bool ShapeCancelled(const ShapeOptions& options) {
  return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

bool FinishShapeChecked(const ShapeOptions& options, MeshData& out) {
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  if (out.indices.size() / 3 > uint64_t(std::max<int64_t>(options.maxTriangles, 0)))
    return FailShape(out, kShapeTooManyTriangles);
  return FinishShape(out);
}

}  // namespace dvk
