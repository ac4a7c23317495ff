// From a Text edit to the new 3-D text on screen, with frames played at 60 per
// second as a host does: the frames until Info reads "Ready", and the time
// until the first frame that draws the new mesh. A built-in font (laid out in
// process) against an installed font (laid out by the import helper).
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "plugin/Dravik.h"
#include "plugin/Jobs.h"
#include "plugin/Visibility.h"
#include "tools/common/EglContext.h"
#include "tools/common/ScratchDir.h"

namespace {

constexpr int kW = 320, kH = 180;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

dvk::EglContext* Context() {
  static dvk::EglContext ctx;
  static bool ok = [] {
    // Cache, support and font list files go to a scratch home.
    const std::string home = dvk::MakeScratchDir("dvkbench-");
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    // The helper of this build folder, a few levels up.
    std::string dir = dvk::ModuleDir();
    for (int up = 0; up < 4; ++up, dir = dvk::ParentDir(dir)) {
      const std::string helper = dvk::JoinPath(dir, "plugins/tvximport");
      if (dvk::FileExists(helper)) {
        dvk::SetHelperOverride(helper);
        break;
      }
    }
    std::string err;
    return dvk::CreateEglContext(ctx, kW, kH, err);
  }();
  return ok ? &ctx : nullptr;
}

void Frame(dvk::Dravik& plugin, dvk::EglContext& ctx) {
  glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
  glViewport(0, 0, kW, kH);
  glClear(GL_COLOR_BUFFER_BIT);
  ProcessOpenGLStruct frame{0, nullptr, ctx.fbo};
  plugin.ProcessOpenGL(&frame);
  glFinish();
}

bool Ready(const dvk::Dravik& plugin) {
  return plugin.texts[dvk::kParamInfo].rfind("Ready - ", 0) == 0;
}

// Frames at 60 per second until Ready and the new mesh is drawable; returns
// false after 30 s.
bool PlayUntilDrawn(dvk::Dravik& plugin, dvk::EglContext& ctx, uint64_t oldHash, int& frames,
                    int& drawFrames, double& msToDraw) {
  const auto start = std::chrono::steady_clock::now();
  frames = 0;
  drawFrames = 0;
  msToDraw = -1;
  bool ready = false;
  for (auto next = start; std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
    std::this_thread::sleep_until(next);
    next += kFramePeriod;
    Frame(plugin, ctx);
    if (!ready) ++frames;
    ++drawFrames;
    ready = ready || Ready(plugin);
    const dvk::MeshInfo* info = plugin.renderer.DrawableMeshInfo();
    if (ready && info && info->hash != oldHash) {
      msToDraw = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
      return true;
    }
  }
  return false;
}

void BM_TextEditToDrawn(benchmark::State& state) {
  dvk::EglContext* ctx = Context();
  if (!ctx) return state.SkipWithError("no GL context");
  const bool computerFont = state.range(0) != 0;
  dvk::Dravik plugin(true);
  const FFGLViewportStruct vp{0, 0, kW, kH};
  plugin.InitGL(&vp);
  if (computerFont) {
    plugin.SetTextParameter(dvk::kParamFontName, "DejaVu Sans Bold");
    plugin.SetFloatParameter(dvk::kParamFont, static_cast<float>(dvk::kComputerFontChoice));
  }
  int frames = 0, drawFrames = 0;
  double ms = 0;
  if (!PlayUntilDrawn(plugin, *ctx, 0, frames, drawFrames, ms)) {
    plugin.DeInitGL();
    return state.SkipWithError(("first text not ready: " + plugin.texts[dvk::kParamInfo]).c_str());
  }
  double totalFrames = 0, totalDrawFrames = 0, totalMs = 0;
  int edits = 0;
  for (auto _ : state) {
    const uint64_t oldHash = plugin.renderer.DrawableMeshInfo()->hash;
    plugin.SetTextParameter(dvk::kParamText, ("Olvane " + std::to_string(++edits)).c_str());
    if (!PlayUntilDrawn(plugin, *ctx, oldHash, frames, drawFrames, ms)) {
      state.SkipWithError(("edit not drawn: " + plugin.texts[dvk::kParamInfo]).c_str());
      break;
    }
    totalFrames += frames;
    totalDrawFrames += drawFrames;
    totalMs += ms;
  }
  if (edits > 0) {
    state.counters["frames_to_ready"] = totalFrames / edits;
    state.counters["frames_to_drawn"] = totalDrawFrames / edits;
    state.counters["ms_to_drawn"] = totalMs / edits;
  }
  state.SetLabel(computerFont ? "DejaVu Sans Bold via tvximport" : "built-in font 0");
  plugin.DeInitGL();
}
BENCHMARK(BM_TextEditToDrawn)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
