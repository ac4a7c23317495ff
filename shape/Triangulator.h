// Ear-clipping triangulator for one polygon with holes (the earcut algorithm),
// tuned for the extrusion: pooled nodes kept across calls, a block index over
// the merged ring for fast hole bridging, and an iterative ear loop. A polygon
// of many holes (a few hundred or more, as dense masks trace them) is bridged
// through a grid of cells and cut by a queue of corners, in time about linear
// in its points, with the ear test for rings whose points touch on a shared
// grid; fewer holes keep the triangles they always had.
//
// Contract: never fails, always ends and never reads out of range, whatever
// the input. Points with a non-finite coordinate are left out; a polygon that
// cannot be triangulated completely (self-intersections, overlapping holes)
// gives the triangles found before the fall-backs ran out (their work is
// bounded). Rings that neither cross nor touch, also with their points on
// shared grid lines, need none of them but the touching-point ear test and
// a rare split. At most 2^31 points per polygon (bit 31 of a node's index is
// a flag).
//
// Sources: Triangulator.cpp (entry, node pool and ring), TriangulatorBridge.cpp
// (hole queue, block index and bridge search), TriangulatorCells.cpp (the
// cell grid for many holes), TriangulatorEars.cpp (ear loop, ear queue, ear
// tests), TriangulatorSplit.cpp (curing and diagonal splits); the predicates
// they share are in TriangulatorInternal.h.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mapbox {
namespace detail {

// Point access for rings of {x, y} records (dvk::V2) or of [x, y] arrays.
template <typename P>
auto PointX(const P& p) -> decltype(double(p.x)) { return double(p.x); }
template <typename P>
auto PointY(const P& p) -> decltype(double(p.y)) { return double(p.y); }
template <typename P>
auto PointX(const P& p) -> decltype(double(p[0])) { return double(p[0]); }
template <typename P>
auto PointY(const P& p) -> decltype(double(p[1])) { return double(p[1]); }

struct EarcutNode {
  double x = 0.0;
  double y = 0.0;
  EarcutNode* prev = nullptr;
  EarcutNode* next = nullptr;
  // While holes are bridged: the node's block. While ears are cut: its
  // z-order key until the ring is sorted, then its slot in the sorted ring.
  int32_t key = 0;
  // Bits 0-30: index of the point in the input; bit 31: the lone node of a
  // one-point hole, which the filter must keep.
  uint32_t index = 0;
  EarcutNode* zPrev = nullptr;
  EarcutNode* zNext = nullptr;
};

// N is the index type of the result (instantiated for unsigned int).
template <typename N>
class Earcut {
 public:
  using Node = EarcutNode;

  // Three point indices per triangle, counter-clockwise with y up, counting
  // points ring after ring.
  std::vector<N> indices;
  // Points seen so far; the index of the next ring's first point.
  size_t vertexCount = 0;
  // Off: the hole bridge search walks the whole merged ring (for comparison).
  bool useBlockIndex = true;

  // polygon: ring 0 is the outer ring, the others are holes; any winding.
  // Each call starts with an empty result.
  template <typename Polygon>
  void operator()(const Polygon& polygon);

 private:
  struct ObjectPool {
    struct Block {
      std::unique_ptr<Node[]> nodes;
      size_t size = 0;
    };
    std::vector<Block> blocks;
    size_t current = 0;
    size_t used = 0;
    size_t handed = 0;
    size_t blockSize = 0;

    void allocateNewBlock();
    Node* take();
    void rewind();
  };

  template <typename Ring>
  Node* linkedList(const Ring& ring, bool outer);
  void beginCall(size_t len);
  void finishCall(Node* outer);
  Node* eliminateHoles(Node* outer);
  Node* eliminateHole(Node* hole, Node* outer);
  Node* findHoleBridge(Node* hole, Node* outer);
  size_t buildBlockIndex(size_t points, size_t holes);
  void indexRun(Node* start, Node* stop);
  void splitOffBlock(size_t block, Node* first, Node* end);
  void repairBlock(size_t block);
  void setUpRows(Node* outer, size_t blocks);
  void setUpCells(Node* outer, size_t blocks);
  size_t cellColumn(double x) const;
  size_t cellRow(double y) const;
  void registerCells(size_t block);
  void registerEdge(size_t block, const Node* a, const Node* b);
  void nextStamp();
  Node* findHoleBridgeInCells(Node* hole);
  size_t rowOf(double y) const;
  void registerRows(size_t block);
  const std::vector<uint32_t>* blocksAcross(double y0, double y1);
  void earcutLinked(Node* start);
  Node* cutQueuedEars(Node* from);
  bool isEar(Node* ear) const;
  bool isEarHashed(Node* ear) const;
  Node* filterPoints(Node* start, Node* end);
  Node* cureLocalIntersections(Node* start);
  void splitEarcut(Node* start, size_t workLimit);
  Node* splitPolygon(Node* a, Node* b);
  void indexCurve(Node* start);
  Node* sortLinked(Node* list);
  void dropRemovedFromSort();
  int32_t zKey(double x, double y) const;
  Node* insertNode(uint32_t i, double x, double y, Node* last);
  void removeNode(Node* p);
  void emitTriangle(const Node* a, const Node* b, const Node* c);

  bool hashing = false;
  bool removedAny = false;
  double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0, invSize = 0.0;
  std::unique_ptr<ObjectPool> pool;
  std::vector<Node*> holeQueue;
  std::vector<Node*> hitEdges;  // edges through the nearest crossing of a bridge ray
  // The ring being cut in z-order, a removed node's slot set to none, and
  // the nodes' z-order keys.
  std::vector<Node*> sortBuffer;
  std::vector<int32_t> sortKeys;
  size_t removedSinceSort = 0;
  std::vector<Node*> pendingRings;  // halves of split rings still to cut
  std::vector<double> blockBoxes;
  std::vector<Node*> blockFirst;
  std::vector<Node*> blockEnd;
  size_t blockCount = 0;
  bool indexActive = false;
  // Rows of equal height over the polygon, each listing the blocks whose box
  // reaches into it, so a bridge search looks at the blocks near the hole
  // only. A block taller than a few rows is listed once, among the tall ones.
  std::vector<std::vector<uint32_t>> rowBlocks;
  std::vector<uint8_t> rowUnsorted;
  std::vector<uint32_t> tallBlocks;
  bool tallUnsorted = false;
  std::vector<int32_t> blockRowLo, blockRowHi;  // rows listing the block; lo -1: tall
  std::vector<uint32_t> blockStamp;
  uint32_t stamp = 0;
  std::vector<uint32_t> rowGather;
  double rowY0 = 0.0, rowScale = 0.0;
  size_t rowCount = 0;
  // With many holes, a grid of cells instead of the rows, each listing the
  // blocks with an edge through it: a bridge search walks the cells from the
  // hole to the left until it has met the nearest edge, and so looks at a
  // few cells per hole wherever the hole lies. A block over very many cells
  // is listed once, among the big ones.
  bool cellIndex = false;
  double cellX0 = 0.0, cellY0 = 0.0, cellScale = 0.0;
  size_t cellColumns = 0, cellRows = 0;
  std::vector<std::vector<uint32_t>> cellBlocks;
  std::vector<int32_t> blockCells;  // per block: cells listing it; -1: big
  std::vector<uint32_t> bigBlocks;
  size_t cellEntries = 0, cellEntryBudget = 0;
  size_t splitWork = 0;  // bounds the diagonal search on bad input
  bool relaxedEars = false;  // the ear test after a stall (see BlocksEar)
  bool manyHoles = false;    // see kManyHoles
  std::vector<Node*> earQueue;
};

template <typename N>
template <typename Ring>
EarcutNode* Earcut<N>::linkedList(const Ring& ring, bool outer) {
  const size_t n = ring.size();
  // Winding over the finite points only; the others are never linked.
  double sum = 0.0;
  size_t prev = n;
  for (size_t i = n; i-- > 0;) {
    if (std::isfinite(PointX(ring[i])) && std::isfinite(PointY(ring[i]))) {
      prev = i;
      break;
    }
  }
  for (size_t i = 0; i < n && prev < n; ++i) {
    const double x = PointX(ring[i]), y = PointY(ring[i]);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    sum += (PointX(ring[prev]) - x) * (y + PointY(ring[prev]));
    prev = i;
  }

  Node* last = nullptr;
  const bool forward = outer ? sum > 0 : sum <= 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = forward ? k : n - 1 - k;
    const double x = PointX(ring[i]), y = PointY(ring[i]);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    last = insertNode(uint32_t(vertexCount + i), x, y, last);
  }
  if (last && last != last->next && last->x == last->next->x && last->y == last->next->y) {
    Node* next = last->next;
    removeNode(last);
    last = next;
  }
  vertexCount += n;
  return last;
}

template <typename N>
template <typename Polygon>
void Earcut<N>::operator()(const Polygon& polygon) {
  indices.clear();
  vertexCount = 0;
  if (polygon.empty()) return;

  int64_t threshold = 80;
  size_t len = 0;
  for (size_t i = 0; threshold >= 0 && i < polygon.size(); ++i) {
    threshold -= int64_t(polygon[i].size());
    len += polygon[i].size();
  }
  hashing = threshold < 0;
  beginCall(len);
  indices.reserve(len + polygon[0].size());

  Node* outer = linkedList(polygon[0], true);
  if (!outer || outer->prev == outer->next) {
    finishCall(nullptr);
    return;
  }
  if (polygon.size() > 1) {
    holeQueue.clear();
    for (size_t r = 1; r < polygon.size(); ++r) {
      Node* list = linkedList(polygon[r], false);
      if (!list) continue;
      if (list->next == list) list->index |= 0x80000000u;
      Node* leftmost = list;
      Node* p = list;
      do {
        if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y)) leftmost = p;
        p = p->next;
      } while (p != list);
      holeQueue.push_back(leftmost);
    }
    outer = eliminateHoles(outer);
  }
  finishCall(outer);
}

// Defined in Triangulator.cpp and the Triangulator*.cpp beside it.
extern template class Earcut<unsigned int>;

}  // namespace detail
}  // namespace mapbox

namespace dvk {
using Earcut = mapbox::detail::Earcut<unsigned int>;
}  // namespace dvk
