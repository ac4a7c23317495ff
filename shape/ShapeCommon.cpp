#include "shape/ShapeCommon.h"

#include <algorithm>
#include <cmath>

namespace dvk {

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

}  // namespace dvk
