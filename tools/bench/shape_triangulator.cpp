// Triangulator throughput on a large outer ring with many holes, with the
// block index of the hole bridge search on and off, and on rows of holes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "shape/Triangulator.h"
#include "tests/shape/test_triangulator_layouts.h"

namespace {

using Point = std::array<double, 2>;
using Ring = std::vector<Point>;
using Polygon = std::vector<Ring>;

constexpr double kPi = 3.14159265358979323846;

Ring StarRing(std::mt19937& rng, double cx, double cy, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Ring ring;
  ring.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kPi * (i + 0.5 * unit(rng)) / n;
    const double r = rMin + (rMax - rMin) * unit(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// An outer ring of outerPoints points and `holes` small holes (8 to 24
// points) on a grid well inside it.
Polygon MakePolygon(int outerPoints, int holes) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> holePoints(8, 24);
  Polygon polygon = {StarRing(rng, 0.0, 0.0, 990.0, 1000.0, outerPoints)};
  const int grid = int(std::ceil(std::sqrt(double(holes))));
  const double cell = 1200.0 / grid;
  for (int i = 0; i < holes; ++i) {
    const double cx = -600.0 + (i % grid + 0.5) * cell;
    const double cy = -600.0 + (i / grid + 0.5) * cell;
    polygon.push_back(StarRing(rng, cx, cy, 0.2 * cell, 0.4 * cell, holePoints(rng)));
  }
  return polygon;
}

void BM_TriangulateWithHoles(benchmark::State& state) {
  const Polygon polygon = MakePolygon(int(state.range(0)), int(state.range(1)));
  const bool blockIndex = state.range(2) != 0;
  size_t triangles = 0;
  for (auto _ : state) {
    dvk::Earcut earcut;  // a fresh triangulator per polygon, as the extrusion uses it
    earcut.useBlockIndex = blockIndex;
    earcut(polygon);
    triangles = earcut.indices.size() / 3;
    benchmark::DoNotOptimize(earcut.indices.data());
  }
  state.counters["triangles"] = double(triangles);
  state.SetLabel(blockIndex ? "block index on" : "block index off");
}

// A halftone's paper: a rectangle with a small tilted square hole per cell of
// a columns x rows grid, each bridged to its neighbour in the row.
Polygon HoleRows(int columns, int rows) {
  const double cell = 8.0;
  const double w = columns * cell, h = rows * cell;
  Polygon polygon = {{{-cell, -cell}, {w + cell, -cell}, {w + cell, h + cell}, {-cell, h + cell}}};
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      const double cx = (col + 0.5) * cell, cy = (row + 0.5) * cell;
      Ring hole;
      for (int k = 0; k < 4; ++k) {
        const double a = 0.3 + 0.5 * kPi * k;
        hole.push_back({cx + 0.3 * cell * std::cos(a), cy + 0.3 * cell * std::sin(a)});
      }
      polygon.push_back(hole);
    }
  }
  return polygon;
}

// Triangulates polygon once per iteration, with a fresh triangulator.
void RunHoles(benchmark::State& state, const Polygon& polygon) {
  size_t triangles = 0;
  for (auto _ : state) {
    dvk::Earcut earcut;
    earcut(polygon);
    triangles = earcut.indices.size() / 3;
    benchmark::DoNotOptimize(earcut.indices.data());
  }
  state.counters["holes"] = double(polygon.size() - 1);
  state.counters["triangles"] = double(triangles);
}

void BM_TriangulateHoleRows(benchmark::State& state) {
  RunHoles(state, HoleRows(int(state.range(0)), int(state.range(0))));
}

// A face of side x side pixels with up to `holes` small holes on a shared
// grid (diamonds, squares and staircases, as a salt or halftone mask traces
// them), one polygon as the extrusion hands it over.
void BM_TriangulateAlignedHoles(benchmark::State& state) {
  const dvk::Paths64 rings =
      dvk::test::AlignedHoles(7, int32_t(state.range(0)), int32_t(state.range(1)));
  Polygon polygon;
  for (const dvk::Path64& ring : rings) {
    polygon.emplace_back();
    for (const dvk::Point64& p : ring) polygon.back().push_back({double(p.x), double(p.y)});
  }
  RunHoles(state, polygon);
}

// A convex ring: every corner is an ear, so this measures the ear loop alone.
void BM_TriangulateCircle(benchmark::State& state) {
  const int n = int(state.range(0));
  Polygon polygon(1);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kPi * i / n;
    polygon[0].push_back({std::cos(a), std::sin(a)});
  }
  for (auto _ : state) {
    dvk::Earcut earcut;
    earcut(polygon);
    benchmark::DoNotOptimize(earcut.indices.data());
  }
}

BENCHMARK(BM_TriangulateCircle)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TriangulateHoleRows)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TriangulateAlignedHoles)
    ->Args({256, 1000})
    ->Args({1024, 16000})
    ->Args({2048, 65000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TriangulateWithHoles)
    ->Args({100000, 2000, 1})
    ->Args({100000, 2000, 0})
    ->Args({100000, 0, 1})
    ->Args({10000, 200, 1})
    ->Args({10000, 200, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
