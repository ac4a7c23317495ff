#include "shape/OutlineGroups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "shape/Rings.h"
#include "shape/ShapeCommon.h"

namespace dvk {
namespace {

// A glyph's outline turns downward a handful of times.
constexpr uint64_t kWavyMinima = 64;
// Local minima times points of one group. Six overlapping 20,000-point wavy
// glyphs (8e8) unite in about a second, nineteen (8e9) in forty; a line of a
// rough-edged italic font (touching boxes, a hundred turns per glyph) stays
// below for about a hundred letters.
constexpr uint64_t kMaxGroupWork = 1000000000;

struct Box {
  double minX, minY, maxX, maxY;
};

uint64_t LocalMinima(const Ring& ring) {
  const size_t n = ring.size();
  uint64_t minima = 0;
  for (size_t i = 0; i < n; ++i) {
    const double prev = ring[(i + n - 1) % n].y, y = ring[i].y, next = ring[(i + 1) % n].y;
    if (y < prev && y <= next) ++minima;
  }
  return minima;
}

// Splits ids where a straight gap runs across along one axis, then the other,
// until no gap is left: every group comes out with no gap inside.
std::vector<std::vector<size_t>> Groups(std::vector<size_t> ids, const std::vector<Box>& boxes) {
  struct Item {
    std::vector<size_t> ids;
    bool alongX;
    bool otherTried;
  };
  std::vector<std::vector<size_t>> groups;
  std::vector<Item> stack;
  stack.push_back({std::move(ids), true, false});
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const bool x = item.alongX;
    auto lo = [&](size_t i) { return x ? boxes[i].minX : boxes[i].minY; };
    auto hi = [&](size_t i) { return x ? boxes[i].maxX : boxes[i].maxY; };
    std::sort(item.ids.begin(), item.ids.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
    std::vector<std::vector<size_t>> pieces(1);
    double reach = hi(item.ids[0]);
    for (size_t i : item.ids) {
      if (!pieces.back().empty() && lo(i) > reach) pieces.emplace_back();
      pieces.back().push_back(i);
      reach = std::max(reach, hi(i));
    }
    if (pieces.size() > 1) {
      for (std::vector<size_t>& piece : pieces) stack.push_back({std::move(piece), !x, false});
    } else if (!item.otherTried) {
      stack.push_back({std::move(item.ids), !x, true});
    } else {
      groups.push_back(std::move(item.ids));
    }
  }
  return groups;
}

}  // namespace

GroupUnion UnionInGroups(const std::vector<Ring>& rings, const ShapeOptions& options,
                         std::vector<Poly>& polys) {
  polys.clear();
  std::vector<Box> boxes(rings.size());
  std::vector<uint64_t> minima(rings.size(), 0);
  std::vector<size_t> ids;
  bool wavy = false;
  for (size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    if (ring.size() < 3) continue;  // takes no part in the union
    Box b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const V2& p : ring) {
      // Not finite: the union refuses the whole input; leave that to it.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        polys = UnionNonZero(rings);
        return GroupUnion::Done;
      }
      b = {std::min(b.minX, p.x), std::min(b.minY, p.y), std::max(b.maxX, p.x),
           std::max(b.maxY, p.y)};
    }
    boxes[r] = b;
    minima[r] = LocalMinima(ring);
    wavy = wavy || minima[r] > kWavyMinima;
    ids.push_back(r);
  }
  if (!wavy || ids.empty()) {
    polys = UnionNonZero(rings);
    return GroupUnion::Done;
  }
  const std::vector<std::vector<size_t>> groups = Groups(std::move(ids), boxes);
  for (const std::vector<size_t>& group : groups) {
    uint64_t groupMinima = 0, groupPoints = 0;
    for (size_t r : group) {
      groupMinima += minima[r];
      groupPoints += rings[r].size();
    }
    if (groupMinima * groupPoints > kMaxGroupWork) return GroupUnion::TooDetailed;
  }
  for (const std::vector<size_t>& group : groups) {
    if (ShapeCancelled(options)) return GroupUnion::Cancelled;
    std::vector<Ring> part;
    part.reserve(group.size());
    for (size_t r : group) part.push_back(rings[r]);
    std::vector<Poly> united = UnionNonZero(part);
    for (Poly& poly : united) polys.push_back(std::move(poly));
  }
  return GroupUnion::Done;
}

}  // namespace dvk
