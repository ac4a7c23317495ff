#include "shape/FlatTriangles.h"

#include <algorithm>
#include <cmath>

#include "shape/ClipperTypes.h"
#include "shape/Extrude.h"
#include "shape/IntRing.h"

namespace dvk {
namespace {

// Points the extrusion keeps of ring: rounded, repeats and straight-through
// points removed; 0 when nothing with area is left.
uint64_t KeptPoints(const Ring& ring, double s, Path64& path) {
  if (ring.size() < 3) return 0;
  path.clear();
  for (const V2& p : ring) {
    const Point64 q{std::llround(p.x * s), std::llround(p.y * s)};
    if (path.empty() || path.back() != q) path.push_back(q);
  }
  CleanRing64(path);
  if (path.size() < 3 || SignedArea64(path) == 0.0) return 0;
  return path.size();
}

}  // namespace

uint64_t FlatTriangleCount(const std::vector<Poly>& polys) {
  const double s = IntegerScale(polys);
  uint64_t count = 0;
  Path64 path;
  auto add = [&](const Ring& ring) {
    const uint64_t n = KeptPoints(ring, s, path);
    if (n >= 3) count += 4 * n - 4;
  };
  for (const Poly& poly : polys) {
    add(poly.outer);
    for (const Ring& hole : poly.holes) add(hole);
  }
  return count;
}

}  // namespace dvk
