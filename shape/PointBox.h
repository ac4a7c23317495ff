// The bounding box of a ring's points, for the double and the integer ring
// types alike.
#pragma once
#include <algorithm>

namespace dvk {

// Box has minX, minY, maxX, maxY of the points' coordinate type; the ring
// must not be empty.
template <class Box, class Ring>
Box PointBox(const Ring& ring) {
  Box b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (const auto& p : ring) {
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

}  // namespace dvk
