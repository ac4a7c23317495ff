#include "shape/Contours.h"

#include <algorithm>

namespace dvk {
namespace {

// One contour piece inside a cell, from the edge where it enters to the edge
// where it leaves, as grid edge ids.
struct Seg {
  uint32_t start;
  uint32_t end;
};

// Cell edges: 0 top, 1 right, 2 bottom, 3 left. Per case (8a + 4b + 2c + 1d
// over the corners top-left a, top-right b, bottom-right c, bottom-left d):
// the start and end edge of its one segment. The saddles 5 and 10 and the
// empty cases 0 and 15 are handled in code.
constexpr int8_t kTable[16][4] = {
    {-1, -1, -1, -1}, {3, 2, -1, -1}, {2, 1, -1, -1}, {3, 1, -1, -1},
    {1, 0, -1, -1},   {-1, -1, -1, -1}, {2, 0, -1, -1}, {3, 0, -1, -1},
    {0, 3, -1, -1},   {0, 2, -1, -1}, {-1, -1, -1, -1}, {0, 1, -1, -1},
    {1, 3, -1, -1},   {1, 2, -1, -1}, {2, 3, -1, -1},   {-1, -1, -1, -1},
};

// The tracing grid: points from -1 to w in x and -1 to h in y, values taken
// from the mask inside it and 0 outside.
class Grid {
 public:
  Grid(const uint8_t* mask, int32_t w, int32_t h, float iso)
      : mask_(mask), w_(w), h_(h), iso_(iso), horizontalCount_(uint32_t(w + 1) * uint32_t(h + 2)) {}

  float Value(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0.0f;
    return float(mask_[size_t(y) * size_t(w_) + size_t(x)]);
  }

  // Edge from (x, y) to (x + 1, y).
  uint32_t Horizontal(int32_t x, int32_t y) const {
    return uint32_t(y + 1) * uint32_t(w_ + 1) + uint32_t(x + 1);
  }
  // Edge from (x, y) to (x, y + 1).
  uint32_t Vertical(int32_t x, int32_t y) const {
    return horizontalCount_ + uint32_t(y + 1) * uint32_t(w_ + 2) + uint32_t(x + 1);
  }

  // Edge id of cell (x, y)'s edge 0..3.
  uint32_t CellEdge(int32_t x, int32_t y, int edge) const {
    switch (edge) {
      case 0: return Horizontal(x, y);
      case 1: return Vertical(x + 1, y);
      case 2: return Horizontal(x, y + 1);
      default: return Vertical(x, y);
    }
  }

  // Where the iso level crosses an edge, in pixel units (grid point (x, y)
  // is the centre of pixel (x, y)). Depends on the edge alone, so the two
  // cells sharing an edge agree.
  V2 Crossing(uint32_t id) const {
    const bool horizontal = id < horizontalCount_;
    const uint32_t local = horizontal ? id : id - horizontalCount_;
    const uint32_t rowLength = uint32_t(w_) + (horizontal ? 1u : 2u);
    const int32_t x = int32_t(local % rowLength) - 1;
    const int32_t y = int32_t(local / rowLength) - 1;
    const float s0 = Value(x, y);
    const float s1 = horizontal ? Value(x + 1, y) : Value(x, y + 1);
    float t = 0.5f;
    if (s0 != s1) t = std::min(1.0f, std::max(0.0f, (iso_ - s0) / (s1 - s0)));
    if (horizontal) return {double(float(x) + t) + 0.5, double(y) + 0.5};
    return {double(x) + 0.5, double(float(y) + t) + 0.5};
  }

 private:
  const uint8_t* mask_;
  int32_t w_;
  int32_t h_;
  float iso_;
  uint32_t horizontalCount_;
};

// Segment by start edge: open addressing over a power-of-two table, filled
// in segment order so that a later segment with the same start edge replaces
// the earlier one.
class StartMap {
 public:
  explicit StartMap(const std::vector<Seg>& segs) {
    size_t size = 16;
    while (size < 2 * segs.size()) size *= 2;
    mask_ = size - 1;
    keys_.assign(size, kEmpty);
    values_.resize(size);
    for (uint32_t i = 0; i < segs.size(); ++i) {
      size_t at = Slot(segs[i].start);
      while (keys_[at] != kEmpty && keys_[at] != segs[i].start) at = (at + 1) & mask_;
      keys_[at] = segs[i].start;
      values_[at] = i;
    }
  }

  // The segment starting at edge, or false.
  bool Find(uint32_t edge, uint32_t& seg) const {
    for (size_t at = Slot(edge);; at = (at + 1) & mask_) {
      if (keys_[at] == kEmpty) return false;
      if (keys_[at] == edge) {
        seg = values_[at];
        return true;
      }
    }
  }

 private:
  // Edge ids stay below UINT32_MAX (larger grids are refused).
  static constexpr uint32_t kEmpty = UINT32_MAX;
  size_t Slot(uint32_t edge) const { return size_t((uint64_t(edge) * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }

  size_t mask_ = 0;
  std::vector<uint32_t> keys_;
  std::vector<uint32_t> values_;
};

}  // namespace

std::vector<Ring> MarchingSquares(const uint8_t* mask, int32_t width, int32_t height, int32_t level) {
  std::vector<Ring> rings;
  if (mask == nullptr || width <= 0 || height <= 0) return rings;
  const uint64_t w = uint64_t(width), h = uint64_t(height);
  const uint64_t edgeCount = (w + 1) * (h + 2) + (w + 2) * (h + 1);
  if (edgeCount > UINT32_MAX - 1) return rings;

  const float iso = float(level) - 0.5f;
  const Grid grid(mask, width, height, iso);

  std::vector<Seg> segs;
  segs.reserve(4096);
  auto add = [&](int32_t x, int32_t y, int from, int to) {
    segs.push_back({grid.CellEdge(x, y, from), grid.CellEdge(x, y, to)});
  };

  // Two rows of grid values at a time, padded with the zeros outside.
  std::vector<float> upper(w + 2, 0.0f), lower(w + 2, 0.0f);
  auto load = [&](int32_t y, std::vector<float>& row) {
    if (y < 0 || y >= height) {
      std::fill(row.begin(), row.end(), 0.0f);
      return;
    }
    const uint8_t* src = mask + size_t(y) * size_t(w);
    for (size_t x = 0; x < w; ++x) row[x + 1] = float(src[x]);
  };
  load(-1, lower);
  for (int32_t y = -1; y < height; ++y) {
    upper.swap(lower);
    load(y + 1, lower);
    for (int32_t x = -1; x < width; ++x) {
      const float a = upper[size_t(x + 1)], b = upper[size_t(x + 2)];
      const float c = lower[size_t(x + 2)], d = lower[size_t(x + 1)];
      const int cell = (a > iso ? 8 : 0) | (b > iso ? 4 : 0) | (c > iso ? 2 : 0) | (d > iso ? 1 : 0);
      if (cell == 0 || cell == 15) continue;
      if (cell == 5 || cell == 10) {
        const bool joined = (a + b + c + d) * 0.25f > iso;
        if (cell == 5) {
          add(x, y, joined ? 3 : 1, 0);
          add(x, y, joined ? 1 : 3, 2);
        } else {
          add(x, y, 0, joined ? 1 : 3);
          add(x, y, 2, joined ? 3 : 1);
        }
        continue;
      }
      add(x, y, kTable[cell][0], kTable[cell][1]);
    }
  }

  const StartMap byStart(segs);
  std::vector<uint8_t> visited(segs.size(), 0);
  Ring ring;
  for (size_t first = 0; first < segs.size(); ++first) {
    if (visited[first]) continue;
    ring.clear();
    size_t cur = first;
    size_t steps = 0;
    for (;;) {
      visited[cur] = 1;
      ring.push_back(grid.Crossing(segs[cur].start));
      uint32_t next = 0;
      if (!byStart.Find(segs[cur].end, next) || visited[next] || ++steps > segs.size()) break;
      cur = next;
    }
    if (ring.size() < 3) continue;
    rings.emplace_back(ring.rbegin(), ring.rend());
  }
  return rings;
}

}  // namespace dvk
