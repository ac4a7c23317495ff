#include "shape/ExtrudeBands.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/Parallel.h"

namespace dvk {
namespace {

using I128 = __int128;

// Twice the signed area of a-b-c, exact for coordinates within +-2^62.
I128 Cross(const Point64& a, const Point64& b, const Point64& c) {
  return I128(b.x - a.x) * (c.y - a.y) - I128(c.x - a.x) * (b.y - a.y);
}

// Twice the absolute area of a ring, exact.
I128 TwiceArea(const Path64& ring) {
  I128 sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += I128(ring[j].x) * ring[i].y - I128(ring[i].x) * ring[j].y;
  }
  return sum < 0 ? -sum : sum;
}

// Groups first to last - 1 of TriangulateBand, appended to faceTris.
bool TriangulateGroups(const std::vector<const Path64*>& rings,
                       const std::vector<std::vector<int32_t>>& groups, size_t first,
                       size_t last, const Rail& rail, Earcut& earcut,
                       std::vector<uint32_t>& faceTris, std::vector<uint8_t>* uncovered) {
  bool covered = true;
  std::vector<std::vector<std::array<double, 2>>> polygon;
  std::vector<uint32_t> railOf;
  for (size_t g = first; g < last; ++g) {
    const std::vector<int32_t>& group = groups[g];
    polygon.clear();
    railOf.clear();
    I128 expected = 0;
    for (int32_t r : group) {
      const Path64& ring = *rings[size_t(r)];
      expected += r == group[0] ? TwiceArea(ring) : -TwiceArea(ring);
      polygon.emplace_back();
      polygon.back().reserve(ring.size());
      for (const Point64& p : ring) {
        polygon.back().push_back({double(p.x), double(p.y)});
        railOf.push_back(rail.pointMap.at(p));
      }
    }
    earcut(polygon);
    const std::vector<unsigned int>& idx = earcut.indices;

    I128 got = 0;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t a = railOf[idx[t]], b = railOf[idx[t + 1]], c = railOf[idx[t + 2]];
      if (a == b || b == c || a == c) continue;
      // A zero-area triangle would be a degenerate face; without it its long
      // edge becomes a crack that the cap repair splits at the middle point.
      const I128 cr = Cross(rail.entries[a].pt, rail.entries[b].pt, rail.entries[c].pt);
      if (cr == 0) continue;
      if (cr < 0) {
        faceTris.insert(faceTris.end(), {a, c, b});
        got -= cr;
      } else {
        faceTris.insert(faceTris.end(), {a, b, c});
        got += cr;
      }
    }
    if (got == expected) continue;
    covered = false;
    if (uncovered) {
      for (int32_t r : group) (*uncovered)[size_t(r)] = 1;
    }
  }
  return covered;
}

// Groups are triangulated in chunks of this many, side by side when there
// are several chunks; each chunk's triangles keep their place in the order.
constexpr size_t kGroupsPerChunk = 256;

}  // namespace

bool TriangulateBand(const std::vector<const Path64*>& rings,
                     const std::vector<std::vector<int32_t>>& groups, const Rail& rail,
                     Earcut& earcut, std::vector<uint32_t>& faceTris,
                     std::vector<uint8_t>* uncovered) {
  if (uncovered) uncovered->assign(rings.size(), 0);
  const size_t chunks = (groups.size() + kGroupsPerChunk - 1) / kGroupsPerChunk;
  if (chunks < 2)
    return TriangulateGroups(rings, groups, 0, groups.size(), rail, earcut, faceTris, uncovered);
  // Each ring is in one group, so the chunks flag distinct entries of uncovered.
  std::vector<std::vector<uint32_t>> parts(chunks);
  std::vector<uint8_t> covered(chunks, 1);
  std::vector<std::unique_ptr<Earcut>> scratch(ParallelWorkers());
  ParallelFor(chunks, 1, [&](size_t worker, size_t c) {
    Earcut* e = &earcut;
    if (worker > 0) {
      if (!scratch[worker]) scratch[worker] = std::make_unique<Earcut>();
      e = scratch[worker].get();
    }
    const size_t first = c * kGroupsPerChunk;
    const size_t last = std::min(groups.size(), first + kGroupsPerChunk);
    covered[c] = TriangulateGroups(rings, groups, first, last, rail, *e, parts[c], uncovered);
  });
  size_t total = faceTris.size();
  for (const std::vector<uint32_t>& part : parts) total += part.size();
  faceTris.reserve(total);
  for (const std::vector<uint32_t>& part : parts)
    faceTris.insert(faceTris.end(), part.begin(), part.end());
  return std::all_of(covered.begin(), covered.end(), [](uint8_t c) { return c != 0; });
}

bool TriangulateBand(const std::vector<const Path64*>& rings, const Rail& rail, Earcut& earcut,
                     std::vector<uint32_t>& faceTris) {
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(rings, depth, groups);
  return TriangulateBand(rings, groups, rail, earcut, faceTris);
}

}  // namespace dvk
