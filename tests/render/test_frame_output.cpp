// Frames shown from the render cache: the kept output picture is copied only
// while everything the output pass reads is unchanged, and the copy is the
// exact picture the pass draws.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using test::FrameTest;
using test::kHostH;
using test::kHostW;

// The pixels of a block in the bottom-left corner, outside the plate.
std::vector<uint8_t> Corner(const std::vector<uint8_t>& px) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 4; ++k) out.push_back(px[(size_t(y) * kHostW + x) * 4 + k]);
  return out;
}

// The pixels inside a viewport.
std::vector<uint8_t> Inside(const std::vector<uint8_t>& px, const int32_t vp[4]) {
  std::vector<uint8_t> out;
  for (int y = vp[1]; y < vp[1] + vp[3]; ++y)
    for (int x = vp[0]; x < vp[0] + vp[2]; ++x)
      for (int k = 0; k < 4; ++k) out.push_back(px[(size_t(y) * kHostW + x) * 4 + k]);
  return out;
}

TEST_F(FrameTest, CachedFramesRepeatThePictureOfTheOutputPassExactly) {
  for (int32_t mode : {0, 2, 3}) {
    Renderer fresh;
    ASSERT_TRUE(fresh.InitGL());
    Upload(fresh);
    PreviewSetup setup;
    setup.bgMode = mode;
    setup.envIndex = 4;  // a key of its own, so nothing is shared between modes
    const RenderParams p = Params(setup);
    std::vector<uint8_t> drawn, made, copied;
    ASSERT_TRUE(Draw(fresh, p, drawn));    // rendered, output pass into the host
    ASSERT_TRUE(Draw(fresh, p, made));     // cached, output picture made and copied
    ASSERT_TRUE(Draw(fresh, p, copied));   // cached, copied
    EXPECT_EQ(fresh.counters.scenePasses, 1u);
    EXPECT_EQ(drawn, made) << "mode " << mode;
    EXPECT_EQ(drawn, copied) << "mode " << mode;
    fresh.DeInitGL();
  }
}

// Each input of the output pass changed alone, the frame key kept: the
// background follows at once, stays, and changing back restores the picture.
TEST_F(FrameTest, EveryOutputInputChangesTheCachedPicture) {
  struct Case {
    const char* name;
    std::function<void(RenderParams&)> change;
  };
  const Case cases[] = {
      {"envRot", [](RenderParams& p) { p.envRot += 1.3f; }},
      {"envTint", [](RenderParams& p) { p.envTint[1] *= 0.3f; }},
      {"envIntensity", [](RenderParams& p) { p.envIntensity *= 3.0f; }},
      {"viewRotInv", [](RenderParams& p) { std::swap(p.viewRotInv[0], p.viewRotInv[2]); }},
      {"tanHalf", [](RenderParams& p) { p.tanHalf[1] *= 2.0f; }},
      {"lensShift", [](RenderParams& p) { p.lensShift[0] += 0.5f; }},
      {"bgMode", [](RenderParams& p) { p.bgMode = 3; }},
  };
  PreviewSetup setup;
  setup.bgMode = 2;
  const RenderParams base = Params(setup);
  std::vector<uint8_t> before, after, again, back, reference;
  ASSERT_TRUE(Draw(r, base, before));
  ASSERT_TRUE(Draw(r, base, before));
  ASSERT_TRUE(Draw(r, base, before));
  for (const Case& c : cases) {
    RenderParams p = base;
    c.change(p);
    ASSERT_TRUE(Draw(r, p, after));
    ASSERT_TRUE(Draw(r, p, again));
    EXPECT_EQ(r.counters.scenePasses, 1u) << c.name << ": the scene is still the cached one";
    EXPECT_NE(Corner(before), Corner(after)) << c.name;
    EXPECT_EQ(after, again) << c.name;

    // The background alone is what a frame drawn anew with these settings shows.
    RenderParams animated = p;
    animated.animating = true;
    Renderer other;
    ASSERT_TRUE(other.InitGL());
    Upload(other);
    ASSERT_TRUE(Draw(other, animated, reference));
    other.DeInitGL();
    EXPECT_EQ(Corner(after), Corner(reference)) << c.name;

    ASSERT_TRUE(Draw(r, base, back));
    EXPECT_EQ(back, before) << c.name;
  }
}

TEST_F(FrameTest, ASharedPictureThatIsRenderedAgainIsNotShownStale) {
  PreviewSetup setup;
  setup.bgMode = 2;
  RenderParams p = Params(setup);
  Renderer second;
  ASSERT_TRUE(second.InitGL());
  Upload(second);
  std::vector<uint8_t> first, shared, sharedAgain, changed, later;
  ASSERT_TRUE(Draw(r, p, first));
  ASSERT_TRUE(Draw(second, p, shared));
  ASSERT_TRUE(Draw(second, p, sharedAgain));
  EXPECT_EQ(second.counters.scenePasses, 0u) << "the picture of r is shown";
  EXPECT_EQ(shared, first);

  RenderParams q = p;
  q.exposure = 2.0f;
  FinishPreviewParams(r.info, kHostW, kHostH, q);
  ASSERT_TRUE(Draw(r, q, changed));
  ASSERT_NE(changed, first);
  ASSERT_TRUE(Draw(second, p, later));
  EXPECT_EQ(later, first) << "second still shows the picture of its own settings";
  second.DeInitGL();
}

TEST_F(FrameTest, AStillFrameOverTheHostPictureFollowsItsContents) {
  std::vector<uint8_t> inputPx(size_t(8) * 8 * 4, 255);
  const uint32_t inputTex = test::MakeRgbaTexture(8, 8, inputPx);
  HostInput input;
  input.texture = inputTex;
  input.width = input.height = 8;
  PreviewSetup setup;
  setup.bgMode = 1;
  const RenderParams p = Params(setup);
  std::vector<uint8_t> white, stillWhite, red;
  ASSERT_TRUE(Draw(r, p, white, input));
  ASSERT_TRUE(Draw(r, p, stillWhite, input));
  EXPECT_EQ(white, stillWhite);
  for (size_t i = 0; i < inputPx.size(); i += 4) inputPx[i + 1] = inputPx[i + 2] = 0;
  glBindTexture(GL_TEXTURE_2D, inputTex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, inputPx.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_TRUE(Draw(r, p, red, input));
  EXPECT_EQ(r.counters.scenePasses, 1u);
  EXPECT_EQ(red[1], 0) << "the corner shows the new host picture";
  EXPECT_EQ(red[0], 255);
  glDeleteTextures(1, &inputTex);
}

// Over the host picture nothing is kept: a cached frame is the full pass over
// the current picture, for any picture and region.
TEST_F(FrameTest, CachedFramesOverTheHostPictureMatchTheFullPass) {
  std::vector<uint8_t> inputPx(size_t(kHostW) * kHostH * 4);
  for (size_t i = 0; i < inputPx.size(); ++i) inputPx[i] = uint8_t(i * 7 / 5 + i / 640);
  const uint32_t inputTex = test::MakeRgbaTexture(kHostW, kHostH, inputPx);
  HostInput input;
  input.texture = inputTex;
  input.width = kHostW;
  input.height = kHostH;
  const float regions[2][4] = {{0, 0, 1, 1}, {0.1f, 0.2f, 0.8f, 0.9f}};
  for (const float* region : regions) {
    Renderer fresh;
    ASSERT_TRUE(fresh.InitGL());
    Upload(fresh);
    PreviewSetup setup;
    setup.bgMode = 1;
    RenderParams p = Params(setup);
    std::copy(region, region + 4, p.region);
    p.exposure = 1.5f;
    FinishPreviewParams(fresh.info, kHostW, kHostH, p);
    RenderParams other = p;
    other.exposure = 1.7f;
    FinishPreviewParams(fresh.info, kHostW, kHostH, other);

    std::vector<uint8_t> drawn, split, splitNew, drawnNew, scratch;
    ASSERT_TRUE(Draw(fresh, p, drawn, input));
    ASSERT_TRUE(Draw(fresh, p, split, input));
    EXPECT_EQ(drawn, split) << "region " << region[0];

    for (uint8_t& v : inputPx) v = uint8_t(255 - v);
    glBindTexture(GL_TEXTURE_2D, inputTex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kHostW, kHostH, GL_RGBA, GL_UNSIGNED_BYTE,
                    inputPx.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(Draw(fresh, p, splitNew, input));
    EXPECT_NE(splitNew, split);
    ASSERT_TRUE(Draw(fresh, other, scratch, input));
    ASSERT_TRUE(Draw(fresh, p, drawnNew, input));  // rendered again, so a full pass
    EXPECT_EQ(fresh.counters.scenePasses, 3u);
    EXPECT_EQ(drawnNew, splitNew) << "region " << region[0];
    fresh.DeInitGL();
  }
  glDeleteTextures(1, &inputTex);
}

TEST_F(FrameTest, ACachedFrameMovedInTheFramebufferIsTheOneDrawnThere) {
  PreviewSetup setup;
  setup.bgMode = 2;
  const RenderParams p = Params(setup);
  const int32_t w = kHostW - 20, h = kHostH - 10;
  const int32_t moved[4] = {20, 10, w, h}, corner[4] = {0, 0, w, h};
  // The whole framebuffer after a frame in the viewport vp.
  auto frame = [&](const int32_t vp[4]) {
    std::copy(vp, vp + 4, host.viewport);
    std::vector<uint8_t> px;
    EXPECT_TRUE(Draw(r, p, px));
    return test::ReadRgba(host.fbo, kHostW, kHostH);
  };
  const std::vector<uint8_t> drawn = frame(moved);  // rendered: the pass itself
  const std::vector<uint8_t> copied = frame(moved);
  EXPECT_EQ(Inside(drawn, moved), Inside(copied, moved));
  const std::vector<uint8_t> elsewhere = frame(corner);
  const std::vector<uint8_t> elsewhereCopied = frame(corner);
  EXPECT_EQ(Inside(elsewhere, corner), Inside(elsewhereCopied, corner));
  const std::vector<uint8_t> back = frame(moved);
  EXPECT_EQ(r.counters.scenePasses, 1u);
  EXPECT_EQ(Inside(drawn, moved), Inside(back, moved))
      << "the picture drawn at the other place does not stay";
}

}  // namespace
}  // namespace dvk
