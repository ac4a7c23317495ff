// The shape builder's two entry points, whole and by stage: "Hello World" in
// the fallback font at the text job's settings, a 1920 x 1080 logo mask, a
// noisy clip mask of that size, and dense 2048 x 2048 pictures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/Contours.h"
#include "shape/Extrude.h"
#include "shape/Rings.h"
#include "shape/Sdf.h"
#include "shape/ShapeBuilder.h"
#include "shape/ShapeCommon.h"
#include "shape/ShapeMaskPrep.h"
#include "tools/bench/shape_dense_mask.h"
#include "tools/bench/shape_heap_peak.h"
#include "tools/bench/shape_logo_mask.h"

namespace {

std::vector<dvk::Ring> HelloRings() {
  std::vector<dvk::Ring> rings;
  std::string error;
  dvk::BuildTextContours(dvk::kFonts[0].data, dvk::kFonts[0].size, dvk::kFonts[0].data,
                         dvk::kFonts[0].size, "Hello World", 0.0f, 0.0f, 0, rings, error);
  return rings;
}

void CountMesh(benchmark::State& state, const dvk::MeshData& mesh) {
  state.counters["vertices"] = double(mesh.vertices.size());
  state.counters["triangles"] = double(mesh.indices.size() / 3);
  state.counters["levels"] = double(mesh.bevelSteps);
}

void BM_TextWhole(benchmark::State& state) {
  dvk::MeshData mesh;
  for (auto _ : state) {
    std::vector<dvk::Ring> rings = HelloRings();
    dvk::BuildShapeFromPolys(rings, dvk::ShapeOptions(), mesh);
    benchmark::DoNotOptimize(mesh.hash);
  }
  CountMesh(state, mesh);
}
BENCHMARK(BM_TextWhole)->Unit(benchmark::kMillisecond);

void BM_TextStageOutline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(HelloRings());
}
BENCHMARK(BM_TextStageOutline)->Unit(benchmark::kMillisecond);

void BM_TextStageUnion(benchmark::State& state) {
  const std::vector<dvk::Ring> rings = HelloRings();
  for (auto _ : state) benchmark::DoNotOptimize(dvk::UnionNonZero(rings));
}
BENCHMARK(BM_TextStageUnion)->Unit(benchmark::kMillisecond);

// The distance field and the extrusion as the builder runs them, on the
// builder's own result for the box and the simplified rings.
struct TextStages {
  std::vector<dvk::Poly> polys;
  dvk::MeshData built;
};

TextStages PrepareText() {
  TextStages s;
  s.polys = dvk::UnionNonZero(HelloRings());
  dvk::BuildShapeFromPolys(HelloRings(), dvk::ShapeOptions(), s.built);
  return s;
}

void BM_TextStageSdf(benchmark::State& state) {
  const TextStages s = PrepareText();
  const float* r = s.built.sdfRect;
  for (auto _ : state) {
    dvk::MeshData mesh;
    dvk::BuildSdfFromPolys(s.polys, r[0], r[1], r[2], r[3], std::max(s.built.sdfWidth, s.built.sdfHeight),
                           -1.0f, mesh);
    benchmark::DoNotOptimize(mesh.sdf.data());
  }
}
BENCHMARK(BM_TextStageSdf)->Unit(benchmark::kMillisecond);

void BM_TextStageExtrude(benchmark::State& state) {
  const TextStages s = PrepareText();
  const double texel = dvk::SdfTexel(s.built);
  for (auto _ : state) {
    dvk::MeshData mesh;
    dvk::ExtrudeBeveled(s.polys, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, float(1.6 * texel),
                        double(s.built.sdfRange), texel, dvk::kShapeMaxVertices, mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
}
BENCHMARK(BM_TextStageExtrude)->Unit(benchmark::kMillisecond);

void BM_TextStageHash(benchmark::State& state) {
  TextStages s = PrepareText();
  for (auto _ : state) {
    s.built.ComputeHash();
    benchmark::DoNotOptimize(s.built.hash);
  }
}
BENCHMARK(BM_TextStageHash)->Unit(benchmark::kMillisecond);

// The whole mask path with the mask jobs' smoothing.
void RunMaskWhole(benchmark::State& state, const std::vector<uint8_t>& mask) {
  dvk::ShapeOptions options;
  options.smoothing = 0.5f;
  dvk::MeshData mesh;
  for (auto _ : state) {
    dvk::BuildShapeFromMask(mask.data(), 1920, 1080, 1920.0f / 1080.0f, options, mesh);
    benchmark::DoNotOptimize(mesh.hash);
  }
  CountMesh(state, mesh);
}

void BM_MaskWhole(benchmark::State& state) {
  RunMaskWhole(state, dvk::bench::LogoMask(1920, 1080));
}
BENCHMARK(BM_MaskWhole)->Unit(benchmark::kMillisecond);

// A keyed live clip: a noisy 1920 x 1080 mask.
void BM_ClipMaskWhole(benchmark::State& state) {
  RunMaskWhole(state, dvk::bench::NoisyClipMask(1920, 1080));
}
BENCHMARK(BM_ClipMaskWhole)->Unit(benchmark::kMillisecond);

// The largest pictures the logo and clip jobs hand over, full of small rings:
// each builds or is refused. Arguments: kind (0 halftone dots, 1 4-px checks,
// 2 50 % salt noise, 3 the halftone inverted: one region with a hole per dot),
// side and smoothing in percent (25 is the plug-in's default); the small ones
// have few enough points for inset levels. The inverted halftone also runs at
// 1024 and 1448 px to show how its cost grows with the number of holes.
// One build of a square dense mask; param 0 takes the kind's usual value.
// peak_MB: the most heap the build held beyond what was in use before it
// (operator new bytes, see shape_heap_peak.h), over all iterations; the
// result of the previous iteration is freed first so it is not counted.
void BuildDense(benchmark::State& state, int64_t kind, int32_t side, int64_t param,
                int64_t smoothingPercent) {
  const std::vector<uint8_t> mask =
      dvk::bench::DenseMask(dvk::bench::DenseKind(kind), side, side, int32_t(param));
  dvk::ShapeOptions options;
  options.smoothing = float(smoothingPercent) / 100.0f;
  dvk::MeshData mesh;
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mesh = dvk::MeshData();
    const int64_t before = dvk::bench::HeapInUse();
    dvk::bench::ResetHeapPeak();
    state.ResumeTiming();
    dvk::BuildShapeFromMask(mask.data(), side, side, 1.0f, options, mesh);
    benchmark::DoNotOptimize(mesh.hash);
    peak = std::max(peak, dvk::bench::HeapPeak() - before);
  }
  CountMesh(state, mesh);
  state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
  state.SetLabel(mesh.error.empty() ? "built" : mesh.error);
}

void BM_DenseMask(benchmark::State& state) {
  BuildDense(state, state.range(0), int32_t(state.range(1)), 0, state.range(2));
}
BENCHMARK(BM_DenseMask)
    ->ArgsProduct({{0, 1, 2, 3}, {2048}, {50, 25}})
    ->ArgsProduct({{3}, {1024, 1448}, {25}})
    ->ArgsProduct({{0, 1, 2, 3}, {600}, {50}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same kinds at other densities, smoothings and sizes: args kind, param
// (period, side or percent), smoothing in hundredths, side (0: 2048).
void BM_DenseSweep(benchmark::State& state) {
  const int32_t side = state.range(3) > 0 ? int32_t(state.range(3)) : 2048;
  BuildDense(state, state.range(0), side, state.range(1), state.range(2));
}
BENCHMARK(BM_DenseSweep)
    ->ArgsProduct({{2}, {10, 25, 75, 90}, {0, 25, 100}, {0}})
    ->ArgsProduct({{2}, {35, 60}, {0, 10}, {0}})
    ->ArgsProduct({{2}, {45, 70}, {0, 25}, {1500}})
    ->ArgsProduct({{1}, {2, 3, 6}, {0, 25, 100}, {0}})
    ->ArgsProduct({{0, 3}, {5, 12}, {0, 25, 100}, {0}})
    ->ArgsProduct({{0, 3}, {3, 16}, {10}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Pictures whose every pixel is an edge: 1-px checks, 1-px stripes and a 50 %
// grey dithered by Floyd-Steinberg (a 1-bit logo), 2048 px at smoothing 0 to
// 1. Blurred, they leave a square whose border is a 1-px zigzag, or a field of
// levels next to the threshold. Args kind, param, smoothing in hundredths.
void BM_DenseOnePixel(benchmark::State& state) {
  BuildDense(state, state.range(0), 2048, state.range(1), state.range(2));
}
BENCHMARK(BM_DenseOnePixel)
    ->ArgsProduct({{1, 4}, {1}, {0, 10, 25, 50, 100}})
    ->ArgsProduct({{5}, {50}, {0, 10, 25, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MaskStageTrace(benchmark::State& state) {
  const std::vector<uint8_t> mask = dvk::bench::LogoMask(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(dvk::MarchingSquares(mask.data(), 1920, 1080, 128));
}
BENCHMARK(BM_MaskStageTrace)->Unit(benchmark::kMillisecond);

// Tracing, smoothing, simplification and nesting together.
void BM_MaskStageOutline(benchmark::State& state) {
  const std::vector<uint8_t> mask = dvk::bench::LogoMask(1920, 1080);
  dvk::ShapeOptions options;
  options.smoothing = 0.5f;
  double px = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        dvk::MaskToPolys(mask.data(), 1920, 1080, 1920.0f / 1080.0f, options, nullptr, px));
  }
}
BENCHMARK(BM_MaskStageOutline)->Unit(benchmark::kMillisecond);

void BM_MaskStageBlur(benchmark::State& state) {
  const std::vector<uint8_t> mask = dvk::bench::LogoMask(1920, 1080, false);
  std::vector<uint8_t> blurred;
  for (auto _ : state) {
    dvk::BlurMask(mask.data(), 1920, 1080, 0.5f, blurred);
    benchmark::DoNotOptimize(blurred.data());
  }
}
BENCHMARK(BM_MaskStageBlur)->Unit(benchmark::kMillisecond);

struct MaskStages {
  std::vector<dvk::Poly> polys;
  dvk::MeshData built;
  double px = 0.0;
};

MaskStages PrepareMask() {
  MaskStages s;
  const std::vector<uint8_t> mask = dvk::bench::LogoMask(1920, 1080);
  dvk::ShapeOptions options;
  options.smoothing = 0.5f;
  s.polys = dvk::MaskToPolys(mask.data(), 1920, 1080, 1920.0f / 1080.0f, options, nullptr, s.px);
  dvk::BuildShapeFromMask(mask.data(), 1920, 1080, 1920.0f / 1080.0f, options, s.built);
  return s;
}

void BM_MaskStageSdf(benchmark::State& state) {
  const MaskStages s = PrepareMask();
  const float* r = s.built.sdfRect;
  for (auto _ : state) {
    dvk::MeshData mesh;
    dvk::BuildSdfFromPolys(s.polys, r[0], r[1], r[2], r[3],
                           std::max(s.built.sdfWidth, s.built.sdfHeight), -1.0f, mesh);
    benchmark::DoNotOptimize(mesh.sdf.data());
  }
}
BENCHMARK(BM_MaskStageSdf)->Unit(benchmark::kMillisecond);

void BM_MaskStageExtrude(benchmark::State& state) {
  const MaskStages s = PrepareMask();
  for (auto _ : state) {
    dvk::MeshData mesh;
    dvk::ExtrudeBeveled(s.polys, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, float(1.6 * s.px),
                        double(s.built.sdfRange), dvk::SdfTexel(s.built), dvk::kShapeMaxVertices,
                        mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
}
BENCHMARK(BM_MaskStageExtrude)->Unit(benchmark::kMillisecond);

void BM_MaskStageHash(benchmark::State& state) {
  MaskStages s = PrepareMask();
  for (auto _ : state) {
    s.built.ComputeHash();
    benchmark::DoNotOptimize(s.built.hash);
  }
}
BENCHMARK(BM_MaskStageHash)->Unit(benchmark::kMillisecond);

}  // namespace
