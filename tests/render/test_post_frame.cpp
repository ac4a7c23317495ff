// The post effects through whole frames: streaks and rays reach the output
// around the object.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/PostPlan.h"
#include "render/RenderFramePreview.h"
#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using test::FrameTest;
using test::kHostH;
using test::kHostW;

// Pixels empty in base that the effect lights.
int LitAround(const std::vector<uint8_t>& base, const std::vector<uint8_t>& effect) {
  int n = 0;
  for (size_t i = 3; i < base.size(); i += 4) n += base[i] == 0 && effect[i] > 2;
  return n;
}

TEST_F(FrameTest, GlintsAndRaysShowAroundTheObject) {
  PreviewSetup setup;
  setup.turnY = 0.5f;
  setup.turnX = -0.3f;
  RenderParams base = Params(setup);
  base.layers[0] = base.layers[1] = MakeLayer(1.0f, 0.95f, 0.9f, 1.0f, 0.05f);
  base.bloomAmt = 0.0f;
  base.exposure = 2.0f;
  // Stars and rays reach past the object: draw over the whole output.
  base.region[0] = base.region[1] = 0.0f;
  base.region[2] = base.region[3] = 1.0f;
  auto draw = [&](RenderParams p, std::vector<uint8_t>& px) {
    p.paramsHash = 0;
    p.paramsHash = HashRenderParams(p, kHostW, kHostH);
    ASSERT_TRUE(Draw(r, p, px));
  };
  std::vector<uint8_t> plain, glints, rays;
  draw(base, plain);

  RenderParams g = base;
  g.glintAmt = 2.0f;
  g.glintThreshold = 0.2f;
  g.glintLength = 0.3f;
  g.glintStyle = 5;  // long horizontal streaks
  draw(g, glints);
  EXPECT_GT(LitAround(plain, glints), 200) << test::SaveFailure("frame_glints", kHostW, kHostH,
                                                                 glints.data());

  RenderParams ry = base;
  ry.raysAmt = 1.0f;
  draw(ry, rays);
  EXPECT_GT(LitAround(plain, rays), kHostW * kHostH / 20)
      << test::SaveFailure("frame_rays", kHostW, kHostH, rays.data());
}

// A glowing object far brighter than any look makes: its bloom lights the
// output around it, and nothing past BloomReachPx of the object, which the
// region's margin is made from.
TEST_F(FrameTest, BloomEndsWithinItsReach) {
  PreviewSetup setup;
  setup.turnY = 0.3f;
  RenderParams p = Params(setup);
  for (LayerMat& l : p.layers) l.matC[0] = l.matC[1] = l.matC[2] = 200.0f;
  p.bloomAmt = 1.0f;
  p.bloomSize = 0.0f;  // 3 levels: the reach fits the small output
  p.exposure = 2.0f;
  p.model[0] *= 0.25f;  // a small object in the middle
  p.model[5] *= 0.25f;
  p.model[10] *= 0.25f;
  p.region[0] = p.region[1] = 0.0f;
  p.region[2] = p.region[3] = 1.0f;
  auto draw = [&](RenderParams q, std::vector<uint8_t>& px) {
    q.paramsHash = 0;
    q.paramsHash = HashRenderParams(q, kHostW, kHostH);
    ASSERT_TRUE(Draw(r, q, px));
  };
  // The object alone first, for its outline.
  RenderParams bare = p;
  bare.bloomAmt = 0.0f;
  std::vector<uint8_t> object, px;
  draw(bare, object);
  draw(p, px);
  int x0 = kHostW, x1 = -1, y0 = kHostH, y1 = -1;
  for (int y = 0; y < kHostH; ++y)
    for (int x = 0; x < kHostW; ++x)
      if (object[(size_t(y) * kHostW + x) * 4 + 3] > 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  ASSERT_GE(x1, 0) << test::SaveFailure("bloom_reach_object", kHostW, kHostH, object.data());
  const int reach = int(BloomReachPx(p.bloomSize));
  ASSERT_LT(x1 - x0 + 2 * reach, kHostW) << "the reach must fit the output";
  int lit = 0, beyond = 0;
  for (int y = 0; y < kHostH; ++y)
    for (int x = 0; x < kHostW; ++x) {
      const int dx = std::max({x0 - x, x - x1, 0}), dy = std::max({y0 - y, y - y1, 0});
      const uint8_t a = px[(size_t(y) * kHostW + x) * 4 + 3];
      if (dx > reach || dy > reach) beyond += a != 0;
      else if (dx > 2 || dy > 2) lit += a > 0;
    }
  EXPECT_GT(lit, 200) << test::SaveFailure("bloom_reach", kHostW, kHostH, px.data());
  EXPECT_EQ(beyond, 0) << test::SaveFailure("bloom_reach", kHostW, kHostH, px.data());
}

}  // namespace
}  // namespace dvk
