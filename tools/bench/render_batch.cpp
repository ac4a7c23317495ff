// Four instances on one context at 640 x 360, with their post effects batched
// (one run over the shared atlas) and not batched (each runs its own chain).
// BM_BatchFrames times whole host frames: four renders with scene, effects,
// composite. BM_BatchPost times the effects alone on fixed scene textures:
// one RunBatch against four direct runs.
#include <EGL/egl.h>
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "render/Batch.h"
#include "render/PostChain.h"
#include "render/PostPlan.h"
#include "render/RenderClock.h"
#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "shape/ShapeText.h"
#include "tools/bench/frame_scene.h"
#include "tools/common/EglContext.h"

namespace {

constexpr int kW = 640, kH = 360, kInstances = 4;

dvk::EglContext* Context() { return dvk::bench::FrameContext(__FILE__, kW, kH); }

double gNow = 1000.0;
double FakeNow() { return gNow; }

std::shared_ptr<const dvk::MeshData> TextMesh() { return dvk::bench::OlvaneText(); }

enum Effects { kBloom = 0, kAll = 1 };  // bloom and glow; plus glints and rays

void SetEffects(dvk::RenderParams& p, int effects) {
  p.bloomAmt = 0.6f;
  p.glowAmt = 0.3f;
  if (effects == kAll) {
    p.glintAmt = 1.0f;
    p.raysAmt = 0.6f;
  }
}

// Four renderers with the text mesh, turned apart, animating over a
// transparent background across the whole output.
struct Instances {
  std::array<dvk::Renderer, kInstances> r;
  std::array<dvk::RenderParams, kInstances> p;
  bool ok = false;
  explicit Instances(int effects) {
    if (!Context() || TextMesh()->vertices.empty()) return;
    for (int i = 0; i < kInstances; ++i) {
      if (!r[i].InitGL()) return;
      r[i].SetMesh(TextMesh());
      for (int k = 0; k < 100 && !r[i].DrawableMeshInfo(); ++k) r[i].Update();
      if (!r[i].DrawableMeshInfo()) return;
      dvk::PreviewSetup setup;
      setup.turnY = -0.45f + 0.3f * float(i);
      setup.turnX = -0.2f;
      dvk::MakePreviewParams(*r[i].DrawableMeshInfo(), kW, kH, setup,
                             dvk::MakeLayer(1.0f, 0.71f, 0.29f, 1.0f, 0.2f), p[i]);
      SetEffects(p[i], effects);
      p[i].animating = true;
      p[i].region[0] = p[i].region[1] = 0.0f;
      p[i].region[2] = p[i].region[3] = 1.0f;
      p[i].paramsHash = 0;
      p[i].paramsHash = dvk::HashRenderParams(p[i], kW, kH);
    }
    ok = true;
  }
  ~Instances() {
    for (dvk::Renderer& x : r) x.DeInitGL();
  }
  // One host frame. Not batched: every draw lies over a second after the
  // previous one, so no three renderers are ever active together.
  void HostFrame(bool batched, double hostTime) {
    const int32_t vp[4] = {0, 0, kW, kH};
    gNow += batched ? 1.0 / 60.0 : 0.0;
    for (int i = 0; i < kInstances; ++i) {
      if (!batched) gNow += 1.5;
      p[i].hostTime = hostTime;
      r[i].Render(p[i], dvk::HostInput(), Context()->fbo, vp);
    }
    glFinish();
  }
};

// Args: batched (1) or not (0), effects.
void BM_BatchFrames(benchmark::State& state) {
  dvk::SetRenderClock(FakeNow);
  {
    Instances in(int(state.range(1)));
    if (!in.ok) {
      dvk::SetRenderClock(nullptr);
      return state.SkipWithError("no GL context or mesh");
    }
    const bool batched = state.range(0) != 0;
    double hostTime = 0.0;
    for (int k = 0; k < 3; ++k) in.HostFrame(batched, hostTime += 1.0);  // into the steady state
    const dvk::RenderCounters before = in.r[0].shared->counters;
    for (auto _ : state) in.HostFrame(batched, hostTime += 1.0);
    const dvk::RenderCounters& after = in.r[0].shared->counters;
    const double frames = double(state.iterations());
    state.counters["post_runs_per_frame"] = double(after.postRuns - before.postRuns) / frames;
    state.counters["batch_runs_per_frame"] = double(after.batchRuns - before.batchRuns) / frames;
  }
  dvk::SetRenderClock(nullptr);
}
BENCHMARK(BM_BatchFrames)
    ->ArgsProduct({{0, 1}, {kBloom, kAll}})
    ->ArgNames({"batched", "effects"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A scene of scattered bright dots over a dim gradient, shifted per instance.
void FillScene(uint32_t tex, int w, int h, int shift) {
  std::vector<float> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* q = &px[(size_t(y) * w + x) * 4];
      const bool dot = ((x + shift * 13) % 97) < 2 && ((y + shift * 7) % 61) < 2;
      q[0] = q[1] = q[2] = dot ? 30.0f : 0.5f * float(x) / float(w);
      q[3] = 1.0f;
    }
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Args: batched (1) or not (0), effects.
void BM_BatchPost(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no GL context");
  std::array<dvk::Renderer, kInstances> r;
  dvk::RenderParams p;
  SetEffects(p, int(state.range(1)));
  const float lo[2] = {0, 0}, hi[2] = {1, 1};
  const dvk::PostPlan plan = dvk::MakePostPlan(p, kW, kH, lo, hi);
  for (int i = 0; i < kInstances; ++i) {
    if (!r[i].InitGL()) return state.SkipWithError("no shared GL record");
    r[i].slot = new dvk::BatchSlot;
    dvk::BatchSlot& slot = *r[i].slot;
    slot.w = kW;
    slot.h = (kH + 31) / 32 * 32;
    dvk::MakePostTex(slot.tex, slot.fbo, slot.w, slot.h);
    FillScene(slot.tex, kW, kH, i);
    slot.params = p;
    slot.plan = plan;
    slot.planSig = dvk::PlanSignature(plan, p);
  }
  dvk::SharedGL& s = *r[0].shared;
  const bool batched = state.range(0) != 0;
  auto run = [&] {
    if (batched) {
      for (dvk::Renderer& x : r) {
        s.batchQueue.push_back(&x);
        x.slot->queued = true;
      }
      r[0].RunBatch(s);
    } else {
      for (dvk::Renderer& x : r)
        dvk::RunPostDirect(s, p, plan, x.slot->tex, x.slot->w, x.slot->h, double(kW) * kH);
    }
    glFinish();
  };
  run();  // textures made
  for (auto _ : state) run();
  state.counters["atlas_w"] = s.atlas.w;
  state.counters["atlas_h"] = s.atlas.h;
  for (dvk::Renderer& x : r) x.DeInitGL();
}
BENCHMARK(BM_BatchPost)
    ->ArgsProduct({{0, 1}, {kBloom, kAll}})
    ->ArgNames({"batched", "effects"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
