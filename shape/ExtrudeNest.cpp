#include "shape/ExtrudeNest.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "shape/SegmentMeet.h"

namespace dvk {
namespace {

struct Segment {
  Point64 a, b;
  uint32_t ring = 0;
  uint32_t index = 0;  // of a in its ring
};

// Segments that cross or touch. Neighbours along one ring share a point and
// meet only where the second turns back along the first.
bool Meet(const Segment& s, const Segment& t, size_t ringSize) {
  // Segments with a common point have overlapping boxes; most pairs of a
  // bucket do not, and need no orientation.
  if (SegmentBoxesApart(s.a, s.b, t.a, t.b)) return false;
  auto next = [ringSize](uint32_t i) { return i + 1 == ringSize ? 0 : size_t(i) + 1; };
  if (s.ring == t.ring && (t.index == next(s.index) || s.index == next(t.index))) {
    return t.index == next(s.index) ? TurnsBack(s.a, s.b, t.b) : TurnsBack(t.a, t.b, s.b);
  }
  return SegmentsCrossOrTouch(s.a, s.b, t.a, t.b);
}

// Flags every ring that crosses or touches another or itself, leaving out
// pairs of rings both before split. Segments are bucketed by the grid cells
// they pass (cells about two mean segment lengths wide, buckets by hash, so
// a bucket may hold several cells); each bucket tests its pairs.
void FlagMeetings(const std::vector<const Path64*>& rings, size_t split,
                  std::vector<uint8_t>& bad) {
  std::vector<Segment> segs;
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  double length = 0.0;
  for (uint32_t r = 0; r < rings.size(); ++r) {
    const Path64& ring = *rings[r];
    for (uint32_t i = 0; i < ring.size(); ++i) {
      const Point64& a = ring[i];
      const Point64& b = ring[i + 1 < ring.size() ? i + 1 : 0];
      segs.push_back({a, b, r, i});
      minX = std::min(minX, a.x);
      minY = std::min(minY, a.y);
      maxX = std::max(maxX, a.x);
      maxY = std::max(maxY, a.y);
      length += double(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)));
    }
  }
  if (segs.empty()) return;
  const double span = double(std::max(maxX - minX, maxY - minY));
  const double cell = std::max({2.0 * length / double(segs.size()), span / 4096.0, 1.0});

  // (bucket, segment) for every cell a piece of a segment passes.
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  entries.reserve(3 * segs.size());
  size_t buckets = 1;
  while (buckets < 2 * segs.size()) buckets *= 2;
  auto bucketOf = [buckets](int64_t cx, int64_t cy) {
    const uint64_t h = uint64_t(cx) * 0x9E3779B97F4A7C15ull ^ uint64_t(cy) * 0xC2B2AE3D27D4EB4Full;
    return uint32_t((h ^ (h >> 29)) & (buckets - 1));
  };
  for (uint32_t k = 0; k < segs.size(); ++k) {
    const Segment& s = segs[k];
    const double dx = double(s.b.x - s.a.x), dy = double(s.b.y - s.a.y);
    const int pieces = std::max(1, int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / cell)));
    uint32_t last = UINT32_MAX;
    for (int p = 0; p < pieces; ++p) {
      const double t0 = double(p) / pieces, t1 = double(p + 1) / pieces;
      const double ax = double(s.a.x - minX) + t0 * dx, ay = double(s.a.y - minY) + t0 * dy;
      const double bx = double(s.a.x - minX) + t1 * dx, by = double(s.a.y - minY) + t1 * dy;
      const int64_t x0 = int64_t(std::min(ax, bx) / cell), x1 = int64_t(std::max(ax, bx) / cell);
      const int64_t y0 = int64_t(std::min(ay, by) / cell), y1 = int64_t(std::max(ay, by) / cell);
      for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t x = x0; x <= x1; ++x) {
          const uint32_t b = bucketOf(x, y);
          if (b != last) entries.push_back({b, k});
          last = b;
        }
      }
    }
  }
  // Counting sort by bucket.
  std::vector<uint32_t> first(buckets + 1, 0), order(entries.size());
  for (const auto& e : entries) ++first[e.first + 1];
  for (size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  for (const auto& e : entries) order[fill[e.first]++] = e.second;

  for (size_t b = 0; b < buckets; ++b) {
    for (uint32_t u = first[b]; u < first[b + 1]; ++u) {
      const Segment& s = segs[order[u]];
      for (uint32_t v = u + 1; v < first[b + 1]; ++v) {
        const Segment& t = segs[order[v]];
        if (s.ring < split && t.ring < split) continue;
        if (bad[s.ring] && bad[t.ring]) continue;
        if (s.ring == t.ring && s.index == t.index) continue;
        if (Meet(s, t, rings[s.ring]->size())) bad[s.ring] = bad[t.ring] = 1;
      }
    }
  }
}

}  // namespace

bool CheckNesting(const Paths64& outer, const std::vector<int32_t>& outerDepth,
                  const Paths64& inner, const std::vector<int32_t>& innerDepth,
                  const std::vector<int32_t>& bothDepth, std::vector<uint8_t>& outerBad,
                  std::vector<uint8_t>& innerBad) {
  const size_t n = outer.size();
  outerBad.assign(n, 0);
  innerBad.assign(inner.size(), 0);
  if (inner.empty()) return true;

  std::vector<const Path64*> refs;
  refs.reserve(n + inner.size());
  for (const Path64& p : outer) refs.push_back(&p);
  for (const Path64& p : inner) refs.push_back(&p);
  std::vector<uint8_t> meet(refs.size(), 0);
  FlagMeetings(refs, n, meet);

  // Where no rings meet, the nesting depth counts the rings around a ring.
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    const int32_t around = bothDepth[i] - outerDepth[i];
    if (meet[i] || around < 0 || around % 2 != 0) outerBad[i] = 1;
    ok = ok && !outerBad[i];
  }
  for (size_t j = 0; j < inner.size(); ++j) {
    const int32_t around = bothDepth[n + j] - innerDepth[j];
    if (meet[n + j] || around < 0 || around % 2 != 1) innerBad[j] = 1;
    ok = ok && !innerBad[j];
  }
  return ok;
}

}  // namespace dvk
