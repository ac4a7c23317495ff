#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/PostPlan.h"
#include "render/RenderFrame.h"

namespace dvk {
namespace {

const float kLo[2] = {0, 0}, kHi[2] = {1, 1};

struct PlanCase {
  const char* name;
  int32_t rw, rh;
  float bloomSize;
  int32_t style;
  float softness;
  int32_t quality;
  float glintLength;
  // expected
  int32_t bloomLevels, levels, glintLevel, streakLevel, steps;
  float stepLen;
};

// Glints on in every row; columns after the name: render size, bloom size,
// glint style, softness, quality, glint length -> plan.
const PlanCase kCases[] = {
    // 1080 rows start at glint level 2; a short arm fits the budget there.
    {"hd", 1920, 1080, 0.5f, 0, 0.3f, 1, 0.1f, 5, 5, 2, 2, 9, 1.5f},
    // Within 1.2 x the budget the level is kept and the arm drawn at full length.
    {"hd accepted", 1920, 1080, 0.5f, 0, 0.3f, 1, 0.15f, 5, 5, 2, 2, 12, 20.25f / 12},
    // A long arm climbs to the highest level, where it fits.
    {"hd long arm", 1920, 1080, 0.5f, 0, 0.3f, 1, 0.5f, 5, 5, 2, 4, 12, 16.875f / 12},
    {"720p", 1280, 720, 0.0f, 0, 0.3f, 1, 0.1f, 3, 3, 1, 1, 12, 1.5f},
    // One arm doubles the budget; at the highest level (3 for small renders)
    // the arm is still too long and is shortened.
    {"anamorphic shortened", 480, 270, 1.0f, 5, 0.3f, 1, 1.0f, 6, 6, 0, 3, 24, 2.025f},
    // Softness and the style's level bias start two levels up, capped at 4.
    {"4k", 3840, 2160, 0.0f, 1, 0.8f, 3, 0.1f, 3, 4, 3, 4, 7, 8.4375f / 7},
    {"portrait", 1080, 1920, 1.0f, 3, 0.9f, 0, 0.1f, 6, 6, 3, 4, 3, 2.0f},
    // The arm is at least 4 pixels and at least 3 samples are taken.
    {"tiny", 16, 16, 0.5f, 0, 0.3f, 2, 0.1f, 5, 5, 0, 0, 3, 2.0f / 3},
    // Quality is not clamped: 7 counts as 3, -1 as 0.
    {"quality above 3", 1280, 720, 0.5f, 0, 0.3f, 7, 0.3f, 5, 5, 1, 2, 22, 27.0f / 22},
    {"quality below 0", 1280, 720, 0.5f, 0, 0.3f, -1, 0.1f, 5, 5, 1, 1, 8, 18.0f / 8},
};

TEST(PostPlan, Table) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    RenderParams p;
    p.glintAmt = 1.0f;
    p.bloomSize = c.bloomSize;
    p.glintStyle = c.style;
    p.glintSoftness = c.softness;
    p.quality = c.quality;
    p.glintLength = c.glintLength;
    const PostPlan plan = MakePostPlan(p, c.rw, c.rh, kLo, kHi);
    EXPECT_TRUE(plan.post);
    EXPECT_TRUE(plan.glints);
    EXPECT_EQ(plan.bloomLevels, c.bloomLevels);
    EXPECT_EQ(plan.levels, c.levels);
    EXPECT_EQ(plan.glintLevel, c.glintLevel);
    EXPECT_EQ(plan.streakLevel, c.streakLevel);
    EXPECT_EQ(plan.steps, c.steps);
    EXPECT_NEAR(plan.stepLen, c.stepLen, 1e-4f);
    EXPECT_LE(plan.streakLevel, 4);
    EXPECT_GE(plan.streakLevel, plan.glintLevel);
    EXPECT_LT(plan.glintLevel, plan.levels) << "glint sources come from a level that is made";
  }
}

TEST(PostPlan, LevelSizesRoundUp) {
  RenderParams p;
  const PostPlan plan = MakePostPlan(p, 1001, 17, kLo, kHi);
  const int32_t w[7] = {501, 251, 126, 63, 32, 16, 8}, h[7] = {9, 5, 3, 2, 1, 1, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(plan.lw[i], w[i]) << i;
    EXPECT_EQ(plan.lh[i], h[i]) << i;
  }
}

TEST(PostPlan, BloomSizeGivesThreeToSixLevels) {
  const struct {
    float size;
    int32_t levels;
  } cases[] = {{0.0f, 3}, {0.5f, 5}, {1.0f, 6}, {-2.0f, 3}, {9.0f, 6}, {NAN, 3}};
  for (const auto& c : cases) {
    RenderParams p;
    p.bloomSize = c.size;
    const PostPlan plan = MakePostPlan(p, 640, 360, kLo, kHi);
    EXPECT_EQ(plan.bloomLevels, c.levels) << c.size;
    EXPECT_EQ(plan.levels, c.levels) << c.size;
  }
}

TEST(PostPlan, BloomReachFollowsTheLevelsAndTheRenderScale) {
  EXPECT_EQ(BloomReachPx(0.0f), 32.0f);   // 3 levels
  EXPECT_EQ(BloomReachPx(0.5f), 128.0f);  // 5 levels
  EXPECT_EQ(BloomReachPx(1.0f), 256.0f);  // 6 levels
  struct Case {
    float bloomSize, regionPx;
    int32_t quality;
    float reach;
  };
  const Case cases[] = {
      {0.5f, 300.0f, 1, 128.0f},   // rendered at full size
      {0.5f, 1664.0f, 1, 128.0f},  // region with the reach exactly at the cap
      // 1280 cap: r = 128 (2000 + 2r) / 1280, so r = 256000 / 1024.
      {0.5f, 2000.0f, 0, 250.0f},
      {1.0f, 3000.0f, 0, 256.0f * 3000.0f / (1280.0f - 512.0f)},
  };
  for (const Case& c : cases) {
    const float r = BloomReachOnScreen(c.bloomSize, c.regionPx, c.quality);
    EXPECT_NEAR(r, c.reach, 1e-3f) << c.regionPx;
    // On screen the reach is R render pixels of a region rendered at the cap.
    const float scale = std::min(1.0f, float(kQualityCaps[c.quality]) / (c.regionPx + 2 * r));
    EXPECT_NEAR(r * scale, BloomReachPx(c.bloomSize), 1e-2f) << c.regionPx;
  }
}

TEST(PostPlan, WithoutGlintsTheStreakFieldsKeepTheirDefaults) {
  RenderParams p;
  p.glintAmt = 0.0f;
  p.glintLength = 5.0f;
  const PostPlan plan = MakePostPlan(p, 1920, 1080, kLo, kHi);
  EXPECT_FALSE(plan.glints);
  EXPECT_EQ(plan.glintLevel, 0);
  EXPECT_EQ(plan.streakLevel, 0);
  EXPECT_EQ(plan.steps, 3);
  EXPECT_EQ(plan.stepLen, 1.0f);
}

TEST(PostPlan, AnyEffectTurnsPostOn) {
  const struct {
    const char* field;
    float RenderParams::*member;
  } effects[] = {{"bloom", &RenderParams::bloomAmt},   {"glow", &RenderParams::glowAmt},
                 {"shadow", &RenderParams::shadowAmt}, {"glints", &RenderParams::glintAmt},
                 {"rays", &RenderParams::raysAmt}};
  RenderParams none;
  for (const auto& e : effects) none.*e.member = 0.001f;  // at the limit: off
  const PostPlan off = MakePostPlan(none, 320, 180, kLo, kHi);
  EXPECT_FALSE(off.post);
  EXPECT_FALSE(off.glints);
  EXPECT_FALSE(off.rays);
  for (const auto& e : effects) {
    RenderParams p = none;
    p.*e.member = 0.01f;
    const PostPlan plan = MakePostPlan(p, 320, 180, kLo, kHi);
    EXPECT_TRUE(plan.post) << e.field;
    // The shadow reads the bloom coverage, so the levels are made for it too.
    EXPECT_EQ(plan.levels, plan.bloomLevels) << e.field;
  }
}

TEST(PostPlan, RayCentreInRegionUv) {
  RenderParams p;
  p.raysCenter[0] = 0.5f;
  p.raysCenter[1] = 0.25f;
  const float lo[2] = {0.25f, 0.25f}, hi[2] = {0.75f, 0.75f};
  const PostPlan plan = MakePostPlan(p, 320, 180, lo, hi);
  EXPECT_FLOAT_EQ(plan.raysCenter[0], 0.5f);
  EXPECT_FLOAT_EQ(plan.raysCenter[1], 0.0f);
  const float flat[2] = {0.5f, 0.5f};
  const PostPlan degenerate = MakePostPlan(p, 320, 180, flat, flat);
  EXPECT_TRUE(std::isfinite(degenerate.raysCenter[0]));
  EXPECT_TRUE(std::isfinite(degenerate.raysCenter[1]));
}

TEST(PostPlan, BloomSumOnlyAboveTheCompositeCost) {
  const struct {
    int32_t rw, rh;
    float bloomSize, shadow;
    bool sum;
  } cases[] = {
      {1920, 1080, 0.5f, 0.0f, true},  // 2073600 x 17
      {640, 360, 0.0f, 0.0f, false},   // 230400 x 9
      {640, 360, 0.0f, 0.5f, false},   // doubled, still small
      {1280, 720, 0.0f, 0.0f, false},  // 921600 x 9 = 8.3 M
      {1280, 720, 0.0f, 0.5f, true},   // the shadow evaluates the bloom twice
  };
  for (const auto& c : cases) {
    RenderParams p;
    p.bloomSize = c.bloomSize;
    p.shadowAmt = c.shadow;
    const PostPlan plan = MakePostPlan(p, c.rw, c.rh, kLo, kHi);
    EXPECT_EQ(WantBloomSum(plan, p, double(c.rw) * c.rh), c.sum) << c.rw << "x" << c.rh;
  }
}

TEST(PostPlan, StyleTableRowsAndNames) {
  EXPECT_STREQ(kGlintStyles[0], "Classic Star");
  EXPECT_STREQ(kGlintStyles[5], "Anamorphic");
  EXPECT_STREQ(kGlintStyles[6], "Spectral Star");
  EXPECT_EQ(&GlintStyleRow(-3), &kGlintStyleTable[0]);
  EXPECT_EQ(&GlintStyleRow(42), &kGlintStyleTable[6]);
  EXPECT_EQ(GlintStyleRow(5).arms, 1);
  EXPECT_FLOAT_EQ(GlintStyleRow(5).lenMul, 3.0f);
}

}  // namespace
}  // namespace dvk
