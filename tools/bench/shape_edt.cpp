#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "shape/SdfTransform.h"

namespace {

// The squared transform of a 2048 x 2048 grid whose features are the
// outlines of a few dozen discs, like the inside grid of a busy shape.
void BM_Edt2D(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  std::vector<float> source(size_t(n) * size_t(n), dvk::kEdtInfinity);
  for (int d = 0; d < 40; ++d) {
    const double cx = n * (0.1 + 0.8 * ((d * 37) % 40) / 40.0), cy = n * (0.1 + 0.8 * d / 40.0);
    const double r = n * (0.01 + 0.002 * (d % 7));
    for (int32_t y = int32_t(cy - r); y <= int32_t(cy + r); ++y)
      for (int32_t x = int32_t(cx - r); x <= int32_t(cx + r); ++x)
        if (x >= 0 && y >= 0 && x < n && y < n && std::hypot(x - cx, y - cy) <= r)
          source[size_t(y) * size_t(n) + size_t(x)] = 0.0f;
  }
  std::vector<float> grid;
  for (auto _ : state) {
    state.PauseTiming();
    grid = source;
    state.ResumeTiming();
    dvk::Edt2D(grid, n, n);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_Edt2D)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
