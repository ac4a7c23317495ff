#include "shape/CapRepair.h"

#include <algorithm>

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

// The crack vertex strictly inside edge a-b nearest a, or UINT32_MAX.
uint32_t SplitVertex(const Rail& rail, const std::vector<uint32_t>& crackVerts, uint32_t a,
                     uint32_t b, uint32_t c) {
  const Point64& pa = rail.entries[a].pt;
  const Point64& pb = rail.entries[b].pt;
  const I128 dx = I128(pb.x) - pa.x, dy = I128(pb.y) - pa.y;
  const I128 len = dx * dx + dy * dy;
  uint32_t best = UINT32_MAX;
  I128 bestAlong = 0;
  for (uint32_t v : crackVerts) {
    if (v == a || v == b || v == c) continue;
    const Point64& pv = rail.entries[v].pt;
    const I128 wx = I128(pv.x) - pa.x, wy = I128(pv.y) - pa.y;
    if (dx * wy != dy * wx) continue;
    const I128 along = dx * wx + dy * wy;
    if (along <= 0 || along >= len) continue;
    if (best == UINT32_MAX || along < bestAlong) {
      best = v;
      bestAlong = along;
    }
  }
  return best;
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
    fill_.assign(first_.begin(), first_.end() - 1);
    for (size_t t = 0; t + 2 < faceTris.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) ends_[fill_[faceTris[t + k]]++] = faceTris[t + (k + 1) % 3];
    }
  }
  bool Has(uint32_t a, uint32_t b) const { return Count(a, b) > 0; }
  uint32_t Count(uint32_t a, uint32_t b) const {
    uint32_t count = 0;
    for (uint32_t i = first_[a]; i < first_[a + 1]; ++i) count += ends_[i] == b;
    return count;
  }

 private:
  std::vector<uint32_t> first_, fill_, ends_;
};

}  // namespace

size_t RepairCracks(const Rail& rail, const std::vector<uint64_t>& outlineKeys,
                    std::vector<uint32_t>& faceTris, int maxPasses) {
  size_t splitTotal = 0;
  EdgeIndex edges;
  std::vector<CrackEdge> cracks;
  std::vector<uint32_t> crackVerts, made, next;
  std::vector<uint8_t> split;
  for (int pass = 0; pass < maxPasses; ++pass) {
    const size_t triCount = faceTris.size() / 3;
    edges.Build(faceTris, rail.entries.size());

    cracks.clear();
    crackVerts.clear();
    for (size_t i = 0; i < triCount * 3; ++i) {
      const uint32_t a = faceTris[i], b = faceTris[i - i % 3 + (i + 1) % 3];
      if (edges.Has(b, a) || Holds(outlineKeys, Key(a, b))) continue;
      cracks.push_back({uint32_t(i / 3), uint32_t(i % 3)});
      crackVerts.push_back(a);
      crackVerts.push_back(b);
    }
    if (cracks.empty()) break;
    std::sort(crackVerts.begin(), crackVerts.end());
    crackVerts.erase(std::unique(crackVerts.begin(), crackVerts.end()), crackVerts.end());

    split.assign(triCount, 0);
    made.clear();
    for (const CrackEdge& edge : cracks) {
      if (split[edge.tri]) continue;
      const uint32_t* tri = &faceTris[size_t(edge.tri) * 3];
      const uint32_t a = tri[edge.corner], b = tri[(edge.corner + 1) % 3];
      const uint32_t c = tri[(edge.corner + 2) % 3];
      const uint32_t v = SplitVertex(rail, crackVerts, a, b, c);
      if (v == UINT32_MAX) continue;
      split[edge.tri] = 1;
      made.insert(made.end(), {a, v, c, v, b, c});
    }
    if (made.empty()) break;
    splitTotal += made.size() / 6;
    next.clear();
    next.reserve(faceTris.size() + made.size());
    for (size_t t = 0; t < triCount; ++t) {
      if (!split[t]) next.insert(next.end(), &faceTris[t * 3], &faceTris[t * 3] + 3);
    }
    next.insert(next.end(), made.begin(), made.end());
    faceTris.swap(next);
  }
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
  for (const Path64& path : outline) {
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t a = rail.pointMap.at(path[i]), b = rail.pointMap.at(path[(i + 1) % n]);
      if (!edges.Has(a, b) || edges.Has(b, a)) return false;
      ++outlineEdges;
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
