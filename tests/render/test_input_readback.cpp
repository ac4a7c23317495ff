#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/Renderer.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

class ReadbackTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(r.InitGL());
  }
  void TearDown() override {
    r.DeInitGL();
    for (GLuint t : textures) glDeleteTextures(1, &t);
    test::GlTest::TearDown();
  }
  HostInput Input(int w, int h, const std::vector<uint8_t>& rgba) {
    HostInput in;
    in.texture = test::MakeRgbaTexture(w, h, rgba);
    in.width = w;
    in.height = h;
    textures.push_back(in.texture);
    return in;
  }
  // Waits for the GPU, then collects the mask.
  bool Collect(std::vector<uint8_t>& bytes, int32_t& w, int32_t& h) {
    glFinish();
    return r.PollMask(bytes, w, h);
  }
  Renderer r;
  std::vector<GLuint> textures;
};

TEST_F(ReadbackTest, MaskSizeAndRectangle) {
  struct Case {
    int pw, ph;
    int largest;
    std::vector<float> rect;  // empty: none
    bool started;
    int w, h;
  };
  const Case cases[] = {
      {3840, 2160, 2048, {}, true, 2048, 1152},
      {1920, 1080, 2048, {0.25f, 0.5f, 0.5f, 0.75f}, true, 480, 270},
      {1920, 1080, 256, {0.5f, 0.0f, 0.25f, 1.0f}, true, 256, 144},  // u0 >= u1: whole
      {640, 360, 2048, {-1.0f, -1.0f, 0.5f, 2.0f}, true, 320, 360},  // clamped to 0..1
      {100, 100, 2048, {0.0f, 0.0f, 0.01f, 0.5f}, true, 2, 50},      // 1 px wide -> 2
      {2, 2, 2048, {}, true, 2, 2},
      {1, 100, 2048, {}, false, 0, 0},
      {100, 1, 2048, {}, false, 0, 0},
  };
  const std::vector<uint8_t> px(4 * 4 * 4, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph);
    HostInput in = Input(4, 4, px);
    in.width = c.pw;
    in.height = c.ph;
    const bool started = r.RequestMask(in, 0, c.largest, c.rect.empty() ? nullptr : c.rect.data());
    ASSERT_EQ(started, c.started);
    if (!started) continue;
    std::vector<uint8_t> bytes;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Collect(bytes, w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(bytes.size(), size_t(c.w) * c.h);
    EXPECT_EQ(bytes[0], 255);
  }
}

// A 4 x 4 picture; GL rows are stored bottom first, so row 3 is the top.
struct Px {
  uint8_t r, g, b, a;
};
std::vector<uint8_t> Pixels(const Px (&rows)[4][4]) {  // rows[0] = top
  std::vector<uint8_t> out;
  for (int y = 3; y >= 0; --y)
    for (int x = 0; x < 4; ++x) out.insert(out.end(), {rows[y][x].r, rows[y][x].g, rows[y][x].b, rows[y][x].a});
  return out;
}

TEST_F(ReadbackTest, KeyModesAndRowZeroAtTheTop) {
  const Px T{0, 0, 0, 0}, W{255, 255, 255, 255}, K{0, 0, 0, 255}, H{64, 64, 64, 128};
  const Px rows[4][4] = {{W, K, T, H}, {K, K, W, W}, {T, T, T, T}, {W, W, W, K}};
  const HostInput in = Input(4, 4, Pixels(rows));
  struct Case {
    int mode;
    uint8_t expectTop[4];  // the picture's top row
    uint8_t expectBottom[4];
  };
  // Mode 2 on H: straight colour 0.5 -> (1 - lum(0.5)) * 0.5 = 0.25 (64).
  const Case cases[] = {
      {0, {255, 255, 0, 128}, {255, 255, 255, 255}},
      {1, {255, 0, 0, 64}, {255, 255, 255, 0}},
      {2, {0, 255, 0, 64}, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(r.RequestMask(in, c.mode, 64, nullptr));
    std::vector<uint8_t> bytes;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Collect(bytes, w, h));
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    for (int x = 0; x < 4; ++x) {
      EXPECT_NEAR(bytes[x], c.expectTop[x], 1) << "top x " << x;
      EXPECT_NEAR(bytes[12 + x], c.expectBottom[x], 1) << "bottom x " << x;
    }
  }
  // The rectangle u 0.5..1, t 0..0.5 (t from the top): the top two rows' right half.
  const float rect[4] = {0.5f, 0.0f, 1.0f, 0.5f};
  ASSERT_TRUE(r.RequestMask(in, 0, 64, rect));
  std::vector<uint8_t> bytes;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(Collect(bytes, w, h));
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 128, 255, 255}));
}

TEST_F(ReadbackTest, OneReadBackAtATimeAndDeInitClearsIt) {
  const HostInput in = Input(4, 4, std::vector<uint8_t>(64, 255));
  std::vector<uint8_t> bytes;
  int32_t w = -1, h = -1;
  EXPECT_FALSE(r.PollMask(bytes, w, h));
  ASSERT_TRUE(r.RequestMask(in, 0, 16, nullptr));
  EXPECT_FALSE(r.RequestMask(in, 0, 16, nullptr));
  EXPECT_TRUE(r.maskPending);
  r.DeInitGL();
  EXPECT_FALSE(r.maskPending);
  EXPECT_FALSE(r.RequestMask(in, 0, 16, nullptr)) << "detached";
  ASSERT_TRUE(r.InitGL());
  EXPECT_TRUE(r.RequestMask(in, 0, 16, nullptr));
  ASSERT_TRUE(Collect(bytes, w, h));
  EXPECT_EQ(r.maskTex, 0u) << "nothing stays allocated between read-backs";
  EXPECT_EQ(r.maskPbo, 0u);
  HostInput none;
  EXPECT_FALSE(r.RequestMask(none, 0, 16, nullptr));
}

std::vector<uint8_t> Thumb(uint8_t base) {
  std::vector<uint8_t> px(kThumbBytes);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(base + i * 13);
  return px;
}

// Calls TrackInput with the GPU finished before each call, so every read-back
// is collected on the next call.
int32_t Track(Renderer& r, const HostInput& in) {
  glFinish();
  return r.TrackInput(in);
}

TEST_F(ReadbackTest, StillInputCountsUpAndAChangeOfThreeResets) {
  std::vector<uint8_t> px = Thumb(1);
  const HostInput in = Input(kThumbW, kThumbH, px);
  std::vector<int32_t> seen = {Track(r, in)};
  while (seen.size() < 40) seen.push_back(Track(r, in));
  // Read-backs every fourth call once thumbnails flow: 0 for the first
  // thumbnail, then one more per matching thumbnail.
  std::vector<int32_t> distinct;
  for (int32_t v : seen)
    if (distinct.empty() || distinct.back() != v) distinct.push_back(v);
  ASSERT_GE(distinct.size(), 4u);
  EXPECT_EQ(distinct[0], 0);
  EXPECT_EQ(distinct[1], 1);
  EXPECT_EQ(distinct[2], 2);
  EXPECT_EQ(distinct[3], 3);
  EXPECT_EQ(r.stableCount, distinct.back());

  struct Change {
    int delta;
    bool resets;
  };
  for (const Change c : {Change{2, false}, Change{3, true}, Change{-3, true}}) {
    SCOPED_TRACE(c.delta);
    const int32_t before = r.stableCount;
    px[1000] = uint8_t(px[1000] + c.delta);
    glBindTexture(GL_TEXTURE_2D, in.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kThumbW, kThumbH, GL_RGBA, GL_UNSIGNED_BYTE,
                    px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Up to 4 calls for the next read-back to be issued, one more to collect it.
    int32_t v = before;
    for (int i = 0; i < 5; ++i) v = Track(r, in);
    EXPECT_EQ(v, c.resets ? 0 : before + 1);
  }
}

TEST_F(ReadbackTest, PendingThumbnailsAreComparedOldestFirst) {
  const HostInput a = Input(kThumbW, kThumbH, Thumb(1));
  std::vector<uint8_t> changed = Thumb(1);
  changed[5] = uint8_t(changed[5] + 10);
  const HostInput b = Input(kThumbW, kThumbH, changed);
  Track(r, a);
  Track(r, a);
  ASSERT_TRUE(r.haveThumb);
  ASSERT_EQ(r.stableCount, 0);

  // Issue three read-backs (B, then A, then A) and hold their fences back so
  // all three are pending at once.
  GLsync held[3] = {};
  const int first = r.thumbNext;
  for (const HostInput* in : {&b, &a, &a}) {
    for (int guard = 0; guard < 8; ++guard) {
      const int slot = r.thumbNext;
      Track(r, *in);
      if (r.thumbFence[slot]) {
        held[slot] = r.thumbFence[slot];
        r.thumbFence[slot] = nullptr;
        break;
      }
    }
  }
  ASSERT_EQ(r.thumbNext, first);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(held[i], nullptr);
    r.thumbFence[i] = held[i];
  }
  // Oldest first: B differs (0), A differs from B (0), A matches A (1).
  EXPECT_EQ(Track(r, a), 1);
}

}  // namespace
}  // namespace dvk
