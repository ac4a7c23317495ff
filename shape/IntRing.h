// Integer rings for the stepped extrusion: exact clean-up, even-odd nesting,
// the signed area every integer step uses, and hashing for the point map.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk {

// Signed area, positive for a counter-clockwise ring with y up; 0 for an
// empty ring. Computed in double from the shoelace sum.
double SignedArea64(const Path64& ring);

struct Box64 {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The bounding box of a ring's points; the ring must not be empty.
Box64 BoxOf64(const Path64& ring);

// Removes repeated points, straight-through points and spike tips until a
// pass removes nothing; a closing duplicate of the first point goes first so
// that one copy stays. Leaves the ring empty when fewer than 3 points remain.
// Every int64 coordinate is handled exactly (128-bit products).
void CleanRing64(Path64& ring);

// Even-odd nesting. depth[i] is the number of rings around ring i; each group
// is an outer ring (even depth) followed by its direct holes in input order.
// Every ring must have at least 3 points; rings of equal area never nest.
void NestEvenOdd(const std::vector<const Path64*>& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups);
void NestEvenOdd(const Paths64& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups);

// Hash and equality of the point map; usable as unordered_map parameters.
struct P64Hash {
  uint64_t operator()(const Point64& p) const noexcept;
};
struct P64Eq {
  bool operator()(const Point64& a, const Point64& b) const noexcept { return a == b; }
};

// Point to rail index. Keep max_load_factor at 1.0 (the default).
using PointMap64 = std::unordered_map<Point64, uint32_t, P64Hash, P64Eq>;

}  // namespace dvk
