#include "shape/CapRepair.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace dvk {
namespace {

using I128 = __int128;

uint64_t Key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

bool Holds(const std::vector<uint64_t>& sorted, uint64_t key) {
  return std::binary_search(sorted.begin(), sorted.end(), key);
}

struct CrackEdge {
  uint32_t tri;
  uint32_t corner;
};

// A crack vertex on the line of a crack edge: the line as its primitive
// direction (first nonzero component positive) and offset, the vertex by its
// position along that direction.
struct LinePoint {
  int64_t ux, uy;
  I128 offset, along;
  uint32_t vertex;
};

bool LineBefore(const LinePoint& p, const LinePoint& q) {
  if (p.ux != q.ux) return p.ux < q.ux;
  if (p.uy != q.uy) return p.uy < q.uy;
  return p.offset < q.offset;
}

bool PointBefore(const LinePoint& p, const LinePoint& q) {
  if (LineBefore(p, q) || LineBefore(q, p)) return LineBefore(p, q);
  if (p.along != q.along) return p.along < q.along;
  return p.vertex < q.vertex;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// The line through a and b (distinct) with a's place on it.
LinePoint OnLine(const Point64& a, const Point64& b, uint32_t vertex) {
  int64_t dx = b.x - a.x, dy = b.y - a.y;
  uint64_t g = Magnitude(dx), r = Magnitude(dy);
  while (r != 0) {
    const uint64_t t = g % r;
    g = r;
    r = t;
  }
  dx /= int64_t(g);
  dy /= int64_t(g);
  if (dx < 0 || (dx == 0 && dy < 0)) {
    dx = -dx;
    dy = -dy;
  }
  return {dx, dy, I128(dx) * a.y - I128(dy) * a.x, I128(dx) * a.x + I128(dy) * a.y, vertex};
}

// The crack vertices strictly inside edge a-b in order from a to b, one per
// place (the lowest index of those there), into inside. Only the ends of
// crack edges on the line of a-b are looked at: where the two sides of a
// crack disagree, the side that has points on the edge has crack edges
// along it ending there. points is sorted by PointBefore.
void SplitVertices(const Rail& rail, const std::vector<LinePoint>& points, uint32_t a,
                   uint32_t b, uint32_t c, std::vector<uint32_t>& inside) {
  inside.clear();
  const Point64& pa = rail.entries[a].pt;
  const Point64& pb = rail.entries[b].pt;
  if (pa == pb) return;
  const LinePoint from = OnLine(pa, pb, 0);
  const LinePoint to = OnLine(pb, pa, 0);
  const bool forward = from.along < to.along;
  LinePoint lo = forward ? from : to, hi = forward ? to : from;
  lo.vertex = UINT32_MAX;  // past every index at a's (or b's) place
  hi.vertex = 0;
  auto first = std::upper_bound(points.begin(), points.end(), lo, PointBefore);
  auto last = std::lower_bound(first, points.end(), hi, PointBefore);
  I128 place = 0;
  for (auto it = first; it != last; ++it) {
    // The lowest index of a place comes first.
    if (it->vertex == c || (!inside.empty() && it->along == place)) continue;
    inside.push_back(it->vertex);
    place = it->along;
  }
  if (!forward) std::reverse(inside.begin(), inside.end());
}

}  // namespace

std::vector<uint64_t> OutlineEdgeKeys(const Paths64& outline, const Rail& rail) {
  std::vector<uint64_t> keys;
  for (const Path64& path : outline) {
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t a = rail.pointMap.at(path[i]);
      const uint32_t b = rail.pointMap.at(path[(i + 1) % n]);
      keys.push_back(Key(a, b));
      keys.push_back(Key(b, a));
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

namespace {

// Directed face edges grouped by their start vertex, for reverse-edge lookups.
class EdgeIndex {
 public:
  void Build(const std::vector<uint32_t>& faceTris, size_t vertexCount) {
    first_.assign(vertexCount + 1, 0);
    for (size_t i = 0; i < faceTris.size(); ++i) ++first_[faceTris[i] + 1];
    for (size_t v = 0; v < vertexCount; ++v) first_[v + 1] += first_[v];
    ends_.resize(faceTris.size());
    tris_.resize(faceTris.size());
    fill_.assign(first_.begin(), first_.end() - 1);
    for (size_t t = 0; t + 2 < faceTris.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) {
        const uint32_t at = fill_[faceTris[t + k]]++;
        ends_[at] = faceTris[t + (k + 1) % 3];
        tris_[at] = uint32_t(t / 3);
      }
    }
  }
  bool Has(uint32_t a, uint32_t b) const { return Count(a, b) > 0; }
  // Has, counting only triangles not marked in gone.
  bool HasLive(uint32_t a, uint32_t b, const std::vector<uint8_t>& gone) const {
    for (uint32_t i = first_[a]; i < first_[a + 1]; ++i) {
      if (ends_[i] == b && !gone[tris_[i]]) return true;
    }
    return false;
  }
  uint32_t Count(uint32_t a, uint32_t b) const {
    uint32_t count = 0;
    for (uint32_t i = first_[a]; i < first_[a + 1]; ++i) count += ends_[i] == b;
    return count;
  }

 private:
  std::vector<uint32_t> first_, fill_, ends_, tris_;
};

}  // namespace

size_t RepairCracks(const Rail& rail, const std::vector<uint64_t>& outlineKeys,
                    std::vector<uint32_t>& faceTris, int maxPasses) {
  // Triangles stay in place, a split one marked gone and its pieces added at
  // the end, so the result keeps the order of passes that rebuilt the list.
  // Only the first pass looks at every triangle: a split removes just its
  // crack edge, which had no reverse, so later cracks lie in triangles that
  // had one before or in the pieces.
  const size_t first = faceTris.size() / 3;
  EdgeIndex edges;
  edges.Build(faceTris, rail.entries.size());
  std::vector<uint8_t> gone(first, 0);
  std::unordered_map<uint64_t, uint32_t> pieceEdges;  // edges of the pieces, counted
  auto has = [&](uint32_t a, uint32_t b) {
    if (edges.HasLive(a, b, gone)) return true;
    const auto it = pieceEdges.find(Key(a, b));
    return it != pieceEdges.end() && it->second > 0;
  };
  auto countEdges = [&](const uint32_t* tri, int32_t step) {
    for (size_t k = 0; k < 3; ++k) pieceEdges[Key(tri[k], tri[(k + 1) % 3])] += uint32_t(step);
  };

  // The outline's edges at each entry: on rings that do not touch, an entry
  // has two (to the points before and after it); the sorted keys answer for
  // any other.
  std::vector<uint32_t> outlineNext(2 * rail.entries.size(), UINT32_MAX);
  std::vector<uint8_t> crowded(rail.entries.size(), 0);
  for (const uint64_t key : outlineKeys) {
    const uint32_t a = uint32_t(key >> 32), b = uint32_t(key);
    if (a >= rail.entries.size()) continue;
    uint32_t* slot = &outlineNext[2 * size_t(a)];
    if (slot[0] == UINT32_MAX) slot[0] = b;
    else if (slot[1] == UINT32_MAX) slot[1] = b;
    else crowded[a] = 1;
  }
  auto onOutline = [&](uint32_t a, uint32_t b) {
    const uint32_t* slot = &outlineNext[2 * size_t(a)];
    return slot[0] == b || slot[1] == b || (crowded[a] && Holds(outlineKeys, Key(a, b)));
  };

  size_t splitTotal = 0;
  std::vector<CrackEdge> cracks;
  std::vector<LinePoint> linePoints;
  std::vector<uint32_t> made, inside, look(first), lookNext;
  for (size_t t = 0; t < first; ++t) look[t] = uint32_t(t);
  for (int pass = 0; pass < maxPasses && !look.empty(); ++pass) {
    cracks.clear();
    linePoints.clear();
    for (const uint32_t t : look) {
      if (gone[t]) continue;
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t a = faceTris[size_t(t) * 3 + k], b = faceTris[size_t(t) * 3 + (k + 1) % 3];
        if (has(b, a) || onOutline(a, b)) continue;
        cracks.push_back({t, k});
        const Point64& pa = rail.entries[a].pt;
        const Point64& pb = rail.entries[b].pt;
        if (pa == pb) continue;
        linePoints.push_back(OnLine(pa, pb, a));
        linePoints.push_back(OnLine(pb, pa, b));
      }
    }
    if (cracks.empty()) break;
    std::sort(linePoints.begin(), linePoints.end(), PointBefore);

    made.clear();
    lookNext.clear();
    for (const CrackEdge& edge : cracks) {
      if (gone[edge.tri]) continue;
      const uint32_t* tri = &faceTris[size_t(edge.tri) * 3];
      const uint32_t a = tri[edge.corner], b = tri[(edge.corner + 1) % 3];
      const uint32_t c = tri[(edge.corner + 2) % 3];
      SplitVertices(rail, linePoints, a, b, c, inside);
      if (inside.empty()) {
        if (lookNext.empty() || lookNext.back() != edge.tri) lookNext.push_back(edge.tri);
        continue;
      }
      // One point per pass, nearest a, but for the last pass: the passes
      // before it mend a short run the way they always have.
      if (pass + 1 < maxPasses) inside.resize(1);
      gone[edge.tri] = 1;
      if (edge.tri >= first) countEdges(tri, -1);
      ++splitTotal;
      uint32_t from = a;
      for (const uint32_t v : inside) {
        made.insert(made.end(), {from, v, c});
        from = v;
      }
      made.insert(made.end(), {from, b, c});
    }
    if (made.empty()) break;
    // A triangle whose later crack edge waited for its first split: looked
    // at again, unless split now.
    lookNext.erase(std::remove_if(lookNext.begin(), lookNext.end(),
                                  [&](uint32_t t) { return gone[t] != 0; }),
                   lookNext.end());
    const size_t before = faceTris.size() / 3;
    faceTris.insert(faceTris.end(), made.begin(), made.end());
    gone.resize(faceTris.size() / 3, 0);
    for (size_t t = before; t < faceTris.size() / 3; ++t) {
      countEdges(&faceTris[t * 3], 1);
      lookNext.push_back(uint32_t(t));
    }
    look.swap(lookNext);
  }
  size_t kept = 0;
  for (size_t t = 0; t < faceTris.size() / 3; ++t) {
    if (gone[t]) continue;
    for (size_t k = 0; k < 3; ++k) faceTris[kept * 3 + k] = faceTris[t * 3 + k];
    ++kept;
  }
  faceTris.resize(kept * 3);
  return splitTotal;
}

bool FaceCloses(const Paths64& outline, const Rail& rail, const std::vector<uint32_t>& faceTris) {
  EdgeIndex edges;
  edges.Build(faceTris, rail.entries.size());
  size_t open = 0;
  for (size_t i = 0; i < faceTris.size(); ++i) {
    const uint32_t a = faceTris[i], b = faceTris[i - i % 3 + (i + 1) % 3];
    if (edges.Count(a, b) != 1) return false;
    if (!edges.Has(b, a)) ++open;
  }
  size_t outlineEdges = 0;
  uint32_t a = 0, first = 0;
  for (const Path64& path : outline) {
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
      // One look-up per point: b is the next edge's a.
      if (i == 0) a = rail.pointMap.at(path[0]);
      const uint32_t b = i + 1 < n ? rail.pointMap.at(path[i + 1]) : first;
      if (i == 0) first = a;
      if (!edges.Has(a, b) || edges.Has(b, a)) return false;
      ++outlineEdges;
      a = b;
    }
  }
  return open == outlineEdges;
}

void LinkCorners(const Rail& rail, std::vector<uint32_t>& faceTris) {
  if (rail.twins.empty()) return;
  for (size_t t = 0; t + 2 < faceTris.size(); t += 3) {
    double cx = 0.0, cy = 0.0;
    for (size_t k = 0; k < 3; ++k) {
      cx += double(rail.entries[faceTris[t + k]].pt.x);
      cy += double(rail.entries[faceTris[t + k]].pt.y);
    }
    cx /= 3.0;
    cy /= 3.0;
    for (size_t k = 0; k < 3; ++k) {
      const auto it = rail.twins.find(faceTris[t + k]);
      if (it == rail.twins.end()) continue;
      const Point64& p = rail.entries[faceTris[t + k]].pt;
      const double along = (cx - double(p.x)) * it->second.tangent[0] +
                           (cy - double(p.y)) * it->second.tangent[1];
      if (along < 0.0) faceTris[t + k] = it->second.twin;
    }
  }
}

}  // namespace dvk
