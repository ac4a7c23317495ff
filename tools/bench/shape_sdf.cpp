/*
 * Times BuildSdfFromPolys on the outlines of one line of text. Tracing, uniting, measuring and
 * simplifying the outlines happen once before the loop, so only the field build is timed. The
 * counters show the size of the last field and the number of polygons.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/Rings.h"
#include "shape/Sdf.h"

namespace {

// One line of text in the first built-in font, united and boxed the way the
// outline path prepares it, then the distance field at the outline path's
// resolution and default bevel.
void BM_SdfTextLine(benchmark::State& state) {
  const dvk::FontEntry& font = dvk::kFonts[0];
  std::vector<dvk::Ring> rings;
  std::string error;
  if (!dvk::BuildTextContours(font.data, font.size, nullptr, 0, "Olvane Dravik 2026", 0.0f, 0.0f, 0,
                              rings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<dvk::Poly> polys = dvk::UnionNonZero(rings);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const dvk::Poly& p : polys)
    for (const dvk::V2& v : p.outer) {
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
  const double dx = maxX - minX, dy = maxY - minY;
  // Text of 1000 x 100 gets 0.01 * 100 + max(20, 13) = 21 on each side, so the box grows to 1042 x
  // 142.
  const double m = 0.01 * dy + std::max(0.02 * std::max(dx, dy), 0.13 * dy);
  minX -= m, minY -= m, maxX += m, maxY += m;
  const double W = maxX - minX, H = maxY - minY;
  const double px0 = std::max(std::max(W, H) / 2048, std::min(W, H) / 1024);
  const double cols = std::clamp(std::ceil(W / px0), 8.0, 2048.0);
  const double rows = std::clamp(std::ceil(H / px0), 8.0, 2048.0);
  // The larger step keeps the cells square and the grid over the whole box: 1042 x 142 gives 2048
  // columns, 280 rows and a cell of about 0.509.
  const double cell = std::max(W / cols, H / rows);
  for (dvk::Poly& p : polys) {
    dvk::SimplifyRing(p.outer, 0.15 * cell);
    for (dvk::Ring& h : p.holes) dvk::SimplifyRing(h, 0.15 * cell);
  }
  // Grows with the aspect ratio: 256 * 1042 / 142 gives 1878, while a square box would give 256
  // and is raised to 1024.
  const int32_t N =
      std::clamp(int32_t(256 * std::max(W, H) / std::max(std::min(W, H), 1e-9)), 1024, 2048);

  dvk::MeshData mesh;
  for (auto _ : state) {
    dvk::BuildSdfFromPolys(polys, minX, minY, minX + cols * cell, minY + rows * cell, N, 0.0f, mesh);
    benchmark::DoNotOptimize(mesh.sdf.data());
  }
  state.counters["width"] = mesh.sdfWidth;
  state.counters["height"] = mesh.sdfHeight;
  state.counters["polys"] = double(polys.size());
}
BENCHMARK(BM_SdfTextLine)->Unit(benchmark::kMillisecond);

}  // namespace
