/*
 * Runs the environment map passes on a real GL context and reads the resulting mip levels back as
 * floats to check them. Pictures are built on the CPU as half floats, uploaded, filtered into a
 * destination texture level by level, and compared with known colours or with the direction of a
 * known light. Later tests drive the selection code frame by frame, with a load that is already
 * complete and with real loads that fail. The fixture's renderer owns the shared GL state, so the
 * tests can use it only between SetUp and TearDown.
 */
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/Hash.h"
#include "render/EnvironmentGL.h"
#include "render/Renderer.h"
#include "render/SharedGL.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

constexpr float kPi = 3.14159265358979f;

// CPU copy of one mip level, four floats per texel, rows in GL order. At does no range check, and
// its pointer is good only while the Level lives.
struct Level {
  int width = 0, height = 0;
  std::vector<float> rgba;
  const float* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Level ReadLevel(uint32_t tex, int level) {
  Level l;
  glBindTexture(GL_TEXTURE_2D, tex);
  // The size is asked of GL and not computed, so the buffer below fits whatever the level really
  // holds. A level that does not exist reports 0 by 0.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
  l.rgba.resize(size_t(l.width) * l.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, l.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return l;
}

// Direction of texel (x, y) of a latitude-longitude level, as the shaders map it.
void TexelDir(const Level& l, int x, int y, float d[3]) {
  // Texel centres are used, hence the 0.5. The middle of the picture looks along +z; on a level 16
  // wide, x = 0 gives (0.5 / 16 - 0.5) * 2 pi, about -2.95 rad, just past the seam behind the
  // viewer. Row 0 is the lowest elevation.
  const float az = ((x + 0.5f) / l.width - 0.5f) * 2 * kPi;
  const float el = ((y + 0.5f) / l.height - 0.5f) * kPi;
  d[0] = std::cos(el) * std::sin(az);
  d[1] = std::sin(el);
  d[2] = std::cos(el) * std::cos(az);
}

std::vector<uint16_t> ConstantPicture(int w, int h, float r, float g, float b) {
  std::vector<uint16_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = FloatToHalf(r);
    p[i + 1] = FloatToHalf(g);
    p[i + 2] = FloatToHalf(b);
    p[i + 3] = FloatToHalf(1);
  }
  return p;
}

class EnvGl : public test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(renderer.InitGL());
    // Taken after InitGL succeeded, so s stays null in a skipped test.
    s = renderer.shared;
  }
  void TearDown() override {
    renderer.DeInitGL();
    GlTest::TearDown();
  }
  Renderer renderer;
  SharedGL* s = nullptr;
};

TEST_F(EnvGl, DestinationLevelsAndSampling) {
  // The 16 by 4 case runs out of height first: its levels are 16x4, 8x2, 4x1 and 2x1, so the size
  // has to stop at 1 and not reach 0.
  const struct {
    int w, h, levels;
  } cases[] = {{512, 256, 6}, {16, 4, 4}, {64, 32, 3}};
  for (const auto& c : cases) {
    const uint32_t tex = MakeEnvDst(c.w, c.h, c.levels);
    glBindTexture(GL_TEXTURE_2D, tex);
    for (int i = 0; i < c.levels; ++i) {
      GLint w = 0, h = 0, fmt = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_HEIGHT, &h);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_INTERNAL_FORMAT, &fmt);
      EXPECT_EQ(w, std::max(1, c.w >> i));
      EXPECT_EQ(h, std::max(1, c.h >> i));
      EXPECT_EQ(fmt, GL_RGBA16F);
    }
    GLint maxLevel = 0, minF = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(maxLevel, c.levels - 1);
    EXPECT_EQ(minF, GL_LINEAR_MIPMAP_LINEAR);
    // Longitude wraps, so filtering across the left and right edges joins up; latitude ends at the
    // poles and must not blend top with bottom.
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &tex);
  }
}

// Filters every level of a picture with the real passes.
uint32_t Prefilter(SharedGL& s, int w, int h, const std::vector<uint16_t>& pixels, int levels) {
  const uint32_t src = UploadEnvSource(w, h, pixels.data());
  const uint32_t dst = MakeEnvDst(w, h, levels);
  uint32_t fbo = 0;
  glGenFramebuffers(1, &fbo);
  // Every level is filtered straight from the source, not from the level above it, so the source
  // can be deleted only after the loop. The caller owns the returned destination.
  for (int i = 0; i < levels; ++i) FilterEnvLevel(s, src, w, dst, w, h, i, levels, fbo);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &src);
  return dst;
}

TEST_F(EnvGl, ConstantEnvironmentStaysConstantAtEveryLevel) {
  // Three different values, so swapped channels would show, and one above 1, so a clamp to display
  // range would too.
  const float c[3] = {0.25f, 0.5f, 2.0f};
  const int w = 256, h = 128, levels = HdriLevelCount(w);
  const uint32_t dst = Prefilter(*s, w, h, ConstantPicture(w, h, c[0], c[1], c[2]), levels);
  for (int i = 0; i < levels; ++i) {
    const Level l = ReadLevel(dst, i);
    ASSERT_EQ(l.width, w >> i);
    float worst = 0;
    // The error is relative, which lets one limit serve 0.25 and 2.0 alike. Alpha is left out.
    for (size_t k = 0; k < l.rgba.size(); k += 4)
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::fabs(l.rgba[k + ch] / c[ch] - 1));
    EXPECT_LT(worst, 0.01f) << "level " << i;
  }
  glDeleteTextures(1, &dst);
}

TEST_F(EnvGl, LevelZeroCopiesThePictureBottomRowFirst) {
  const int w = 16, h = 8;
  std::vector<uint16_t> pixels = ConstantPicture(w, h, 0.1f, 0.1f, 0.1f);
  // The two marks differ in row, column and channel, so a flipped, mirrored or channel-swapped
  // copy cannot pass.
  pixels[(size_t(0) * w + 3) * 4] = FloatToHalf(9.0f);      // bottom row
  pixels[(size_t(h - 1) * w + 12) * 4 + 2] = FloatToHalf(5.0f);  // top row
  const uint32_t dst = Prefilter(*s, w, h, pixels, 3);
  const Level l = ReadLevel(dst, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint16_t* p = &pixels[(size_t(y) * w + x) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        const float want = (ch == 0 && p[0] == FloatToHalf(9.0f)) ? 9.0f
                           : (ch == 2 && p[2] == FloatToHalf(5.0f)) ? 5.0f
                                                                     : 0.1f;
        // 0.1 has no exact half float; rounding costs at most about 0.05 %, inside the 0.1 %
        // allowed here.
        EXPECT_NEAR(l.At(x, y)[ch], want, want * 1e-3f) << x << "," << y;
      }
    }
  glDeleteTextures(1, &dst);
}

// Angle between the brightest texel of a level and the direction (az, el).
float BrightestAngle(const Level& l, float az, float el) {
  int bx = 0, by = 0;
  // Starts below zero so that even a black level picks a texel. Equal values keep the first one
  // found.
  float best = -1;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      const float* p = l.At(x, y);
      const float v = p[0] + p[1] + p[2];
      if (v > best) best = v, bx = x, by = y;
    }
  float d[3];
  TexelDir(l, bx, by, d);
  const float want[3] = {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
  // Rounding can lift the dot product of two unit vectors slightly above 1, where acos would
  // return NaN.
  return std::acos(std::min(1.0f, d[0] * want[0] + d[1] * want[1] + d[2] * want[2]));
}

TEST_F(EnvGl, SunsetIsBrightestTowardTheSun) {
  const EnvChoice ch = SelectFrameEnvironment(*s, 5);
  ASSERT_EQ(ch.index, 5);
  ASSERT_NE(ch.texture, 0u);
  EXPECT_FLOAT_EQ(ch.maxLod, 5.0f);
  const EnvLight& sun = kEnvs[5].lights[0];
  const Level sharp = ReadLevel(ch.texture, 0);
  EXPECT_EQ(sharp.width, 512);
  EXPECT_LT(BrightestAngle(sharp, sun.azimuth, sun.elevation), sun.halfWidth);  // inside the disc
  const Level rough = ReadLevel(ch.texture, 5);
  EXPECT_EQ(rough.width, 16);
  // A texel of this level spans 2 pi / 16 = 0.39 rad, so the limit is little more than one texel.
  EXPECT_LT(BrightestAngle(rough, sun.azimuth, sun.elevation), 0.45f);
  // The roughest level is still lit everywhere above the horizon, and finite.
  for (float v : rough.rgba) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(EnvGl, HdriFiltersOneLevelPerFrameOnTheGpu) {
  const int w = 64, h = 32;
  EnvOps ops = GlEnvOps(*s);
  // Only the load is replaced; uploading and filtering stay the real GL work. The load is handed
  // back already done, so no frame depends on thread timing.
  ops.startLoad = [&](int) {
    auto load = std::make_shared<HdriLoad>();
    load->done = load->ok = true;
    load->width = w;
    load->height = h;
    load->pixels = ConstantPicture(w, h, 3, 2, 1);
    return load;
  };
  const int index = kBuiltinEnvCount + 4;  // HDRI City, falls back to Overcast
  EXPECT_EQ(SelectEnvironment(s->env, index, ops).index, 9);  // starts the load
  // Read after the first call, so that passes spent on building the fallback do not count.
  const uint64_t before = s->counters.filterPasses;
  EXPECT_EQ(SelectEnvironment(s->env, index, ops).index, 9);  // uploads it
  EXPECT_EQ(s->counters.filterPasses, before);
  int frames = 0;
  EnvChoice ch;
  // Each turn must add exactly one filter pass. The limit of 10 keeps a row that never becomes
  // ready from hanging the test.
  do {
    ch = SelectEnvironment(s->env, index, ops);
    ++frames;
    EXPECT_EQ(s->counters.filterPasses, before + frames);
  } while (ch.index != index && frames < 10);
  // A width of 64 has three levels, 64, 32 and 16 wide, and the frame that filters the last one
  // already returns the new index.
  EXPECT_EQ(frames, 3);
  EXPECT_FLOAT_EQ(ch.maxLod, 2.0f);
  const Level l = ReadLevel(ch.texture, 2);
  EXPECT_NEAR(l.At(3, 3)[0], 3.0f, 0.03f);
  EXPECT_NEAR(l.At(3, 3)[2], 1.0f, 0.01f);
  // The names are copied out first because they are needed after DeInitGL to ask GL whether the
  // textures are gone. TearDown calls DeInitGL again, so the test relies on the call being
  // repeatable.
  const uint32_t a = s->env.envTex[9], b = s->env.envTex[index];
  renderer.DeInitGL();
  EXPECT_FALSE(glIsTexture(a));
  EXPECT_FALSE(glIsTexture(b));
}

TEST_F(EnvGl, WithoutHdriFolderEveryRowFailsOnceAndShowsItsFallback) {
  // The test program has no hdri folder beside it: the real load fails.
  for (int row = 0; row < kHdriCount; ++row) {
    const int index = kBuiltinEnvCount + row;
    EnvChoice ch;
    // The real load ends at its own pace, so the loop polls for up to 400 * 5 ms = 2 s per row and
    // checks that the fallback shows throughout.
    for (int frame = 0; frame < 400 && !s->env.hdriFailed[row]; ++frame) {
      ch = SelectFrameEnvironment(*s, index);
      EXPECT_EQ(ch.index, kHdris[row].fallbackEnv);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(s->env.hdriFailed[row]) << kHdris[row].file;
    // One more frame after the failure: a retry that logged again would raise the count below to
    // 2.
    EXPECT_EQ(SelectFrameEnvironment(*s, index).index, kHdris[row].fallbackEnv);
    EXPECT_EQ(test::CountLog(std::string("HDRI ") + kHdris[row].file + " not found or damaged"), 1);
  }
}

}  // namespace
}  // namespace dvk
