/*
 * Builds three search structures and answers queries on them: a tree of boxes for containment,
 * rows of ring edges for a horizontal line, and a grid of points for a box. Each builder must run
 * before its query and refills the caller's structure from scratch. Rows and grid share one
 * layout, in which start[k] to start[k + 1] delimits bucket k in a flat index list. Their builders
 * and queries place values with the same clamped mapping, so a lookup reaches the bucket its item
 * was filed in. A scale of 0 means there is a single bucket.
 */
#include "shape/RingSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shape/PointBox.h"

namespace dvk {
namespace {

constexpr uint32_t kLeafBoxes = 8;

bool Contains(const SearchBox& outer, const SearchBox& inner) {
  return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX &&
         outer.maxY >= inner.maxY;
}

SearchBox Union(const SearchBox& a, const SearchBox& b) {
  return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
          std::max(a.maxY, b.maxY)};
}

// Builds the node over ids[first, first + count) and returns its index.
uint32_t BuildNode(BoxTree& tree, uint32_t first, uint32_t count) {
  // The node is addressed by index throughout, since the recursive calls append to tree.nodes and
  // may move it.
  const uint32_t index = uint32_t(tree.nodes.size());
  tree.nodes.emplace_back();
  SearchBox box = tree.boxes[tree.ids[first]];
  for (uint32_t i = first + 1; i < first + count; ++i) box = Union(box, tree.boxes[tree.ids[i]]);
  tree.nodes[index].box = box;
  if (count <= kLeafBoxes) {
    tree.nodes[index].first = first;
    tree.nodes[index].count = count;
    return index;
  }
  const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
  auto centre = [&](uint32_t id) {
    const SearchBox& b = tree.boxes[id];
    // Twice the centre orders the boxes just as the centre would.
    return alongX ? b.minX + b.maxX : b.minY + b.maxY;
  };
  // Splitting by count rather than by position keeps the depth logarithmic even when all boxes
  // coincide, and leaves neither half empty.
  const uint32_t half = count / 2;
  std::nth_element(tree.ids.begin() + first, tree.ids.begin() + first + half,
                   tree.ids.begin() + first + count,
                   [&](uint32_t a, uint32_t b) { return centre(a) < centre(b); });
  const uint32_t left = BuildNode(tree, first, half);
  const uint32_t right = BuildNode(tree, first + half, count - half);
  tree.nodes[index].left = left;
  tree.nodes[index].right = right;
  return index;
}


// Clamps before the cast, because converting an out-of-range double to an integer is undefined.
// The negated test also sends NaN to row 0. With y0 = 0, scale 0.5 and 5 rows, y = 4 falls in row
// 2, while y = 10 gives 5 and is held at row 4.
int64_t RowOf(const EdgeRows& rows, double y) {
  const double v = (y - rows.y0) * rows.scale;
  if (!(v >= 0.0)) return 0;
  if (v >= double(rows.rows)) return rows.rows - 1;
  return int64_t(v);
}

}  // namespace

int64_t CellOf(double v, double lo, double scale, int64_t count) {
  const double c = (v - lo) * scale;
  if (!(c >= 0.0)) return 0;
  if (c >= double(count)) return count - 1;
  return int64_t(c);
}

SearchBox RingBox(const Ring& ring) { return PointBox<SearchBox>(ring); }

void BuildBoxTree(std::vector<SearchBox> boxes, BoxTree& tree) {
  tree.boxes = std::move(boxes);
  tree.ids.clear();
  tree.nodes.clear();
  for (uint32_t i = 0; i < tree.boxes.size(); ++i) {
    const SearchBox& b = tree.boxes[i];
    // One NaN side, or infinities of opposite sign, makes the sum NaN. Such a box would break the
    // strict ordering nth_element needs, so it gets no id and is not found by queries.
    if (!std::isnan(b.minX + b.minY + b.maxX + b.maxY)) tree.ids.push_back(i);
  }
  if (tree.ids.empty()) return;
  // Only an estimate: 36 boxes split into 8 leaves and need 15 nodes, while this reserves 11.
  tree.nodes.reserve(2 * tree.ids.size() / kLeafBoxes + 2);
  BuildNode(tree, 0, uint32_t(tree.ids.size()));
}

// Containment includes touching sides, so a box in the tree also finds itself. Results come in
// tree order, and a caller that needs another order must sort them.
void BoxesContaining(const BoxTree& tree, const SearchBox& inner, std::vector<uint32_t>& out) {
  out.clear();
  if (tree.nodes.empty()) return;
  // Replacing a node by its two children adds one entry per level, and halving 32-bit counts gives
  // fewer than 32 levels, so 64 slots suffice.
  uint32_t stack[64];
  size_t depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const BoxTreeNode& node = tree.nodes[stack[--depth]];
    // Every box below lies within the node's box.
    if (!Contains(node.box, inner)) continue;
    if (node.count > 0) {
      for (uint32_t i = node.first; i < node.first + node.count; ++i) {
        if (Contains(tree.boxes[tree.ids[i]], inner)) out.push_back(tree.ids[i]);
      }
      continue;
    }
    stack[depth++] = node.left;
    stack[depth++] = node.right;
  }
}

void BuildEdgeRows(const std::vector<double>& ys, EdgeRows& rows) {
  const size_t n = ys.size();
  rows.y0 = 0.0;
  rows.scale = 0.0;
  rows.rows = 1;
  double lo = HUGE_VAL, hi = -HUGE_VAL, spans = 0.0;
  bool finite = true;
  for (size_t i = 0; i < n; ++i) {
    const double y = ys[i];
    finite = finite && std::isfinite(y);
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    // Edge i runs from point i - 1 to point i, and the modulo closes the ring for edge 0.
    spans += std::fabs(y - ys[(i + n - 1) % n]);
  }
  // Without a finite extent every edge goes into the one row.
  if (finite && n > 0 && hi > lo && std::isfinite(hi - lo) && std::isfinite(spans)) {
    rows.y0 = lo;
    // An edge spanning s lists at most s * scale + 2 rows (1 + rounding):
    // with rows of spans / (6 n) or more the listing stays within 8 per point.
    const double byPoints = double(n), bySpans = 6.0 * double(n) * (hi - lo) / spans;
    // For 100 points over a height of 10, a plain ring with spans 20 gets min(100, 300) = 100
    // rows. A zigzag with spans 1000 gets 6, and lists at most 1000 * 0.6 + 200 = 800 entries.
    rows.rows = std::max<int64_t>(1, int64_t(std::min(byPoints, bySpans)));
    rows.scale = double(rows.rows) / (hi - lo);
  }
  rows.start.assign(size_t(rows.rows) + 1, 0);
  auto span = [&](size_t i, int64_t& r0, int64_t& r1) {
    const double a = ys[(i + n - 1) % n], b = ys[i];
    r0 = RowOf(rows, std::min(a, b));
    r1 = RowOf(rows, std::max(a, b));
    if (rows.scale == 0.0) r0 = r1 = 0;
  };
  int64_t r0 = 0, r1 = 0;
  for (size_t i = 0; i < n; ++i) {
    span(i, r0, r1);
    // Counts are stored one place ahead, so the running sum below turns start[r] into the
    // beginning of row r.
    for (int64_t r = r0; r <= r1; ++r) ++rows.start[size_t(r) + 1];
  }
  for (size_t r = 0; r < size_t(rows.rows); ++r) rows.start[r + 1] += rows.start[r];
  rows.edges.resize(rows.start.back());
  // Write cursors are a copy, as start itself must keep the row limits for lookups.
  std::vector<uint32_t> fill(rows.start.begin(), rows.start.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    span(i, r0, r1);
    for (int64_t r = r0; r <= r1; ++r) rows.edges[fill[size_t(r)]++] = uint32_t(i);
  }
}

// The range holds the edges whose rows include that of y, not just those that cross y, so the
// caller still tests each one. The pointers last until the rows are rebuilt.
void EdgesNear(const EdgeRows& rows, double y, const uint32_t** first, const uint32_t** last) {
  const size_t r = rows.scale == 0.0 ? 0 : size_t(RowOf(rows, y));
  *first = rows.edges.data() + rows.start[r];
  *last = rows.edges.data() + rows.start[r + 1];
}

void BuildPointGrid(std::vector<V2> points, PointGrid& grid) {
  grid.points = std::move(points);
  grid.minX = grid.minY = grid.scale = 0.0;
  grid.cols = grid.rows = 1;
  double maxX = -HUGE_VAL, maxY = -HUGE_VAL, minX = HUGE_VAL, minY = HUGE_VAL;
  size_t count = 0;
  for (const V2& p : grid.points) {
    // Points that are not finite keep their place in grid.points, so ids remain positions in the
    // input, but they are never listed in a cell.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
    ++count;
  }
  const double w = maxX - minX, h = maxY - minY;
  // Without a finite extent every point goes into the one cell.
  if (count > 1 && std::isfinite(w) && std::isfinite(h) && w + h > 0.0) {
    grid.minX = minX;
    grid.minY = minY;
    // The first term aims at one point per cell; the second takes over when the points are nearly
    // in line and the area vanishes. 50 points along a length of 100 with no height give side 2
    // and 50 by 1 cells. Together they hold the grid to about 2 * count + 1 cells.
    const double side = std::max(std::sqrt(w * h / double(count)), (w + h) / double(count));
    grid.scale = 1.0 / side;
    grid.cols = std::min<int64_t>(int64_t(w * grid.scale) + 1, int64_t(count));
    grid.rows = std::min<int64_t>(int64_t(h * grid.scale) + 1, int64_t(count));
  }
  auto cell = [&](const V2& p) {
    if (grid.scale == 0.0) return int64_t(0);
    return CellOf(p.y, grid.minY, grid.scale, grid.rows) * grid.cols +
           CellOf(p.x, grid.minX, grid.scale, grid.cols);
  };
  grid.start.assign(size_t(grid.cols * grid.rows) + 1, 0);
  for (const V2& p : grid.points) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) ++grid.start[size_t(cell(p)) + 1];
  }
  for (size_t c = 1; c < grid.start.size(); ++c) grid.start[c] += grid.start[c - 1];
  grid.ids.resize(grid.start.back());
  std::vector<uint32_t> fill(grid.start.begin(), grid.start.end() - 1);
  for (uint32_t i = 0; i < grid.points.size(); ++i) {
    const V2& p = grid.points[i];
    if (std::isfinite(p.x) && std::isfinite(p.y)) grid.ids[fill[size_t(cell(p))]++] = i;
  }
}

void PointsInBox(const PointGrid& grid, const SearchBox& box, std::vector<uint32_t>& out) {
  out.clear();
  // The comparison is written so that a box with a NaN side is turned away along with an inverted
  // one.
  if (grid.ids.empty() || !(box.minX <= box.maxX && box.minY <= box.maxY)) return;
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (grid.scale != 0.0) {
    // A box reaching past the grid is clamped to the border cells, so the scan stays in range.
    x0 = CellOf(box.minX, grid.minX, grid.scale, grid.cols);
    x1 = CellOf(box.maxX, grid.minX, grid.scale, grid.cols);
    y0 = CellOf(box.minY, grid.minY, grid.scale, grid.rows);
    y1 = CellOf(box.maxY, grid.minY, grid.scale, grid.rows);
  }
  for (int64_t y = y0; y <= y1; ++y) {
    for (int64_t x = x0; x <= x1; ++x) {
      const size_t c = size_t(y * grid.cols + x);
      for (uint32_t k = grid.start[c]; k < grid.start[c + 1]; ++k) {
        const V2& p = grid.points[grid.ids[k]];
        // Cells at the rim of the range may hold points outside the box, hence the exact test,
        // which counts points on the border as inside.
        if (box.minX <= p.x && p.x <= box.maxX && box.minY <= p.y && p.y <= box.maxY)
          out.push_back(grid.ids[k]);
      }
    }
  }
}

}  // namespace dvk
