#include "shape/RingsApart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "shape/RingSearch.h"
#include "shape/Rings.h"
#include "shape/SegmentMeet.h"

namespace dvk {
namespace {

struct Seg {
  uint32_t ring = 0, index = 0;
};

// The index after i in a ring of n points.
size_t Next(size_t i, size_t n) { return i + 1 < n ? i + 1 : 0; }

// Segment s of ring rs and segment t of ring rt (the same ring when
// sameRing) cross or touch. Neighbours in a ring share a point; they meet
// only when one turns back along the other.
bool SegmentsMeet(const Ring& rs, uint32_t s, const Ring& rt, uint32_t t, bool sameRing) {
  const size_t n = rt.size();
  if (sameRing && s == t) return false;
  const V2& a = rs[s];
  const V2& b = rs[Next(s, rs.size())];
  const V2& c = rt[t];
  const V2& d = rt[Next(t, n)];
  if (SegmentBoxesApart(a, b, c, d)) return false;
  if (sameRing && (t == Next(s, n) || s == Next(t, n))) {
    // Far end of the first segment, the shared point, far end of the second.
    return t == Next(s, n) ? TurnsBack(a, b, d) : TurnsBack(c, d, b);
  }
  return SegmentsCrossOrTouch(a, b, c, d);
}

// Square cells over the segments of some rings, about two mean segment
// lengths wide and at least a 4096th of the span, so at most 4097 x 4097.
struct SegGrid {
  double minX = 0.0, minY = 0.0, cell = 0.0;
  double perUnit = 0.0;  // cells per unit: 1 / cell
  int64_t cols = 1, rows = 1;
};

// False when there is nothing to look at: no segments, a length that is not
// finite, or all points the same.
bool MakeSegGrid(const std::vector<const Ring*>& rings, const std::vector<const Ring*>* also,
                 SegGrid& grid) {
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL, length = 0.0;
  size_t count = 0;
  auto bound = [&](const V2& p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  };
  for (const Ring* ring : rings) {
    const size_t n = ring->size();
    for (size_t i = 0; i < n; ++i) {
      const V2& p = (*ring)[i];
      const V2& q = (*ring)[i + 1 < n ? i + 1 : 0];
      bound(p);
      const double dx = q.x - p.x, dy = q.y - p.y;
      length += std::sqrt(dx * dx + dy * dy);
    }
    count += n;
  }
  if (also) {
    for (const Ring* ring : *also)
      for (const V2& p : *ring) bound(p);
  }
  if (count == 0 || !std::isfinite(length) || !std::isfinite(maxX - minX) ||
      !std::isfinite(maxY - minY))
    return false;
  const double span = std::max(maxX - minX, maxY - minY);
  grid.cell = std::max(2.0 * length / double(count), span / 4096.0);
  if (!(grid.cell > 0.0)) return false;
  grid.perUnit = 1.0 / grid.cell;
  grid.minX = minX;
  grid.minY = minY;
  grid.cols = std::min<int64_t>(int64_t((maxX - minX) / grid.cell) + 1, 4097);
  grid.rows = std::min<int64_t>(int64_t((maxY - minY) / grid.cell) + 1, 4097);
  return true;
}

// Calls f with every cell that segment p-q may pass, each once. A margin of
// a millionth of a cell covers rounding, so that two segments sharing a
// point always share a cell.
template <class F>
void ForEachCell(const SegGrid& g, const V2& p, const V2& q, F&& f) {
  const double m = 1e-6 * g.cell;
  const double loX = std::min(p.x, q.x), hiX = std::max(p.x, q.x);
  const int64_t x0 = CellOf(loX - m, g.minX, g.perUnit, g.cols);
  const int64_t x1 = CellOf(hiX + m, g.minX, g.perUnit, g.cols);
  const int64_t y0 = CellOf(std::min(p.y, q.y) - m, g.minY, g.perUnit, g.rows);
  const int64_t y1 = CellOf(std::max(p.y, q.y) + m, g.minY, g.perUnit, g.rows);
  if (x0 == x1 && y0 == y1) {
    f(y0 * g.cols + x0);
    return;
  }
  if (x0 == x1 || y0 == y1 || (x1 - x0 == 1 && y1 - y0 == 1)) {
    // The box is all the segment can pass, or nearly.
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) f(y * g.cols + x);
    return;
  }
  // Column by column, the rows the segment passes there.
  const V2& l = p.x <= q.x ? p : q;
  const V2& r = p.x <= q.x ? q : p;
  const double slope = (r.y - l.y) / (r.x - l.x);
  for (int64_t x = x0; x <= x1; ++x) {
    const double xa = std::max(loX, g.minX + double(x) * g.cell - m);
    const double xb = std::min(hiX, g.minX + double(x + 1) * g.cell + m);
    const double ya = l.y + (xa - l.x) * slope, yb = l.y + (xb - l.x) * slope;
    const int64_t r0 = CellOf(std::min(ya, yb) - m, g.minY, g.perUnit, g.rows);
    const int64_t r1 = CellOf(std::max(ya, yb) + m, g.minY, g.perUnit, g.rows);
    for (int64_t y = std::max(r0, y0); y <= std::min(r1, y1); ++y) f(y * g.cols + x);
  }
}

// A segment listed in a cell: key is twice the cell, plus one for a segment
// of the rest.
struct Entry {
  uint32_t key = 0, ring = 0, index = 0;
};

// Sorts by key: a radix sort, linear in the count, for keys below 2^26.
void SortByKey(std::vector<Entry>& entries) {
  if (entries.size() < 256) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return;
  }
  constexpr int kBits = 13;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  std::vector<Entry> other(entries.size());
  std::vector<uint32_t> count(size_t(kMask) + 2);
  for (int shift = 0; shift < 26; shift += kBits) {
    std::fill(count.begin(), count.end(), 0);
    for (const Entry& e : entries) ++count[((e.key >> shift) & kMask) + 1];
    for (size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
    for (const Entry& e : entries) other[count[(e.key >> shift) & kMask]++] = e;
    entries.swap(other);
  }
}

// Tests, cell by cell, the segments of marked against those of the rest
// (which forEachRest(emit, near) hands to emit as ring and index, asking
// near(box) first to skip what lies far from all marked segments) and, with
// markedMeet, against each other; pairs within the rest are not tested.
// Marks both rings of every pair that meets in bad and, with pairs, lists
// the pair. The rest is listed only in cells the marked segments reach.
template <class Rest>
void MeetSegments(const SegGrid& g, const std::vector<const Ring*>& rings,
                  const std::vector<Seg>& marked, bool markedMeet, Rest&& forEachRest,
                  std::vector<uint8_t>& bad, std::vector<std::pair<uint32_t, uint32_t>>* pairs) {
  if (marked.empty()) return;
  std::vector<Entry> cells;
  cells.reserve(2 * marked.size());
  for (const Seg& s : marked) {
    const Ring& ring = *rings[s.ring];
    const V2& p = ring[s.index];
    const V2& q = ring[Next(s.index, ring.size())];
    ForEachCell(g, p, q, [&](int64_t c) { cells.push_back({uint32_t(2 * c), s.ring, s.index}); });
  }
  std::vector<uint64_t> reached(size_t((g.cols * g.rows + 63) / 64), 0);
  for (const Entry& e : cells) reached[e.key >> 7] |= uint64_t(1) << ((e.key >> 1) & 63);
  auto isReached = [&](int64_t c) { return reached[size_t(c) >> 6] >> (c & 63) & 1; };
  auto emit = [&](uint32_t r, uint32_t i) {
    const Ring& ring = *rings[r];
    const V2& p = ring[i];
    const V2& q = ring[Next(i, ring.size())];
    ForEachCell(g, p, q, [&](int64_t c) {
      if (isReached(c)) cells.push_back({uint32_t(2 * c + 1), r, i});
    });
  };
  // False when no marked segment reaches a cell of box: a whole ring of the
  // rest is passed over at the cost of its box.
  auto near = [&](const SearchBox& box) {
    const double m = 1e-6 * g.cell;
    const int64_t x0 = CellOf(box.minX - m, g.minX, g.perUnit, g.cols);
    const int64_t x1 = CellOf(box.maxX + m, g.minX, g.perUnit, g.cols);
    const int64_t y0 = CellOf(box.minY - m, g.minY, g.perUnit, g.rows);
    const int64_t y1 = CellOf(box.maxY + m, g.minY, g.perUnit, g.rows);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) return true;
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x)
        if (isReached(y * g.cols + x)) return true;
    return false;
  };
  forEachRest(emit, near);
  SortByKey(cells);

  for (size_t lo = 0; lo < cells.size();) {
    size_t hi = lo + 1, rest = cells[lo].key & 1 ? lo : cells.size();
    while (hi < cells.size() && cells[hi].key >> 1 == cells[lo].key >> 1) {
      if (cells[hi].key & 1 && rest == cells.size()) rest = hi;
      ++hi;
    }
    if (rest == cells.size()) rest = hi;
    for (size_t u = lo; u < rest; ++u) {
      const Entry& s = cells[u];
      const Ring& rs = *rings[s.ring];
      for (size_t v = markedMeet ? u + 1 : rest; v < hi; ++v) {
        const Entry& t = cells[v];
        if (bad[s.ring] && bad[t.ring] && !pairs) continue;
        if (!SegmentsMeet(rs, s.index, *rings[t.ring], t.index, s.ring == t.ring)) continue;
        bad[s.ring] = bad[t.ring] = 1;
        if (pairs) pairs->push_back({std::min(s.ring, t.ring), std::max(s.ring, t.ring)});
      }
    }
    lo = hi;
  }
}

// Every ring against every ring.
void MeetAll(const std::vector<const Ring*>& rings, std::vector<uint8_t>& bad,
             std::vector<std::pair<uint32_t, uint32_t>>* pairs) {
  SegGrid g;
  if (!MakeSegGrid(rings, nullptr, g)) return;
  std::vector<Seg> all;
  for (uint32_t r = 0; r < rings.size(); ++r)
    for (uint32_t i = 0; i < rings[r]->size(); ++i) all.push_back({r, i});
  MeetSegments(g, rings, all, true, [](auto&&, auto&&) {}, bad, pairs);
}

// Positions in was of the points of now when now is was with some points
// left out, reading both cyclically from the first copy of now[0] in was;
// empty otherwise, or when either ring has fewer than 3 points. A segment
// k of now then is a segment of was when its ends sit at consecutive
// positions.
std::vector<uint32_t> Positions(const Ring& now, const Ring& was) {
  const size_t n = now.size(), m = was.size();
  std::vector<uint32_t> at;
  if (n < 3 || m < 3 || n > m) return at;
  auto same = [](const V2& a, const V2& b) { return a.x == b.x && a.y == b.y; };
  size_t j = 0;
  while (j < m && !same(was[j], now[0])) ++j;
  if (j == m) return at;
  at.resize(n);
  at[0] = uint32_t(j);
  size_t steps = 0;
  for (size_t k = 1; k < n; ++k) {
    do {
      j = j + 1 < m ? j + 1 : 0;
      if (++steps >= m) return {};
    } while (!same(was[j], now[k]));
    at[k] = uint32_t(j);
  }
  return at;
}

bool SegmentKept(const std::vector<uint32_t>& at, size_t m, size_t k) {
  return at[Next(k, at.size())] == Next(at[k], m);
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

// Toggles inside when the edge from a to b crosses the ray from p to the
// right; the same test, edge for edge, as the one InsideRing makes.
void Cross(const V2& a, const V2& b, const V2& p, bool& inside) {
  if ((a.y > p.y) != (b.y > p.y)) {
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (p.x < x) inside = !inside;
  }
}

// The loop a dropped stretch of a ring makes with the chord that replaced
// it: points was[first], ..., was[first + edges] (cyclically), closed by the
// chord. A point lies inside the ring before the drop and outside it after,
// or the other way round, when it lies inside an odd number of such loops:
// the ray crossings of the edges both forms share cancel.
struct DropLoop {
  const Ring* was = nullptr;
  size_t first = 0, edges = 0;
  EdgeRows rows;
  bool hasRows = false;
};

const V2& LoopPoint(const DropLoop& loop, size_t i) {
  const size_t m = loop.was->size();
  const size_t j = loop.first + i;
  return (*loop.was)[j < m ? j : j - m];
}

bool InsideLoop(DropLoop& loop, const V2& p) {
  bool inside = false;
  // The chord as the changed ring runs it.
  Cross(LoopPoint(loop, 0), LoopPoint(loop, loop.edges), p, inside);
  if (loop.edges < 64) {
    for (size_t i = 0; i < loop.edges; ++i)
      Cross(LoopPoint(loop, i), LoopPoint(loop, i + 1), p, inside);
    return inside;
  }
  if (!loop.hasRows) {
    std::vector<double> ys(loop.edges + 1);
    for (size_t i = 0; i <= loop.edges; ++i) ys[i] = LoopPoint(loop, i).y;
    BuildEdgeRows(ys, loop.rows);
    loop.hasRows = true;
  }
  const uint32_t *first = nullptr, *last = nullptr;
  EdgesNear(loop.rows, p.y, &first, &last);
  // Edge 0 of the rows is the chord, tested above.
  for (const uint32_t* e = first; e != last; ++e)
    if (*e > 0) Cross(LoopPoint(loop, *e - 1), LoopPoint(loop, *e), p, inside);
  return inside;
}

// Renested for rings that only lost points (at[i] their positions in
// before, for every changed ring). Ring x holds ring y before and after
// alike unless a point y has in both forms lies between x's two forms, that
// is inside an odd number of x's drop loops; so only the points within the
// loops' boxes are looked at. changed flags the rings that differ from
// before; the answer is the same as Renested's.
std::vector<uint8_t> RenestedByDrops(const std::vector<Ring*>& rings,
                                     const std::vector<const Ring*>& before,
                                     const std::vector<std::vector<uint32_t>>& at,
                                     const std::vector<uint8_t>& changed) {
  const size_t n = rings.size();
  std::vector<uint8_t> bad(n, 0);
  // The first point of a ring is one of its points before.
  std::vector<V2> points(n, V2{NAN, NAN});
  for (size_t i = 0; i < n; ++i) {
    if (rings[i]->size() >= 3 && before[i]->size() >= 3) points[i] = (*rings[i])[0];
  }
  PointGrid grid;
  BuildPointGrid(std::move(points), grid);
  std::vector<uint8_t> odd(n, 0);
  std::vector<uint32_t> found, flipped;
  for (size_t x = 0; x < n; ++x) {
    if (!changed[x]) continue;
    const Ring& now = *rings[x];
    const Ring& was = *before[x];
    const std::vector<uint32_t>& pos = at[x];
    const size_t m = was.size();
    for (size_t k = 0; k < now.size(); ++k) {
      if (SegmentKept(pos, m, k)) continue;
      DropLoop loop;
      loop.was = &was;
      loop.first = pos[k];
      const size_t end = pos[k + 1 < now.size() ? k + 1 : 0];
      loop.edges = end > loop.first ? end - loop.first : end + m - loop.first;
      SearchBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      for (size_t i = 0; i <= loop.edges; ++i) {
        const V2& p = LoopPoint(loop, i);
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
               std::max(box.maxY, p.y)};
      }
      // A point just beyond the box may still count as inside by rounding.
      const double gx = 1e-9 * (box.maxX - box.minX) +
                        1e-15 * std::max(std::fabs(box.minX), std::fabs(box.maxX));
      box.minX -= gx;
      box.maxX += gx;
      PointsInBox(grid, box, found);
      for (const uint32_t y : found) {
        if (y == x || !InsideLoop(loop, grid.points[y])) continue;
        if (!odd[y]) flipped.push_back(y);
        odd[y] ^= 1;
      }
    }
    for (const uint32_t y : flipped) {
      if (odd[y]) {
        bad[x] = 1;
        bad[y] = changed[y];
      }
      odd[y] = 0;
    }
    flipped.clear();
  }
  return bad;
}

}  // namespace

bool AnyRingsMeet(const std::vector<const Ring*>& rings) {
  std::vector<uint8_t> bad(rings.size(), 0);
  MeetAll(rings, bad, nullptr);
  for (uint8_t b : bad) {
    if (b) return true;
  }
  return false;
}

std::vector<std::pair<uint32_t, uint32_t>> MeetingPairs(const std::vector<const Ring*>& rings) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<uint8_t> bad(rings.size(), 0);
  MeetAll(rings, bad, &pairs);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

std::vector<std::pair<uint32_t, uint32_t>> MeetingPairs(const std::vector<const Ring*>& rings,
                                                        const std::vector<uint8_t>& fresh) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<uint8_t> bad(rings.size(), 0);
  SegGrid g;
  if (!MakeSegGrid(rings, nullptr, g)) return pairs;
  std::vector<Seg> marked;
  for (uint32_t r = 0; r < rings.size(); ++r)
    if (fresh[r])
      for (uint32_t i = 0; i < rings[r]->size(); ++i) marked.push_back({r, i});
  auto rest = [&](auto&& emit, auto&& near) {
    for (uint32_t r = 0; r < rings.size(); ++r)
      if (!fresh[r] && !rings[r]->empty() && near(RingBox(*rings[r])))
        for (uint32_t i = 0; i < rings[r]->size(); ++i) emit(r, i);
  };
  MeetSegments(g, rings, marked, true, rest, bad, &pairs);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

size_t KeepRingsApart(std::vector<Ring*>& rings, const std::vector<const Ring*>& before) {
  const size_t n = rings.size();
  // Rings as they were before are apart: only pairs with a new segment can
  // meet. A ring that only lost points keeps the segments between points
  // that stayed neighbours; any other change makes all its segments new.
  std::vector<uint8_t> changed(n, 0);
  std::vector<std::vector<uint32_t>> at(n);
  bool dropsOnly = true;
  std::vector<Seg> fresh;
  for (uint32_t r = 0; r < n; ++r) {
    const Ring& now = *rings[r];
    if (Same(now, *before[r])) continue;
    changed[r] = 1;
    at[r] = Positions(now, *before[r]);
    dropsOnly = dropsOnly && !at[r].empty();
    for (uint32_t k = 0; k < now.size(); ++k)
      if (at[r].empty() || !SegmentKept(at[r], before[r]->size(), k)) fresh.push_back({r, k});
  }
  const std::vector<const Ring*> refs(rings.begin(), rings.end());
  SegGrid grid;
  const bool gridded = MakeSegGrid(refs, &before, grid);

  std::vector<uint8_t> restored(n, 0);
  std::vector<Seg> moved;  // segments of rings put back since the last meeting test
  auto restore = [&](const std::vector<uint8_t>& bad) {
    size_t now = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!bad[i] || restored[i]) continue;
      *rings[i] = *before[i];
      if (changed[i])
        for (uint32_t k = 0; k < rings[i]->size(); ++k) moved.push_back({uint32_t(i), k});
      restored[i] = 1;
      changed[i] = 0;
      ++now;
    }
    return now;
  };
  size_t total = 0;
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<uint8_t> bad(n, 0);
    if (gridded && pass == 0) {
      // New segments against each other and against every old one.
      auto old = [&](auto&& emit, auto&& near) {
        for (uint32_t r = 0; r < n; ++r) {
          if ((changed[r] && at[r].empty()) || rings[r]->empty() || !near(RingBox(*rings[r])))
            continue;
          const size_t m = before[r]->size();
          for (uint32_t k = 0; k < rings[r]->size(); ++k)
            if (!changed[r] || SegmentKept(at[r], m, k)) emit(r, k);
        }
      };
      MeetSegments(grid, refs, fresh, true, old, bad, nullptr);
    } else if (gridded) {
      // Only rings put back have new forms: their segments against the new
      // segments that remain.
      auto remaining = [&](auto&& emit, auto&& near) {
        // fresh runs ring by ring.
        for (size_t k = 0; k < fresh.size();) {
          const uint32_t r = fresh[k].ring;
          size_t end = k;
          while (end < fresh.size() && fresh[end].ring == r) ++end;
          if (changed[r] && near(RingBox(*rings[r])))
            for (; k < end; ++k) emit(r, fresh[k].index);
          k = end;
        }
      };
      MeetSegments(grid, refs, moved, false, remaining, bad, nullptr);
    }
    moved.clear();
    size_t now = restore(bad);
    // Only rings that meet nothing nest by one point.
    if (now == 0) now = restore(dropsOnly ? RenestedByDrops(rings, before, at, changed)
                                          : Renested(rings, before));
    total += now;
    if (now == 0) break;
  }
  return total;
}

}  // namespace dvk
