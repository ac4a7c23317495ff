// The render cache: still frames are rendered once and then shown, also to
// other renderers of the context with the same frame key.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/GpuMesh.h"
#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using test::FrameTest;

TEST_F(FrameTest, StillFrameIsRenderedOnceAndShownFromTheCache) {
  const RenderParams p = Params();
  std::vector<uint8_t> first, second, third;
  ASSERT_TRUE(Draw(r, p, first));
  EXPECT_EQ(r.counters.scenePasses, 1u);
  EXPECT_EQ(r.counters.composites, 1u);
  ASSERT_TRUE(Draw(r, p, second));
  EXPECT_EQ(r.counters.scenePasses, 1u) << "the same settings draw the scene once";
  // Both draws count an output pass, since a cached picture must still be put on the target.
  EXPECT_EQ(r.counters.outputPasses, 2u);
  EXPECT_EQ(first, second);

  // The cache holds the picture itself: garbage in the vertex buffer cannot show.
  std::vector<uint8_t> junk(plate->vertices.size() * sizeof(Vertex), 0x7f);
  // Overwrites the vertices on the GPU only. If the third draw used the mesh again, its picture
  // would differ from the first.
  glBindBuffer(GL_ARRAY_BUFFER, r.mesh->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(junk.size()), junk.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ASSERT_TRUE(Draw(r, p, third));
  EXPECT_EQ(r.counters.scenePasses, 1u);
  EXPECT_EQ(first, third);

  // Counts pixels with alpha 255. Without this check, three equally empty pictures would pass the
  // comparisons above.
  int covered = 0;
  for (size_t i = 3; i < first.size(); i += 4) covered += first[i] == 255;
  EXPECT_GT(covered, test::kHostW * test::kHostH / 10) << "the plate is on screen";
}

TEST_F(FrameTest, ChangingOneSettingRendersAgain) {
  RenderParams p = Params();
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(Draw(r, p, a));
  p.exposure = 2.0f;
  FinishPreviewParams(r.info, test::kHostW, test::kHostH, p);
  ASSERT_TRUE(Draw(r, p, b));
  // The pass count shows that the old picture was not reused, and the pixel comparison shows that
  // the new exposure reached the output.
  EXPECT_EQ(r.counters.scenePasses, 2u);
  EXPECT_NE(a, b);
}

TEST_F(FrameTest, AnimatingFramesAreAlwaysRendered) {
  RenderParams p = Params();
  p.animating = true;
  p.bgMode = 3;
  FinishPreviewParams(r.info, test::kHostW, test::kHostH, p);
  std::vector<uint8_t> px;
  // The parameters are the same for all three draws, so animating alone is what keeps the cached
  // picture from being reused.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Draw(r, p, px));
  EXPECT_EQ(r.counters.scenePasses, 3u);
  EXPECT_EQ(r.counters.outputPasses, 3u) << "over a background: through the cache";
  p.bgMode = 0;
  FinishPreviewParams(r.info, test::kHostW, test::kHostH, p);
  ASSERT_TRUE(Draw(r, p, px));
  EXPECT_EQ(r.counters.scenePasses, 4u);
  EXPECT_EQ(r.counters.outputPasses, 3u) << "transparent and animating: drawn directly";
}

// The first half shares a cached still. The second half starts with a picture drawn straight to
// the output, which leaves nothing to share, and checks that the other renderer's request moves
// the first one's next frame into its cache.
TEST_F(FrameTest, TwoRenderersWithTheSameSettingsShareOnePicture) {
  Renderer other;
  ASSERT_TRUE(other.InitGL());
  Upload(other);
  const RenderParams p = Params();
  std::vector<uint8_t> mine, theirs;
  ASSERT_TRUE(Draw(r, p, mine));
  ASSERT_TRUE(Draw(other, p, theirs));
  EXPECT_EQ(other.counters.scenePasses, 0u) << "the second shows the first's picture";
  EXPECT_EQ(other.counters.outputPasses, 1u);
  // Still 0 because this renderer has shown a picture but not rendered one.
  EXPECT_EQ(other.renderedKey, 0u);
  EXPECT_EQ(mine, theirs);

  // A renderer that drew its picture directly is asked to cache its next frames.
  RenderParams anim = Params();
  anim.animating = true;
  FinishPreviewParams(r.info, test::kHostW, test::kHostH, anim);
  ASSERT_TRUE(Draw(r, anim, mine));
  // Kept so that the last draw can be checked: the same frame key must turn up as the cache key
  // once the frame goes through the cache.
  const uint64_t directKey = r.renderedKey;
  EXPECT_NE(directKey, r.cacheKey) << "drawn directly, not cached";
  ASSERT_TRUE(Draw(other, anim, theirs));
  EXPECT_EQ(other.counters.scenePasses, 1u) << "nothing cached to share: renders itself";
  EXPECT_GE(r.lastSharedUse, 0.0);
  ASSERT_TRUE(Draw(r, anim, mine));
  EXPECT_EQ(r.cacheKey, directKey) << "held out of direct drawing for a while";
  // The fixture does not know this renderer, so the test releases its GL objects while the context
  // is still there.
  other.DeInitGL();
}

TEST_F(FrameTest, OversizedCacheIsReallocatedOnlyAfter240Frames) {
  r.EnsureCache(200, 100);
  EXPECT_EQ(r.cacheAllocW, 256);  // 200 + 25 rounded up to 32
  // 100 + 12 = 112, rounded up to 128.
  EXPECT_EQ(r.cacheAllocH, 128);
  const uint32_t tex = r.cacheTex;
  // Each call asks for far less than is allocated and only adds to the count. The texture name
  // stays the same until the 241st such call makes a smaller one.
  for (int i = 0; i < 240; ++i) r.EnsureCache(40, 20);
  EXPECT_EQ(r.cacheTex, tex);
  EXPECT_EQ(r.cacheShrink, 240);
  r.EnsureCache(40, 20);
  EXPECT_EQ(r.cacheAllocW, 64);  // 45 rounded up
  // 20 + 2 = 22, rounded up to 32.
  EXPECT_EQ(r.cacheAllocH, 32);
  EXPECT_EQ(r.cacheShrink, 0);
  r.EnsureCache(50, 25);
  EXPECT_EQ(r.cacheAllocW, 64) << "within the allocation: kept";
}

}  // namespace
}  // namespace dvk

namespace dvk {
namespace {

TEST_F(FrameTest, InputDependentFramesWaitForAStillInput) {
  RenderParams p = Params();
  p.inputDependent = true;
  FinishPreviewParams(r.info, test::kHostW, test::kHostH, p);
  std::vector<uint8_t> px;
  // Set by hand to put the renderer one read-back short of the three that count as a still input.
  r.stableCount = 2;
  ASSERT_TRUE(Draw(r, p, px));
  ASSERT_TRUE(Draw(r, p, px));
  EXPECT_EQ(r.counters.scenePasses, 2u) << "the input may still be changing";
  r.stableCount = 3;
  ASSERT_TRUE(Draw(r, p, px));
  // The picture shown is the one from the second draw, made while the count was still 2: the key
  // has not changed, so it may be used as soon as the input counts as still.
  EXPECT_EQ(r.counters.scenePasses, 2u) << "three unchanged read-backs: reused";
  // Reusing its own picture does not need an entry in byKey, which is where other renderers would
  // find it.
  EXPECT_TRUE(r.shared->byKey.empty()) << "pictures of an input are never shared";
}

}  // namespace
}  // namespace dvk
