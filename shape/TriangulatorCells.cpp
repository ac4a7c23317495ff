// Hole bridging for polygons of many holes: a grid of cells listing the
// blocks whose edges pass through them, so each bridge search looks at a few
// cells near its hole.
#include "shape/TriangulatorInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dvk::triangulator {
namespace {

constexpr size_t kMaxCellsPerSide = 4096;
// A block over more cells than this is walked by every bridge search instead.
constexpr int32_t kBigBlockCells = 4096;
// Cell list entries per expected block before every further block is big.
constexpr size_t kCellEntriesPerBlock = 256;

}  // namespace
}  // namespace dvk::triangulator

namespace mapbox::detail {

using namespace dvk::triangulator;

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
    if (x > hx) return false;
    return TakeCrossing(p, x, hx, qx, m, found, hitEdges);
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

  const BridgeTriangle triangle(hx, hy, qx, m);
  const double mx = triangle.mx, my = triangle.my;
  const double y0 = std::min(my, hy), y1 = std::max(my, hy);
  double tanMin = std::numeric_limits<double>::max();
  auto triangleBox = [&](const double* box) {
    return box[2] >= mx && box[0] <= hx && box[3] >= y0 && box[1] <= y1;
  };
  auto nearest = [&](Node* p) {
    triangle.Take(p, hole, m, tanMin);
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

template void Earcut<unsigned int>::setUpCells(Node* outer, size_t blocks);
template size_t Earcut<unsigned int>::cellColumn(double x) const;
template size_t Earcut<unsigned int>::cellRow(double y) const;
template void Earcut<unsigned int>::registerCells(size_t block);
template void Earcut<unsigned int>::registerEdge(size_t block, const Node* a, const Node* b);
template void Earcut<unsigned int>::nextStamp();
template EarcutNode* Earcut<unsigned int>::findHoleBridgeInCells(Node* hole);

}  // namespace mapbox::detail
