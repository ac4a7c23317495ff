// A frame of a text mesh at 1280 x 720 on the headless context: rendered
// (scene, resolve, composite, output) and shown from the render cache, for
// each background (argument: 0 transparent, 1 a host picture, 2 the
// environment, 3 black). The cached frame reports its cost as a share of the
// rendered one.
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "shape/ShapeText.h"
#include "tools/bench/frame_scene.h"
#include "tools/common/EglContext.h"

namespace {

constexpr int kW = 1280, kH = 720;

dvk::EglContext* Context() { return dvk::bench::FrameContext(__FILE__, kW, kH); }

std::shared_ptr<const dvk::MeshData> TextMesh() { return dvk::bench::OlvaneText(); }

// A still host picture of the output's size.
dvk::HostInput HostPicture() {
  static uint32_t tex = [] {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 / 5);
    uint32_t t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }();
  dvk::HostInput input;
  input.texture = tex;
  input.width = kW;
  input.height = kH;
  return input;
}

// A renderer with the text mesh drawable and the frame's settings.
struct Scene {
  dvk::Renderer r;
  dvk::RenderParams params;
  dvk::HostInput input;
  bool ok = false;
  explicit Scene(int32_t bgMode) {
    if (!Context() || !r.InitGL() || TextMesh()->vertices.empty()) return;
    if (bgMode == 1) input = HostPicture();
    r.SetMesh(TextMesh());
    for (int i = 0; i < 100 && !r.DrawableMeshInfo(); ++i) r.Update();
    if (!r.DrawableMeshInfo()) return;
    dvk::PreviewSetup setup;
    setup.turnY = 0.35f;
    setup.turnX = -0.2f;
    setup.bgMode = bgMode;
    dvk::MakePreviewParams(*r.DrawableMeshInfo(), kW, kH, setup,
                           dvk::MakeLayer(1.0f, 0.71f, 0.29f, 1.0f, 0.2f), params);
    ok = true;
  }
  ~Scene() { r.DeInitGL(); }
  bool Frame(const dvk::RenderParams& p) {
    const int32_t vp[4] = {0, 0, kW, kH};
    const bool drawn = r.Render(p, input, Context()->fbo, vp);
    glFinish();
    return drawn;
  }
};

double gRenderedSeconds[4] = {};

void BM_FrameRendered(benchmark::State& state) {
  Scene scene(int32_t(state.range(0)));
  if (!scene.ok) return state.SkipWithError("no GL context or mesh");
  dvk::RenderParams p = scene.params;
  p.animating = true;  // every frame is drawn anew
  dvk::FinishPreviewParams(*scene.r.DrawableMeshInfo(), kW, kH, p);
  scene.Frame(p);  // environment and programs warmed up
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) scene.Frame(p);
  gRenderedSeconds[state.range(0)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     double(state.iterations());
  state.counters["scene_passes"] = double(scene.r.counters.scenePasses);
  state.counters["triangles"] = double(scene.r.DrawableMeshInfo()->triangles);
}
BENCHMARK(BM_FrameRendered)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameCached(benchmark::State& state) {
  Scene scene(int32_t(state.range(0)));
  if (!scene.ok) return state.SkipWithError("no GL context or mesh");
  scene.Frame(scene.params);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) scene.Frame(scene.params);
  const double cached = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        double(state.iterations());
  if (scene.r.counters.scenePasses != 1) state.SkipWithError("the still frame was rendered again");
  const double rendered = gRenderedSeconds[state.range(0)];
  if (rendered > 0) state.counters["share_of_rendered"] = cached / rendered;
}
BENCHMARK(BM_FrameCached)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
