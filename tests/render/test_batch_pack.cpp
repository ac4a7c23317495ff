// The arithmetic of batching: plan signatures, tile packing, atlas and slot
// sizing, and the mapping of a moved region onto its result.
#include <gtest/gtest.h>

#include <vector>

#include "render/Batch.h"
#include "render/PostPlan.h"

namespace dvk {
namespace {

// The index keeps each tile's place in the input, because packing reorders the vector and the
// tests must still tell which tile went where.
std::vector<BatchTile> Tiles(const std::vector<std::pair<int, int>>& sizes) {
  std::vector<BatchTile> t;
  for (const auto& s : sizes) {
    BatchTile b;
    b.index = int32_t(t.size());
    b.w = s.first;
    b.h = s.second;
    t.push_back(b);
  }
  return t;
}

TEST(BatchPack, ShelvesTallestFirstKeepingQueueOrderOnTies) {
  // Areas 3 * 6144 + 16384: width ceil(sqrt(34816) * 1.15) = 215 -> 256.
  std::vector<BatchTile> t = Tiles({{96, 64}, {96, 64}, {128, 128}, {96, 64}});
  const BatchPacking p = PackBatchTiles(t);
  ASSERT_EQ(p.placed, 4);
  // Rows are index, x, y in packed order. Tile 2 is tallest and opens the first shelf; tile 0 fits
  // beside it, ending at 224. Tile 1 would end at 320, past 256, so it opens a shelf at y = 128,
  // and tile 3 follows it.
  const int expect[4][3] = {{2, 0, 0}, {0, 128, 0}, {1, 0, 128}, {3, 96, 128}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[size_t(i)].index, expect[i][0]) << i;
    EXPECT_EQ(t[size_t(i)].x, expect[i][1]) << i;
    EXPECT_EQ(t[size_t(i)].y, expect[i][2]) << i;
  }
  // The used size is the extent the tiles reach, 128 + 96 by 128 + 64, not the 256 chosen as the
  // shelf limit.
  EXPECT_EQ(p.usedW, 224);
  EXPECT_EQ(p.usedH, 192);
}

// The area alone would give ceil(sqrt(2089984) * 1.15) = 1663, less than the first tile's width,
// so that width sets the limit.
TEST(BatchPack, AtlasIsAtLeastTheWidestTile) {
  std::vector<BatchTile> t = Tiles({{1920, 1088}, {32, 32}});
  const BatchPacking p = PackBatchTiles(t);
  ASSERT_EQ(p.placed, 2);
  EXPECT_EQ(t[1].x, 0) << "no room beside the wide tile";
  EXPECT_EQ(t[1].y, 1088);
  EXPECT_EQ(p.usedW, 1920);
  EXPECT_EQ(p.usedH, 1120);
}

TEST(BatchPack, TilesPastTheLargestAtlasAreLeftOut) {
  // Seven 1920 x 1088 tiles: the atlas is 4096 wide, two per shelf, and the
  // fourth shelf would end at 4352.
  std::vector<BatchTile> t = Tiles(std::vector<std::pair<int, int>>(7, {1920, 1088}));
  const BatchPacking p = PackBatchTiles(t);
  EXPECT_EQ(p.placed, 6);
  EXPECT_EQ(p.usedW, 3840);
  EXPECT_EQ(p.usedH, 3264);
  // Equal tiles keep their order, so t[5] is the second tile on the third shelf, at y = 2 * 1088.
  EXPECT_EQ(t[5].y, 2176);
}

TEST(BatchPack, EmptyRunPlacesNothing) {
  std::vector<BatchTile> t;
  const BatchPacking p = PackBatchTiles(t);
  EXPECT_EQ(p.placed, 0);
  EXPECT_EQ(p.usedW, 0);
}

// The variables w, h and shrink carry over from call to call, so each expectation depends on the
// calls before it. The result is true when the size changed.
TEST(BatchAtlasSize, GrowsAtOnceShrinksAfterSixHundredOversizedRuns) {
  int32_t w = 0, h = 0, shrink = 0;
  EXPECT_TRUE(NextAtlasSize(w, h, shrink, 192, 128));
  EXPECT_EQ(w, 192);
  EXPECT_EQ(h, 128);
  EXPECT_TRUE(NextAtlasSize(w, h, shrink, 128, 256)) << "grows per axis";
  EXPECT_EQ(w, 192);
  EXPECT_EQ(h, 256);
  // The atlas holds 192 * 256 = 49152 texels, three times the 16384 needed. The 64 x 64 runs below
  // need 4096, a twelfth, and so count as oversized.
  EXPECT_FALSE(NextAtlasSize(w, h, shrink, 128, 128)) << "not four times too large";
  EXPECT_EQ(shrink, 0);
  for (int i = 0; i < 600; ++i) ASSERT_FALSE(NextAtlasSize(w, h, shrink, 64, 64)) << i;
  EXPECT_EQ(shrink, 600);
  EXPECT_FALSE(NextAtlasSize(w, h, shrink, 192, 256)) << "a fitting run resets the count";
  EXPECT_EQ(shrink, 0);
  // A full 600 runs pass again without a change, which holds only because the fitting run set the
  // count back to 0.
  for (int i = 0; i < 600; ++i) ASSERT_FALSE(NextAtlasSize(w, h, shrink, 64, 64));
  EXPECT_TRUE(NextAtlasSize(w, h, shrink, 64, 64)) << "the 601st oversized run shrinks";
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(shrink, 0);
}

// A new size adds an eighth before rounding: 160 + 20 = 180 gives 192, and 90 + 11 = 101 gives
// 128. The flag tells whether a texture exists; without one the call returns true even if the size
// would fit, as the last line checks.
TEST(BatchSlotSize, HeadroomOnGrowthShrinkAfterTwoHundredFortyFrames) {
  int32_t w = 0, h = 0, shrink = 0;
  EXPECT_TRUE(NextSlotSize(w, h, shrink, false, 160, 90));
  EXPECT_EQ(w, 192);  // 180 rounded up to 32
  EXPECT_EQ(h, 128);  // 101
  EXPECT_FALSE(NextSlotSize(w, h, shrink, true, 170, 100));
  EXPECT_TRUE(NextSlotSize(w, h, shrink, true, 200, 100)) << "too narrow: keeps the height";
  EXPECT_EQ(w, 256);  // 225
  EXPECT_EQ(h, 128);
  for (int i = 0; i < 240; ++i) ASSERT_FALSE(NextSlotSize(w, h, shrink, true, 40, 30)) << i;
  EXPECT_TRUE(NextSlotSize(w, h, shrink, true, 40, 30));
  EXPECT_EQ(w, 64);  // 45
  // The added eighth decides here: 30 alone would fit in 32, but 33 rounds up to 64.
  EXPECT_EQ(h, 64);  // 33
  EXPECT_TRUE(NextSlotSize(w, h, shrink, false, 16, 16)) << "a dropped texture is made again";
}

TEST(BatchSignature, ChangesWithWhatDecidesTheBuffers) {
  RenderParams base;
  base.glintAmt = 1.0f;
  const float lo[2] = {0, 0}, hi[2] = {1, 1};
  const uint64_t sig = PlanSignature(MakePostPlan(base, 320, 180, lo, hi), base);
  struct Case {
    const char* name;
    void (*change)(RenderParams&);
    bool differs;
  };
  const Case cases[] = {
      {"bloom size", [](RenderParams& p) { p.bloomSize = 1.0f; }, true},
      {"glint style", [](RenderParams& p) { p.glintStyle = 3; }, true},
      {"quality", [](RenderParams& p) { p.quality = 2; }, true},
      {"rays on", [](RenderParams& p) { p.raysAmt = 0.5f; }, true},
      {"glints off", [](RenderParams& p) { p.glintAmt = 0.0f; }, true},
      {"bloom amount", [](RenderParams& p) { p.bloomAmt = 0.9f; }, false},
      {"ray centre", [](RenderParams& p) { p.raysCenter[0] = 0.2f; }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of base, so the changes do not add up and a failure
    // points to one setting.
    RenderParams p = base;
    c.change(p);
    const uint64_t other = PlanSignature(MakePostPlan(p, 320, 180, lo, hi), p);
    EXPECT_EQ(other != sig, c.differs) << c.name;
  }
}

// The expected value is folded by hand, which pins the order of the fields as well as their
// values. The plan is filled in directly and need not be one that MakePostPlan would return.
TEST(BatchSignature, MatchesTheHashOfThePlanValues) {
  PostPlan plan;
  plan.bloomLevels = 4;
  plan.levels = 5;
  plan.glints = true;
  plan.streakLevel = 3;
  plan.glintLevel = 2;
  plan.steps = 9;
  plan.post = true;
  RenderParams p;
  p.glintStyle = 2;
  p.quality = 1;
  uint64_t h = (uint64_t(4 + 7) ^ 0x51ED27F1ull) * 0x100000001B3ull;
  // After bloomLevels come levels, glints, streakLevel, glintLevel, steps, a 0 for a value not set
  // here, post, glintStyle and quality. The multiplication wraps modulo 2^64, which is well
  // defined for unsigned integers.
  for (int64_t v : {5, 1, 3, 2, 9, 0, 1, 2, 1}) h = (h ^ uint64_t(v + 7)) * 0x100000001B3ull;
  EXPECT_EQ(PlanSignature(plan, p), h);
}

TEST(BatchPostXf, MapsTheFrameRegionIntoTheResultRegion) {
  const float same[4] = {0.2f, 0.1f, 0.6f, 0.9f};
  float xf[4];
  // Regions are stored as x0, y0, x1, y1, so same and same + 2 are its low and high corners. The
  // result holds the scale in xf[0] and xf[1] and the offset in xf[2] and xf[3].
  BatchPostXf(same, same + 2, same, xf);
  EXPECT_FLOAT_EQ(xf[0], 1.0f);
  EXPECT_FLOAT_EQ(xf[1], 1.0f);
  EXPECT_NEAR(xf[2], 0.0f, 1e-6f);
  EXPECT_NEAR(xf[3], 0.0f, 1e-6f);
  // Moved right by 0.1 and half as tall: the frame's uv 0 lies at a quarter
  // of the result's width.
  const float lo[2] = {0.3f, 0.1f}, hi[2] = {0.7f, 0.5f};
  BatchPostXf(lo, hi, same, xf);
  // The scale is the frame's size over the result's, 0.4 / 0.4 and 0.4 / 0.8. The x offset is (0.3
  // - 0.2) / 0.4 = 0.25.
  EXPECT_FLOAT_EQ(xf[0], 1.0f);
  EXPECT_FLOAT_EQ(xf[1], 0.5f);
  EXPECT_NEAR(xf[2], 0.25f, 1e-6f);
  EXPECT_NEAR(xf[3], 0.0f, 1e-6f);
  const float flat[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  BatchPostXf(lo, hi, flat, xf);
  // The expected 4000 is 0.4 / 0.0001: a zero extent is replaced by a small one.
  EXPECT_NEAR(xf[0], 4000.0f, 1.0f) << "a degenerate result region is not divided by 0";
}

}  // namespace
}  // namespace dvk
