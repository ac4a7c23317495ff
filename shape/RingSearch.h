// Look-ups that keep ring nesting near-linear in the ring count: the boxes
// that contain a box, and the edges of a ring that a horizontal line through
// a point may cross. Both only narrow the search; the callers still apply
// their own exact tests to what comes back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

struct SearchBox {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// The bounding box of a ring's points; the ring must not be empty.
SearchBox RingBox(const Ring& ring);

// The cell of coordinate v along an axis of count cells that starts at lo,
// scale cells to a unit; v outside the axis (or NaN) falls in the first or
// last cell.
int64_t CellOf(double v, double lo, double scale, int64_t count);

// A bounding-box tree over boxes: leaves of a few boxes, split at the median
// of the box centres along the longer side. Boxes with a NaN coordinate are
// left out (they contain nothing).
struct BoxTreeNode {
  SearchBox box;          // union of the boxes below
  uint32_t first = 0;     // leaf: range of BoxTree::ids
  uint32_t count = 0;     // 0 for an inner node
  uint32_t left = 0, right = 0;
};

struct BoxTree {
  std::vector<SearchBox> boxes;  // as given, by id
  std::vector<uint32_t> ids;
  std::vector<BoxTreeNode> nodes;  // nodes[0] is the root when not empty
};

// Builds the tree over boxes (ids are their positions).
void BuildBoxTree(std::vector<SearchBox> boxes, BoxTree& tree);

// Replaces out by the ids of the boxes that contain inner (edges may touch),
// in no particular order.
void BoxesContaining(const BoxTree& tree, const SearchBox& inner, std::vector<uint32_t>& out);

// The edges of one ring by rows of y. Edge i runs from point i - 1 (point
// n - 1 for i = 0) to point i. An edge is listed in every row its y span
// reaches, so a line at height y can only cross the edges of row(y).
struct EdgeRows {
  double y0 = 0.0;
  double scale = 0.0;  // rows per unit of y
  int64_t rows = 1;
  std::vector<uint32_t> start;  // rows + 1 offsets into edges
  std::vector<uint32_t> edges;
};

// ys are the y coordinates of the ring's points, in ring order. The row
// count, at most one per point, keeps the listed edges at 8 per point or
// fewer.
void BuildEdgeRows(const std::vector<double>& ys, EdgeRows& rows);

// The edges that may cross the horizontal line at y: [*first, *last).
void EdgesNear(const EdgeRows& rows, double y, const uint32_t** first, const uint32_t** last);

// Points by square cells of about one point each, for finding the points
// within a box.
struct PointGrid {
  std::vector<V2> points;  // as given, by id
  double minX = 0.0, minY = 0.0;
  double scale = 0.0;  // cells per unit
  int64_t cols = 1, rows = 1;
  std::vector<uint32_t> start;  // cols * rows + 1 offsets into ids
  std::vector<uint32_t> ids;
};

// Builds the grid over points (ids are their positions). Points with a
// coordinate that is not finite are left out.
void BuildPointGrid(std::vector<V2> points, PointGrid& grid);

// Replaces out by the ids of the points within box (edges included), in no
// particular order.
void PointsInBox(const PointGrid& grid, const SearchBox& box, std::vector<uint32_t>& out);

}  // namespace dvk
