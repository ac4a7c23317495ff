#include "shape/Triangulator.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace mapbox {
namespace detail {
namespace {

using Node = EarcutNode;

constexpr uint32_t kLoneHoleBit = 0x80000000u;
constexpr uint32_t kIndexMask = 0x7fffffffu;
constexpr size_t kBlockRun = 16;
// A block whose box spans more rows than this is listed among the tall ones.
constexpr int32_t kTallRows = 8;
// Keys outside the ear's box stepped over one by one before the ear test
// jumps to the next key inside it.
constexpr size_t kZStepsBeforeJump = 8;
// Holes from which a polygon's ears are tested as after a stall (BlocksEar),
// the bridge search uses the grid of cells and the ear loop a queue; fewer
// holes keep the triangles they always had.
constexpr size_t kManyHoles = 256;
constexpr size_t kMaxCellsPerSide = 4096;
// A block over more cells than this is walked by every bridge search instead.
constexpr int32_t kBigBlockCells = 4096;
// Cell list entries per expected block before every further block is big.
constexpr size_t kCellEntriesPerBlock = 256;
// Diagonal candidates plus ring edges the splits of one call may examine. A
// valid polygon rarely splits at all; a large self-intersecting one can need
// cubic time to prove that no diagonal is left, and gives up here instead
// (on a ring of a hundred thousand points, scattered in memory, this much
// takes about a second).
constexpr size_t kSplitWorkLimit = size_t(1) << 25;
// The part of it a stalled ring may spend on a split before the ear test
// lets touching points pass (see BlocksEar).
constexpr size_t kSplitWorkBeforeRelaxing = size_t(1) << 22;

uint32_t IndexOf(const Node* p) { return p->index & kIndexMask; }

// Negative when a -> b -> c turns counter-clockwise (y up).
double Turn(const Node* a, const Node* b, const Node* c) {
  return (b->y - a->y) * (c->x - b->x) - (b->x - a->x) * (c->y - b->y);
}

bool SamePoint(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                double py) {
  return (cx - px) * (ay - py) >= (ax - px) * (cy - py) &&
         (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
         (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

bool InTriangle(const Node* a, const Node* b, const Node* c, const Node* p) {
  return InTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}

// Whether the diagonal a-b starts into the polygon's interior at a.
bool LocallyInside(const Node* a, const Node* b) {
  if (Turn(a->prev, a, a->next) < 0) return Turn(a, b, a->next) >= 0 && Turn(a, a->prev, b) >= 0;
  return Turn(a, b, a->prev) < 0 || Turn(a, a->next, b) < 0;
}

bool MiddleInside(const Node* a, const Node* b, size_t& work) {
  const double mx = (a->x + b->x) / 2.0;
  const double my = (a->y + b->y) / 2.0;
  bool inside = false;
  const Node* p = a;
  do {
    const Node* n = p->next;
    if ((p->y > my) != (n->y > my) && mx < (n->x - p->x) * (my - p->y) / (n->y - p->y) + p->x)
      inside = !inside;
    p = n;
    ++work;
  } while (p != a);
  return inside;
}

bool InBox(const Node* p, const Node* a, const Node* b) {
  return p->x <= std::max(a->x, b->x) && p->x >= std::min(a->x, b->x) &&
         p->y <= std::max(a->y, b->y) && p->y >= std::min(a->y, b->y);
}

int Sign(double v) { return (v > 0) - (v < 0); }

// Strict crossings always count; collinear contacts only when touching.
bool Intersects(const Node* p1, const Node* q1, const Node* p2, const Node* q2, bool touching) {
  const double o1 = Turn(p1, q1, p2);
  const double o2 = Turn(p1, q1, q2);
  const double o3 = Turn(p2, q2, p1);
  const double o4 = Turn(p2, q2, q1);
  if (Sign(o1) * Sign(o2) < 0 && Sign(o3) * Sign(o4) < 0) return true;
  if (!touching) return false;
  return (o1 == 0 && InBox(p2, p1, q1)) || (o2 == 0 && InBox(q2, p1, q1)) ||
         (o3 == 0 && InBox(p1, p2, q2)) || (o4 == 0 && InBox(q1, p2, q2));
}

bool IntersectsPolygon(const Node* a, const Node* b, size_t& work) {
  const double bx0 = std::min(a->x, b->x), bx1 = std::max(a->x, b->x);
  const double by0 = std::min(a->y, b->y), by1 = std::max(a->y, b->y);
  const uint32_t ia = IndexOf(a), ib = IndexOf(b);
  const Node* p = a;
  do {
    const Node* n = p->next;
    const bool outside = (p->x > bx1 && n->x > bx1) || (p->x < bx0 && n->x < bx0) ||
                         (p->y > by1 && n->y > by1) || (p->y < by0 && n->y < by0);
    const bool sharesEnd =
        IndexOf(p) == ia || IndexOf(p) == ib || IndexOf(n) == ia || IndexOf(n) == ib;
    if (!outside && !sharesEnd && Intersects(p, n, a, b, true)) return true;
    p = n;
    ++work;
  } while (p != a);
  return false;
}

// work grows by the ring edges visited.
bool IsValidDiagonal(const Node* a, const Node* b, size_t& work) {
  if (IndexOf(a->next) == IndexOf(b)) return false;
  if (SamePoint(a, b) && Turn(a->prev, a, a->next) > 0 && Turn(b->prev, b, b->next) > 0)
    return !IntersectsPolygon(a, b, work);
  if (!LocallyInside(a, b) || !LocallyInside(b, a)) return false;
  if (Turn(a->prev, a, b->prev) == 0 && Turn(a, b->prev, b) == 0) return false;
  if (IntersectsPolygon(a, b, work)) return false;
  return MiddleInside(a, b, work);
}

// Whether the edge from p towards q starts into the interior of the
// triangle a-b-c (counter-clockwise), p lying in it or on its boundary.
bool EntersTriangle(const Node* a, const Node* b, const Node* c, const Node* p, const Node* q) {
  const double dx = q->x - p->x, dy = q->y - p->y;
  for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    if (Turn(u, v, p) == 0 && (v->y - u->y) * dx - (v->x - u->x) * dy >= 0) return false;
  }
  return true;
}

// Whether the ring's point p, in the closed triangle a-b-c (counter-clockwise)
// and not at a, keeps the ear from being cut. Strictly: a point with a reflex
// or straight angle. Where no ear passes that test (a weakly simple ring on a
// shared grid, whose bridges leave copies of points at ears' corners), a
// point on the ear's edges a-b or b-c blocks only when one of its edges
// starts into the triangle, which is what would make the cut overlap. A
// point inside the new edge a-c still blocks: the cut would leave it as a
// crack in the mesh.
bool BlocksEar(const Node* a, const Node* b, const Node* c, const Node* p, bool relaxed) {
  if (relaxed && (Turn(a, b, p) == 0 || Turn(b, c, p) == 0))
    return EntersTriangle(a, b, c, p, p->prev) || EntersTriangle(a, b, c, p, p->next);
  return Turn(p->prev, p, p->next) >= 0;
}

// A node is in the ring while its predecessor still points at it.
bool InRing(const Node* p) { return p->prev->next == p; }

// Removed nodes keep their links, and following next always ends at a live
// node, so stale block ends can be repaired lazily.
Node* Repaired(Node* p) {
  while (!InRing(p)) p = p->next;
  return p;
}

// z-order keys interleave x in the even bits and y in the odd ones.
constexpr uint32_t kZEven = 0x55555555u;
constexpr uint32_t kZOdd = 0xaaaaaaaau;

// Whether the cell of key lies in the box of cells spanned by the keys of the
// box's lower and upper corners.
bool ZInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  for (const uint32_t dim : {kZEven, kZOdd}) {
    const uint32_t v = key & dim;
    if (v < (minZ & dim) || v > (maxZ & dim)) return false;
  }
  return true;
}

// The smallest key above key whose cell lies in the box of minZ and maxZ
// (Tropf and Herzog's BIGMIN); key lies between minZ and maxZ, outside the box.
uint32_t ZNextInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  uint32_t best = 0;
  // Above the highest bit where minZ and maxZ differ, all three agree.
  const uint32_t differ = minZ ^ maxZ;
  int32_t top = 31;
  while (top > 0 && !(differ >> top)) --top;
  for (int32_t bit = top; bit >= 0; --bit) {
    const uint32_t mask = uint32_t(1) << bit;
    // This bit and the lower bits of the same coordinate.
    const uint32_t dim = (bit % 2 == 0 ? kZEven : kZOdd) & (mask | (mask - 1));
    const bool k = (key & mask) != 0, lo = (minZ & mask) != 0, hi = (maxZ & mask) != 0;
    if (!k && !lo && hi) {
      best = (minZ & ~dim) | mask;
      maxZ = (maxZ & ~dim) | (dim & ~mask);
    } else if (!k && lo && hi) {
      return minZ;
    } else if (k && !lo && !hi) {
      return best;
    } else if (k && !lo && hi) {
      minZ = (minZ & ~dim) | mask;
    }
  }
  return best;
}

// The largest key below key whose cell lies in the box (LITMAX), likewise.
uint32_t ZPrevInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  uint32_t best = 0;
  const uint32_t differ = minZ ^ maxZ;
  int32_t top = 31;
  while (top > 0 && !(differ >> top)) --top;
  for (int32_t bit = top; bit >= 0; --bit) {
    const uint32_t mask = uint32_t(1) << bit;
    const uint32_t dim = (bit % 2 == 0 ? kZEven : kZOdd) & (mask | (mask - 1));
    const bool k = (key & mask) != 0, lo = (minZ & mask) != 0, hi = (maxZ & mask) != 0;
    if (!k && !lo && hi) {
      maxZ = (maxZ & ~dim) | (dim & ~mask);
    } else if (!k && lo && hi) {
      return best;
    } else if (k && !lo && !hi) {
      return maxZ;
    } else if (k && !lo && hi) {
      best = (maxZ & ~dim) | (dim & ~mask);
      minZ = (minZ & ~dim) | mask;
    }
  }
  return best;
}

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

template <typename N>
void Earcut<N>::ObjectPool::allocateNewBlock() {
  Block block;
  block.nodes.reset(new Node[blockSize]);
  block.size = blockSize;
  blocks.push_back(std::move(block));
  current = blocks.size() - 1;
  used = 0;
}

template <typename N>
EarcutNode* Earcut<N>::ObjectPool::take() {
  if (used == blocks[current].size) {
    if (current + 1 < blocks.size()) {
      ++current;
      used = 0;
    } else {
      allocateNewBlock();
    }
  }
  ++handed;
  return &blocks[current].nodes[used++];
}

template <typename N>
void Earcut<N>::ObjectPool::rewind() {
  current = 0;
  used = 0;
  handed = 0;
}

template <typename N>
void Earcut<N>::beginCall(size_t len) {
  splitWork = 0;
  relaxedEars = false;
  manyHoles = false;
  cellIndex = false;
  // Also clean after a call that ended by an allocation failure.
  indexActive = false;
  blockCount = 0;
  if (!pool) {
    pool.reset(new ObjectPool);
    pool->blockSize = std::max<size_t>(256, 3 * len / 2);
    pool->allocateNewBlock();
  }
  pool->rewind();
}

template <typename N>
void Earcut<N>::finishCall(Node* outer) {
  if (outer) {
    if (hashing) {
      minX = maxX = outer->x;
      minY = maxY = outer->y;
      for (Node* p = outer->next; p != outer; p = p->next) {
        minX = std::min(minX, p->x);
        minY = std::min(minY, p->y);
        maxX = std::max(maxX, p->x);
        maxY = std::max(maxY, p->y);
      }
      const double size = std::max(maxX - minX, maxY - minY);
      invSize = size != 0.0 ? 32767.0 / size : 0.0;
    }
    earcutLinked(outer);
  }
  pool->rewind();
  holeQueue.clear();
  pendingRings.clear();
  sortBuffer.clear();
  sortKeys.clear();
  blockCount = 0;
}

template <typename N>
EarcutNode* Earcut<N>::insertNode(uint32_t i, double x, double y, Node* last) {
  Node* p = pool->take();
  *p = Node();
  p->x = x;
  p->y = y;
  p->index = i & kIndexMask;
  if (!last) {
    p->prev = p;
    p->next = p;
  } else {
    p->next = last->next;
    p->prev = last;
    last->next->prev = p;
    last->next = p;
  }
  return p;
}

template <typename N>
void Earcut<N>::removeNode(Node* p) {
  p->next->prev = p->prev;
  p->prev->next = p->next;
  if (!indexActive && size_t(p->key) < sortBuffer.size() && sortBuffer[size_t(p->key)] == p) {
    sortBuffer[size_t(p->key)] = nullptr;
    ++removedSinceSort;
  }
  if (p->zPrev) p->zPrev->zNext = p->zNext;
  if (p->zNext) p->zNext->zPrev = p->zPrev;
  if (indexActive) {
    const int32_t block = p->prev->key;
    if (cellIndex && block >= 0 && size_t(block) < blockCount) {
      // The box is not used to list a block in cells: only the new edge.
      double* box = &blockBoxes[4 * size_t(block)];
      box[0] = std::min(box[0], p->next->x);
      box[1] = std::min(box[1], p->next->y);
      box[2] = std::max(box[2], p->next->x);
      box[3] = std::max(box[3], p->next->y);
      registerEdge(size_t(block), p->prev, p->next);
    } else if (block >= 0 && size_t(block) < blockCount) {
      double* box = &blockBoxes[4 * size_t(block)];
      box[0] = std::min(box[0], p->next->x);
      box[1] = std::min(box[1], p->next->y);
      box[2] = std::max(box[2], p->next->x);
      box[3] = std::max(box[3], p->next->y);
      registerRows(size_t(block));
    }
  }
}

template <typename N>
void Earcut<N>::emitTriangle(const Node* a, const Node* b, const Node* c) {
  indices.push_back(N(IndexOf(a)));
  indices.push_back(N(IndexOf(b)));
  indices.push_back(N(IndexOf(c)));
}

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

// Cells of about one block each over the box of all points.
template <typename N>
void Earcut<N>::setUpCells(Node* outer, size_t blocks) {
  double x0 = outer->x, x1 = outer->x, y0 = outer->y, y1 = outer->y;
  auto span = [&](Node* start) {
    Node* p = start;
    do {
      x0 = std::min(x0, p->x);
      x1 = std::max(x1, p->x);
      y0 = std::min(y0, p->y);
      y1 = std::max(y1, p->y);
      p = p->next;
    } while (p != start);
  };
  span(outer);
  for (Node* hole : holeQueue) span(hole);
  const double w = x1 - x0, h = y1 - y0;
  const double side = std::sqrt(std::max(w, 0.0) * std::max(h, 0.0) / double(std::max<size_t>(blocks, 1)));
  const double cell = side > 0.0 && std::isfinite(side) ? side : std::max(w, h);
  cellScale = cell > 0.0 && std::isfinite(cell) ? 1.0 / cell : 0.0;
  cellX0 = x0;
  cellY0 = y0;
  auto count = [&](double extent) {
    const double c = extent * cellScale;
    return c >= 0.0 && c < double(kMaxCellsPerSide) ? size_t(c) + 1 : size_t(kMaxCellsPerSide);
  };
  cellColumns = count(w);
  cellRows = count(h);
  const size_t cells = cellColumns * cellRows;
  if (cellBlocks.size() < cells) cellBlocks.resize(cells);
  for (size_t c = 0; c < cells; ++c) cellBlocks[c].clear();
  blockCells.clear();
  bigBlocks.clear();
  blockStamp.clear();
  stamp = 0;
  // Rings of many long edges (a comb) would list each block in many cells;
  // past this, blocks go among the big ones, slower to search but no larger.
  cellEntries = 0;
  cellEntryBudget = kCellEntriesPerBlock * std::max<size_t>(blocks, 1) + cells;
}

template <typename N>
size_t Earcut<N>::cellColumn(double x) const {
  const double f = (x - cellX0) * cellScale;
  if (!(f > 0.0)) return 0;  // also NaN
  return f >= double(cellColumns - 1) ? cellColumns - 1 : size_t(f);
}

template <typename N>
size_t Earcut<N>::cellRow(double y) const {
  const double f = (y - cellY0) * cellScale;
  if (!(f > 0.0)) return 0;
  return f >= double(cellRows - 1) ? cellRows - 1 : size_t(f);
}

// Lists a new block in the cells that its edges pass through.
template <typename N>
void Earcut<N>::registerCells(size_t block) {
  if (block == blockStamp.size()) {
    blockStamp.push_back(0);
    blockCells.push_back(0);
  }
  for (Node* p = blockFirst[block]; p != blockEnd[block]; p = p->next) {
    registerEdge(block, p, p->next);
  }
}

// Lists block in every cell that the edge a-b passes through; a block over
// more cells than kBigBlockCells goes among the big ones instead.
template <typename N>
void Earcut<N>::registerEdge(size_t block, const Node* a, const Node* b) {
  int32_t& listed = blockCells[block];
  if (listed < 0) return;
  const Node* lo = a->y <= b->y ? a : b;
  const Node* hi = a->y <= b->y ? b : a;
  const size_t j0 = cellRow(lo->y), j1 = cellRow(hi->y);
  const double dy = hi->y - lo->y;
  for (size_t j = j0; j <= j1; ++j) {
    double x0 = lo->x, x1 = hi->x;
    if (j0 != j1 && dy > 0.0) {
      const double y0 = j == j0 ? lo->y : cellY0 + double(j) / cellScale;
      const double y1 = j == j1 ? hi->y : cellY0 + double(j + 1) / cellScale;
      x0 = lo->x + (hi->x - lo->x) * ((y0 - lo->y) / dy);
      x1 = lo->x + (hi->x - lo->x) * ((y1 - lo->y) / dy);
    }
    // A hundredth of a cell more on each side against rounding: the ray's
    // crossing is computed another way.
    const double slack = 0.01 / cellScale;
    const size_t from = cellColumn(std::min(x0, x1) - slack);
    const size_t to = cellColumn(std::max(x0, x1) + slack);
    listed += int32_t(to - from + 1);
    cellEntries += to - from + 1;
    if (listed > kBigBlockCells || cellEntries > cellEntryBudget) {
      // May stay listed in cells too; the stamps drop the repeat.
      listed = -1;
      bigBlocks.push_back(uint32_t(block));
      return;
    }
    for (size_t i = from; i <= to; ++i) {
      std::vector<uint32_t>& ids = cellBlocks[j * cellColumns + i];
      if (ids.empty() || ids.back() != uint32_t(block)) ids.push_back(uint32_t(block));
    }
  }
}

template <typename N>
void Earcut<N>::nextStamp() {
  if (++stamp == 0) {
    std::fill(blockStamp.begin(), blockStamp.end(), 0);
    stamp = 1;
  }
}

// As findHoleBridge over the cells: the same ray and triangle, the blocks met
// in the order of the cells from the hole leftwards.
template <typename N>
EarcutNode* Earcut<N>::findHoleBridgeInCells(Node* hole) {
  const double hx = hole->x, hy = hole->y;
  // Visits the live nodes of a block not yet seen in this walk whose box
  // passes; true when visit asked to stop.
  auto walkBlock = [&](uint32_t k, auto&& boxPasses, auto&& visit) {
    if (blockStamp[k] == stamp) return false;
    blockStamp[k] = stamp;
    if (!boxPasses(&blockBoxes[4 * size_t(k)])) return false;
    repairBlock(k);
    for (Node* p = blockFirst[k]; p != blockEnd[k]; p = p->next) {
      if (visit(p)) return true;
    }
    return false;
  };

  double qx = -std::numeric_limits<double>::max();
  Node* m = nullptr;
  Node* found = nullptr;
  hitEdges.clear();
  auto rayBox = [&](const double* box) {
    return box[1] <= hy && hy <= box[3] && box[0] <= hx && box[2] >= qx;
  };
  auto ray = [&](Node* p) {
    Node* n = p->next;
    if (SamePoint(n, hole)) {
      found = n;
      return true;
    }
    if (!(p->y >= hy && hy >= n->y && n->y != p->y)) return false;
    const double x = p->x + (hy - p->y) * (n->x - p->x) / (n->y - p->y);
    if (x > hx || x < qx) return false;
    if (x == qx) {
      hitEdges.push_back(p);
      return false;
    }
    qx = x;
    m = p->x < n->x ? p : n;
    hitEdges.assign(1, p);
    if (x == hx) {
      found = m;
      return true;
    }
    return false;
  };
  nextStamp();
  for (const uint32_t k : bigBlocks) {
    if (walkBlock(k, rayBox, ray)) return found;
  }
  const size_t row = cellRow(hy);
  for (size_t i = cellColumn(hx) + 1; i-- > 0;) {
    for (const uint32_t k : cellBlocks[row * cellColumns + i]) {
      if (walkBlock(k, rayBox, ray)) return found;
    }
    // A block not met lies in the cells left of this one: its crossings too.
    if (m && cellColumn(qx) >= i) break;
  }
  if (!m) return nullptr;
  if (hitEdges.size() > 1) m = FacingEnd(hitEdges, hy);

  const double mx = m->x, my = m->y;
  const double y0 = std::min(my, hy), y1 = std::max(my, hy);
  const double ax = hy < my ? hx : qx, cx = hy < my ? qx : hx;
  double tanMin = std::numeric_limits<double>::max();
  auto triangleBox = [&](const double* box) {
    return box[2] >= mx && box[0] <= hx && box[3] >= y0 && box[1] <= y1;
  };
  auto nearest = [&](Node* p) {
    if (!(hx >= p->x && p->x >= mx && p->x != hx)) return false;
    if (!InTriangle(ax, hy, mx, my, cx, hy, p->x, p->y)) return false;
    const bool alongRay = p->y == hy && p->next->y == hy && p->next->x > hx;
    if (!LocallyInside(p, hole) && !alongRay) return false;
    const double tan = std::abs(hy - p->y) / (hx - p->x);
    if (tan < tanMin || (tan == tanMin && p->x > m->x) ||
        (tan == tanMin && p->x == m->x && Turn(m->prev, m, p->prev) < 0 &&
         Turn(p->next, m, m->next) < 0)) {
      m = p;
      tanMin = tan;
    }
    return false;
  };
  nextStamp();
  for (const uint32_t k : bigBlocks) walkBlock(k, triangleBox, nearest);
  // Rows of cells from the ray's towards m's. A point k rows away lies at
  // least k - 1 cell heights off the ray and at most hx - mx left of the
  // hole, so once that angle exceeds the best, no further row can win; where
  // the ray met a long edge whose end m lies far off, that spares most of
  // the triangle.
  const size_t i0 = cellColumn(mx), i1 = cellColumn(hx), jRay = cellRow(hy);
  const size_t rows = (my < hy ? jRay - cellRow(y0) : cellRow(y1) - jRay) + 1;
  for (size_t step = 0; step < rows; ++step) {
    if (step >= 2 && cellScale > 0.0 && double(step - 1) / cellScale > tanMin * (hx - mx)) break;
    const size_t j = my < hy ? jRay - step : jRay + step;
    for (size_t i = i0; i <= i1; ++i) {
      for (const uint32_t k : cellBlocks[j * cellColumns + i]) walkBlock(k, triangleBox, nearest);
    }
  }
  return m;
}

template <typename N>
void Earcut<N>::repairBlock(size_t block) {
  blockFirst[block] = Repaired(blockFirst[block]);
  blockEnd[block] = Repaired(blockEnd[block]);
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
        if (!crossing(p, n, x) || x < qx) return false;
        if (x == qx) {
          hitEdges.push_back(p);
          return false;
        }
        qx = x;
        m = p->x < n->x ? p : n;
        hitEdges.assign(1, p);
        if (x == hx) {
          found = m;
          return true;
        }
        return false;
      });
  if (early) return found;
  if (!m) return nullptr;
  if (hitEdges.size() > 1) m = FacingEnd(hitEdges, hy);

  // Among the points in the triangle between the hole point, the ray hit and
  // m, the visible one at the smallest angle to the ray.
  const double mx = m->x, my = m->y;
  const double y0 = std::min(my, hy), y1 = std::max(my, hy);
  const double ax = hy < my ? hx : qx, cx = hy < my ? qx : hx;
  double tanMin = std::numeric_limits<double>::max();
  walk(
      y0, y1, false,
      [&](const double* box) {
        return box[2] >= mx && box[0] <= hx && box[3] >= y0 && box[1] <= y1;
      },
      [&](Node* p) {
        if (!(hx >= p->x && p->x >= mx && p->x != hx)) return false;
        if (!InTriangle(ax, hy, mx, my, cx, hy, p->x, p->y)) return false;
        const bool alongRay = p->y == hy && p->next->y == hy && p->next->x > hx;
        if (!LocallyInside(p, hole) && !alongRay) return false;
        const double tan = std::abs(hy - p->y) / (hx - p->x);
        if (tan < tanMin || (tan == tanMin && p->x > m->x) ||
            (tan == tanMin && p->x == m->x && Turn(m->prev, m, p->prev) < 0 &&
             Turn(p->next, m, m->next) < 0)) {
          m = p;
          tanMin = tan;
        }
        return false;
      });
  return m;
}

template <typename N>
EarcutNode* Earcut<N>::splitPolygon(Node* a, Node* b) {
  Node* a2 = pool->take();
  Node* b2 = pool->take();
  *a2 = Node();
  *b2 = Node();
  a2->x = a->x;
  a2->y = a->y;
  a2->index = IndexOf(a);
  b2->x = b->x;
  b2->y = b->y;
  b2->index = IndexOf(b);
  Node* an = a->next;
  Node* bp = b->prev;

  a->next = b;
  b->prev = a;
  a2->next = an;
  an->prev = a2;
  b2->next = a2;
  a2->prev = b2;
  bp->next = b2;
  b2->prev = bp;
  return b2;
}

template <typename N>
EarcutNode* Earcut<N>::filterPoints(Node* start, Node* end) {
  if (!start) return nullptr;
  Node* stop = end ? end : start;
  Node* p = start;
  for (;;) {
    const bool removable = !(p->index & kLoneHoleBit) && p->next != p &&
                           (SamePoint(p, p->next) || Turn(p->prev, p, p->next) == 0);
    if (removable) {
      removedAny = true;
      Node* q = p->prev;
      removeNode(p);
      if (!end || p == stop) stop = q;
      p = q;
      continue;
    }
    if (end) {
      if (p == stop) return stop;
      p = p->next;
    } else {
      p = p->next;
      if (p == stop) return stop;
    }
  }
}

template <typename N>
int32_t Earcut<N>::zKey(double x, double y) const {
  auto cell = [this](double v, double lo) -> uint32_t {
    const double f = (v - lo) * invSize;
    if (!(f > 0.0)) return 0;  // also NaN
    return f >= 32767.0 ? 32767u : uint32_t(f);
  };
  auto spread = [](uint32_t v) {
    v &= 0xffff;
    v = (v | (v << 8)) & 0x00ff00ff;
    v = (v | (v << 4)) & 0x0f0f0f0f;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
  };
  return int32_t(spread(cell(x, minX)) | (spread(cell(y, minY)) << 1));
}

template <typename N>
void Earcut<N>::indexCurve(Node* start) {
  Node* p = start;
  do {
    p->key = zKey(p->x, p->y);
    p->zPrev = p->prev;
    p->zNext = p->next;
    p = p->next;
  } while (p != start);
  p->zPrev->zNext = nullptr;
  p->zPrev = nullptr;
  sortLinked(p);
}

template <typename N>
EarcutNode* Earcut<N>::sortLinked(Node* list) {
  sortBuffer.clear();
  for (Node* p = list; p; p = p->zNext) sortBuffer.push_back(p);
  std::sort(sortBuffer.begin(), sortBuffer.end(),
            [](const Node* a, const Node* b) { return a->key < b->key; });
  sortKeys.clear();
  Node* prev = nullptr;
  for (Node* p : sortBuffer) {
    p->zPrev = prev;
    if (prev) prev->zNext = p;
    prev = p;
    sortKeys.push_back(p->key);
    p->key = int32_t(sortKeys.size() - 1);
  }
  removedSinceSort = 0;
  if (prev) prev->zNext = nullptr;
  return sortBuffer.empty() ? nullptr : sortBuffer.front();
}

// The ear test steps over the slots of removed nodes; once they are half of
// the sorted ring, they go, so the test never wades through the cut ears.
template <typename N>
void Earcut<N>::dropRemovedFromSort() {
  size_t kept = 0;
  for (size_t i = 0; i < sortBuffer.size(); ++i) {
    Node* p = sortBuffer[i];
    if (!p) continue;
    p->key = int32_t(kept);
    sortBuffer[kept] = p;
    sortKeys[kept] = sortKeys[i];
    ++kept;
  }
  sortBuffer.resize(kept);
  sortKeys.resize(kept);
  removedSinceSort = 0;
}

template <typename N>
void Earcut<N>::earcutLinked(Node* first) {
  // Halves of split rings wait here instead of on the call stack, so a long
  // chain of splits on bad input cannot overflow it.
  pendingRings.assign(1, first);
  while (!pendingRings.empty()) {
    Node* start = pendingRings.back();
    pendingRings.pop_back();
    if (!start) continue;
    if (hashing) indexCurve(start);
    bool cureAllowed = true;
    Node* stop = start;
    Node* ear = start;
    for (;;) {
      if (manyHoles) {
        stop = cutQueuedEars(ear);
        if (!stop) break;
      } else {
        Node* prev = ear->prev;
        Node* next = ear->next;
        if (prev == next) break;
        if (hashing && 2 * removedSinceSort > sortKeys.size()) dropRemovedFromSort();
        if (Turn(prev, ear, next) < 0 && (hashing ? isEarHashed(ear) : isEar(ear))) {
          emitTriangle(prev, ear, next);
          removeNode(ear);
          // Going on at next would cut a fan around prev whose ever longer
          // slivers make every hashed ear test walk most of the ring.
          stop = ear = next->next;
          continue;
        }
        if (next != stop) {
          ear = next;
          continue;
        }
      }
      removedAny = false;
      start = filterPoints(stop, nullptr);
      if (removedAny) {
        stop = ear = start;
        continue;
      }
      if (cureAllowed) {
        start = cureLocalIntersections(start);
        cureAllowed = false;
        stop = ear = start;
        continue;
      }
      if (!relaxedEars) {
        // A split that is found soon keeps the triangles such a ring always
        // had; else the ear test from here on for the whole polygon lets
        // touching points pass, as a ring that stalled once on them stalls
        // again on the next ones.
        const size_t pending = pendingRings.size();
        if (splitWork < kSplitWorkBeforeRelaxing) splitEarcut(start, kSplitWorkBeforeRelaxing);
        if (pendingRings.size() > pending) break;
        relaxedEars = true;
        stop = ear = start;
        continue;
      }
      splitEarcut(start, kSplitWorkLimit);
      break;
    }
  }
}

// The ear loop for a ring merged from many holes. Stepping round the ring
// until a lap finds no ear re-tests every corner that no cut has changed,
// lap after lap, and the laps grow with the holes. Here every corner is
// looked at once, in ring order, and again only after a cut next to it:
// linear in the corners and the cuts. Returns a node of what is left when no
// corner can be cut, or none when the ring is done.
template <typename N>
EarcutNode* Earcut<N>::cutQueuedEars(Node* from) {
  earQueue.clear();
  Node* p = from;
  do {
    earQueue.push_back(p);
    p = p->next;
  } while (p != from);
  Node* live = from;
  for (size_t head = 0; head < earQueue.size(); ++head) {
    Node* ear = earQueue[head];
    if (!InRing(ear)) continue;
    Node* prev = ear->prev;
    Node* next = ear->next;
    if (prev == next) return nullptr;
    live = ear;
    if (hashing && 2 * removedSinceSort > sortKeys.size()) dropRemovedFromSort();
    if (Turn(prev, ear, next) < 0 && (hashing ? isEarHashed(ear) : isEar(ear))) {
      emitTriangle(prev, ear, next);
      removeNode(ear);
      earQueue.push_back(prev);
      earQueue.push_back(next);
      live = next;
    }
  }
  return live->prev == live->next ? nullptr : live;
}

template <typename N>
bool Earcut<N>::isEar(Node* ear) const {
  const Node* a = ear->prev;
  const Node* b = ear;
  const Node* c = ear->next;
  if (a == c->next) return true;
  const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
  const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
  for (const Node* p = c->next; p != a; p = p->next) {
    if (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 && !SamePoint(p, a) &&
        InTriangle(a, b, c, p) && BlocksEar(a, b, c, p, relaxedEars))
      return false;
  }
  return true;
}

template <typename N>
bool Earcut<N>::isEarHashed(Node* ear) const {
  const Node* a = ear->prev;
  const Node* b = ear;
  const Node* c = ear->next;
  const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
  const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
  const int32_t minZ = zKey(x0, y0);
  const int32_t maxZ = zKey(x1, y1);
  // Every node of the ring with a key from minZ to maxZ, outward from the
  // ear as a blocking node is most likely close to it. A key range that
  // straddles a coarse cell of the curve holds far more nodes outside the box
  // than in it; those runs are jumped over in the sorted keys.
  const size_t size = sortKeys.size();
  const int32_t* keys = sortKeys.data();
  const uint32_t lo = uint32_t(minZ), hi = uint32_t(maxZ);
  auto blocks = [&](const Node* p) {
    return p && p != b && p != c && !SamePoint(p, a) && p->x >= x0 && p->x <= x1 &&
           p->y >= y0 && p->y <= y1 && InTriangle(a, b, c, p) && BlocksEar(a, b, c, p, relaxedEars);
  };
  // Short runs outside the box are cheaper to step through than to jump.
  auto blockedUp = [&](size_t i) {
    size_t misses = 0;
    while (i < size && keys[i] <= maxZ) {
      if (ZInBox(uint32_t(keys[i]), lo, hi)) {
        misses = 0;
        if (blocks(sortBuffer[i])) return true;
        ++i;
      } else if (++misses < kZStepsBeforeJump) {
        ++i;
      } else {
        misses = 0;
        // Galloping, as the next key in the box is usually close by.
        const int32_t next = int32_t(ZNextInBox(uint32_t(keys[i]), lo, hi));
        size_t from = i + 1, step = 1;
        while (from + step < size && keys[from + step] < next) {
          from += step;
          step *= 2;
        }
        const int32_t* to = keys + std::min(size, from + step + 1);
        i = size_t(std::lower_bound(keys + from, to, next) - keys);
      }
    }
    return false;
  };
  // The same from slot i - 1 down.
  auto blockedDown = [&](size_t i) {
    size_t misses = 0;
    while (i > 0 && keys[i - 1] >= minZ) {
      if (ZInBox(uint32_t(keys[i - 1]), lo, hi)) {
        misses = 0;
        if (blocks(sortBuffer[i - 1])) return true;
        --i;
      } else if (++misses < kZStepsBeforeJump) {
        --i;
      } else {
        misses = 0;
        const int32_t next = int32_t(ZPrevInBox(uint32_t(keys[i - 1]), lo, hi));
        size_t until = i - 1, step = 1;  // keys[until] > next
        while (until >= step && keys[until - step] > next) {
          until -= step;
          step *= 2;
        }
        const int32_t* from = keys + (until >= step ? until - step : 0);
        i = size_t(std::upper_bound(from, keys + until, next) - keys);
      }
    }
    return false;
  };
  const size_t slot = size_t(ear->key);
  if (slot < size && sortBuffer[slot] == ear) return !blockedUp(slot + 1) && !blockedDown(slot);
  return !blockedUp(size_t(std::lower_bound(keys, keys + size, minZ) - keys));
}

template <typename N>
EarcutNode* Earcut<N>::cureLocalIntersections(Node* start) {
  bool cut = false;
  Node* p = start;
  do {
    Node* a = p->prev;
    Node* n = p->next;
    Node* b = n->next;
    const bool cross = Sign(Turn(a, p, n)) * Sign(Turn(a, p, b)) < 0 &&
                       Sign(Turn(n, b, a)) * Sign(Turn(n, b, p)) < 0;
    if (cross && LocallyInside(a, b) && LocallyInside(b, a)) {
      emitTriangle(a, p, b);
      removeNode(p);
      removeNode(n);
      start = p = b;
      cut = true;
    }
    p = p->next;
  } while (p != start);
  return cut ? filterPoints(start, nullptr) : start;
}

template <typename N>
void Earcut<N>::splitEarcut(Node* start, size_t workLimit) {
  Node* a = start;
  do {
    for (Node* b = a->next->next; b != a->prev; b = b->next) {
      if (++splitWork > workLimit) return;
      if (IndexOf(a) != IndexOf(b) && IsValidDiagonal(a, b, splitWork)) {
        Node* c = splitPolygon(a, b);
        Node* a2 = filterPoints(a, a->next);
        Node* c2 = filterPoints(c, c->next);
        // Last in, first out: a's half is cut first, as a recursion would.
        pendingRings.push_back(c2);
        pendingRings.push_back(a2);
        return;
      }
    }
    a = a->next;
  } while (a != start);
}

template class Earcut<unsigned int>;

}  // namespace detail
}  // namespace mapbox
