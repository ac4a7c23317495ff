// Hole bridging for polygons of a few holes: the hole queue, the block
// index over the merged ring with its rows, and the ray and triangle search
// for each hole's bridge.
#include "shape/TriangulatorInternal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace dvk::triangulator {
namespace {

constexpr size_t kBlockRun = 16;
// A block whose box spans more rows than this is listed among the tall ones.
constexpr int32_t kTallRows = 8;

// Holes from which a polygon's ears are tested as after a stall (BlocksEar,
// in TriangulatorEars.cpp), the bridge search uses the grid of cells and the
// ear loop a queue; fewer holes keep the triangles they always had.
constexpr size_t kManyHoles = 256;

// Removed nodes keep their links, and following next always ends at a live
// node, so stale block ends can be repaired lazily.
Node* Repaired(Node* p) {
  while (!InRing(p)) p = p->next;
  return p;
}

// Sort key of a hole's leftmost node. Its outgoing edge points into the right
// half-plane, where the edge's angle orders exactly as the cross product does
// but, unlike the pairwise test, always forms a strict weak order.
struct HoleKey {
  double x, y;
  int moving;
  double angle;
};

HoleKey KeyOf(const Node* p) {
  const Node* n = p->next;
  if (SamePoint(p, n)) return {p->x, p->y, 0, 0.0};
  return {p->x, p->y, 1, std::atan2(n->y - p->y, n->x - p->x)};
}

bool HoleBefore(const HoleKey& a, const HoleKey& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.moving != b.moving) return a.moving < b.moving;
  return a.angle < b.angle;
}

}  // namespace

// Edges p -> p->next that the ray to the left from a hole point at height hy
// first meets, all at the same point q: each runs downwards (p above or on
// the ray, p->next below or on it), so the polygon lies on its right, towards
// the hole. The bridge goes to an edge's left end, seen from the hole across
// the triangle of the hole point, q and that end; that triangle must open
// towards the hole between the edges that bound the polygon's wedge at q
// around the ray's direction: the upper half nearest counter-clockwise and
// the lower half nearest clockwise. The first edge in the list whose left end
// lies on such a bound, or on q when a bound ends at q, is taken; an edge
// with a vertex inside the wedge cannot exist in a valid polygon, so none
// qualifying means bad input and the first edge stays.
Node* FacingEnd(const std::vector<Node*>& edges, double hy) {
  auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
  const Node* upper = nullptr;  // the edge with the bounding upper half
  const Node* lower = nullptr;
  for (const Node* p : edges) {
    const Node* n = p->next;
    const double dx = p->x - n->x, dy = p->y - n->y;  // upwards
    if (p->y > hy && (!upper || cross(dx, dy, upper->x - upper->next->x,
                                      upper->y - upper->next->y) > 0))
      upper = p;
    if (n->y < hy && (!lower || cross(-dx, -dy, lower->next->x - lower->x,
                                      lower->next->y - lower->y) < 0))
      lower = p;
  }
  const bool boundEndsAtHit = (upper && upper->next->y == hy) || (lower && lower->y == hy);
  for (Node* p : edges) {
    Node* n = p->next;
    const double dx = p->x - n->x, dy = p->y - n->y;
    Node* end = p->x < n->x ? p : n;
    bool faces = false;
    if (end->y == hy) {
      faces = boundEndsAtHit;
    } else if (end == p) {
      faces = upper && cross(dx, dy, upper->x - upper->next->x, upper->y - upper->next->y) == 0;
    } else {
      faces = lower && cross(dx, dy, lower->next->x - lower->x, lower->next->y - lower->y) == 0;
    }
    if (faces) return end;
  }
  Node* p = edges.front();
  return p->x < p->next->x ? p : p->next;
}

}  // namespace dvk::triangulator

namespace mapbox::detail {

using namespace dvk::triangulator;

template <typename N>
EarcutNode* Earcut<N>::eliminateHoles(Node* outer) {
  // A ring merged from this many holes spends most of its ear tests on ears
  // blocked only by the copies of bridged points.
  manyHoles = holeQueue.size() >= kManyHoles;
  if (manyHoles) relaxedEars = true;
  std::vector<std::pair<HoleKey, Node*>> keyed;
  keyed.reserve(holeQueue.size());
  for (Node* h : holeQueue) keyed.emplace_back(KeyOf(h), h);
  std::sort(keyed.begin(), keyed.end(),
            [](const std::pair<HoleKey, Node*>& a, const std::pair<HoleKey, Node*>& b) {
              return HoleBefore(a.first, b.first);
            });
  for (size_t i = 0; i < keyed.size(); ++i) holeQueue[i] = keyed[i].second;

  if (useBlockIndex) {
    cellIndex = manyHoles;
    if (cellIndex) setUpCells(outer, buildBlockIndex(vertexCount, holeQueue.size()));
    else setUpRows(outer, buildBlockIndex(vertexCount, holeQueue.size()));
    indexRun(outer, outer);
    indexActive = true;
  }
  for (Node* hole : holeQueue) outer = eliminateHole(hole, outer);
  indexActive = false;
  return filterPoints(outer, nullptr);
}

template <typename N>
EarcutNode* Earcut<N>::eliminateHole(Node* hole, Node* outer) {
  Node* bridge = findHoleBridge(hole, outer);
  if (!bridge) return outer;
  Node* after = bridge->next;
  Node* back = splitPolygon(bridge, hole);
  if (useBlockIndex) {
    // The old block ends at the bridge and what followed it there gets a block
    // of its own: no node is walked by two blocks, so a block's walk never
    // grows with the holes spliced into it.
    const size_t block = size_t(bridge->key);
    repairBlock(block);
    Node* end = blockEnd[block];
    blockEnd[block] = bridge;
    indexRun(bridge, after);
    if (after != end) splitOffBlock(block, after, end);
  }
  filterPoints(back, back->next);
  return filterPoints(bridge, bridge->next);
}

template <typename N>
EarcutNode* Earcut<N>::findHoleBridge(Node* hole, Node* outer) {
  if (SamePoint(outer, hole)) return outer;
  if (useBlockIndex && cellIndex) return findHoleBridgeInCells(hole);
  const double hx = hole->x, hy = hole->y;

  // Visits the live nodes of every block whose box passes, or of the whole
  // ring without the index; stops early when visit returns true. Backwards:
  // the blocks in the opposite order, for a search whose result does not
  // depend on the order.
  auto walk = [&](double y0, double y1, bool backwards, auto&& boxPasses, auto&& visit) -> bool {
    if (!useBlockIndex) {
      Node* p = outer;
      do {
        if (visit(p)) return true;
        p = p->next;
      } while (p != outer);
      return false;
    }
    auto walkBlock = [&](size_t k) {
      if (!boxPasses(&blockBoxes[4 * k])) return false;
      repairBlock(k);
      for (Node* p = blockFirst[k]; p != blockEnd[k]; p = p->next) {
        if (visit(p)) return true;
      }
      return false;
    };
    if (const std::vector<uint32_t>* near = blocksAcross(y0, y1)) {
      for (size_t i = 0; i < near->size(); ++i) {
        if (walkBlock((*near)[backwards ? near->size() - 1 - i : i])) return true;
      }
      return false;
    }
    for (size_t i = 0; i < blockCount; ++i) {
      if (walkBlock(backwards ? blockCount - 1 - i : i)) return true;
    }
    return false;
  };

  // The ray to the left crosses the edge (p, n) at x when it returns true.
  auto crossing = [&](const Node* p, const Node* n, double& x) {
    if (!(p->y >= hy && hy >= n->y && n->y != p->y)) return false;
    x = p->x + (hy - p->y) * (n->x - p->x) / (n->y - p->y);
    return x <= hx;
  };

  // Ray to the left: the nearest edge crossing at or left of the hole point,
  // the first in walk order among equals; before it, an edge that ends at the
  // hole point or crosses right at it, the first in walk order. The blocks
  // of a row come in order from left to right, each crossing a little nearer
  // than the last, so a first pass from the other end finds the nearest
  // crossing and the second walks only the blocks that reach it.
  double reach = -std::numeric_limits<double>::max();
  if (useBlockIndex) {
    bool atHole = false;
    walk(
        hy, hy, true,
        [&](const double* box) {
          return box[1] <= hy && hy <= box[3] && box[0] <= hx && box[2] > reach;
        },
        [&](Node* p) {
          double x = 0.0;
          const bool crosses = crossing(p, p->next, x);
          atHole = SamePoint(p->next, hole) || (crosses && x == hx);
          if (crosses && x > reach) reach = x;
          return atHole;
        });
    if (atHole) reach = hx;
    else if (reach == -std::numeric_limits<double>::max()) return nullptr;
  }
  // Every edge through the nearest crossing is kept: where several meet
  // there, the first in walk order need not face the hole.
  double qx = -std::numeric_limits<double>::max();
  Node* m = nullptr;
  Node* found = nullptr;
  hitEdges.clear();
  const bool early = walk(
      hy, hy, false,
      [&](const double* box) {
        return box[1] <= hy && hy <= box[3] && box[0] <= hx && box[2] >= qx && box[2] >= reach;
      },
      [&](Node* p) {
        Node* n = p->next;
        if (SamePoint(n, hole)) {
          found = n;
          return true;
        }
        double x = 0.0;
        if (!crossing(p, n, x)) return false;
        return TakeCrossing(p, x, hx, qx, m, found, hitEdges);
      });
  if (early) return found;
  if (!m) return nullptr;
  if (hitEdges.size() > 1) m = FacingEnd(hitEdges, hy);

  // Among the points in the triangle between the hole point, the ray hit and
  // m, the visible one at the smallest angle to the ray.
  const BridgeTriangle triangle(hx, hy, qx, m);
  const double mx = triangle.mx, my = triangle.my;
  const double y0 = std::min(my, hy), y1 = std::max(my, hy);
  double tanMin = std::numeric_limits<double>::max();
  walk(
      y0, y1, false,
      [&](const double* box) {
        return box[2] >= mx && box[0] <= hx && box[3] >= y0 && box[1] <= y1;
      },
      [&](Node* p) {
        triangle.Take(p, hole, m, tanMin);
        return false;
      });
  return m;
}

// Returns the number of blocks expected.
template <typename N>
size_t Earcut<N>::buildBlockIndex(size_t points, size_t holes) {
  const size_t blocks = 2 * holes + (points + 2 * holes + 15) / 16;
  blockBoxes.clear();
  blockFirst.clear();
  blockEnd.clear();
  blockBoxes.reserve(4 * blocks + 8);
  blockFirst.reserve(blocks + 2);
  blockEnd.reserve(blocks + 2);
  blockCount = 0;
  return blocks;
}

// Cuts the nodes from start up to (not including) stop into new blocks of at
// most kBlockRun nodes; stop == start covers the whole ring. Each box holds
// the block's nodes and its end node, so every edge leaving the block. A run
// never closes on its own first node: a block whose end is its first node
// stands for a block emptied by removals and is skipped by the bridge search.
template <typename N>
void Earcut<N>::indexRun(Node* start, Node* stop) {
  Node* p = start;
  do {
    Node* first = p;
    const int32_t block = int32_t(blockCount++);
    blockFirst.push_back(first);
    double box[4] = {p->x, p->y, p->x, p->y};
    size_t count = 0;
    do {
      p->key = block;
      box[0] = std::min(box[0], p->x);
      box[1] = std::min(box[1], p->y);
      box[2] = std::max(box[2], p->x);
      box[3] = std::max(box[3], p->y);
      p = p->next;
    } while (++count < kBlockRun && p != stop && p->next != first);
    blockEnd.push_back(p);
    blockBoxes.insert(blockBoxes.end(), {std::min(box[0], p->x), std::min(box[1], p->y),
                                         std::max(box[2], p->x), std::max(box[3], p->y)});
    registerRows(size_t(block));
  } while (p != stop);
}

// The nodes from first up to end, cut from block, keep its box: conservative,
// as the removals only ever grow boxes.
template <typename N>
void Earcut<N>::splitOffBlock(size_t block, Node* first, Node* end) {
  const int32_t split = int32_t(blockCount++);
  for (Node* p = first; p != end; p = p->next) p->key = split;
  blockFirst.push_back(first);
  blockEnd.push_back(end);
  const double* box = &blockBoxes[4 * block];
  const double copy[4] = {box[0], box[1], box[2], box[3]};
  blockBoxes.insert(blockBoxes.end(), copy, copy + 4);
  registerRows(size_t(split));
}

template <typename N>
void Earcut<N>::repairBlock(size_t block) {
  blockFirst[block] = Repaired(blockFirst[block]);
  blockEnd[block] = Repaired(blockEnd[block]);
}

// Rows over the y range of all points, about two per square root of the
// expected block count, so a row holds a few blocks per hole across the width.
template <typename N>
void Earcut<N>::setUpRows(Node* outer, size_t blocks) {
  double y0 = outer->y, y1 = outer->y;
  auto span = [&](Node* start) {
    Node* p = start;
    do {
      y0 = std::min(y0, p->y);
      y1 = std::max(y1, p->y);
      p = p->next;
    } while (p != start);
  };
  span(outer);
  for (Node* hole : holeQueue) span(hole);
  rowCount = std::clamp<size_t>(size_t(2.0 * std::sqrt(double(blocks))), 1, size_t(1) << 13);
  rowY0 = y0;
  const double height = y1 - y0;
  rowScale = height > 0.0 && std::isfinite(height) ? double(rowCount) / height : 0.0;
  if (rowBlocks.size() < rowCount) rowBlocks.resize(rowCount);
  for (size_t r = 0; r < rowCount; ++r) rowBlocks[r].clear();
  rowUnsorted.assign(rowCount, 0);
  tallBlocks.clear();
  tallUnsorted = false;
  blockRowLo.clear();
  blockRowHi.clear();
  blockStamp.clear();
  stamp = 0;
}

template <typename N>
size_t Earcut<N>::rowOf(double y) const {
  const double f = (y - rowY0) * rowScale;
  if (!(f > 0.0)) return 0;  // also NaN
  return f >= double(rowCount - 1) ? rowCount - 1 : size_t(f);
}

// Lists a new block in the rows its box reaches, or a grown block in the rows
// it newly reaches. Lists stay in block order unless a grown block joins late.
template <typename N>
void Earcut<N>::registerRows(size_t block) {
  if (cellIndex) {
    registerCells(block);
    return;
  }
  const double* box = &blockBoxes[4 * block];
  const int32_t lo = int32_t(rowOf(box[1])), hi = int32_t(rowOf(box[3]));
  const uint32_t id = uint32_t(block);
  auto list = [&](std::vector<uint32_t>& ids, bool& unsorted) {
    if (!ids.empty() && ids.back() > id) unsorted = true;
    ids.push_back(id);
  };
  if (block == blockRowLo.size()) {
    blockRowLo.push_back(0);
    blockRowHi.push_back(-1);
    blockStamp.push_back(0);
  }
  int32_t& oldLo = blockRowLo[block];
  int32_t& oldHi = blockRowHi[block];
  if (oldLo < 0) return;
  if (hi - lo >= kTallRows) {
    // May stay listed in rows too; the gathering drops the repeat.
    oldLo = -1;
    list(tallBlocks, tallUnsorted);
    return;
  }
  const bool fresh = oldHi < oldLo;
  for (int32_t r = lo; r <= hi; ++r) {
    if (!fresh && r >= oldLo && r <= oldHi) continue;
    bool unsorted = rowUnsorted[size_t(r)] != 0;
    list(rowBlocks[size_t(r)], unsorted);
    rowUnsorted[size_t(r)] = uint8_t(unsorted);
  }
  oldLo = fresh ? lo : std::min(oldLo, lo);
  oldHi = fresh ? hi : std::max(oldHi, hi);
}

// The blocks whose box may reach from y0 to y1, in block order (the order
// of the walk over all blocks, which settles ties between candidates); none
// for all blocks when the range crosses too many rows to be worth gathering.
template <typename N>
const std::vector<uint32_t>* Earcut<N>::blocksAcross(double y0, double y1) {
  const size_t r0 = rowOf(y0), r1 = rowOf(y1);
  if (r1 - r0 >= size_t(kTallRows)) return nullptr;
  if (tallUnsorted) std::sort(tallBlocks.begin(), tallBlocks.end());
  tallUnsorted = false;
  rowGather.clear();
  if (r0 == r1) {
    std::vector<uint32_t>& row = rowBlocks[r0];
    if (rowUnsorted[r0]) std::sort(row.begin(), row.end());
    rowUnsorted[r0] = 0;
    std::merge(row.begin(), row.end(), tallBlocks.begin(), tallBlocks.end(),
               std::back_inserter(rowGather));
    rowGather.erase(std::unique(rowGather.begin(), rowGather.end()), rowGather.end());
    return &rowGather;
  }
  if (++stamp == 0) {
    std::fill(blockStamp.begin(), blockStamp.end(), 0);
    stamp = 1;
  }
  auto gather = [&](const std::vector<uint32_t>& ids) {
    for (const uint32_t id : ids) {
      if (blockStamp[id] == stamp) continue;
      blockStamp[id] = stamp;
      rowGather.push_back(id);
    }
  };
  for (size_t r = r0; r <= r1; ++r) gather(rowBlocks[r]);
  gather(tallBlocks);
  std::sort(rowGather.begin(), rowGather.end());
  return &rowGather;
}

template EarcutNode* Earcut<unsigned int>::eliminateHoles(Node* outer);
template EarcutNode* Earcut<unsigned int>::eliminateHole(Node* hole, Node* outer);
template EarcutNode* Earcut<unsigned int>::findHoleBridge(Node* hole, Node* outer);
template size_t Earcut<unsigned int>::buildBlockIndex(size_t points, size_t holes);
template void Earcut<unsigned int>::indexRun(Node* start, Node* stop);
template void Earcut<unsigned int>::splitOffBlock(size_t block, Node* first, Node* end);
template void Earcut<unsigned int>::repairBlock(size_t block);
template void Earcut<unsigned int>::setUpRows(Node* outer, size_t blocks);
template size_t Earcut<unsigned int>::rowOf(double y) const;
template void Earcut<unsigned int>::registerRows(size_t block);
template const std::vector<uint32_t>* Earcut<unsigned int>::blocksAcross(double y0, double y1);

}  // namespace mapbox::detail
