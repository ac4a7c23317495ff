#include "shape/RingsApart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "shape/RingSearch.h"
#include "shape/Rings.h"

namespace dvk {
namespace {

struct Seg {
  uint32_t ring = 0, index = 0;
};

int Orient(const V2& a, const V2& b, const V2& c) {
  const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

bool OnSegment(const V2& a, const V2& b, const V2& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Segments a-b and c-d cross or touch.
bool Meet(const V2& a, const V2& b, const V2& c, const V2& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) ||
         (o3 == 0 && OnSegment(c, d, a)) || (o4 == 0 && OnSegment(c, d, b));
}

// Rings that cross or touch, one flag per ring, found through a grid of
// cells about two mean segment lengths wide. With pairs, every pair of rings
// that meet (a ring meeting itself with itself) is listed too, possibly more
// than once. With changed, only pairs with a changed ring are tested: the
// others are known apart.
std::vector<uint8_t> Meeting(const std::vector<const Ring*>& rings,
                             std::vector<std::pair<uint32_t, uint32_t>>* pairs = nullptr,
                             const std::vector<uint8_t>* changed = nullptr) {
  std::vector<uint8_t> bad(rings.size(), 0);
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL, length = 0.0;
  size_t count = 0;
  for (const Ring* ring : rings) {
    const size_t n = ring->size();
    for (size_t i = 0; i < n; ++i) {
      const V2& p = (*ring)[i];
      const V2& q = (*ring)[(i + 1) % n];
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
      const double dx = q.x - p.x, dy = q.y - p.y;
      length += std::sqrt(dx * dx + dy * dy);
    }
    count += n;
  }
  if (count == 0 || !std::isfinite(length)) return bad;
  const double span = std::max(maxX - minX, maxY - minY);
  double cell = std::max(2.0 * length / double(count), span / 4096.0);
  if (!(cell > 0.0)) return bad;
  const int64_t cols = int64_t((maxX - minX) / cell) + 1;

  // (cell, segment) pairs; long segments are cut into pieces of a cell.
  // With changed, the changed rings' cells come first, and a segment of an
  // unchanged ring is listed only in those cells: elsewhere it meets nothing
  // that is tested.
  std::vector<std::pair<int64_t, Seg>> cells;
  std::vector<bool> changedCells;
  auto list = [&](uint32_t r, bool onlyChangedCells) {
    const Ring& ring = *rings[r];
    const size_t n = ring.size();
    for (uint32_t i = 0; i < n; ++i) {
      const V2& p = ring[i];
      const V2& q = ring[(i + 1) % n];
      const double dx = q.x - p.x, dy = q.y - p.y;
      const int pieces = std::max(1, int(std::ceil(std::sqrt(dx * dx + dy * dy) / cell)));
      int64_t last = -1;
      for (int k = 0; k < pieces; ++k) {
        const double t0 = double(k) / pieces, t1 = double(k + 1) / pieces;
        const double ax = p.x + t0 * dx, ay = p.y + t0 * dy;
        const double bx = p.x + t1 * dx, by = p.y + t1 * dy;
        const int64_t x0 = int64_t((std::min(ax, bx) - minX) / cell);
        const int64_t x1 = int64_t((std::max(ax, bx) - minX) / cell);
        const int64_t y0 = int64_t((std::min(ay, by) - minY) / cell);
        const int64_t y1 = int64_t((std::max(ay, by) - minY) / cell);
        for (int64_t y = y0; y <= y1; ++y) {
          for (int64_t x = x0; x <= x1; ++x) {
            const int64_t key = y * cols + x;
            if (key != last && (!onlyChangedCells || changedCells[size_t(key)]))
              cells.push_back({key, Seg{r, i}});
            last = key;
          }
        }
      }
    }
  };
  if (changed) {
    for (uint32_t r = 0; r < rings.size(); ++r)
      if ((*changed)[r]) list(r, false);
    if (cells.empty()) return bad;
    // At most 4097 x 4097 cells: the cell is at least a 4096th of the span.
    const int64_t rows = int64_t((maxY - minY) / cell) + 1;
    changedCells.assign(size_t(rows * cols), false);
    for (const auto& c : cells) changedCells[size_t(c.first)] = true;
    for (uint32_t r = 0; r < rings.size(); ++r)
      if (!(*changed)[r]) list(r, true);
  } else {
    cells.reserve(2 * count);
    for (uint32_t r = 0; r < rings.size(); ++r) list(r, false);
  }
  std::sort(cells.begin(), cells.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  for (size_t lo = 0; lo < cells.size();) {
    size_t hi = lo + 1;
    while (hi < cells.size() && cells[hi].first == cells[lo].first) ++hi;
    for (size_t u = lo; u < hi; ++u) {
      const Seg s = cells[u].second;
      const Ring& rs = *rings[s.ring];
      const V2& a = rs[s.index];
      const V2& b = rs[(s.index + 1) % rs.size()];
      for (size_t v = u + 1; v < hi; ++v) {
        const Seg t = cells[v].second;
        if (bad[s.ring] && bad[t.ring] && !pairs) continue;
        if (changed && !(*changed)[s.ring] && !(*changed)[t.ring]) continue;
        const Ring& rt = *rings[t.ring];
        const size_t n = rt.size();
        if (s.ring == t.ring && s.index == t.index) continue;
        const V2& c = rt[t.index];
        const V2& d = rt[(t.index + 1) % n];
        bool meet;
        if (s.ring == t.ring && (t.index == (s.index + 1) % n || s.index == (t.index + 1) % n)) {
          // Neighbours share a point; they meet only when one turns back along the other.
          const bool sFirst = t.index == (s.index + 1) % n;
          const V2& o = sFirst ? a : c;   // the far end of the first segment
          const V2& m = sFirst ? b : d;   // the shared point
          const V2& e = sFirst ? d : b;   // the far end of the second segment
          meet = Orient(o, m, e) == 0 &&
                 (e.x - m.x) * (o.x - m.x) + (e.y - m.y) * (o.y - m.y) > 0.0;
        } else {
          meet = Meet(a, b, c, d);
        }
        if (!meet) continue;
        bad[s.ring] = bad[t.ring] = 1;
        if (pairs) pairs->push_back({std::min(s.ring, t.ring), std::max(s.ring, t.ring)});
      }
    }
    lo = hi;
  }
  return bad;
}

// Rings of fewer than 3 points hold nothing and are held by nothing: a box
// of NaN is left out of the search.
SearchBox BoxOf(const Ring& ring) {
  if (ring.size() < 3) return {NAN, NAN, NAN, NAN};
  return RingBox(ring);
}

bool Holds(const SearchBox& outer, const SearchBox& inner) {
  return outer.minX <= inner.minX && outer.minY <= inner.minY && inner.maxX <= outer.maxX &&
         inner.maxY <= outer.maxY;
}

bool Same(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

// Changed rings that hold a ring they did not hold before or no longer hold
// one they did, and changed rings that moved into or out of another. Rings
// that neither cross nor touch nest by any one of their points, so a ring
// can sweep over a whole other ring without meeting it; the nesting the
// outline was grouped by would then be wrong.
std::vector<uint8_t> Renested(const std::vector<Ring*>& rings,
                              const std::vector<const Ring*>& before) {
  const size_t n = rings.size();
  std::vector<uint8_t> bad(n, 0), changed(n, 0);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    changed[i] = Same(*rings[i], *before[i]) ? 0 : 1;
    any = any || changed[i];
  }
  if (!any) return bad;
  std::vector<SearchBox> nowBoxes(n), beforeBoxes(n);
  std::vector<RingProbe> now(n), then(n);
  for (size_t i = 0; i < n; ++i) {
    nowBoxes[i] = BoxOf(*rings[i]);
    beforeBoxes[i] = BoxOf(*before[i]);
    now[i].ring = rings[i];
    then[i].ring = before[i];
  }
  BoxTree nowTree, beforeTree;
  BuildBoxTree(nowBoxes, nowTree);
  BuildBoxTree(beforeBoxes, beforeTree);
  std::vector<uint32_t> found, more;
  for (size_t b = 0; b < n; ++b) {
    if (rings[b]->size() < 3 || before[b]->size() < 3) continue;
    BoxesContaining(nowTree, nowBoxes[b], found);
    BoxesContaining(beforeTree, beforeBoxes[b], more);
    found.insert(found.end(), more.begin(), more.end());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const uint32_t a : found) {
      if (a == b || !(changed[a] || changed[b])) continue;
      const bool holdsNow =
          Holds(nowBoxes[a], nowBoxes[b]) && InsideRing(now[a], (*rings[b])[0]);
      // An unchanged ring answers both from the same probe.
      const bool heldBefore = Holds(beforeBoxes[a], beforeBoxes[b]) &&
                              InsideRing(changed[a] ? then[a] : now[a], (*before[b])[0]);
      if (holdsNow == heldBefore) continue;
      bad[a] = changed[a];
      bad[b] = changed[b];
    }
  }
  return bad;
}

}  // namespace

bool AnyRingsMeet(const std::vector<const Ring*>& rings) {
  for (uint8_t b : Meeting(rings)) {
    if (b) return true;
  }
  return false;
}

std::vector<std::pair<uint32_t, uint32_t>> MeetingPairs(const std::vector<const Ring*>& rings) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  Meeting(rings, &pairs);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

size_t KeepRingsApart(std::vector<Ring*>& rings, const std::vector<const Ring*>& before) {
  // Rings as they were before are apart: only pairs with a changed ring can meet.
  std::vector<uint8_t> changed(rings.size(), 0);
  for (size_t i = 0; i < rings.size(); ++i) {
    const Ring& now = *rings[i];
    const Ring& was = *before[i];
    changed[i] = now.size() != was.size() ||
                 !std::equal(now.begin(), now.end(), was.begin(),
                             [](const V2& a, const V2& b) { return a.x == b.x && a.y == b.y; });
  }
  std::vector<uint8_t> restored(rings.size(), 0);
  auto restore = [&](const std::vector<uint8_t>& bad) {
    size_t now = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
      if (!bad[i] || restored[i]) continue;
      *rings[i] = *before[i];
      restored[i] = 1;
      changed[i] = 0;
      ++now;
    }
    return now;
  };
  size_t total = 0;
  for (int pass = 0; pass < 16; ++pass) {
    size_t now = restore(Meeting({rings.begin(), rings.end()}, nullptr, &changed));
    // Only rings that meet nothing nest by one point.
    if (now == 0) now = restore(Renested(rings, before));
    total += now;
    if (now == 0) break;
  }
  return total;
}

}  // namespace dvk
