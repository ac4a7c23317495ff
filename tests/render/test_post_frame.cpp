// The post effects through whole frames: streaks and rays reach the output
// around the object.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace dvk
