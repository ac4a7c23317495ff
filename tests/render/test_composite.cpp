// The composite pass on a synthetic HDR scene against a CPU reference of its
// tone mapping, gamma, saturation, contrast and premultiplied coverage.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Hash.h"
#include "render/Composite.h"
#include "render/Renderer.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

constexpr int kW = 32, kH = 16;

// Scene texel (x, y): colours across 0..8 in steps exact in half floats,
// coverage 0, 0.25, 0.5 or 1 by row.
void SceneTexel(int x, int y, float out[4]) {
  // Red ends at 31 * 0.25 = 7.75 and green at 31 * 0.125 = 3.875, while blue stays below 1, so
  // both the bright and the dark end of the curve are sampled. Texel (1, 1) is 0.25, 1.25, 0.125.
  out[0] = float(x) * 0.25f;
  out[1] = float((x * 7 + y * 3) % 32) * 0.125f;
  out[2] = float((x + y) % 16) * 0.0625f;
  const float cover[4] = {0.0f, 0.25f, 0.5f, 1.0f};
  out[3] = cover[y % 4];
}

float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }

void Reference(const float hdr[4], const RenderParams& p, float out[4]) {
  float tm[3];
  for (int c = 0; c < 3; ++c) {
    const float x = hdr[c] * p.exposure;
    // The curve tends to 2.51 / 2.43, just above 1, so it is clamped before the gamma. An exposed
    // value of 1 gives 2.54 / 3.16 = 0.804 and then about 0.906; a value of 0 gives 0 / 0.14, so
    // black needs no special case.
    tm[c] = std::pow(Sat(x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f)), 1 / 2.2f);
  }
  const float l = 0.2126f * tm[0] + 0.7152f * tm[1] + 0.0722f * tm[2];
  const float a = Sat(hdr[3]);
  for (int c = 0; c < 3; ++c) {
    // Saturation 0 leaves the luma in all three channels; 2 doubles the distance from it and can
    // leave 0..1, which the clamp after contrast catches.
    const float s = l + (tm[c] - l) * p.saturation;
    const float v = Sat((s - 0.5f) * p.contrast + 0.5f);
    // Coverage caps the colour, it does not scale it: 0.9 at coverage 0.25 becomes 0.25, but 0.3
    // at coverage 0.5 stays 0.3.
    out[c] = a > 0 ? std::min(v, a) : 0.0f;
  }
  out[3] = a;
}

class CompositeTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // A skip raised in the base SetUp ends only that function, so this return keeps the GL calls
    // below from running in a skipped test.
    if (IsSkipped()) return;
    ASSERT_TRUE(r.InitGL());
    std::vector<uint16_t> half(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float t[4];
        SceneTexel(x, y, t);
        for (int c = 0; c < 4; ++c) half[(size_t(y) * kW + x) * 4 + c] = FloatToHalf(t[c]);
      }
    glGenTextures(1, &scene);
    glBindTexture(GL_TEXTURE_2D, scene);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, kW, kH, 0, GL_RGBA, GL_HALF_FLOAT, half.data());
    // Only level 0 is uploaded and the default minification filter expects mipmaps, so without
    // this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  }
  void TearDown() override {
    glDeleteTextures(1, &scene);
    glDeleteTextures(1, &target);
    glDeleteFramebuffers(1, &fbo);
    r.DeInitGL();
    test::GlTest::TearDown();
  }

  std::vector<uint8_t> Composite(const RenderParams& p) {
    CompositeInput in;
    in.sceneTex = scene;
    // Scene size, render size and viewport agree, so an output pixel falls on a texel centre and
    // can be compared with that one texel.
    in.sceneW = in.rw = kW;
    in.sceneH = in.rh = kH;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kW, kH);
    DrawComposite(*r.shared, p, in);
    const int32_t vp[4] = {0, 0, kW, kH};
    r.RestoreState(fbo, vp);
    return test::ReadRgba(fbo, kW, kH);
  }

  Renderer r;
  uint32_t scene = 0, target = 0, fbo = 0;
};

TEST_F(CompositeTest, ToneMappingGammaSaturationAndContrastMatchTheReference) {
  struct Look {
    float exposure, contrast, saturation;
  };
  const Look looks[] = {{1, 1, 1}, {2.83f, 1, 1}, {0.35f, 1.4f, 1}, {1, 0.6f, 2}, {1.5f, 1.2f, 0}};
  for (const Look& look : looks) {
    RenderParams p;
    p.exposure = look.exposure;
    p.contrast = look.contrast;
    p.saturation = look.saturation;
    p.glowAmt = 1.0f;  // no effects were run: glow and shadow stay off
    p.shadowAmt = 1.0f;
    const std::vector<uint8_t> px = Composite(p);
    int worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float hdr[4], want[4];
        SceneTexel(x, y, hdr);
        Reference(hdr, p, want);
        for (int c = 0; c < 4; ++c)
          worst = std::max(worst, std::abs(int(px[(size_t(y) * kW + x) * 4 + c]) -
                                           int(std::lround(want[c] * 255.0f))));
      }
    // One step of 255 is allowed for rounding. The worst error is checked once per look, so a bad
    // look gives one failure and not hundreds.
    EXPECT_LE(worst, 1) << "exposure " << look.exposure << " contrast " << look.contrast
                        << " saturation " << look.saturation << " "
                        << test::SaveFailure("composite", kW, kH, px.data());
  }
}

}  // namespace
}  // namespace dvk
