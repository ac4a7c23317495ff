/*
 * Filters outlines ahead of an inset by discarding outer rings too small to survive it. Even-odd
 * nesting gathers each outer ring with its direct holes, a bound on the outer ring alone decides,
 * and the group stays or goes as one. Too few discards, a ring under 3 points or a distance that
 * is not positive hands the source back whole.
 */
#include "shape/InsetReach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shape/IntRing.h"

namespace dvk {

namespace {

constexpr double kPi = 3.141592653589793;

// The largest disc an outer ring can hold: bounded by its area and its box.
double DiscBound(const Path64& ring) {
  int64_t minX = ring[0].x, maxX = ring[0].x, minY = ring[0].y, maxY = ring[0].y;
  for (const Point64& p : ring) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double side = std::min(double(maxX) - double(minX), double(maxY) - double(minY));
  // A 10 by 40 rectangle gives min(11.28, 5) = 5, so with tolerance 0.5 it goes at distance 6 but
  // stays at 5.5.
  return std::min(std::sqrt(std::fabs(SignedArea64(ring)) / kPi), 0.5 * side);
}

}  // namespace

Paths64 RingsAnInsetLeaves(const Paths64& source, double distance, double tolerance) {
  std::vector<const Path64*> refs;
  refs.reserve(source.size());
  for (const Path64& ring : source) {
    if (ring.size() >= 3) refs.push_back(&ring);
  }
  // The nesting reports positions in refs, which match those in source only when no ring was
  // skipped.
  if (refs.size() != source.size() || !(distance > 0.0)) return source;
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(refs, depth, groups);
  std::vector<uint8_t> drop(source.size(), 0);
  size_t emptied = 0;
  for (const std::vector<int32_t>& group : groups) {
    if (!(distance > DiscBound(source[size_t(group[0])]) + tolerance)) continue;
    for (int32_t r : group) drop[size_t(r)] = 1;
    ++emptied;
  }
  if (emptied < kFewEmptiedRings) return source;
  Paths64 left;
  for (size_t i = 0; i < source.size(); ++i) {
    if (!drop[i]) left.push_back(source[i]);
  }
  return left;
}

}  // namespace dvk
