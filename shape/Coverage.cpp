#include "shape/Coverage.h"

#include <algorithm>
#include <cmath>

#include "core/Parallel.h"

namespace dvk {
namespace {

// One non-horizontal outline edge in grid units (x right, y down, row 0 at top).
struct Edge {
  double x0, y0, x1, y1;
};

// Adds the exact coverage of the span a..b (0 <= a < b <= W) to a row.
void AddSpan(double a, double b, int32_t W, float* acc) {
  const int32_t F = int32_t(a);
  const int32_t G = int32_t(b);
  if (F == G) {
    acc[F] += float(b - a);
    return;
  }
  acc[F] += float(F + 1 - a);
  for (int32_t c = F + 1; c < std::min(G, W); ++c) acc[c] += 1.0f;
  if (G < W) acc[G] += float(b - G);
}

}  // namespace

void RasterizePolys(const std::vector<Poly>& polys, double minX, double minY, double cellX,
                    double cellY, int32_t W, int32_t H, std::vector<uint8_t>& out) {
  out.assign(W > 0 && H > 0 ? size_t(W) * size_t(H) : 0, 0);
  if (out.empty() || !(cellX > 0.0 && cellY > 0.0) || !std::isfinite(cellX) || !std::isfinite(cellY))
    return;

  std::vector<Edge> edges;
  auto addRing = [&](const Ring& ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const V2& p = ring[i];
      const V2& q = ring[i + 1 < ring.size() ? i + 1 : 0];
      if (p.y == q.y) continue;
      const Edge e{(p.x - minX) / cellX, H - (p.y - minY) / cellY, (q.x - minX) / cellX,
                   H - (q.y - minY) / cellY};
      if (std::isfinite(e.x0) && std::isfinite(e.y0) && std::isfinite(e.x1) && std::isfinite(e.y1))
        edges.push_back(e);
    }
  };
  for (const Poly& poly : polys) {
    addRing(poly.outer);
    for (const Ring& hole : poly.holes) addRing(hole);
  }

  // Rows an edge touches, as [first, last]; empty when it misses the raster.
  auto rowsOf = [&](const Edge& e, int32_t& first, int32_t& last) {
    const double lo = std::floor(std::min(e.y0, e.y1));
    const double hi = std::floor(std::max(e.y0, e.y1));
    if (lo > double(H - 1) || hi < 0.0) return false;
    first = int32_t(std::max(lo, 0.0));
    last = int32_t(std::min(hi, double(H - 1)));
    return true;
  };

  // Edge lists per row, packed: rowStart[m]..rowStart[m + 1] index rowEdges.
  std::vector<size_t> rowStart(size_t(H) + 1, 0);
  for (const Edge& e : edges) {
    int32_t first, last;
    if (!rowsOf(e, first, last)) continue;
    for (int32_t m = first; m <= last; ++m) ++rowStart[size_t(m) + 1];
  }
  for (int32_t m = 0; m < H; ++m) rowStart[size_t(m) + 1] += rowStart[size_t(m)];
  std::vector<uint32_t> rowEdges(rowStart[size_t(H)]);
  std::vector<size_t> fill(rowStart.begin(), rowStart.end() - 1);
  for (size_t k = 0; k < edges.size(); ++k) {
    int32_t first, last;
    if (!rowsOf(edges[k], first, last)) continue;
    for (int32_t m = first; m <= last; ++m) rowEdges[fill[size_t(m)]++] = uint32_t(k);
  }

  // Rows are independent: bands of them go to the workers, each with its own
  // scratch, and every row is summed as it would be alone.
  struct Scratch {
    std::vector<float> acc;
    std::vector<double> xs;
  };
  std::vector<Scratch> scratch(ParallelWorkers());
  const int32_t rowsPerBand = 32;
  const size_t bands = size_t((H + rowsPerBand - 1) / rowsPerBand);
  ParallelFor(bands, 4, [&](size_t worker, size_t band) {
    std::vector<float>& acc = scratch[worker].acc;
    std::vector<double>& xs = scratch[worker].xs;
    acc.resize(size_t(W) + 2);
    const int32_t top = int32_t(band) * rowsPerBand;
    const int32_t bottom = std::min(H, top + rowsPerBand);
    for (int32_t m = top; m < bottom; ++m) {
      const size_t begin = rowStart[size_t(m)], end = rowStart[size_t(m) + 1];
      if (begin == end) continue;
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int s = 0; s < 4; ++s) {
        const double y = m + (s + 0.5) * 0.25;
        xs.clear();
        for (size_t k = begin; k < end; ++k) {
          const Edge& e = edges[rowEdges[k]];
          if (!(std::min(e.y0, e.y1) <= y && y < std::max(e.y0, e.y1))) continue;
          const double x = e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0);
          if (std::isfinite(x)) xs.push_back(x);  // NaN would break the sort
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
          const double a = std::max(xs[k], 0.0);
          const double b = std::min(xs[k + 1], double(W));
          if (a < b) AddSpan(a, b, W, acc.data());
        }
      }
      uint8_t* row = out.data() + size_t(m) * size_t(W);
      for (int32_t c = 0; c < W; ++c)
        row[c] = uint8_t(std::min(255.0f, std::trunc(acc[size_t(c)] * 0.25f * 255.0f + 0.5f)));
    }
  });
}

}  // namespace dvk
