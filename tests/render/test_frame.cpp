// Frame rendering: render size, frame key, region crop, background modes,
// premultiplied output, the flat cap without bevel and the float guard.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/RenderFrame.h"
#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using test::FrameTest;
using test::kHostH;
using test::kHostW;

// One row: region as x0, y0, x1, y1 in fractions of the output, the output size and quality, then
// the expected render size.
struct SizeCase {
  float region[4];
  int32_t vw, vh, quality;
  int32_t rw, rh;
};

TEST(RenderSize, CappedByQualityAndNeverBelowSixteen) {
  // Both sides shrink by the same factor: 3840 by 2160 at quality 0 is divided by 3 to fit 1280 by
  // 720. A half-size region of 1920 by 1080 is 960 by 540 and already fits. The tiny region would
  // be about 4 by 2 pixels and is raised to 16 by 16. In the NaN row, ordered comparisons with NaN
  // are false, so a check that only looks for bad order would let it through.
  const SizeCase cases[] = {
      {{0, 0, 1, 1}, 3840, 2160, 0, 1280, 720},
      {{0, 0, 1, 1}, 3840, 2160, 3, 3840, 2160},
      {{0, 0, 1, 1}, 1920, 1080, 1, 1920, 1080},
      {{0, 0, 1, 1}, 1920, 1080, 9, 1920, 1080},        // quality clamped to 3
      {{0.25f, 0.25f, 0.75f, 0.75f}, 1920, 1080, 0, 960, 540},
      {{0.5f, 0.5f, 0.502f, 0.502f}, 1920, 1080, 1, 16, 16},  // tiny region
      {{0.5f, 0.5f, 0.5005f, 0.9f}, 1920, 1080, 1, 1920, 1080},  // too narrow: whole output
      {{0.2f, 0.1f, 0.1f, 0.9f}, 1000, 1000, 1, 1000, 1000},   // inverted: whole output
      {{0, 0, 1, 1}, 0, 0, 1, 16, 16},
      {{NAN, 0, 1, 1}, 640, 360, 1, 640, 360},
  };
  for (const SizeCase& c : cases) {
    const RenderSize s = ComputeRenderSize(c.region, c.vw, c.vh, c.quality);
    EXPECT_EQ(s.rw, c.rw) << c.vw << "x" << c.vh << " q" << c.quality << " x0 " << c.region[0];
    EXPECT_EQ(s.rh, c.rh) << c.vw << "x" << c.vh << " q" << c.quality << " x0 " << c.region[0];
  }
}

TEST(RenderSize, FrameKeyChangesWithEveryInputAndIsNeverZero) {
  // The calls below change one argument at a time by 1, so an input left out of the key would give
  // the same value and fail.
  const uint64_t base = FrameKey(0, 640, 360, 0x1234, 0x5678);
  EXPECT_NE(base, FrameKey(1, 640, 360, 0x1234, 0x5678));
  EXPECT_NE(base, FrameKey(0, 641, 360, 0x1234, 0x5678));
  EXPECT_NE(base, FrameKey(0, 640, 361, 0x1234, 0x5678));
  EXPECT_NE(base, FrameKey(0, 640, 360, 0x1235, 0x5678));
  EXPECT_NE(base, FrameKey(0, 640, 360, 0x1234, 0x5679));
  // Inputs that cancel to 0 give 1.
  const uint64_t zeroed = FrameKey(0, 0, 0, 0xC2B2AE3D27D4EB4Full, 0);
  EXPECT_EQ(zeroed, 1u);
}

TEST(RenderSize, CroppedProjectionMapsTheRegionOntoTheTarget) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // In x the region spans NDC -0.5..0.5, which needs a scale of 2 and no shift; in y it spans
  // 0..1, which needs a scale of 2 and a shift of -1. The two axes differ so that a mix-up of them
  // shows.
  const float lo[2] = {0.25f, 0.5f}, hi[2] = {0.75f, 1.0f};
  float m[16];
  CropViewProj(identity, lo, hi, m);
  // Output uv lo maps to NDC -1, hi to +1 (w = 1).
  const float corners[2][2] = {{lo[0] * 2 - 1, lo[1] * 2 - 1}, {hi[0] * 2 - 1, hi[1] * 2 - 1}};
  for (int k = 0; k < 2; ++k) {
    // The matrix is column-major: m[0] and m[5] scale, m[12] and m[13] shift. With an identity
    // input these are the terms that place a point in x and y.
    const float x = m[0] * corners[k][0] + m[12], y = m[5] * corners[k][1] + m[13];
    EXPECT_NEAR(x, k ? 1.0f : -1.0f, 1e-6f);
    EXPECT_NEAR(y, k ? 1.0f : -1.0f, 1e-6f);
  }
}

// Reads a channel of a full host frame. Row 0 is the bottom row, as GL returns it, and nothing
// checks the range. The stride is kHostW, so it does not fit pictures of another width.
uint8_t At(const std::vector<uint8_t>& px, int x, int y, int c) {
  return px[(size_t(y) * kHostW + x) * 4 + c];
}

TEST_F(FrameTest, BackgroundModes) {
  const std::vector<uint8_t> teal(size_t(8) * 8 * 4, 0);
  std::vector<uint8_t> inputPx = teal;
  // Fills the input with an opaque colour whose red is 0 and whose green and blue differ, so it
  // can be told from black, from empty and from a channel swap.
  for (size_t i = 0; i < inputPx.size(); i += 4) {
    inputPx[i + 1] = 128;
    inputPx[i + 2] = 160;
    inputPx[i + 3] = 255;
  }
  const uint32_t inputTex = test::MakeRgbaTexture(8, 8, inputPx);
  HostInput input;
  input.texture = inputTex;
  input.width = input.height = 8;

  // Mode 1 appears with and without an input picture: without one the corner has to stay
  // transparent, as in mode 0.
  struct Case {
    int32_t mode;
    bool withInput;
    uint8_t corner[4];  // expected outside the object; 1 = any non-zero
  };
  const Case cases[] = {
      {0, false, {0, 0, 0, 0}},     {1, true, {0, 128, 160, 255}}, {1, false, {0, 0, 0, 0}},
      {2, false, {1, 1, 1, 255}},   {3, false, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    PreviewSetup setup;
    setup.bgMode = c.mode;
    const RenderParams p = Params(setup);
    std::vector<uint8_t> px;
    ASSERT_TRUE(Draw(r, p, px, c.withInput ? input : HostInput()));
    const std::string name = "background_mode_" + std::to_string(c.mode);
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      const uint8_t got = At(px, 1, 1, k);
      // An expected 1 is a marker and not a value: it accepts anything above 0, which suits a
      // background whose exact colour is not fixed here. All other numbers must match exactly.
      ok = ok && (c.corner[k] == 1 ? got > 0 : got == c.corner[k]);
    }
    // The object itself is opaque in the middle in every mode.
    ok = ok && At(px, kHostW / 2, kHostH / 2, 3) == 255;
    // The checks are gathered in ok, so a bad frame is reported and saved once and not per
    // channel.
    if (!ok) ADD_FAILURE() << name << " -> " << test::SaveFailure(name, kHostW, kHostH, px.data());
    // A single corner pixel could be right by chance, so for the modes that paint their own
    // background the alpha of the whole frame is counted.
    if (c.mode >= 2) {
      int opaque = 0;
      for (size_t i = 3; i < px.size(); i += 4) opaque += px[i] == 255;
      EXPECT_EQ(opaque, kHostW * kHostH) << name << " covers the whole viewport";
    }
  }
  glDeleteTextures(1, &inputTex);
}

TEST_F(FrameTest, TransparentFramesArePremultipliedAndEmptyOutsideTheObject) {
  PreviewSetup setup;
  // Turning the object gives slanted edges, which cross pixels part way and so produce the partial
  // coverage counted below.
  setup.turnY = 0.5f;
  setup.turnX = -0.3f;
  RenderParams p = Params(setup);
  p.layers[0] = MakeLayer(1.0f, 0.9f, 0.2f, 1.0f, 0.1f);  // bright metal: clipped highlights
  p.exposure = 4.0f;
  // Called after the direct edits to p, so that anything it works out from the parameters uses the
  // final values.
  FinishPreviewParams(r.info, kHostW, kHostH, p);
  std::vector<uint8_t> px;
  ASSERT_TRUE(Draw(r, p, px));
  int bad = 0, empty = 0, partial = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    // In premultiplied colour no channel may exceed alpha: 200 with alpha 128 counts as bad.
    // Overexposed highlights on edge pixels are where this would break first.
    bad += px[i] > px[i + 3] || px[i + 1] > px[i + 3] || px[i + 2] > px[i + 3];
    if (px[i + 3] == 0) {
      ++empty;
      bad += px[i] || px[i + 1] || px[i + 2];
    }
    partial += px[i + 3] > 0 && px[i + 3] < 255;
  }
  // gtest evaluates the message only when the check fails, so a passing run saves no picture.
  EXPECT_EQ(bad, 0) << test::SaveFailure("premultiplied", kHostW, kHostH, px.data());
  EXPECT_GT(empty, kHostW * kHostH / 4) << "around the object the output stays transparent";
  EXPECT_GT(partial, 0) << "anti-aliased edges carry partial coverage";
  for (int x = 0; x < kHostW; ++x) {
    EXPECT_EQ(At(px, x, 0, 3), 0) << "bottom row x " << x;
    EXPECT_EQ(At(px, x, kHostH - 1, 3), 0) << "top row x " << x;
  }

  // Bloom and edge glow show around the object, still premultiplied.
  setup.bloom = 1.0f;
  setup.glow = 1.0f;
  // Rebuilding from setup replaces the edits made to p above, so the layer and the exposure are
  // set again. The two frames then differ only in bloom and glow.
  p = Params(setup);
  p.layers[0] = MakeLayer(1.0f, 0.9f, 0.2f, 1.0f, 0.1f);
  p.exposure = 4.0f;
  FinishPreviewParams(r.info, kHostW, kHostH, p);
  std::vector<uint8_t> glowing;
  ASSERT_TRUE(Draw(r, p, glowing));
  int badGlow = 0, halo = 0;
  for (size_t i = 0; i < glowing.size(); i += 4) {
    badGlow += glowing[i] > glowing[i + 3] || glowing[i + 1] > glowing[i + 3] ||
               glowing[i + 2] > glowing[i + 3];
    // Counts pixels that were empty in the first frame and are covered now, which is light outside
    // the object and not a brighter object.
    halo += px[i + 3] == 0 && glowing[i + 3] > 0;
  }
  EXPECT_EQ(badGlow, 0) << test::SaveFailure("premultiplied_glow", kHostW, kHostH, glowing.data());
  EXPECT_GT(halo, 0) << "the glow reaches past the object";
}

TEST_F(FrameTest, ZeroBevelWidthGivesAFlatEvenlyShadedCap) {
  PreviewSetup setup;
  setup.bevel = 0.0f;
  setup.bgMode = 3;
  layer = MakeLayer(0.5f, 0.5f, 0.5f, 0.0f, 1.0f);
  const RenderParams flat = Params(setup);
  std::vector<uint8_t> px;
  ASSERT_TRUE(Draw(r, flat, px));
  // The plate covers about 0.62 of the height around the centre; sample its inner 80 %.
  const int half = int(0.62f * kHostH * 0.5f * 0.8f);
  // Start at the opposite ends, so the first pixel sets both.
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int y = kHostH / 2 - half; y <= kHostH / 2 + half; ++y)
    for (int x = kHostW / 2 - half; x <= kHostW / 2 + half; ++x)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min<int>(lo[c], At(px, x, y, c));
        hi[c] = std::max<int>(hi[c], At(px, x, y, c));
      }
  for (int c = 0; c < 3; ++c) {
    // A black cap would also be perfectly even, so the darkest pixel has to be clearly lit before
    // the spread of at most 3 steps means anything.
    EXPECT_GT(lo[c], 20) << "lit";
    EXPECT_LE(hi[c] - lo[c], 3) << "channel " << c << " varies across the flat cap "
                                << test::SaveFailure("flat_cap", kHostW, kHostH, px.data());
  }
  // With a bevel the rim of the same area shades differently.
  setup.bevel = 1.0f;
  std::vector<uint8_t> bevelled;
  ASSERT_TRUE(Draw(r, Params(setup), bevelled));
  int rimDiff = 0;
  // Looks three rows above the sampled square, nearer the edge where the bevel bends the surface.
  // The flat frame is the baseline, and the largest green difference along the row must exceed 10.
  for (int x = kHostW / 2 - half; x <= kHostW / 2 + half; ++x)
    rimDiff = std::max(rimDiff, std::abs(int(At(bevelled, x, kHostH / 2 + half + 3, 1)) -
                                         int(At(px, x, kHostH / 2 + half + 3, 1))));
  EXPECT_GT(rimDiff, 10);
}

// Settings far outside their ranges must not put NaN or infinity into the
// float scene target, where bloom would spread it.
TEST_F(FrameTest, NoNaNReachesTheSceneTargetUnderExtremeSettings) {
  // A plain function pointer is enough because the lambdas below capture nothing. Each one edits
  // finished parameters, so the values do not pass through PreviewSetup.
  struct Extreme {
    const char* name;
    void (*apply)(RenderParams&);
  };
  const Extreme cases[] = {
      {"huge lights", [](RenderParams& p) {
         p.envIntensity = 1e30f;
         for (float& v : p.keyColor) v = 1e30f;
         // Close to the largest float, about 3.4e38: multiplying by 2 already gives infinity, and
         // infinity times 0 or minus infinity gives NaN. The 1e30 values get there when two of
         // them are multiplied.
         for (float& v : p.rimColor) v = 3e38f;
       }},
      {"mirror metal", [](RenderParams& p) {
         for (LayerMat& l : p.layers) {
           l.matA[0] = 1.0f;
           l.matA[1] = 0.0f;
           l.matA[2] = 1.0f;
           l.matA[3] = 1.0f;
         }
       }},
      {"glass ior 0", [](RenderParams& p) {
         for (LayerMat& l : p.layers) {
           l.matB[3] = 1.0f;
           l.matE[0] = 1.0f;
           l.matE[1] = 1.0f;
           // Zero is the worst case for a ratio: dividing by it gives infinity, or NaN if the
           // other term is 0 as well.
           l.matE[3] = 0.0f;
           l.albedo[0] = l.albedo[1] = l.albedo[2] = 0.0f;
         }
       }},
      {"ior below 1, flakes, patterns", [](RenderParams& p) {
         for (int i = 0; i < 3; ++i) {
           LayerMat& l = p.layers[i];
           l.matE[3] = 0.5f;
           l.matE[2] = 1.0f;
           // Gives the three layers different values, 10, 12 and 14, so one frame covers three
           // settings. The loop runs by index for this reason.
           l.matB[0] = float(10 + i * 2);
           l.matB[1] = 1e6f;
           l.matB[2] = 1e3f;
         }
       }},
      {"degenerate object", [](RenderParams& p) {
         // Sizes that are normally divided by or normalised are set to 0 here, with huge or tiny
         // values beside them.
         p.objScale = 0.0f;
         p.bevelW = 1e6f;
         p.depth = 0.0f;
         p.liftAxis[2] = 1e6f;
         p.sweepWidth = 0.0f;
         p.shine[3] = 1e-30f;
         for (float& v : p.sweepColor) v = 1e30f;
       }},
      {"huge emission", [](RenderParams& p) {
         for (LayerMat& l : p.layers) l.matC[0] = l.matC[1] = l.matC[2] = 3e38f;
         p.exposure = 1e30f;
       }},
  };
  for (const Extreme& e : cases) {
    // Starts from fresh parameters, so one extreme does not carry over into the next.
    RenderParams p = Params();
    e.apply(p);
    FinishPreviewParams(r.info, kHostW, kHostH, p);
    std::vector<uint8_t> px;
    ASSERT_TRUE(Draw(r, p, px)) << e.name;
    // Looked up after the draw, because the size used for the buffer must be that of the targets
    // this frame was rendered into.
    const Targets& t = r.shared->targets;
    std::vector<float> scene(size_t(t.w) * t.h * 4);
    // The float target is read and not the host frame: an 8-bit output cannot hold NaN or
    // infinity, so the damage would be invisible there.
    glBindTexture(GL_TEXTURE_2D, t.resolveTex);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, scene.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    int nonFinite = 0;
    for (float v : scene) nonFinite += !std::isfinite(v);
    EXPECT_EQ(nonFinite, 0) << e.name;
  }
}

// The frame draws only inside the host's viewport and leaves the fixed state.
TEST_F(FrameTest, DrawsInsideTheViewportAndRestoresTheState) {
  // Smaller than the host frame and away from its origin: columns 20 to 119 and rows 10 to 69. A
  // pass that assumed 0, 0 or the full size would touch pixels outside.
  const int32_t vp[4] = {20, 10, 100, 60};
  glBindFramebuffer(GL_FRAMEBUFFER, host.fbo);
  // The clear happens once, before all four frames, so a pixel spoiled by any of them stays
  // spoiled and is counted in the later ones too.
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Covers two background modes, both still and animating, since these take different ways to the
  // screen and each has its own state to put back.
  for (int32_t mode : {0, 3}) {
    for (bool animating : {false, true}) {
      RenderParams p;
      PreviewSetup setup;
      setup.bgMode = mode;
      MakePreviewParams(r.info, vp[2], vp[3], setup, layer, p);
      p.animating = animating;  // with mode 0: drawn directly
      FinishPreviewParams(r.info, vp[2], vp[3], p);
      ASSERT_TRUE(r.Render(p, HostInput(), host.fbo, vp));
      // Start at -1, which GL would not return here, so a query that wrote nothing could not pass
      // for a restored 0.
      GLint program = -1, fbo = -1, vao = -1, active = -1, view[4];
      glGetIntegerv(GL_CURRENT_PROGRAM, &program);
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
      glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
      glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
      glGetIntegerv(GL_VIEWPORT, view);
      EXPECT_EQ(program, 0);
      EXPECT_EQ(GLuint(fbo), host.fbo);
      EXPECT_EQ(vao, 0);
      EXPECT_EQ(active, GL_TEXTURE0);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(view[i], vp[i]);
      EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
      EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
      EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
      // Asking about a unit makes it active, so the active unit was read first, and unit 0 is made
      // active again after the loop.
      for (int unit = 0; unit < 9; ++unit) {
        GLint tex = -1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
        EXPECT_EQ(tex, 0) << "unit " << unit;
      }
      glActiveTexture(GL_TEXTURE0);
      const std::vector<uint8_t> px = host.Read();
      int outside = 0, green = 0;
      for (int y = 0; y < kHostH; ++y)
        for (int x = 0; x < kHostW; ++x) {
          // Skips the viewport, upper bounds excluded, so x = 119 is inside and x = 120 is
          // outside. Everything else must still be the clear colour.
          if (x >= vp[0] && x < vp[0] + vp[2] && y >= vp[1] && y < vp[1] + vp[3]) continue;
          ++outside;
          green += At(px, x, y, 0) == 0 && At(px, x, y, 1) == 255 && At(px, x, y, 3) == 255;
        }
      EXPECT_EQ(green, outside) << "mode " << mode << (animating ? " animating" : " still");
    }
  }
}

// Drawn directly, rendered into the cache and shown from it: the host's
// scissor box is the same afterwards.
TEST_F(FrameTest, DrawnFramesKeepTheHostScissorBox) {
  const int32_t vp[4] = {20, 10, 100, 60};
  for (int32_t mode : {0, 3}) {
    // The order matters: the two still frames have the same parameters, so the second one can be
    // served from what the first one stored.
    for (bool animating : {true, false, false}) {
      RenderParams p;
      PreviewSetup setup;
      setup.bgMode = mode;
      MakePreviewParams(r.info, vp[2], vp[3], setup, layer, p);
      p.animating = animating;
      FinishPreviewParams(r.info, vp[2], vp[3], p);
      // Set again before every frame. Four different numbers make swapped or partly restored
      // values visible. The box is separate from the scissor switch, so it must survive even
      // though the test is off afterwards.
      glScissor(7, 9, 11, 13);
      ASSERT_TRUE(r.Render(p, HostInput(), host.fbo, vp));
      GLint box[4] = {};
      glGetIntegerv(GL_SCISSOR_BOX, box);
      const GLint want[4] = {7, 9, 11, 13};
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box[i], want[i]) << "mode " << mode << (animating ? " animating" : " still");
      EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
  }
}

TEST_F(FrameTest, NoDrawableMeshMeansNothingDrawn) {
  // A second renderer that gets GL state but no mesh; the fixture's own renderer is left alone.
  Renderer empty;
  ASSERT_TRUE(empty.InitGL());
  std::vector<uint8_t> px;
  EXPECT_FALSE(Draw(empty, Params(), px));
  GLint program = -1, fbo = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  // A frame that draws nothing must still leave no program bound and the host framebuffer current,
  // just like a drawn one.
  EXPECT_EQ(program, 0);
  EXPECT_EQ(GLuint(fbo), host.fbo);
  // The test made this renderer itself, so it also has to release it while the context still
  // exists.
  empty.DeInitGL();
}

}  // namespace
}  // namespace dvk
