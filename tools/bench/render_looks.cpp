// Live look changes at 640 x 360: a text mesh drawn anew every frame while the
// materials switch through 30 combinations of patterns and shading features,
// one new combination every 10 frames. Reports the worst frame and the steady
// frame (median), each frame timed to completion. Run with the driver's shader
// disk cache off (MESA_SHADER_CACHE_DISABLE=true) to see what a first use of a
// program costs.
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "shape/ShapeText.h"
#include "tools/bench/frame_scene.h"
#include "tools/common/EglContext.h"

namespace {

constexpr int kW = 640, kH = 360;
constexpr int kLooks = 30;
constexpr int kFramesPerLook = 10;

dvk::EglContext* Context() { return dvk::bench::FrameContext(__FILE__, kW, kH); }

std::shared_ptr<const dvk::MeshData> TextMesh() { return dvk::bench::OlvaneText(); }

// Look i: face pattern 1..15, and from the 16th look on a shading feature on
// the bevel as well, so that every look needs a program of its own.
void ApplyLook(int i, dvk::RenderParams& p) {
  dvk::LayerMat face = dvk::MakeLayer(0.9f, 0.7f, 0.3f, 1.0f, 0.25f);
  dvk::LayerMat bevel = dvk::MakeLayer(0.8f, 0.8f, 0.85f, 1.0f, 0.1f);
  dvk::LayerMat side = dvk::MakeLayer(0.5f, 0.5f, 0.55f, 0.0f, 0.4f);
  face.matB[0] = float(1 + i % 15);
  face.matB[2] = 0.5f;
  face.matD[0] = 0.2f;
  if (i >= 15) {
    switch ((i - 15) % 5) {
      case 0: bevel.matA[2] = 1.0f; break;   // clear coat
      case 1: bevel.matA[3] = 0.6f; break;   // iridescence
      case 2: bevel.matE[1] = 0.8f; break;   // thin film
      case 3: bevel.matE[2] = 0.7f; break;   // flakes
      default: bevel.matB[3] = 0.8f; break;  // transmission
    }
  }
  p.layers[0] = face;
  p.layers[1] = bevel;
  p.layers[2] = side;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_LookChanges(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no GL context");
  dvk::Renderer r;
  if (!r.InitGL() || TextMesh()->vertices.empty()) return state.SkipWithError("no renderer or mesh");
  r.SetMesh(TextMesh());
  for (int i = 0; i < 100 && !r.DrawableMeshInfo(); ++i) r.Update();
  if (!r.DrawableMeshInfo()) return state.SkipWithError("mesh not drawable");
  const dvk::MeshInfo info = *r.DrawableMeshInfo();
  dvk::PreviewSetup setup;
  setup.turnY = 0.35f;
  setup.turnX = -0.2f;
  setup.bloom = 0.35f;  // the plug-in's default look effects
  setup.glints = 0.15f;
  dvk::RenderParams base;
  dvk::MakePreviewParams(info, kW, kH, setup, dvk::MakeLayer(0.9f, 0.7f, 0.3f, 1.0f, 0.25f), base);
  base.animating = true;  // every frame is drawn anew
  base.bloomSize = 0.5f;

  const int32_t vp[4] = {0, 0, kW, kH};
  auto frame = [&](const dvk::RenderParams& p) {
    const auto t0 = std::chrono::steady_clock::now();
    r.Render(p, dvk::HostInput{}, Context()->fbo, vp);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  // Set-up and the first look of the context are not look changes.
  dvk::FinishPreviewParams(info, kW, kH, base);
  for (int i = 0; i < 5; ++i) frame(base);

  std::vector<double> times;
  double worst = 0.0;
  int worstFrame = -1;
  for (auto _ : state) {
    times.clear();
    worst = 0.0;
    for (int look = 0; look < kLooks; ++look) {
      dvk::RenderParams p = base;
      ApplyLook(look, p);
      dvk::FinishPreviewParams(info, kW, kH, p);
      for (int f = 0; f < kFramesPerLook; ++f) {
        const double t = frame(p);
        times.push_back(t);
        if (t > worst) {
          worst = t;
          worstFrame = look * kFramesPerLook + f;
        }
      }
    }
  }
  const double steady = Median(times);
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["steady_ms"] = steady * 1e3;
  state.counters["worst_frame"] = worstFrame;
  state.counters["worst_per_steady"] = steady > 0 ? worst / steady : 0.0;
  std::printf("look changes: worst frame %.1f ms (frame %d), steady frame %.1f ms, ratio %.2f\n",
              worst * 1e3, worstFrame, steady * 1e3, steady > 0 ? worst / steady : 0.0);
  r.DeInitGL();
}
// One pass of 30 looks; a second pass would find every program made.
BENCHMARK(BM_LookChanges)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
