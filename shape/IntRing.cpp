#include "shape/IntRing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "shape/PointBox.h"
#include "shape/RingSearch.h"

namespace dvk {
namespace {

using I128 = __int128;
using U128 = unsigned __int128;

// a * b == c * d, exact for any int64 differences (each within +-(2^64 - 1)):
// the magnitudes are compared unsigned so no product can overflow.
bool ProductsEqual(I128 a, I128 b, I128 c, I128 d) {
  const int signAb = (a == 0 || b == 0) ? 0 : ((a < 0) != (b < 0) ? -1 : 1);
  const int signCd = (c == 0 || d == 0) ? 0 : ((c < 0) != (d < 0) ? -1 : 1);
  if (signAb != signCd) return false;
  if (signAb == 0) return true;
  const U128 ua = a < 0 ? U128(0) - U128(a) : U128(a);
  const U128 ub = b < 0 ? U128(0) - U128(b) : U128(b);
  const U128 uc = c < 0 ? U128(0) - U128(c) : U128(c);
  const U128 ud = d < 0 ? U128(0) - U128(d) : U128(d);
  return ua * ub == uc * ud;
}

// Drops cur when it repeats prev, or when prev, cur, next are collinear
// (straight through or a spike turning back).
bool Droppable(const Point64& prev, const Point64& cur, const Point64& next) {
  if (cur == prev) return true;
  return ProductsEqual(I128(next.y) - cur.y, I128(cur.x) - prev.x, I128(cur.y) - prev.y,
                       I128(next.x) - cur.x);
}

struct RingSummary {
  double area = 0.0;
  Box64 box;
};

RingSummary Summarise(const Path64& ring) {
  return {std::abs(SignedArea64(ring)), BoxOf64(ring)};
}

bool BoxContains(const RingSummary& outer, const RingSummary& inner) {
  const Box64 &o = outer.box, &i = inner.box;
  return o.minX <= i.minX && o.maxX >= i.maxX && o.minY <= i.minY && o.maxY >= i.maxY;
}

// Toggles inside when the edge from prev to cur crosses the ray from the
// sample to the right.
void Cross(const Point64& prev, const Point64& cur, double sx, double sy, bool& inside) {
  const double xp = double(prev.x), yp = double(prev.y);
  const double xc = double(cur.x), yc = double(cur.y);
  if ((sy < yp) != (sy < yc)) {
    const double x = (sy - yc) * (xp - xc) / (yp - yc) + xc;
    if (x > sx) inside = !inside;
  }
}

// Rings of fewer points are tested edge by edge; longer ones through their
// edge rows, built the first time they are asked.
constexpr size_t kRowsFromPoints = 64;

struct Candidate {
  const Path64* ring = nullptr;
  EdgeRows rows;
  bool hasRows = false;
};

bool InsideEvenOdd(Candidate& candidate, double sx, double sy) {
  const Path64& ring = *candidate.ring;
  const size_t n = ring.size();
  bool inside = false;
  if (n < kRowsFromPoints) {
    for (size_t i = 0, prev = n - 1; i < n; prev = i++) Cross(ring[prev], ring[i], sx, sy, inside);
    return inside;
  }
  if (!candidate.hasRows) {
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) ys[i] = double(ring[i].y);
    BuildEdgeRows(ys, candidate.rows);
    candidate.hasRows = true;
  }
  const uint32_t *first = nullptr, *last = nullptr;
  EdgesNear(candidate.rows, sy, &first, &last);
  for (const uint32_t* e = first; e != last; ++e) {
    Cross(ring[*e == 0 ? n - 1 : *e - 1], ring[*e], sx, sy, inside);
  }
  return inside;
}

// Two of three edge-midpoint samples (nudged off the integer grid) decide, so
// a ring sharing edges or vertices with the candidate is still placed.
bool MostlyInside(Candidate& candidate, const Path64& ring) {
  const size_t w = ring.size();
  int votes = 0;
  for (size_t j = 0; j < 3; ++j) {
    const size_t a = j * w / 3;
    const size_t b = (a + 1) % w;
    const double sx = (double(ring[a].x) + double(ring[b].x)) / 2.0 + 0.31;
    const double sy = (double(ring[a].y) + double(ring[b].y)) / 2.0 + 0.17;
    if (InsideEvenOdd(candidate, sx, sy)) ++votes;
  }
  return votes >= 2;
}

}  // namespace

double SignedArea64(const Path64& ring) {
  const size_t n = ring.size();
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (size_t i = 0, p = n - 1; i < n; p = i++) {
    const Point64& prev = ring[p];
    const Point64& cur = ring[i];
    sum += (double(prev.x) + double(cur.x)) * (double(prev.y) - double(cur.y));
  }
  return -0.5 * sum;
}

Box64 BoxOf64(const Path64& ring) { return PointBox<Box64>(ring); }

void CleanRing64(Path64& ring) {
  while (ring.size() >= 2 && ring.back() == ring.front()) ring.pop_back();
  Path64 out;
  while (ring.size() >= 3) {
    const size_t n = ring.size();
    out.clear();
    for (size_t i = 0; i < n; ++i) {
      const Point64& cur = ring[i];
      const Point64& next = ring[i + 1 < n ? i + 1 : 0];
      const Point64& prev = out.empty() ? ring[i == 0 ? n - 1 : i - 1] : out.back();
      if (!Droppable(prev, cur, next)) out.push_back(cur);
    }
    const bool droppedAny = out.size() != n;
    ring.swap(out);
    if (!droppedAny) break;
  }
  if (ring.size() < 3) ring.clear();
}

void NestEvenOdd(const std::vector<const Path64*>& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups) {
  const size_t n = rings.size();
  depth.assign(n, 0);
  groups.clear();
  if (n == 0) return;

  std::vector<RingSummary> summary(n);
  for (size_t i = 0; i < n; ++i) summary[i] = Summarise(*rings[i]);

  // Stable so that equal areas keep input order and results are repeatable.
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return summary[a].area > summary[b].area; });

  std::vector<uint32_t> position(n);
  std::vector<SearchBox> boxes(n);
  std::vector<Candidate> candidates(n);
  for (size_t k = 0; k < n; ++k) position[size_t(order[k])] = uint32_t(k);
  for (size_t i = 0; i < n; ++i) {
    const Box64& b = summary[i].box;
    boxes[i] = {double(b.minX), double(b.minY), double(b.maxX), double(b.maxY)};
    candidates[i].ring = rings[i];
  }
  // Rounding to double keeps the order of coordinates, so the tree finds
  // every box that contains another exactly (and a few more).
  BoxTree tree;
  BuildBoxTree(boxes, tree);

  // The parent is the nearest larger ring in the sorted order whose box holds
  // the ring's box and that holds two of its three samples.
  std::vector<int32_t> parent(n, -1);
  std::vector<uint32_t> found;
  for (size_t k = 1; k < n; ++k) {
    const int32_t c = order[k];
    BoxesContaining(tree, boxes[size_t(c)], found);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](uint32_t cand) {
                                 return position[cand] >= k ||
                                        !BoxContains(summary[cand], summary[c]) ||
                                        !(summary[c].area < summary[cand].area);
                               }),
                found.end());
    std::sort(found.begin(), found.end(),
              [&](uint32_t a, uint32_t b) { return position[a] > position[b]; });
    for (const uint32_t cand : found) {
      if (MostlyInside(candidates[cand], *rings[c])) {
        parent[c] = int32_t(cand);
        depth[c] = depth[cand] + 1;
        break;
      }
    }
  }

  std::vector<int32_t> groupOf(n, -1);
  for (int32_t r : order) {
    if (depth[r] % 2 != 0) continue;
    groupOf[r] = int32_t(groups.size());
    groups.push_back({r});
  }
  for (size_t r = 0; r < n; ++r) {
    if (depth[r] % 2 == 0) continue;
    const int32_t p = parent[r];
    if (p >= 0 && groupOf[p] >= 0) groups[groupOf[p]].push_back(int32_t(r));
  }
}

void NestEvenOdd(const Paths64& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups) {
  std::vector<const Path64*> refs;
  refs.reserve(rings.size());
  for (const Path64& r : rings) refs.push_back(&r);
  NestEvenOdd(refs, depth, groups);
}

uint64_t P64Hash::operator()(const Point64& p) const noexcept {
  const uint64_t x = uint64_t(p.x);
  const uint64_t y = uint64_t(p.y);
  const uint64_t t = (x * 0x9E3779B97F4A7C15ull) ^ ((x << 6) + y + 0x632BE59BD9B4E019ull);
  return t ^ (t >> 29);
}

// Slots are a power of two, at most half full: probe runs stay short.
void PointMap64::reserve(size_t count) {
  entries_.reserve(count);
  size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  if (slots > table_.size()) Rebuild(slots);
}

// The multiplication spreads the hash's bits over the high ones that pick
// the slot: scaled points share many low zero bits.
uint64_t PointMap64::Spread(const Point64& p) const {
  return P64Hash{}(p) * 0x9E3779B97F4A7C15ull;
}

size_t PointMap64::SlotOf(uint64_t spread, uint32_t index) const {
  const size_t mask = table_.size() - 1;
  size_t at = Home(spread);
  while (uint32_t(table_[at]) != index) at = (at + 1) & mask;
  return at;
}

void PointMap64::Rebuild(size_t slots) {
  table_.assign(slots, kEmpty);
  shift_ = 64;
  for (size_t s = slots; s > 1; s /= 2) --shift_;
  const size_t mask = slots - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const uint64_t spread = Spread(entries_[i].first);
    size_t at = Home(spread);
    while (table_[at] != kEmpty) at = (at + 1) & mask;
    table_[at] = (spread << 32) | i;
  }
}

PointMap64::const_iterator PointMap64::find(const Point64& p) const {
  if (entries_.empty()) return nullptr;
  const uint64_t spread = Spread(p);
  const uint64_t tag = spread << 32;
  const size_t mask = table_.size() - 1;
  for (size_t at = Home(spread);; at = (at + 1) & mask) {
    const uint64_t slot = table_[at];
    if (slot == kEmpty) return nullptr;
    if ((slot & ~uint64_t(UINT32_MAX)) == tag && entries_[uint32_t(slot)].first == p)
      return &entries_[uint32_t(slot)];
  }
}

uint32_t PointMap64::at(const Point64& p) const {
  const Entry* e = find(p);
  if (e == nullptr) throw std::out_of_range("PointMap64::at");
  return e->second;
}

std::pair<PointMap64::iterator, bool> PointMap64::emplace(const Point64& p, uint32_t value) {
  if (2 * (entries_.size() + 1) > table_.size()) Rebuild(std::max<size_t>(16, 2 * table_.size()));
  const uint64_t spread = Spread(p);
  const uint64_t tag = spread << 32;
  const size_t mask = table_.size() - 1;
  size_t at = Home(spread);
  for (; table_[at] != kEmpty; at = (at + 1) & mask) {
    const uint64_t slot = table_[at];
    if ((slot & ~uint64_t(UINT32_MAX)) == tag && entries_[uint32_t(slot)].first == p)
      return {&entries_[uint32_t(slot)], false};
  }
  table_[at] = tag | entries_.size();
  entries_.push_back(Entry{p, value});
  return {&entries_.back(), true};
}

void PointMap64::erase(iterator it) {
  const uint32_t index = uint32_t(it - entries_.data());
  const size_t mask = table_.size() - 1;
  // Backward shift: each later slot of the probe run that may sit in the
  // freed one moves there, so no search stops early at the gap.
  size_t gap = SlotOf(Spread(it->first), index);
  for (size_t at = (gap + 1) & mask; table_[at] != kEmpty; at = (at + 1) & mask) {
    const size_t home = Home(Spread(entries_[uint32_t(table_[at])].first));
    // Movable when its home is not cyclically within (gap, at].
    if (((at - home) & mask) >= ((at - gap) & mask)) {
      table_[gap] = table_[at];
      gap = at;
    }
  }
  table_[gap] = kEmpty;
  // The last entry fills the hole in the entries.
  const uint32_t last = uint32_t(entries_.size() - 1);
  if (index != last) {
    const uint64_t spread = Spread(entries_[last].first);
    table_[SlotOf(spread, last)] = (spread << 32) | index;
    entries_[index] = entries_[last];
  }
  entries_.pop_back();
}

}  // namespace dvk
