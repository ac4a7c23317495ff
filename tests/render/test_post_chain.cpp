// The post-effect chain driven directly on a float scene with one bright dot.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/Composite.h"
#include "render/PostChain.h"
#include "render/PostPlan.h"
#include "render/PostStages.h"
#include "render/Renderer.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

constexpr float kPi = 3.14159265358979f;

// The scene texture is larger than the picture in its corner, as the frame's
// grow-only targets are; the dot sits on a level-0 texel centre.
constexpr int kSceneW = 256, kSceneH = 160;
// Level 0 of the chain is half this size and level 1 a quarter: the picture point (121, 69) lies
// at (60.5, 34.5) in level 0 and at (30.25, 17.25) in level 1.
constexpr int kRw = 240, kRh = 136;

// A CPU copy of a float texture, four floats per texel, rows in GL order. At and Max do not check
// their coordinates; MaxAt clamps its own.
struct Image {
  int width = 0, height = 0;
  std::vector<float> rgba;
  const float* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  float Max(int x, int y) const {
    const float* p = At(x, y);
    return std::max({p[0], p[1], p[2]});
  }
  // Bilinear brightness at a point in texel units (texel centres at i + 0.5).
  float MaxAt(float x, float y) const {
    x -= 0.5f;
    y -= 0.5f;
    // The upper limit is width - 2 so that the neighbour at x0 + 1 exists, which needs an image at
    // least 2 texels wide and high. A point at x = 30.25 becomes 29.75 and mixes texel 29 by a
    // quarter with texel 30 by three quarters.
    const int x0 = std::clamp(int(std::floor(x)), 0, width - 2);
    const int y0 = std::clamp(int(std::floor(y)), 0, height - 2);
    // Clamping the weights gives points beyond the border the edge texel's value instead of an
    // extrapolated one.
    const float fx = std::clamp(x - x0, 0.0f, 1.0f), fy = std::clamp(y - y0, 0.0f, 1.0f);
    return (Max(x0, y0) * (1 - fx) + Max(x0 + 1, y0) * fx) * (1 - fy) +
           (Max(x0, y0 + 1) * (1 - fx) + Max(x0 + 1, y0 + 1) * fx) * fy;
  }
};

// Reads the whole texture, which can be larger than the part the chain draws to; callers limit
// themselves to the plan's sizes where that matters.
Image ReadImage(uint32_t tex) {
  Image im;
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &im.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &im.height);
  im.rgba.resize(size_t(im.width) * im.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, im.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return im;
}

// An 8-bit look at a float buffer, for failure pictures.
std::string SaveImage(const std::string& name, const Image& im) {
  std::vector<unsigned char> px(im.rgba.size());
  for (size_t i = 0; i < px.size(); ++i) {
    // v / (1 + v) squeezes unbounded brightness into 0 to 1: 1 becomes 0.5 and 40 becomes 0.976.
    // Alpha is forced to opaque so that dim glow stays visible in the file.
    const float v = (i % 4 == 3) ? 1.0f : im.rgba[i] / (1.0f + im.rgba[i]);
    px[i] = static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return test::SaveFailure(name, im.width, im.height, px.data());
}

// Tests paint into scene with AddDot or directly, then call Run, which uploads the scene, makes
// the plan and runs the chain. The result names textures held in shared->post, so read them back
// before the next Run, which may overwrite or remake them.
class PostChainTest : public test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(renderer.InitGL());
    // Borrowed from the renderer, so it must not be used after DeInitGL.
    shared = renderer.shared;
    scene.assign(size_t(kSceneW) * kSceneH * 4, 0.0f);
  }
  void TearDown() override {
    // The scene texture belongs to the test, not to the renderer, and has to go while the context
    // still exists.
    if (sceneTex) glDeleteTextures(1, &sceneTex);
    renderer.DeInitGL();
    GlTest::TearDown();
  }

  // A 2 x 2 dot of brightness v centred on the point (cx, cy) of the picture
  // (both odd, so the dot is centred on a level-0 texel).
  void AddDot(int cx, int cy, float v) {
    // The point is the corner shared by four texels: (121, 69) fills columns 120 and 121 of rows
    // 68 and 69, which together make up texel (60, 34) of level 0.
    for (int y = cy - 1; y <= cy; ++y)
      for (int x = cx - 1; x <= cx; ++x) {
        float* p = &scene[(size_t(y) * kSceneW + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 1.0f;
      }
  }

  void Upload() {
    if (!sceneTex) glGenTextures(1, &sceneTex);
    glBindTexture(GL_TEXTURE_2D, sceneTex);
    // The storage is specified anew on each call, so changes to scene between two runs reach the
    // GPU under the same texture name.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, kSceneW, kSceneH, 0, GL_RGBA, GL_FLOAT,
                 scene.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // Runs the chain on the scene; compositePixels 0 leaves the summing to the
  // composite, a huge count forces the bloom-sum pass.
  PostResult Run(const RenderParams& p, double compositePixels = 0.0) {
    Upload();
    const float lo[2] = {0, 0}, hi[2] = {1, 1};
    // Kept in a member because the tests compare buffer sizes and levels with the plan of the
    // latest run.
    plan = MakePostPlan(p, kRw, kRh, lo, hi);
    const PostResult r = RunPostDirect(*shared, p, plan, sceneTex, kSceneW, kSceneH,
                                       compositePixels);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Also reports GL errors raised by the upload, since nothing clears the error flag in between.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return r;
  }

  // Bloom is the one effect that has to be turned off by hand; with it at 0 the chain makes no
  // buffer, as BuffersAreMadeOnlyWhenNeeded checks.
  static RenderParams NoEffects() {
    RenderParams p;
    p.bloomAmt = 0.0f;
    return p;
  }

  // The arm length of 0.4 is long enough that the plan reduces the glint source before the
  // streaks. The angle keeps its default unless a test sets it.
  static RenderParams Glints(int style) {
    RenderParams p = NoEffects();
    p.glintAmt = 1.0f;
    p.glintStyle = style;
    p.glintLength = 0.4f;
    return p;
  }

  Renderer renderer;
  SharedGL* shared = nullptr;
  std::vector<float> scene;
  uint32_t sceneTex = 0;
  PostPlan plan;
};

// Spread of the brightness on a circle around (cx, cy): (max - min) / mean.
float RingSpread(const Image& im, float cx, float cy, float r, float* mean = nullptr) {
  float lo = 1e30f, hi = 0.0f, sum = 0.0f;
  // 16 samples, one every 22.5 degrees, cover both the axes and the diagonals.
  const int n = 16;
  for (int k = 0; k < n; ++k) {
    const float a = 2 * kPi * k / n;
    const float v = im.MaxAt(cx + r * std::cos(a), cy + r * std::sin(a));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  if (mean) *mean = sum / n;
  // The small floor prevents a division by zero on a black ring, which then reports a spread of 0.
  // Callers therefore have to check the mean as well.
  return (hi - lo) / std::max(sum / n, 1e-9f);
}

TEST_F(PostChainTest, BloomIsRadiallySymmetric) {
  AddDot(121, 69, 40.0f);
  RenderParams p = NoEffects();
  p.bloomAmt = 1.0f;
  p.bloomSize = 0.0f;  // three levels: none reaches the picture's edge
  const PostResult r = Run(p, 1e12);
  ASSERT_EQ(r.bloomMode, kBloomSummed);
  // In summed mode the layout's level 0 names the buffer with the finished sum, not the first
  // pyramid level.
  const Image sum = ReadImage(r.layout.levelTex[0]);
  // Close to the dot the level-0 filter's square footprint shows; further out
  // only the faint tail is uneven.
  const float peak = sum.MaxAt(60.5f, 34.5f);
  // Even the largest ring stays inside the picture: 34.5 - 16 = 18.5 and 34.5 + 16 = 50.5 out of
  // 68 rows.
  for (float radius : {4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 16.0f}) {
    float mean = 0.0f;
    const float spread = RingSpread(sum, 60.5f, 34.5f, radius, &mean);
    EXPECT_GT(mean, 0.0f) << radius;
    // spread * mean is max - min. It may reach 20% of the ring's mean or 0.2% of the peak,
    // whichever is larger: for a peak of 10 the second limit, 0.02, takes over once the mean drops
    // below 0.1.
    EXPECT_LT(spread * mean, std::max(0.2f * mean, 0.002f * peak))
        << "radius " << radius << ": " << SaveImage("post_bloom_sum", sum);
  }
  // The glow falls off outward.
  EXPECT_GT(sum.MaxAt(60.5f + 3, 34.5f), sum.MaxAt(60.5f + 12, 34.5f));
}

TEST_F(PostChainTest, ClassicStarHasMoreLightOnItsArms) {
  AddDot(121, 69, 40.0f);
  RenderParams p = Glints(0);
  // Away from the axes and the diagonals, so a star that ignores the angle does not pass.
  p.glintAngle = 0.3f;
  const PostResult r = Run(p);
  ASSERT_NE(r.layout.halfTex, 0u);
  const Image streak = ReadImage(r.layout.halfTex);
  // The streak buffer is at level 1: the dot lies at (30.25, 17.25).
  const float cx = 121.0f / 4, cy = 69.0f / 4;
  for (float radius : {4.0f, 8.0f}) {
    // The weakest of the four arms is held against the brightest of the four gaps halfway between
    // them. The added 1e-4 keeps an almost black buffer from passing.
    float on = 1e30f, off = 0.0f;
    for (int k = 0; k < 4; ++k) {
      const float a = p.glintAngle + k * kPi / 2;
      const float b = a + kPi / 4;
      on = std::min(on, streak.MaxAt(cx + radius * std::cos(a), cy + radius * std::sin(a)));
      off = std::max(off, streak.MaxAt(cx + radius * std::cos(b), cy + radius * std::sin(b)));
    }
    EXPECT_GT(on, 4.0f * off + 1e-4f)
        << "radius " << radius << ": " << SaveImage("post_classic_star", streak);
  }
}

TEST_F(PostChainTest, AnamorphicAtTheDefaultAngleIsHorizontal) {
  AddDot(121, 69, 40.0f);
  const RenderParams p = Glints(5);
  // The default is about 45 degrees, which would tilt a classic star; this style has to come out
  // level at the same value. The check keeps the test meaningful should the default change.
  ASSERT_NEAR(p.glintAngle, 0.785f, 1e-6f);
  const PostResult r = Run(p);
  const Image streak = ReadImage(r.layout.halfTex);
  const float cx = 121.0f / 4, cy = 69.0f / 4;
  // The dimmer of the two sides is the reference, so a streak running one way only fails too.
  const float side = std::min(streak.MaxAt(cx - 8, cy), streak.MaxAt(cx + 8, cy));
  EXPECT_GT(side, 0.0f);
  for (float d : {3.0f, 8.0f}) {
    EXPECT_LT(streak.MaxAt(cx, cy + d), 0.01f * side) << SaveImage("post_anamorphic", streak);
    EXPECT_LT(streak.MaxAt(cx, cy - d), 0.01f * side);
  }
}

TEST_F(PostChainTest, RaysCarryLightAwayFromTheCentre) {
  AddDot(181, 69, 40.0f);  // right of the centre
  RenderParams p = NoEffects();
  p.raysAmt = 1.0f;
  const PostResult r = Run(p);
  // Index 1 holds the finished rays: the three blur passes write buffers 1, 0 and 1.
  ASSERT_NE(r.layout.raysTex[1], 0u);
  const Image rays = ReadImage(r.layout.raysTex[1]);
  const float cx = 181.0f / 4, cy = 69.0f / 4;
  const float outward = rays.MaxAt(cx + 6, cy), inward = rays.MaxAt(cx - 6, cy);
  EXPECT_GT(outward, 0.0f);
  EXPECT_GT(outward, 20.0f * inward) << SaveImage("post_rays", rays);
  // The dot is 61 pixels right of the centre but just 1 above it, so its ray is nearly horizontal
  // and a point straight above lies off it.
  EXPECT_GT(outward, 20.0f * rays.MaxAt(cx, cy + 6));  // along the ray only
}

// Every buffer the chain wrote holds finite values, also for a scene with
// infinite and NaN texels, every glint style and the bloom-sum pass.
TEST_F(PostChainTest, NoBufferHoldsNanOrInfinity) {
  // Close to the largest half float, 65504, so sums of a few such texels would overflow without a
  // cap.
  AddDot(121, 69, 60000.0f);
  AddDot(41, 21, 3.0f);
  // Texel (200, 100) gets an infinite red and a NaN green; index 4 is the red of its right
  // neighbour.
  float* poison = &scene[(size_t(100) * kSceneW + 200) * 4];
  poison[0] = INFINITY;
  poison[1] = NAN;
  poison[4] = -INFINITY;
  for (int style = 0; style < kGlintStyleCount; ++style) {
    SCOPED_TRACE(kGlintStyles[style]);
    RenderParams p = Glints(style);
    p.bloomAmt = 1.0f;
    p.raysAmt = 1.0f;
    p.twinkle = 1.0f;
    p.time = 3.0f;
    p.glintSoftness = style * 0.15f;
    // Odd styles force the bloom-sum pass and even ones leave the summing to the composite, so the
    // loop covers both paths.
    const PostResult r = Run(p, style % 2 ? 1e12 : 0.0);
    const PostLayout& l = r.layout;
    std::vector<uint32_t> buffers(l.levelTex, l.levelTex + kPostLevels);
    buffers.insert(buffers.end(), {l.glintTex[0], l.glintTex[1], l.halfTex, l.raysTex[0],
                                   l.raysTex[1]});
    for (uint32_t tex : buffers) {
      // A name of 0 marks a buffer this run did not need.
      if (!tex) continue;
      const Image im = ReadImage(tex);
      const auto bad = std::find_if(im.rgba.begin(), im.rgba.end(),
                                    [](float v) { return !std::isfinite(v); });
      EXPECT_TRUE(bad == im.rgba.end()) << "texture " << tex << " texel "
                                        << (bad - im.rgba.begin()) / 4;
    }
    // In summed mode level 0 holds the sum of several levels, to which the cap does not apply.
    if (r.bloomMode == kBloomComposite) {
      // The threshold step caps the brightest texel of the pyramid.
      const Image level0 = ReadImage(l.levelTex[0]);
      float brightest = 0.0f;
      for (int y = 0; y < plan.lh[0]; ++y)
        for (int x = 0; x < plan.lw[0]; ++x) brightest = std::max(brightest, level0.Max(x, y));
      // The scene holds 60000 and infinity, so a maximum between 60 and 64.1 shows that the cap
      // worked and that the dot was not simply dropped.
      EXPECT_GT(brightest, 60.0f);
      EXPECT_LE(brightest, 64.1f);
    }
  }
}

TEST_F(PostChainTest, BuffersAreMadeOnlyWhenNeeded) {
  AddDot(121, 69, 40.0f);
  RenderParams p = NoEffects();
  // The order of the runs matters: buffers stay in shared->post from one run to the next, so the
  // cases go from the fewest buffers to the most.
  const PostResult none = Run(p);
  EXPECT_EQ(none.bloomMode, kBloomNone);
  EXPECT_EQ(shared->post.levelTex[0], 0u) << "nothing is made without an effect";

  p.shadowAmt = 0.5f;  // the shadow alone needs the bloom levels
  const PostResult shadow = Run(p);
  EXPECT_EQ(shadow.bloomMode, kBloomComposite);
  // Sizes are rounded up to a multiple of 64, so a width of 240 needs at least 256.
  EXPECT_EQ(shared->post.width % 64, 0);
  EXPECT_GE(shared->post.width, kRw);
  for (int i = 0; i < kPostLevels; ++i)
    EXPECT_EQ(shared->post.levelTex[i] != 0, i < plan.levels) << i;
  EXPECT_EQ(shared->post.glintTex[0], 0u);
  EXPECT_EQ(shared->post.raysTex[0], 0u);

  // A short arm is drawn at the glint level: no reduction, no second glint buffer.
  RenderParams g = Glints(0);
  g.glintLength = 0.05f;
  Run(g);
  ASSERT_EQ(plan.streakLevel, plan.glintLevel);
  EXPECT_NE(shared->post.glintTex[0], 0u);
  EXPECT_EQ(shared->post.glintTex[1], 0u);
  EXPECT_NE(shared->post.halfTex, 0u);

  // A reduction needs it; so does the bloom sum.
  const PostResult longArm = Run(Glints(0));
  ASSERT_GT(plan.streakLevel, plan.glintLevel);
  EXPECT_NE(shared->post.glintTex[1], 0u);
  // Reductions alternate between the two glint buffers, starting with buffer 1, so an odd number
  // of them ends in buffer 1 and an even number in buffer 0.
  EXPECT_EQ(longArm.layout.glintParity, (plan.streakLevel - plan.glintLevel) & 1);
}

TEST_F(PostChainTest, BloomSumTakesTheSecondGlintBuffer) {
  AddDot(121, 69, 40.0f);
  RenderParams p = NoEffects();
  p.bloomAmt = 1.0f;
  const PostResult r = Run(p, 1e12);
  EXPECT_EQ(r.bloomMode, kBloomSummed);
  // No glint is asked for, so the buffer exists purely to receive the sum.
  EXPECT_NE(shared->post.glintTex[1], 0u);
  // The layout is redirected to the sum, so whoever reads level 0 through it finds the sum without
  // knowing where it is stored.
  EXPECT_EQ(r.layout.levelTex[0], shared->post.glintTex[1]);
  EXPECT_EQ(r.layout.levelFbo[0], shared->post.glintFbo[1]);
}

// The stages see only a layout: run on a tile inside larger textures whose
// other texels are bright, they give what the direct run gives.
TEST_F(PostChainTest, StagesStayInsideAnAtlasTile) {
  AddDot(121, 69, 40.0f);
  AddDot(9, 9, 40.0f);  // near the picture's corner, where clamping matters
  RenderParams p = Glints(3);
  p.bloomAmt = 1.0f;
  p.raysAmt = 1.0f;
  const PostResult direct = Run(p);
  ASSERT_GT(plan.streakLevel, plan.glintLevel) << "the reductions run too";
  const PostLayout& d = direct.layout;
  // Copied to the CPU now as the reference for the tile run below.
  std::vector<Image> want;
  for (int i = 0; i < plan.levels; ++i) want.push_back(ReadImage(d.levelTex[i]));
  const Image wantStreak = ReadImage(d.halfTex), wantRays = ReadImage(d.raysTex[1]);

  // The 120 x 68 tile ends at column 216 and row 132, with bright texels on all sides. 96 and 64
  // are multiples of 32, so the corner stays a whole texel down to level 5.
  const int A = 512, B = 256, x = 96, y = 64;  // atlas level-0 size, tile corner
  PostLayout l;
  std::vector<uint32_t> texs, fbos;
  auto make = [&](uint32_t& tex, uint32_t& fbo, int w, int h) {
    MakePostTex(tex, fbo, w, h);
    // The clear needs the new framebuffer still bound after MakePostTex. At 100, a single stray
    // sample from outside the tile lifts a result far beyond the tolerance.
    glClearColor(100, 100, 100, 100);
    glClear(GL_COLOR_BUFFER_BIT);
    texs.push_back(tex);
    fbos.push_back(fbo);
  };
  for (int j = 0; j < kPostLevels; ++j) {
    l.levelW[j] = std::max(A >> j, 1);
    l.levelH[j] = std::max(B >> j, 1);
    l.levelX[j] = x >> j;
    l.levelY[j] = y >> j;
    make(l.levelTex[j], l.levelFbo[j], l.levelW[j], l.levelH[j]);
  }
  l.glintW = A, l.glintH = B, l.glintX = x, l.glintY = y;
  // Glints and rays each get a pair of buffers, because a pass cannot read the texture it is
  // writing.
  for (int k = 0; k < 2; ++k) {
    make(l.glintTex[k], l.glintFbo[k], A, B);
    make(l.raysTex[k], l.raysFbo[k], A / 2, B / 2);
  }
  make(l.halfTex, l.halfFbo, A / 2, B / 2);
  l.halfW = A / 2, l.halfH = B / 2, l.halfX = x / 2, l.halfY = y / 2;
  l.glintParity = uint8_t((plan.streakLevel - plan.glintLevel) & 1);
  glClearColor(0, 0, 0, 0);

  // A core profile draws nothing without a bound vertex array, even when the shader needs no
  // attributes.
  glBindVertexArray(shared->emptyVao);
  // The caller chooses the target by binding a framebuffer before each stage. The levels run from
  // large to small, since each is made from the one before.
  for (int i = 0; i < plan.levels; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.levelFbo[i]);
    StageDown(*shared, p, plan, l, i, sceneTex, kSceneW, kSceneH);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, l.glintFbo[0]);
  StageGlintSrc(*shared, p, plan, l);
  // Reduction i writes buffer i & 1 and the source went to buffer 0, so two reductions write 1 and
  // then 0. The last one has to agree with glintParity, which tells the streak stage where to
  // read.
  for (int i = 1; plan.glintLevel + i <= plan.streakLevel; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.glintFbo[i & 1]);
    StageBox(*shared, plan, l, i);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, l.halfFbo);
  StageStreak(*shared, p, plan, l);
  glBindFramebuffer(GL_FRAMEBUFFER, l.raysFbo[0]);
  // Pass -1 prepares the source in buffer 0. Passes 0, 1 and 2 then write buffers 1, 0 and 1,
  // leaving the result in buffer 1 as in the direct run.
  StageRays(*shared, p, plan, l, -1, sceneTex, kSceneW, kSceneH);
  for (int pass = 0; pass < 3; ++pass) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.raysFbo[(pass & 1) ^ 1]);
    StageRays(*shared, p, plan, l, pass, sceneTex, kSceneW, kSceneH);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  auto expectTile = [](const char* what, const Image& got, int gx, int gy, const Image& ref,
                       int w, int h) {
    int bad = 0;
    for (int ty = 0; ty < h; ++ty)
      for (int tx = 0; tx < w; ++tx)
        for (int c = 0; c < 4; ++c) {
          const float a = got.At(gx + tx, gy + ty)[c], b = ref.At(tx, ty)[c];
          // The tolerance is 2% of the reference plus 0.002; the fixed part keeps it above zero
          // where the reference is black. A reference of 1 allows 0.022.
          if (std::fabs(a - b) > 0.02f * std::fabs(b) + 2e-3f) ++bad;
        }
    EXPECT_EQ(bad, 0) << what << ": " << SaveImage(std::string("post_tile_") + what, got);
  };
  for (int i = 0; i < plan.levels; ++i)
    expectTile("level", ReadImage(l.levelTex[i]), l.levelX[i], l.levelY[i], want[i], plan.lw[i],
               plan.lh[i]);
  expectTile("streak", ReadImage(l.halfTex), l.halfX, l.halfY, wantStreak, plan.lw[1], plan.lh[1]);
  expectTile("rays", ReadImage(l.raysTex[1]), l.halfX, l.halfY, wantRays, plan.lw[1], plan.lh[1]);

  for (size_t k = 0; k < texs.size(); ++k) {
    glDeleteFramebuffers(1, &fbos[k]);
    glDeleteTextures(1, &texs[k]);
  }
}

// Summing the bloom levels in a pass of their own or in the composite gives the
// same picture, glow and shadow included.
TEST_F(PostChainTest, BloomSumPassKeepsTheCompositePicture) {
  for (int y = 40; y < 100; ++y)
    for (int x = 50; x < 190; ++x) {
      float* t = &scene[(size_t(y) * kSceneW + x) * 4];
      // Stripes 16 pixels wide with red at 0.4 or 1.2 give the bloom uneven input on both sides of
      // 1.
      t[0] = 0.4f + 0.8f * float((x / 16) % 2);
      t[1] = 0.9f;
      t[2] = 0.3f;
      t[3] = 1.0f;
    }
  AddDot(121, 69, 40.0f);
  AddDot(61, 45, 8.0f);
  RenderParams p = NoEffects();
  p.bloomAmt = 1.0f;
  p.bloomSize = 1.0f;
  p.bloomThreshold = 0.5f;
  p.glowAmt = 0.6f;
  p.shadowAmt = 0.7f;
  p.shadowOffset[0] = 0.04f;
  p.shadowOffset[1] = -0.06f;

  uint32_t target = 0, fbo = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kRw, kRh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  // Runs the chain, draws the composite into the 8-bit target and returns its pixels. Both calls
  // share one target, so it is cleared each time to keep the first picture out of the second.
  auto composite = [&](double compositePixels, int32_t wantMode) {
    const PostResult r = Run(p, compositePixels);
    EXPECT_EQ(r.bloomMode, wantMode);
    CompositeInput in;
    in.sceneTex = sceneTex;
    in.sceneW = kSceneW;
    in.sceneH = kSceneH;
    in.rw = kRw;
    in.rh = kRh;
    in.plan = plan;
    in.layout = r.layout;
    in.bloomMode = r.bloomMode;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kRw, kRh);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(shared->emptyVao);
    DrawComposite(*shared, p, in);
    return test::ReadRgba(fbo, kRw, kRh);
  };
  const std::vector<uint8_t> inComposite = composite(0.0, kBloomComposite);
  const std::vector<uint8_t> summed = composite(1e12, kBloomSummed);
  // Unbinds the target before it is deleted. The temporary vector lives until the end of the
  // statement, so the pointer stays valid during the call.
  renderer.RestoreState(0, std::vector<int32_t>{0, 0, kRw, kRh}.data());
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);

  int worst = 0, lit = 0;
  for (size_t i = 0; i < summed.size(); ++i) {
    worst = std::max(worst, std::abs(int(summed[i]) - int(inComposite[i])));
    // Counts partly transparent pixels, those with alpha from 1 to 254. The object itself is
    // opaque, so these come from glow and shadow and show that the comparison covers both.
    if (i % 4 == 3 && inComposite[i] > 0 && inComposite[i] < 255) ++lit;
  }
  EXPECT_GT(lit, 1000) << "glow and shadow reach past the object";
  // Only the top rows, where the shadow looks past the picture's edge, may differ
  // by 2: the pass clamps before summing, the composite per tap.
  EXPECT_LE(worst, 2) << test::SaveFailure("post_sum_in_composite", kRw, kRh, inComposite.data())
                      << " " << test::SaveFailure("post_sum_pass", kRw, kRh, summed.data());
}

TEST_F(PostChainTest, TargetsGrowAndKeepTheirSize) {
  // Both sizes round up to a multiple of 64: 100 to 128 and 30 to 64.
  GrowPostTargets(shared->post, 100, 30);
  EXPECT_EQ(shared->post.width, 128);
  EXPECT_EQ(shared->post.height, 64);
  EXPECT_EQ(shared->post.levelW[0], 64);
  // Level 0 is half the width and each further level halves again: 128 >> 7 = 1 at level 6.
  EXPECT_EQ(shared->post.levelW[6], 1);
  // Growing sets sizes but makes no texture, so one is made here to see what later calls do with
  // it.
  MakePostTex(shared->post.levelTex[0], shared->post.levelFbo[0], 64, 32);
  const uint32_t tex = shared->post.levelTex[0];
  GrowPostTargets(shared->post, 128, 10);
  EXPECT_EQ(shared->post.levelTex[0], tex) << "large enough: nothing is remade";
  // The height alone is too small, 64 against 100. It grows to 128 while the width keeps its 128
  // although just 20 is asked for.
  GrowPostTargets(shared->post, 20, 100);
  EXPECT_EQ(shared->post.width, 128);
  EXPECT_EQ(shared->post.height, 128);
  EXPECT_EQ(shared->post.levelTex[0], 0u) << "regrown targets are made again on use";
  // The old texture has to be deleted as well as forgotten, or each regrowth would leak it.
  EXPECT_FALSE(glIsTexture(tex));
}

}  // namespace
}  // namespace dvk
