#include "shape/ExtrudeSimple.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "shape/IntRing.h"
#include "shape/RingsApart.h"

namespace dvk {
namespace {

using I128 = __int128;

constexpr double kTwoPi = 6.283185307179586;

I128 Cross(const Point64& u, const Point64& v) { return I128(u.x) * v.y - I128(u.y) * v.x; }

Point64 Minus(const Point64& a, const Point64& b) { return {a.x - b.x, a.y - b.y}; }

// One ring point in the linked form the relinking works on.
struct Node {
  Point64 pt;
  uint32_t prev = 0, next = 0;
};

struct Ray {
  double angle = 0.0;
  bool in = false;     // towards the node's predecessor
  uint32_t node = 0;
};

// Pairs each incoming edge at p with the outgoing edge that bounds the same
// filled wedge: going counter-clockwise from an outgoing ray, the filled side
// lies up to the next ray, which must be incoming. False (nothing changed)
// when the rays do not alternate, as with edges running along each other.
bool Relink(const std::vector<uint32_t>& at, const std::vector<Node>& nodes,
            std::vector<uint32_t>& next) {
  std::vector<Ray> rays;
  rays.reserve(2 * at.size());
  for (uint32_t n : at) {
    const Point64 p = nodes[n].pt;
    const Point64 a = Minus(nodes[nodes[n].prev].pt, p), b = Minus(nodes[nodes[n].next].pt, p);
    rays.push_back({std::atan2(double(a.y), double(a.x)), true, n});
    rays.push_back({std::atan2(double(b.y), double(b.x)), false, n});
  }
  std::sort(rays.begin(), rays.end(),
            [](const Ray& l, const Ray& r) { return l.angle < r.angle; });
  for (size_t i = 0; i < rays.size(); ++i) {
    const Ray& r = rays[i];
    const Ray& s = rays[(i + 1) % rays.size()];
    if (r.angle == s.angle) return false;
    if (r.in == s.in) return false;
  }
  for (size_t i = 0; i < rays.size(); ++i) {
    const Ray& r = rays[i];
    if (r.in) continue;
    const Ray& s = rays[(i + 1) % rays.size()];
    next[s.node] = nodes[r.node].next;  // s keeps its predecessor, takes r's successor
  }
  return true;
}

// True when v points strictly into the wedge that runs counter-clockwise
// from the ray out to the ray in.
bool InWedge(const Point64& out, const Point64& in, const Point64& v) {
  const bool convex = Cross(out, in) > 0;
  const bool afterOut = Cross(out, v) > 0, beforeIn = Cross(v, in) > 0;
  return convex ? (afterOut && beforeIn) : (afterOut || beforeIn);
}

// Moves a copy of a shared point a few units into its own wedge.
bool Nudge(const Point64& prev, const Point64& p, const Point64& next, const PointMap64& used,
           Point64& moved) {
  const Point64 in = Minus(prev, p), out = Minus(next, p);
  const double ai = std::atan2(double(in.y), double(in.x));
  const double ao = std::atan2(double(out.y), double(out.x));
  double span = ai - ao;
  while (span <= 0.0) span += kTwoPi;
  const double mid = ao + 0.5 * span;
  const double ux = std::cos(mid), uy = std::sin(mid);
  for (double k = 1.0; k <= 256.0; k *= 1.5) {
    const Point64 v{std::llround(k * ux), std::llround(k * uy)};
    if (v.x == 0 && v.y == 0) continue;
    if (!InWedge(out, in, v)) continue;
    const Point64 q{p.x + v.x, p.y + v.y};
    if (used.count(q)) continue;
    moved = q;
    return true;
  }
  return false;
}

ClipperLib::Paths ToClipper(const Paths64& rings) {
  ClipperLib::Paths in;
  in.reserve(rings.size());
  for (const Path64& ring : rings) {
    ClipperLib::Path p;
    p.reserve(ring.size());
    for (const Point64& pt : ring) p.emplace_back(pt.x, pt.y);
    in.push_back(std::move(p));
  }
  return in;
}

// The union of rings, or with bounds their intersection, by positive winding.
Paths64 Combine(const Paths64& rings, const Paths64* bounds, bool& ok) {
  ClipperLib::Paths out;
  ok = false;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToClipper(rings), ClipperLib::ptSubject, true);
    if (bounds) clipper.AddPaths(ToClipper(*bounds), ClipperLib::ptClip, true);
    size_t points = 0;
    for (const Path64& ring : rings) points += ring.size();
    if (bounds)
      for (const Path64& ring : *bounds) points += ring.size();
    ok = ExecuteStrictlySimple(clipper, bounds ? ClipperLib::ctIntersection : ClipperLib::ctUnion,
                               out, ClipperLib::pftPositive, points);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    ok = false;  // Clipper reports range errors by exception
  }
  Paths64 result;
  if (!ok) return result;
  result.reserve(out.size());
  for (const ClipperLib::Path& p : out) {
    Path64 ring;
    ring.reserve(p.size());
    for (const ClipperLib::IntPoint& pt : p) ring.push_back({pt.X, pt.Y});
    result.push_back(std::move(ring));
  }
  return result;
}

}  // namespace

void SeparateTouchingPoints(Paths64& rings) {
  std::vector<Node> nodes;
  size_t total = 0;
  for (const Path64& ring : rings) total += ring.size();
  nodes.reserve(total);
  PointMap64 first;
  first.reserve(total);
  std::vector<uint32_t> shared;  // nodes whose point occurs more than once
  for (const Path64& ring : rings) {
    if (ring.size() < 3) continue;
    const uint32_t base = uint32_t(nodes.size()), n = uint32_t(ring.size());
    for (uint32_t j = 0; j < n; ++j) {
      Node node;
      node.pt = ring[j];
      node.prev = base + (j + n - 1) % n;
      node.next = base + (j + 1) % n;
      nodes.push_back(node);
      const auto [it, fresh] = first.emplace(ring[j], base + j);
      if (!fresh) shared.push_back(base + j);
    }
  }
  if (shared.empty()) return;

  // All copies of each shared point, grouped by the first one.
  std::unordered_map<uint32_t, std::vector<uint32_t>> copies;
  for (uint32_t n : shared) {
    const uint32_t f = first.at(nodes[n].pt);
    std::vector<uint32_t>& list = copies[f];
    if (list.empty()) list.push_back(f);
    list.push_back(n);
  }
  std::vector<uint32_t> next(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) next[i] = nodes[i].next;
  std::vector<uint32_t> moving;
  for (auto& [f, list] : copies) {
    if (Relink(list, nodes, next)) moving.insert(moving.end(), list.begin(), list.end());
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].next = next[i];
    nodes[next[i]].prev = uint32_t(i);
  }
  std::vector<Point64> moved(moving.size());
  for (size_t k = 0; k < moving.size(); ++k) {
    const Node& node = nodes[moving[k]];
    if (!Nudge(nodes[node.prev].pt, node.pt, nodes[node.next].pt, first, moved[k]))
      moved[k] = node.pt;
    first.emplace(moved[k], moving[k]);
  }
  for (size_t k = 0; k < moving.size(); ++k) nodes[moving[k]].pt = moved[k];

  rings.clear();
  std::vector<uint8_t> seen(nodes.size(), 0);
  for (uint32_t start = 0; start < nodes.size(); ++start) {
    if (seen[start]) continue;
    Path64 ring;
    for (uint32_t n = start; !seen[n]; n = nodes[n].next) {
      seen[n] = 1;
      ring.push_back(nodes[n].pt);
    }
    rings.push_back(std::move(ring));
  }
}

namespace {

void Finish(Paths64& combined, Paths64& rings) {
  SeparateTouchingPoints(combined);
  rings.clear();
  rings.reserve(combined.size());
  for (Path64& ring : combined) {
    CleanRing64(ring);
    if (ring.size() >= 3 && SignedArea64(ring) != 0.0) rings.push_back(std::move(ring));
  }
}

}  // namespace

void MakeStrictlySimple(Paths64& rings) {
  bool ok = false;
  Paths64 united = Combine(rings, nullptr, ok);
  if (ok) Finish(united, rings);
}

void ClipStrictlySimple(Paths64& rings, const Paths64& bounds) {
  bool ok = false;
  Paths64 inside = Combine(rings, &bounds, ok);
  if (ok) Finish(inside, rings);
}

namespace {

// Gives every point that lies inside another edge (of its own ring or
// another) a vertex of its own on that edge, so that a touch becomes a
// repeated point. Points are found through a grid of about one point per
// cell; an edge looks only at the cells it passes.
void InsertTouchingVertices(ClipperLib::Paths& rings) {
  size_t total = 0;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const ClipperLib::Path& ring : rings) {
    total += ring.size();
    for (const ClipperLib::IntPoint& p : ring) {
      minX = std::min(minX, double(p.X));
      maxX = std::max(maxX, double(p.X));
      minY = std::min(minY, double(p.Y));
      maxY = std::max(maxY, double(p.Y));
    }
  }
  if (total < 3) return;
  const double cell =
      std::max(1.0, std::max(maxX - minX, maxY - minY) / std::max(1.0, std::sqrt(double(total))));
  auto column = [&](double x) { return int64_t(std::floor((x - minX) / cell)); };
  auto row = [&](double y) { return int64_t(std::floor((y - minY) / cell)); };
  auto key = [](int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cy)); };
  std::unordered_map<uint64_t, std::vector<ClipperLib::IntPoint>> grid;
  for (const ClipperLib::Path& ring : rings) {
    for (const ClipperLib::IntPoint& p : ring) grid[key(column(double(p.X)), row(double(p.Y)))].push_back(p);
  }

  std::vector<std::pair<I128, ClipperLib::IntPoint>> found;
  for (ClipperLib::Path& ring : rings) {
    ClipperLib::Path out;
    out.reserve(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
      const ClipperLib::IntPoint a = ring[i], b = ring[(i + 1) % ring.size()];
      out.push_back(a);
      const Point64 d{b.X - a.X, b.Y - a.Y};
      const I128 length2 = I128(d.x) * d.x + I128(d.y) * d.y;
      if (length2 == 0) continue;
      found.clear();
      const double x0 = double(std::min(a.X, b.X)), x1 = double(std::max(a.X, b.X));
      for (int64_t cx = column(x0); cx <= column(x1); ++cx) {
        // The part of the edge over this column, one cell wider for rounding.
        double ya = double(a.Y), yb = double(b.Y);
        if (a.X != b.X) {
          const double lo = std::max(x0, minX + double(cx) * cell);
          const double hi = std::min(x1, minX + double(cx + 1) * cell);
          const double slope = double(d.y) / double(d.x);
          ya = double(a.Y) + (lo - double(a.X)) * slope;
          yb = double(a.Y) + (hi - double(a.X)) * slope;
        }
        for (int64_t cy = row(std::min(ya, yb)) - 1; cy <= row(std::max(ya, yb)) + 1; ++cy) {
          const auto it = grid.find(key(cx, cy));
          if (it == grid.end()) continue;
          for (const ClipperLib::IntPoint& p : it->second) {
            const Point64 v{p.X - a.X, p.Y - a.Y};
            if (Cross(d, v) != 0) continue;
            const I128 t = I128(v.x) * d.x + I128(v.y) * d.y;
            if (t > 0 && t < length2) found.push_back({t, p});
          }
        }
      }
      std::sort(found.begin(), found.end(),
                [](const auto& l, const auto& r) { return l.first < r.first; });
      for (size_t k = 0; k < found.size(); ++k) {
        if (k == 0 || found[k].first != found[k - 1].first) out.push_back(found[k].second);
      }
    }
    ring.swap(out);
  }
}

}  // namespace

bool ExecuteStrictlySimple(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                           ClipperLib::Paths& out, ClipperLib::PolyFillType fill,
                           size_t inputPoints, double strictWork) {
  // Few points cannot make long rings: no need to look first.
  if (double(inputPoints) * double(inputPoints) <= strictWork / 4) {
    clipper.StrictlySimple(true);
    return clipper.Execute(type, out, fill, fill);
  }
  clipper.StrictlySimple(false);
  if (!clipper.Execute(type, out, fill, fill)) return false;
  double work = 0.0;
  for (const ClipperLib::Path& ring : out) work += double(ring.size()) * double(ring.size());
  if (work > strictWork) {
    InsertTouchingVertices(out);
    return true;
  }
  clipper.StrictlySimple(true);
  return clipper.Execute(type, out, fill, fill);
}

namespace {

std::vector<Ring> AsRings(const Paths64& paths) {
  std::vector<Ring> rings(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    rings[i].resize(paths[i].size());
    for (size_t k = 0; k < paths[i].size(); ++k) {
      rings[i][k] = {double(paths[i][k].x), double(paths[i][k].y)};
    }
  }
  return rings;
}

std::vector<const Ring*> RefsOf(const std::vector<Ring>& rings) {
  std::vector<const Ring*> refs(rings.size());
  for (size_t i = 0; i < rings.size(); ++i) refs[i] = &rings[i];
  return refs;
}

bool WindsAsDepths(const Paths64& rings, const std::vector<int32_t>& depths) {
  for (size_t i = 0; i < rings.size(); ++i) {
    if ((SignedArea64(rings[i]) > 0.0) != (depths[i] % 2 == 0)) return false;
  }
  return true;
}

uint32_t Root(std::vector<uint32_t>& up, uint32_t i) {
  while (up[i] != i) i = up[i] = up[up[i]];
  return i;
}

}  // namespace

bool UniteMeetingRings(Paths64& rings) {
  std::vector<int32_t> depths;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(rings, depths, groups);
  if (!WindsAsDepths(rings, depths)) return false;
  const std::vector<Ring> copies = AsRings(rings);
  const auto pairs = MeetingPairs(RefsOf(copies));
  if (pairs.empty()) return true;
  return UniteMeetingRings(rings, depths, groups, pairs);
}

bool UniteMeetingRings(Paths64& rings, std::vector<int32_t>& depths,
                       std::vector<std::vector<int32_t>>& groups,
                       const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  const uint32_t n = uint32_t(rings.size());
  std::vector<uint32_t> up(n);
  for (uint32_t i = 0; i < n; ++i) up[i] = i;
  std::vector<uint8_t> meets(n, 0);
  for (const auto& [a, b] : pairs) {
    meets[a] = meets[b] = 1;
    up[Root(up, a)] = Root(up, b);
  }
  std::vector<std::vector<uint32_t>> members(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (meets[i]) members[Root(up, i)].push_back(i);
  }

  // Rings that meet only rings of one nest of consecutive depths: their
  // union alone gives the same filled area. A nest that starts at a hole is
  // turned over first so that its holes are filled, and back after.
  Paths64 result;
  result.reserve(rings.size());
  std::vector<uint8_t> fresh;  // per ring of result: from a union
  for (uint32_t i = 0; i < n; ++i) {
    if (!meets[i]) {
      result.push_back(rings[i]);
      fresh.push_back(0);
      continue;
    }
    const std::vector<uint32_t>& nest = members[Root(up, i)];
    if (nest.front() != i) continue;
    int32_t top = depths[nest.front()];
    for (const uint32_t k : nest) top = std::min(top, depths[k]);
    const bool turned = top % 2 != 0;
    Paths64 part;
    for (const uint32_t k : nest) {
      part.push_back(rings[k]);
      if (turned) std::reverse(part.back().begin(), part.back().end());
    }
    bool ok = false;
    Paths64 united = Combine(part, nullptr, ok);
    if (!ok) return false;
    // Clipper can leave a point lying inside an edge of the same ring.
    ClipperLib::Paths touching = ToClipper(united);
    InsertTouchingVertices(touching);
    united.clear();
    for (const ClipperLib::Path& p : touching) {
      Path64& ring = united.emplace_back();
      for (const ClipperLib::IntPoint& pt : p) ring.push_back({pt.X, pt.Y});
    }
    Finish(united, part);
    for (Path64& ring : part) {
      if (turned) std::reverse(ring.begin(), ring.end());
      result.push_back(std::move(ring));
      fresh.push_back(1);
    }
  }
  std::vector<int32_t> resultDepths;
  std::vector<std::vector<int32_t>> resultGroups;
  NestEvenOdd(result, resultDepths, resultGroups);
  if (!WindsAsDepths(result, resultDepths)) return false;
  // The rings that met nothing still meet nothing among themselves.
  const std::vector<Ring> check = AsRings(result);
  if (!MeetingPairs(RefsOf(check), fresh).empty()) return false;
  rings.swap(result);
  depths.swap(resultDepths);
  groups.swap(resultGroups);
  return true;
}

}  // namespace dvk
