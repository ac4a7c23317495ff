// The mesh shader's pure functions evaluated on the GPU over a grid of inputs
// into a float target, against their C++ twins. Inputs are multiples of powers
// of two, so both sides start from the same floats.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/MeshShading.h"
#include "render/Program.h"
#include "render/ShaderSources.h"
#include "tests/render/GlTestUtil.h"
#include "tests/render/ShadingReference.h"

namespace dvk {
namespace {

// Grid size, one pixel per input pair. The width must stay above 40, because the rise table test
// reads column 40, and the height must be at least 6 for the profile probe to reach each id of j %
// 6.
constexpr int kW = 64, kH = 32;

// Fragment main appended to the mesh library. gl_FragCoord sits at pixel centres, so floor turns
// 5.5 into grid index 5. uFunc picks one function per draw, and channels it does not write stay 0.
// Each input expression here is repeated in Reference, and the two must be changed together or the
// comparison runs on different inputs.
const char* const kProbeMain = R"(
in vec2 vUV;
out vec4 fragColor;
uniform int uFunc;

void main() {
  float i = floor(gl_FragCoord.x);
  float j = floor(gl_FragCoord.y);
  vec4 o = vec4(0.0);
  vec3 p = vec3(i * 0.25 - 3.0, j * 0.25 + 1.5, (i - j) * 0.125);
  if (uFunc == 0) o.xyz = hash33(vec3(i * 0.25 - 10.0, j * 0.5 - 6.0, (i + j) * 0.125));
  if (uFunc == 1) o.x = hash13(vec3(i * 0.25 - 10.0, j * 0.5 - 6.0, (i + j) * 0.125));
  if (uFunc == 2) o.x = vnoise(p);
  if (uFunc == 3) o.x = fbm(p);
  if (uFunc == 4) o.xyz = voronoi(vec2(i * 0.125 - 2.0, j * 0.125 + 1.0));
  if (uFunc == 5) o.xy = envBRDF(i * 0.015625, j * 0.03125);
  if (uFunc == 6) {
    int id = int(j) % 6;
    float t = (i - 8.0) * 0.03125;
    o.xy = vec2(profileSlope(id, t), profileHeight(id, t));
  }
  if (uFunc == 7) {
    vec3 V = normalize(vec3(i * 0.0625 - 2.0, 0.5, 1.0));
    vec3 L = normalize(vec3(0.25, j * 0.0625 - 1.0, 1.0));
    float rough = (mod(i + j, 8.0) + 1.0) * 0.125;
    o.x = ggxSpec(vec3(0.0, 0.0, 1.0), V, L, rough);
  }
  fragColor = o;
}
)";

// One row of the comparison table. func is the uFunc value and the case in Reference, and only the
// first channels components of a pixel are compared.
struct Probe {
  const char* name;
  int func;
  int channels;
  float tolerance;  // absolute, or relative to values above 1
};

// CPU side of kProbeMain: func, i and j select the same function and inputs as the shader does at
// pixel (i, j). For i = 5, j = 2 the point p is (-1.75, 2.0, 0.375) and h is (-8.75, -5.0, 0.875).
void Reference(int func, int i, int j, float out[4]) {
  const float fi = float(i), fj = float(j);
  out[0] = out[1] = out[2] = out[3] = 0;
  const ref::V3 p = {fi * 0.25f - 3.0f, fj * 0.25f + 1.5f, (fi - fj) * 0.125f};
  const ref::V3 h = {fi * 0.25f - 10.0f, fj * 0.5f - 6.0f, (fi + fj) * 0.125f};
  switch (func) {
    case 0: {
      const ref::V3 r = ref::Hash33(h);
      out[0] = r.x, out[1] = r.y, out[2] = r.z;
      break;
    }
    case 1:
      out[0] = ref::Hash13(h);
      break;
    case 2:
      out[0] = ref::VNoise(p);
      break;
    case 3:
      out[0] = ref::Fbm(p);
      break;
    case 4: {
      const ref::V3 r = ref::Voronoi(fi * 0.125f - 2.0f, fj * 0.125f + 1.0f);
      out[0] = r.x, out[1] = r.y, out[2] = r.z;
      break;
    }
    case 5:
      ref::EnvBrdf(fi * 0.015625f, fj * 0.03125f, out[0], out[1]);
      break;
    case 6: {
      const int id = j % 6;
      // Runs from -0.25 at i = 0 to 1.71875 at i = 63, so the profiles are also compared outside 0
      // to 1. Column 8 is t = 0.
      const float t = (fi - 8.0f) * 0.03125f;
      out[0] = ref::ProfileSlope(id, t);
      out[1] = ref::ProfileHeight(id, t);
      break;
    }
    case 7: {
      // No zero check is needed, since both vectors passed in have z = 1.
      auto norm = [](ref::V3 v) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return ref::V3{v.x / l, v.y / l, v.z / l};
      };
      const ref::V3 V = norm({fi * 0.0625f - 2.0f, 0.5f, 1.0f});
      const ref::V3 L = norm({0.25f, fj * 0.0625f - 1.0f, 1.0f});
      // Cycles through 0.125 to 1.0 and never reaches 0. For i + j = 11 the remainder is 3 and
      // rough is 0.5.
      const float rough = (float((i + j) % 8) + 1.0f) * 0.125f;
      out[0] = ref::GgxSpec({0, 0, 1}, V, L, rough);
      break;
    }
  }
}

class ShadingProbe : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested here before
    // any GL call.
    if (IsSkipped()) return;
    // GLSL wants the version directive ahead of other code and functions declared before use,
    // which fixes this order: version, library, main.
    const std::string fs =
        std::string("#version 410 core\n") + FindShaderSource("meshlib.glsl") + kProbeMain;
    ASSERT_TRUE(Link(prog, FindShaderSource("fullscreen.vert.glsl"), fs.c_str(), "probe"))
        << (test::CapturedLog().empty() ? "" : test::CapturedLog().back());
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // A 32-bit float format keeps negative values and values above 1, which a normalised format
    // would clamp and round.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kW, kH, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // The draw reads no buffers, but a core profile still requires a bound vertex array object.
    glGenVertexArrays(1, &vao);
  }
  void TearDown() override {
    // gtest also calls TearDown after SetUp has failed or skipped, so names that are still 0 are
    // passed over.
    if (prog.id) glDeleteProgram(prog.id);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    if (vao) glDeleteVertexArrays(1, &vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    test::GlTest::TearDown();
  }

  // Draws the grid for one function and returns it bottom row first, four floats per pixel:
  // channel c of pixel (i, j) is at (j * kW + i) * 4 + c.
  std::vector<float> Run(int func) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kW, kH);
    glUseProgram(prog.id);
    glUniform1i(prog.U("uFunc"), func);
    glBindVertexArray(vao);
    // Nothing clears the target, so this one triangle has to cover the whole viewport for each
    // value read back to be defined.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<float> out(size_t(kW) * kH * 4);
    // Waits for the draw to finish. Pixels are 16 bytes, so the pack alignment adds no padding
    // between rows and the vector's size is exact.
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_FLOAT, out.data());
    glUseProgram(0);
    glBindVertexArray(0);
    return out;
  }

  Program prog;
  uint32_t tex = 0, fbo = 0, vao = 0;
};

TEST_F(ShadingProbe, ShaderFunctionsMatchTheirReference) {
  // The hashes take fract of products in the thousands, so one rounding step
  // of difference between the GPU's arithmetic and ours shows as ~1e-3; fbm
  // adds four octaves of it. Smooth functions match to 1e-4.
  const Probe probes[] = {
      {"hash33", 0, 3, 5e-3f},    {"hash13", 1, 1, 5e-3f},
      {"vnoise", 2, 1, 5e-3f},    {"fbm", 3, 1, 2e-2f},
      {"voronoi", 4, 3, 2e-3f},   {"envBRDF", 5, 2, 1e-4f},
      {"profile", 6, 2, 1e-4f},   {"ggxSpec", 7, 1, 1e-4f},
  };
  for (const Probe& pr : probes) {
    const std::vector<float> gpu = Run(pr.func);
    int misses = 0;
    float worst = 0;
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        float want[4];
        Reference(pr.func, i, j, want);
        for (int c = 0; c < pr.channels; ++c) {
          const float got = gpu[(size_t(j) * kW + i) * 4 + c];
          // Dividing by at least 1 keeps the error absolute for small values: 0.502 against 0.5
          // gives 0.002, while 4.002 against 4 gives 0.0005.
          const float err = std::fabs(got - want[c]) / std::max(1.0f, std::fabs(want[c]));
          worst = std::max(worst, err);
          // Written as a negation so that a NaN counts as a miss. std::max above keeps the old
          // worst when err is NaN, so the message can show a small error beside many misses.
          if (!(err <= pr.tolerance)) ++misses;
        }
      }
    EXPECT_EQ(misses, 0)
        << pr.name << ": worst relative error " << worst;
  }
}

// The plug-in's rise table and the shader's profile heights are one set of
// numbers: column 40 of the profile probe is t = 1.
TEST_F(ShadingProbe, BevelRiseTableIsTheShaderProfileHeightAtOne) {
  const std::vector<float> gpu = Run(6);
  for (int id = 0; id < kBevelProfileCount; ++id) {
    // Row id holds profile id, because j % 6 equals j for the first six rows. For id 2 the offset
    // is (128 + 40) * 4 = 672, where element 0 is the slope and element 1 the height.
    const float* atOne = &gpu[(size_t(id) * kW + 40) * 4];
    EXPECT_NEAR(atOne[1], kBevelRise[id], 1e-5f) << "profile " << id;
    EXPECT_EQ(atOne[0], 0.0f) << "the face after the bevel is flat, profile " << id;
  }
}

}  // namespace
}  // namespace dvk
