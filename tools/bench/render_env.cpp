// Environment costs on the machine's GL: a procedural environment (one
// generator and six filter passes), one HDR filter level per frame, and
// decoding a shipped HDR photograph on the CPU.
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/EnvironmentGL.h"
#include "render/HdrDecode.h"
#include "render/Renderer.h"
#include "render/SharedGL.h"
#include "tools/common/EglContext.h"

namespace {

using namespace dvk;

struct Gl {
  EglContext ctx;
  Renderer renderer;
  bool ok = false;
  Gl() {
    std::string err;
    ok = CreateEglContext(ctx, 64, 64, err) && renderer.InitGL();
  }
};

Gl& TheGl() {
  static Gl* gl = new Gl();  // lives until the process ends, like a host context
  return *gl;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void BM_BuiltinEnvironment(benchmark::State& state) {
  Gl& gl = TheGl();
  if (!gl.ok) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    uint32_t tex = MakeBuiltinEnv(*gl.renderer.shared, 0);
    glFinish();
    glDeleteTextures(1, &tex);
  }
}
BENCHMARK(BM_BuiltinEnvironment)->Unit(benchmark::kMillisecond);

// One HDR filter pass at the given level of a 1024 x 512 photograph (7 levels).
void BM_HdriFilterLevel(benchmark::State& state) {
  Gl& gl = TheGl();
  if (!gl.ok) return state.SkipWithError("no GL context");
  const std::vector<uint8_t> bytes = ReadBytes(std::string(DVK_SOURCE_DIR) + "/third_party/hdri/park.hdr");
  HdrImage img;
  std::string err;
  if (!DecodeRadiance(bytes.data(), bytes.size(), nullptr, img, err)) return state.SkipWithError(err.c_str());
  const int levels = HdriLevelCount(img.width);
  const uint32_t src = UploadEnvSource(img.width, img.height, img.pixels.data());
  const uint32_t dst = MakeEnvDst(img.width, img.height, levels);
  uint32_t fbo = 0;
  glGenFramebuffers(1, &fbo);
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    FilterEnvLevel(*gl.renderer.shared, src, img.width, dst, img.width, img.height, level, levels, fbo);
    glFinish();
  }
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &src);
  glDeleteTextures(1, &dst);
}
BENCHMARK(BM_HdriFilterLevel)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_DecodeHdr(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ReadBytes(std::string(DVK_SOURCE_DIR) + "/third_party/hdri/park.hdr");
  for (auto _ : state) {
    HdrImage img;
    std::string err;
    benchmark::DoNotOptimize(DecodeRadiance(bytes.data(), bytes.size(), nullptr, img, err));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeHdr)->Unit(benchmark::kMillisecond);

}  // namespace
