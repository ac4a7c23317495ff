// Costs of the renderer's base services on the headless context: one upload
// window of mesh data, the passthrough frame, and the input thumbnail read-back.
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "render/GpuMesh.h"
#include "render/RenderClock.h"
#include "render/Renderer.h"
#include "tools/common/EglContext.h"

namespace {

// One context serves all benchmarks here. It is made on first use, and a failure is kept, so each
// later benchmark skips as well.
dvk::EglContext* Context() {
  static dvk::EglContext ctx;
  static bool ok = [] {
    std::string err;
    return dvk::CreateEglContext(ctx, 320, 180, err);
  }();
  return ok ? &ctx : nullptr;
}

// A clock that moves only when a benchmark adds to gNow, so time between updates can pass without
// sleeping.
double gNow = 0.0;
double FakeNow() { return gNow; }

// Uploads a mesh of the given size in whole windows; reports bytes per second.
void BM_UploadMesh(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no GL context");
  dvk::SetRenderClock(FakeNow);
  dvk::Renderer r;
  r.InitGL();
  uint64_t hash = 1;
  // The argument is the size of the vertex data in MiB, rounded down to whole vertices. As many
  // 4-byte indices come on top, which is why the byte count below adds 4 per vertex.
  const size_t vertices = (size_t(state.range(0)) << 20) / sizeof(dvk::Vertex);
  auto base = std::make_shared<dvk::MeshData>();
  base->vertices.resize(vertices);
  base->indices.resize(vertices);
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_shared<dvk::MeshData>(*base);
    // A new hash for each copy lets the wait below tell this mesh from the previous one, which may
    // still be the drawable mesh.
    m->hash = ++hash;
    state.ResumeTiming();
    r.SetMesh(m);
    while (!r.DrawableMeshInfo() || r.DrawableMeshInfo()->hash != hash) {
      // Steps the fake clock 20 ms before each Update, until the renderer reports the new mesh as
      // drawable.
      gNow += 0.02;
      r.Update();
    }
    glFinish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vertices) *
                          int64_t(sizeof(dvk::Vertex) + 4));
  r.DeInitGL();
  dvk::SetRenderClock(nullptr);
}
BENCHMARK(BM_UploadMesh)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_Passthrough(benchmark::State& state) {
  dvk::EglContext* ctx = Context();
  if (!ctx) return state.SkipWithError("no GL context");
  dvk::Renderer r;
  r.InitGL();
  std::vector<uint8_t> px(320 * 180 * 4, 90);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 180, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The default minifying filter needs mipmaps. With only level 0 filled, the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  const dvk::HostInput in{tex, 320, 180, 1.0f, 1.0f};
  const int32_t vp[4] = {0, 0, 320, 180};
  for (auto _ : state) {
    r.Passthrough(in, ctx->fbo, vp);
    // Waiting inside the loop makes each iteration include the GPU's work, not just the issuing of
    // commands.
    glFinish();
  }
  glDeleteTextures(1, &tex);
  r.DeInitGL();
}
BENCHMARK(BM_Passthrough)->Unit(benchmark::kMicrosecond);

void BM_TrackInput(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no GL context");
  dvk::Renderer r;
  r.InitGL();
  std::vector<uint8_t> px(1920 * 1080 * 4, 90);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  const dvk::HostInput in{tex, 1920, 1080, 1.0f, 1.0f};
  // Unlike the passthrough loop, there is no glFinish per iteration: this times the call itself
  // with whatever waiting it does, and leftover GPU work is finished after the loop.
  for (auto _ : state) benchmark::DoNotOptimize(r.TrackInput(in));
  glFinish();
  glDeleteTextures(1, &tex);
  r.DeInitGL();
}
BENCHMARK(BM_TrackInput)->Unit(benchmark::kMicrosecond);

}  // namespace
