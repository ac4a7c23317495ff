// Shared checks for the triangulator tests: run a polygon, verify indices,
// winding and covered area.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "shape/Triangulator.h"

namespace dvk::test {

using TriPoint = std::array<double, 2>;
using TriRing = std::vector<TriPoint>;
using TriPolygon = std::vector<TriRing>;

// Sums one signed trapezoid per edge, with j trailing i by one so that the closing edge comes
// first. Counter-clockwise rings come out positive: the unit square from (0,0) gives a sum of 2
// and an area of 1. For an empty ring size() - 1 wraps round, but the loop never runs.
inline double RingArea(const TriRing& ring) {
  double sum = 0.0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += (ring[j][0] - ring[i][0]) * (ring[i][1] + ring[j][1]);
  return ring.empty() ? 0.0 : 0.5 * sum;
}

// Area of a valid polygon: the outer ring less its holes, any winding.
inline double PolygonArea(const TriPolygon& polygon) {
  if (polygon.empty()) return 0.0;
  double area = std::abs(RingArea(polygon[0]));
  for (size_t r = 1; r < polygon.size(); ++r) area -= std::abs(RingArea(polygon[r]));
  return area;
}

struct TriResult {
  size_t triangles = 0;
  bool indicesValid = true;
  size_t clockwise = 0;  // triangles with signed area <= 0
  double area = 0.0;     // summed signed triangle area
};

inline TriResult Triangulate(Earcut& earcut, const TriPolygon& polygon) {
  earcut(polygon);
  std::vector<TriPoint> flat;
  // Indices count points through all rings in order, outer ring first, so the same flattening
  // turns an index back into its point.
  for (const TriRing& ring : polygon) flat.insert(flat.end(), ring.begin(), ring.end());
  TriResult r;
  // A count that is no multiple of 3 skips the loop and leaves area at 0; an index out of range
  // stops it with a partial sum.
  r.indicesValid = earcut.indices.size() % 3 == 0;
  r.triangles = earcut.indices.size() / 3;
  for (size_t t = 0; t < r.triangles && r.indicesValid; ++t) {
    const unsigned int* ix = &earcut.indices[3 * t];
    if (ix[0] >= flat.size() || ix[1] >= flat.size() || ix[2] >= flat.size()) {
      r.indicesValid = false;
      break;
    }
    const TriPoint &a = flat[ix[0]], &b = flat[ix[1]], &c = flat[ix[2]];
    const double area = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    // Written as a negation so that a NaN area counts too.
    if (!(area > 0.0)) ++r.clockwise;
    r.area += area;
  }
  return r;
}

inline TriResult Triangulate(const TriPolygon& polygon, bool blockIndex = true) {
  Earcut earcut;
  earcut.useBlockIndex = blockIndex;
  return Triangulate(earcut, polygon);
}

inline double RelativeAreaError(const TriResult& r, const TriPolygon& polygon) {
  const double want = PolygonArea(polygon);
  // The floor keeps the division defined when the expected area is 0.
  return std::abs(r.area - want) / std::max(std::abs(want), 1e-300);
}

}  // namespace dvk::test
