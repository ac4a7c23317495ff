#include "shape/Contours.h"

#include <algorithm>
#include <iterator>

#include "core/Parallel.h"

namespace dvk {
namespace {

// Cell edges: 0 top, 1 right, 2 bottom, 3 left. Per case (8a + 4b + 2c + 1d
// over the corners top-left a, top-right b, bottom-right c, bottom-left d):
// the edge where its one contour piece enters and the edge where it leaves.
// The saddles 5 and 10 and the empty cases 0 and 15 are handled in code.
constexpr int8_t kTable[16][2] = {
    {-1, -1}, {3, 2}, {2, 1}, {3, 1}, {1, 0}, {-1, -1}, {2, 0}, {3, 0},
    {0, 3},   {0, 2}, {-1, -1}, {0, 1}, {1, 3}, {1, 2}, {2, 3}, {-1, -1},
};

// The pieces of a cell with corner values a, b, c, d, as entry and exit
// edges in the order the scan meets them; returns how many (0 to 2).
int CellPieces(float a, float b, float c, float d, float iso, int8_t from[2], int8_t to[2]) {
  const int cell = (a > iso ? 8 : 0) | (b > iso ? 4 : 0) | (c > iso ? 2 : 0) | (d > iso ? 1 : 0);
  if (cell == 0 || cell == 15) return 0;
  if (cell == 5 || cell == 10) {
    const bool joined = (a + b + c + d) * 0.25f > iso;
    if (cell == 5) {
      from[0] = joined ? 3 : 1, to[0] = 0;
      from[1] = joined ? 1 : 3, to[1] = 2;
    } else {
      from[0] = 0, to[0] = joined ? 1 : 3;
      from[1] = 2, to[1] = joined ? 3 : 1;
    }
    return 2;
  }
  from[0] = kTable[cell][0];
  to[0] = kTable[cell][1];
  return 1;
}

// The tracing grid: points from -1 to w in x and -1 to h in y, values taken
// from the mask inside it and 0 outside; cells (x, y) from -1 to w - 1 and
// -1 to h - 1 with top-left corner (x, y).
class Grid {
 public:
  Grid(const uint8_t* mask, int32_t w, int32_t h, float iso)
      : mask_(mask), w_(w), h_(h), iso_(iso), horizontalCount_(uint32_t(w + 1) * uint32_t(h + 2)) {}

  float Iso() const { return iso_; }

  float Value(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0.0f;
    return float(mask_[size_t(y) * size_t(w_) + size_t(x)]);
  }

  bool HasCell(int32_t x, int32_t y) const { return x >= -1 && y >= -1 && x < w_ && y < h_; }

  // Edge id of cell (x, y)'s edge 0..3: the edges from (x, y) to (x + 1, y)
  // first, row by row, then those from (x, y) to (x, y + 1).
  uint32_t CellEdge(int32_t x, int32_t y, int edge) const {
    switch (edge) {
      case 0: return Horizontal(x, y);
      case 1: return Vertical(x + 1, y);
      case 2: return Horizontal(x, y + 1);
      default: return Vertical(x, y);
    }
  }

  // Where the iso level crosses the edge from grid point (x0, y0) with value
  // s0 to the next one right (horizontal) or down with value s1, in pixel
  // units (grid point (x, y) is the centre of pixel (x, y)). Depends on the
  // edge alone, so the two cells sharing an edge agree.
  V2 Crossing(int32_t x0, int32_t y0, bool horizontal, float s0, float s1) const {
    float t = 0.5f;
    if (s0 != s1) t = std::min(1.0f, std::max(0.0f, (iso_ - s0) / (s1 - s0)));
    if (horizontal) return {double(float(x0) + t) + 0.5, double(y0) + 0.5};
    return {double(x0) + 0.5, double(float(y0) + t) + 0.5};
  }

  // The crossing on edge 0..3 of cell (x, y) whose corners hold a, b, c, d.
  V2 CellCrossing(int32_t x, int32_t y, int edge, float a, float b, float c, float d) const {
    switch (edge) {
      case 0: return Crossing(x, y, true, a, b);
      case 1: return Crossing(x + 1, y, false, b, c);
      case 2: return Crossing(x, y + 1, true, d, c);
      default: return Crossing(x, y, false, a, d);
    }
  }

 private:
  uint32_t Horizontal(int32_t x, int32_t y) const {
    return uint32_t(y + 1) * uint32_t(w_ + 1) + uint32_t(x + 1);
  }
  uint32_t Vertical(int32_t x, int32_t y) const {
    return horizontalCount_ + uint32_t(y + 1) * uint32_t(w_ + 2) + uint32_t(x + 1);
  }

  const uint8_t* mask_;
  int32_t w_;
  int32_t h_;
  float iso_;
  uint32_t horizontalCount_;
};

// One bit per edge id: the pieces already traced, each known by the edge it
// enters through (no two pieces enter through the same edge).
class EdgeBits {
 public:
  explicit EdgeBits(uint64_t count) : bits_(size_t((count + 63) / 64), 0) {}
  bool Test(uint32_t id) const { return (bits_[id >> 6] >> (id & 63)) & 1u; }
  void Set(uint32_t id) { bits_[id >> 6] |= uint64_t(1) << (id & 63); }

 private:
  std::vector<uint64_t> bits_;
};

// How a trace ended: back at its first piece, or at another piece already
// traced, or (only when tracing a band) above the band's first row.
enum class TraceEnd { kClosed, kStopped, kAbove };

// Follows the contour from the piece of cell (x, y) that enters through edge
// from, cell to cell, appending the entry crossing of each piece, until it
// comes back to a traced piece, or would enter a cell above row top.
TraceEnd Follow(const Grid& grid, int32_t x, int32_t y, int from, int32_t top, EdgeBits& traced,
                Ring& ring) {
  const uint32_t first = grid.CellEdge(x, y, from);
  for (;;) {
    const float a = grid.Value(x, y), b = grid.Value(x + 1, y);
    const float c = grid.Value(x + 1, y + 1), d = grid.Value(x, y + 1);
    int8_t froms[2], tos[2];
    const int count = CellPieces(a, b, c, d, grid.Iso(), froms, tos);
    int k = 0;
    while (k < count && froms[k] != from) ++k;
    if (k == count) return TraceEnd::kStopped;
    const uint32_t id = grid.CellEdge(x, y, from);
    if (traced.Test(id)) return id == first ? TraceEnd::kClosed : TraceEnd::kStopped;
    traced.Set(id);
    ring.push_back(grid.CellCrossing(x, y, from, a, b, c, d));
    // The neighbour across the exit edge, entered through its opposite edge.
    switch (tos[k]) {
      case 0: --y; break;
      case 1: ++x; break;
      case 2: ++y; break;
      default: --x; break;
    }
    from = (tos[k] + 2) % 4;
    if (!grid.HasCell(x, y)) return TraceEnd::kStopped;
    if (y < top) return TraceEnd::kAbove;
  }
}

// The rings whose first piece in the row-major scan lies in cell rows top to
// bottom - 1, in scan order. A ring that reaches above top belongs to an
// earlier band: its trace stops there, and a later start on the same ring
// stops at the pieces that trace marked, so neither is kept. A ring of this
// band is met first at its first piece and followed whole, so it comes out
// as one scan of the whole picture makes it.
std::vector<Ring> TraceBand(const uint8_t* mask, int32_t width, int32_t height, int32_t level,
                            const std::function<bool(const Ring&)>& keep, uint64_t edgeCount,
                            int32_t top, int32_t bottom) {
  std::vector<Ring> rings;
  const uint64_t w = uint64_t(width);
  const float iso = float(level) - 0.5f;
  const Grid grid(mask, width, height, iso);
  EdgeBits traced(edgeCount);

  // The cells in row-major order, two rows of inside flags at a time padded
  // with the outside; each piece not yet traced starts a ring there. A value
  // is above iso exactly when its byte is at least level.
  std::vector<uint8_t> upper(w + 2, 0), lower(w + 2, 0);
  auto load = [&](int32_t y, std::vector<uint8_t>& row) {
    if (y < 0 || y >= height) {
      std::fill(row.begin(), row.end(), uint8_t(level <= 0));
      return;
    }
    const uint8_t* src = mask + size_t(y) * size_t(w);
    for (size_t x = 0; x < w; ++x) row[x + 1] = uint8_t(int32_t(src[x]) >= level);
  };
  Ring ring;
  load(top, lower);
  for (int32_t y = top; y < bottom; ++y) {
    upper.swap(lower);
    load(y + 1, lower);
    upper[0] = upper[w + 1] = lower[0] = lower[w + 1] = uint8_t(level <= 0);
    for (int32_t x = -1; x < width; ++x) {
      const int inside = upper[size_t(x + 1)] + upper[size_t(x + 2)] + lower[size_t(x + 1)] +
                         lower[size_t(x + 2)];
      if (inside == 0 || inside == 4) continue;
      const float a = grid.Value(x, y), b = grid.Value(x + 1, y);
      const float c = grid.Value(x + 1, y + 1), d = grid.Value(x, y + 1);
      int8_t from[2], to[2];
      const int count = CellPieces(a, b, c, d, iso, from, to);
      for (int k = 0; k < count; ++k) {
        if (traced.Test(grid.CellEdge(x, y, from[k]))) continue;
        ring.clear();
        const TraceEnd end = Follow(grid, x, y, from[k], top, traced, ring);
        // Contours are closed; a trace that stopped elsewhere met a ring an
        // earlier band holds (the first band never does).
        if (end == TraceEnd::kAbove || (end == TraceEnd::kStopped && top > -1)) continue;
        // The pieces run against the direction the rings are stated to have.
        if (ring.size() < 3) continue;
        std::reverse(ring.begin(), ring.end());
        if (!keep || keep(ring)) rings.push_back(ring);
      }
    }
  }
  return rings;
}

// Fewer cell rows than this per band trace in fewer bands.
constexpr int32_t kMinBandRows = 128;

}  // namespace

std::vector<Ring> MarchingSquares(const uint8_t* mask, int32_t width, int32_t height, int32_t level) {
  return MarchingSquares(mask, width, height, level, nullptr);
}

std::vector<Ring> MarchingSquares(const uint8_t* mask, int32_t width, int32_t height, int32_t level,
                                  const std::function<bool(const Ring&)>& keep) {
  const int32_t rows = std::max(height + 1, 1);
  const size_t bands = std::min(ParallelWorkers(), size_t(std::max(rows / kMinBandRows, 1)));
  return MarchingSquaresInBands(mask, width, height, level, keep, int32_t(bands));
}

std::vector<Ring> MarchingSquaresInBands(const uint8_t* mask, int32_t width, int32_t height,
                                         int32_t level,
                                         const std::function<bool(const Ring&)>& keep,
                                         int32_t bands) {
  if (mask == nullptr || width <= 0 || height <= 0) return {};
  const uint64_t w = uint64_t(width), h = uint64_t(height);
  const uint64_t edgeCount = (w + 1) * (h + 2) + (w + 2) * (h + 1);
  if (edgeCount > UINT32_MAX - 1) return {};
  // Cell rows run from -1 to height - 1.
  const int32_t rows = height + 1;
  const int32_t count = std::clamp(bands, 1, rows);
  std::vector<std::vector<Ring>> found(static_cast<size_t>(count));
  ParallelFor(size_t(count), 1, [&](size_t, size_t b) {
    const int32_t top = -1 + int32_t(int64_t(rows) * int64_t(b) / count);
    const int32_t bottom = -1 + int32_t(int64_t(rows) * int64_t(b + 1) / count);
    found[b] = TraceBand(mask, width, height, level, keep, edgeCount, top, bottom);
  });
  std::vector<Ring> rings = std::move(found[0]);
  for (size_t b = 1; b < found.size(); ++b) {
    rings.insert(rings.end(), std::make_move_iterator(found[b].begin()),
                 std::make_move_iterator(found[b].end()));
  }
  return rings;
}

}  // namespace dvk
