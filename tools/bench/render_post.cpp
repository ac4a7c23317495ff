// Cost of one direct run of the post-effect chain on the headless context, by
// render size and by the effects switched on.
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render/PostChain.h"
#include "render/PostPlan.h"
#include "render/Renderer.h"
#include "tools/common/EglContext.h"

namespace {

dvk::EglContext* Context() {
  static dvk::EglContext ctx;
  static bool ok = [] {
    std::string err;
    return dvk::CreateEglContext(ctx, 320, 180, err);
  }();
  return ok ? &ctx : nullptr;
}

// A scene of scattered bright dots over a dim gradient.
uint32_t MakeScene(int w, int h) {
  std::vector<float> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = &px[(size_t(y) * w + x) * 4];
      const bool dot = (x % 97) < 2 && (y % 61) < 2;
      p[0] = p[1] = p[2] = dot ? 30.0f : 0.5f * float(x) / float(w);
      p[3] = 1.0f;
    }
  uint32_t tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

enum Effects { kBloom = 0, kBloomGlints = 1, kAll = 2 };

// Args: render height (16:9), effects, bloom sum forced (1) or left to the composite (0).
void BM_PostChain(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no GL context");
  const int rh = int(state.range(0)), rw = rh * 16 / 9;
  const int effects = int(state.range(1));
  // Kept for the whole program: the programs link once, not per benchmark.
  static dvk::Renderer r;
  if (!r.shared && !r.InitGL()) return state.SkipWithError("no shared GL record");
  const uint32_t scene = MakeScene(rw, rh);

  dvk::RenderParams p;
  p.bloomAmt = 0.5f;
  p.bloomSize = 1.0f;
  if (effects >= kBloomGlints) p.glintAmt = 1.0f;
  if (effects >= kAll) p.raysAmt = 1.0f;
  const float lo[2] = {0, 0}, hi[2] = {1, 1};
  const dvk::PostPlan plan = dvk::MakePostPlan(p, rw, rh, lo, hi);
  const double compositePixels = state.range(2) ? 1e12 : 0.0;
  // The first run makes the post textures.
  dvk::RunPostDirect(*r.shared, p, plan, scene, rw, rh, compositePixels);
  glFinish();
  for (auto _ : state) {
    dvk::RunPostDirect(*r.shared, p, plan, scene, rw, rh, compositePixels);
    glFinish();
  }
  state.counters["streakLevel"] = plan.streakLevel;
  state.counters["steps"] = plan.steps;
  state.SetItemsProcessed(int64_t(state.iterations()) * rw * rh);
  glDeleteTextures(1, &scene);
}
BENCHMARK(BM_PostChain)
    ->ArgsProduct({{360, 720, 1080}, {kBloom, kBloomGlints, kAll}, {0}})
    ->Args({1080, kBloom, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
