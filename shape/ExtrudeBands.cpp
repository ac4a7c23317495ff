#include "shape/ExtrudeBands.h"

#include <array>

namespace dvk {
namespace {

double Cross(const Point64& a, const Point64& b, const Point64& c) {
  return double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y);
}

}  // namespace

void TriangulateBand(const std::vector<const Path64*>& rings, const Rail& rail, Earcut& earcut,
                     std::vector<uint32_t>& faceTris) {
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(rings, depth, groups);

  std::vector<std::vector<std::array<double, 2>>> polygon;
  std::vector<uint32_t> railOf;
  for (const std::vector<int32_t>& group : groups) {
    polygon.clear();
    railOf.clear();
    for (int32_t r : group) {
      const Path64& ring = *rings[size_t(r)];
      polygon.emplace_back();
      polygon.back().reserve(ring.size());
      for (const Point64& p : ring) {
        polygon.back().push_back({double(p.x), double(p.y)});
        railOf.push_back(rail.pointMap.at(p));
      }
    }
    earcut(polygon);
    const std::vector<unsigned int>& idx = earcut.indices;

    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t a = railOf[idx[t]], b = railOf[idx[t + 1]], c = railOf[idx[t + 2]];
      if (a == b || b == c || a == c) continue;
      // A zero-area triangle would be a degenerate face; without it its long
      // edge becomes a crack that the cap repair splits at the middle point.
      const double cr = Cross(rail.entries[a].pt, rail.entries[b].pt, rail.entries[c].pt);
      if (cr == 0.0) continue;
      if (cr < 0.0) {
        faceTris.insert(faceTris.end(), {a, c, b});
      } else {
        faceTris.insert(faceTris.end(), {a, b, c});
      }
    }
  }
}

}  // namespace dvk
