#include "shape/Rings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shape/ClipperUnion.h"
#include "shape/RingSearch.h"

namespace dvk {
namespace {

// Toggles inside when the edge from a to b crosses the ray from p to the right.
void Cross(const V2& a, const V2& b, const V2& p, bool& inside) {
  if ((a.y > p.y) != (b.y > p.y)) {
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (p.x < x) inside = !inside;
  }
}

constexpr size_t kRowsFromPoints = 64;

double SegmentDistSq(const V2& p, const V2& a, const V2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::min(1.0, std::max(0.0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// Boxes of blocks of kBlockPoints consecutive ring points, so that a range
// scan can pass over a block none of whose points can beat the best so far.
constexpr size_t kBlockPoints = 32;
// Ranges longer than this are simplified in pieces of kRangePiece points.
constexpr size_t kLongRange = 16384;
constexpr size_t kRangePiece = 2048;
constexpr size_t kBlocksFromPoints = 4096;

struct Blocks {
  std::vector<SearchBox> boxes;
  // Bounds how far a computed squared distance can lie from the exact one.
  double slack = 0.0;
};

Blocks MakeBlocks(const Ring& ring) {
  Blocks blocks;
  if (ring.size() < kBlocksFromPoints) return blocks;
  double reach = 0.0;
  for (size_t start = 0; start < ring.size(); start += kBlockPoints) {
    SearchBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (size_t i = start; i < std::min(ring.size(), start + kBlockPoints); ++i) {
      const V2& p = ring[i];
      box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
             std::max(box.maxY, p.y)};
      reach = std::max(reach, std::max(std::fabs(p.x), std::fabs(p.y)));
    }
    blocks.boxes.push_back(box);
  }
  // Every term of SegmentDistSq is within a few units in the last place of
  // the largest coordinate; a generous multiple of that.
  blocks.slack = 512.0 * 2.220446049250313e-16 * reach * reach;
  if (!std::isfinite(blocks.slack)) blocks.boxes.clear();
  return blocks;
}

// The most any point of box can measure from the segment a-b: the squared
// distance to a segment is convex, so a corner of the box attains it.
double BoxReach(const SearchBox& box, const V2& a, const V2& b) {
  return std::max(
      std::max(SegmentDistSq({box.minX, box.minY}, a, b), SegmentDistSq({box.maxX, box.minY}, a, b)),
      std::max(SegmentDistSq({box.minX, box.maxY}, a, b), SegmentDistSq({box.maxX, box.maxY}, a, b)));
}

}  // namespace

bool InsideRing(RingProbe& probe, const V2& p) {
  const Ring& ring = *probe.ring;
  const size_t n = ring.size();
  bool inside = false;
  if (n < kRowsFromPoints) {
    for (size_t i = 0, j = n - 1; i < n; j = i++) Cross(ring[j], ring[i], p, inside);
    return inside;
  }
  if (!probe.hasRows) {
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) ys[i] = ring[i].y;
    BuildEdgeRows(ys, probe.rows);
    probe.hasRows = true;
  }
  const uint32_t *first = nullptr, *last = nullptr;
  EdgesNear(probe.rows, p.y, &first, &last);
  for (const uint32_t* e = first; e != last; ++e) Cross(ring[(*e + n - 1) % n], ring[*e], p, inside);
  return inside;
}

double SignedArea(const Ring& ring) {
  if (ring.empty()) return 0.0;
  double sum = 0.0;
  const V2* prev = &ring.back();
  for (const V2& cur : ring) {
    sum += prev->x * cur.y - prev->y * cur.x;
    prev = &cur;
  }
  return 0.5 * sum;
}

namespace {

// RdpRange with the ring's blocks made once by the caller.
void RdpRangeIn(const Ring& ring, const Blocks& blocks, size_t first, size_t last,
                double epsilonSq, std::vector<uint8_t>& keep) {
  const size_t count = ring.size();
  if (count == 0 || first >= count || last >= count) return;
  if (keep.size() < count) keep.resize(count, 0);
  std::vector<std::pair<size_t, size_t>> stack;
  stack.push_back({first, last});
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    const size_t steps = (count + b - a) % count;
    if (steps <= 1) continue;
    double best = -1.0;
    size_t bestIndex = a;
    const V2 pa = ring[a], pb = ring[b];
    // The points after a up to b, in ring order, as at most two straight
    // runs: serrated rings split off one tooth at a time and rescan the rest,
    // so this loop is where their time goes.
    auto scan = [&](size_t from, size_t to) {
      for (size_t i = from; i < to;) {
        // A later point replaces the best only when it measures more.
        if (!blocks.boxes.empty() && i % kBlockPoints == 0 && i + kBlockPoints <= to &&
            BoxReach(blocks.boxes[i / kBlockPoints], pa, pb) + 2.0 * blocks.slack <= best) {
          i += kBlockPoints;
          continue;
        }
        const double d = SegmentDistSq(ring[i], pa, pb);
        if (d > best) {
          best = d;
          bestIndex = i;
        }
        ++i;
      }
    };
    if (a < b) {
      scan(a + 1, b);
    } else {
      scan(a + 1, count);
      scan(0, b);
    }
    if (best > epsilonSq) {
      keep[bestIndex] = 1;
      stack.push_back({a, bestIndex});
      stack.push_back({bestIndex, b});
    }
  }
}

}  // namespace

void RdpRange(const Ring& ring, size_t first, size_t last, double epsilonSq,
              std::vector<uint8_t>& keep) {
  RdpRangeIn(ring, MakeBlocks(ring), first, last, epsilonSq, keep);
}

void SimplifyRing(Ring& ring, double epsilon) {
  if (!(epsilon > 0.0) || ring.size() < 8) return;
  size_t anchor = 0;
  double far = -1.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const double dx = ring[i].x - ring[0].x, dy = ring[i].y - ring[0].y;
    const double d = dx * dx + dy * dy;
    if (d > far) {
      far = d;
      anchor = i;
    }
  }
  std::vector<uint8_t> keep(ring.size(), 0);
  keep[0] = 1;
  keep[anchor] = 1;
  const double epsilonSq = epsilon * epsilon;
  // On serrated rings RDP peels off one tooth at a time, which costs the
  // square of a range's length. Very long ranges go in pieces whose ends are
  // kept: a few more points, every point still within the tolerance, and
  // the work bounded by the piece length.
  const size_t n = ring.size();
  // The blocks serve every piece: made per piece they would cost a pass over
  // the whole ring each time.
  const Blocks blocks = MakeBlocks(ring);
  auto simplify = [&](size_t from, size_t to) {
    const size_t steps = (n + to - from) % n;
    size_t a = from;
    if (steps > kLongRange) {
      for (size_t done = kRangePiece; done < steps; done += kRangePiece) {
        const size_t b = (from + done) % n;
        keep[b] = 1;
        RdpRangeIn(ring, blocks, a, b, epsilonSq, keep);
        a = b;
      }
    }
    RdpRangeIn(ring, blocks, a, to, epsilonSq, keep);
  };
  simplify(0, anchor);
  simplify(anchor, 0);

  Ring kept;
  for (size_t i = 0; i < ring.size(); ++i)
    if (keep[i]) kept.push_back(ring[i]);
  if (kept.size() >= 3) ring = std::move(kept);
}

std::vector<Poly> NestRings(std::vector<Ring> rings, double minArea) {
  struct Info {
    double area;
    SearchBox box;
  };
  std::vector<Info> info;
  std::vector<size_t> kept;  // indices into rings
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].empty()) continue;
    const double area = SignedArea(rings[i]);
    if (std::abs(area) < minArea) continue;
    info.push_back({area, RingBox(rings[i])});
    kept.push_back(i);
  }

  std::vector<Poly> polys;
  std::vector<size_t> polyOf(kept.size(), 0);
  for (size_t k = 0; k < kept.size(); ++k) {
    if (info[k].area <= 0.0) continue;
    polyOf[k] = polys.size();
    polys.push_back(Poly{rings[kept[k]], {}});
  }

  // Holes look only among the positive rings whose boxes hold theirs.
  std::vector<size_t> positive;
  std::vector<SearchBox> boxes;
  std::vector<RingProbe> containers;
  for (size_t k = 0; k < kept.size(); ++k) {
    // A ring whose area is not a number holds no hole.
    if (info[k].area <= 0.0 || std::isnan(info[k].area)) continue;
    positive.push_back(k);
    boxes.push_back(info[k].box);
    containers.emplace_back();
    containers.back().ring = &rings[kept[k]];
  }
  BoxTree tree;
  BuildBoxTree(std::move(boxes), tree);

  // The smallest container wins, the first in input order among equals.
  std::vector<uint32_t> found;
  for (size_t h = 0; h < kept.size(); ++h) {
    if (info[h].area > 0.0) continue;
    const Ring& hole = rings[kept[h]];
    BoxesContaining(tree, info[h].box, found);
    std::sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) {
      const double areaA = info[positive[a]].area, areaB = info[positive[b]].area;
      return areaA != areaB ? areaA < areaB : a < b;
    });
    for (const uint32_t f : found) {
      if (!InsideRing(containers[f], hole[0])) continue;
      polys[polyOf[positive[f]]].holes.push_back(hole);
      break;
    }
  }
  return polys;
}

std::vector<Poly> UnionNonZero(const std::vector<Ring>& rings) {
  std::vector<Poly> polys;
  UnionTree tree;
  if (!UnionNonZeroTree(rings, 6, tree)) return polys;

  // Last in, first out: the last top-level outline comes first, and islands
  // inside holes follow as outlines of their own.
  std::vector<size_t> stack(tree.top.begin(), tree.top.end());
  while (!stack.empty()) {
    const UnionNode& node = tree.nodes[stack.back()];
    stack.pop_back();
    if (node.isHole) continue;
    Poly poly;
    poly.outer = node.ring;
    if (SignedArea(poly.outer) < 0.0) std::reverse(poly.outer.begin(), poly.outer.end());
    for (size_t c : node.children) {
      const UnionNode& child = tree.nodes[c];
      Ring hole = child.ring;
      if (SignedArea(hole) > 0.0) std::reverse(hole.begin(), hole.end());
      if (hole.size() >= 3) poly.holes.push_back(std::move(hole));
      stack.insert(stack.end(), child.children.begin(), child.children.end());
    }
    if (poly.outer.size() >= 3) polys.push_back(std::move(poly));
  }
  return polys;
}

}  // namespace dvk
