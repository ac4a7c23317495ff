// The effect edition's layer picture as the logo: the picture read back as a
// mask and built on a mask job, for a logo with alpha, light on dark and dark
// on white; a still picture is built once, a changed one again, a sharper
// read-back for a big frame, and the waiting and failure texts.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/Files.h"
#include "plugin/Dravik.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"
#include "tests/plugin/FileJobFixture.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

const char* const kIcon = "/usr/share/icons/Adwaita/256x256/places/user-trash.png";

// The icon's coverage as a grey logo: white on black or black on white, opaque.
std::vector<uint8_t> OnBackground(const std::vector<uint8_t>& icon, bool lightOnDark) {
  std::vector<uint8_t> out(icon.size());
  for (size_t i = 0; i < icon.size(); i += 4) {
    const uint8_t a = icon[i + 3];
    const uint8_t v = lightOnDark ? a : uint8_t(255 - a);
    out[i] = out[i + 1] = out[i + 2] = v;
    out[i + 3] = 255;
  }
  return out;
}

// A square of side s at (x, y) in an otherwise transparent w x h picture.
std::vector<uint8_t> Square(int32_t w, int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh) {
  std::vector<uint8_t> px(size_t(w) * h * 4, 0);
  for (int32_t j = y; j < y + sh; ++j)
    for (int32_t i = x; i < x + sw; ++i)
      std::fill_n(px.begin() + (size_t(j) * w + i) * 4, 4, 255);
  return px;
}

class MaskJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!driver.Open()) GTEST_SKIP() << "no GL";
    SetHelperOverride(test::FakeHelper("mask_scans", "exit 1"));
  }
  void TearDown() override {
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    SetHelperOverride("");
  }
  uint32_t Texture(int32_t w, int32_t h, const std::vector<uint8_t>& rgba) {
    textures.push_back(test::MakeInputTexture(w, h, rgba));
    return textures.back();
  }
  // Frames with the picture until the Info text starts with prefix and no job runs.
  bool FramesUntilInfo(Dravik& plugin, const std::string& prefix, uint32_t tex, int32_t w,
                       int32_t h) {
    return driver.FramesUntil(
        plugin,
        [&] { return !plugin.job && plugin.texts[kParamInfo].rfind(prefix, 0) == 0; }, tex,
        w, h);
  }
  // Runs frames and reports whether any of them had a job running.
  bool AnyJobIn(Dravik& plugin, int frames, uint32_t tex, int32_t w, int32_t h) {
    bool any = false;
    for (int i = 0; i < frames; ++i) {
      driver.Frame(plugin, tex, w, h);
      any = any || plugin.job;
    }
    return any;
  }

  test::PluginDriver driver;
  std::vector<GLuint> textures;
};

TEST_F(MaskJobTest, LogoInputBecomesAShapeAndAStillPictureIsBuiltOnce) {
  int w = 0, h = 0;
  std::vector<uint8_t> icon;
  if (!ReadPng(kIcon, w, h, icon)) GTEST_SKIP() << "no Adwaita icon";
  struct Case {
    const char* name;
    std::vector<uint8_t> picture;
    float key;  // Logo Key
  };
  const Case cases[] = {
      {"alpha", icon, 0.0f},
      {"light_on_dark", OnBackground(icon, true), 1.0f},
      {"dark_on_white", OnBackground(icon, false), 2.0f},
  };
  std::shared_ptr<std::vector<uint8_t>> first;
  Dravik plugin(false);
  driver.Init(plugin);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t tex = Texture(w, h, c.picture);
    const double request = plugin.lastMaskRequest;
    plugin.SetFloatParameter(kParamLogoKey, c.key);
    ASSERT_TRUE(driver.FramesUntil(
        plugin,
        [&] {
          return plugin.lastMaskRequest != request && plugin.maskStage == 0 && !plugin.job &&
                 test::Ready(plugin) && plugin.renderer.DrawableMeshInfo();
        },
        tex, w, h))
        << plugin.texts[kParamInfo];
    ASSERT_EQ(plugin.maskWidth, w);
    ASSERT_EQ(plugin.maskHeight, h);
    EXPECT_EQ(plugin.maskRect[2], 1.0f);
    driver.Frame(plugin, tex, w, h);
    EXPECT_GT(driver.CoveredPixels(c.name), 200);

    // Each key finds the same coverage in its picture.
    if (!first) first = plugin.mask;
    int differ = 0;
    for (size_t i = 0; i < first->size(); ++i) differ += std::abs((*first)[i] - (*plugin.mask)[i]) > 2;
    EXPECT_LT(differ, w * h / 100);

    // Auto Update watches the still picture: read again at most, never rebuilt.
    EXPECT_FALSE(AnyJobIn(plugin, 12, tex, w, h));
  }
  plugin.DeInitGL();
}

TEST_F(MaskJobTest, ThresholdRebuildsFromTheKeptMaskAndAChangedPictureIsReadAgain) {
  const int32_t w = 128, h = 96;
  const uint32_t a = Texture(w, h, Square(w, h, 20, 20, 40, 40));
  const uint32_t b = Texture(w, h, Square(w, h, 60, 30, 50, 50));
  Dravik plugin(false);
  driver.Init(plugin);
  ASSERT_TRUE(FramesUntilInfo(plugin, "Ready - ", a, w, h)) << plugin.texts[kParamInfo];
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo(); }, a, w, h));
  // Until its thumbnails have been compared the still picture counts as
  // changed and is read once more: let that settle first.
  ASSERT_TRUE(driver.FramesUntil(
      plugin,
      [&] {
        return plugin.renderer.stableCount > 1 && !plugin.inputChangePending && !plugin.wantMask &&
               plugin.maskStage == 0 && !plugin.job;
      },
      a, w, h));
  const double request = plugin.lastMaskRequest;
  const auto kept = plugin.mask;
  const uint64_t first = plugin.renderer.DrawableMeshInfo()->hash;

  plugin.SetFloatParameter(kParamThreshold, 0.9f);
  driver.Frame(plugin, a, w, h);
  EXPECT_TRUE(plugin.job) << "a Threshold change starts a mask job at once";
  ASSERT_TRUE(FramesUntilInfo(plugin, "Ready - ", a, w, h));
  EXPECT_EQ(plugin.lastMaskRequest, request);
  EXPECT_EQ(plugin.mask, kept);
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo()->hash != first; }, a, w, h));
  const uint64_t rebuilt = plugin.renderer.DrawableMeshInfo()->hash;

  // Another still picture on the layer: read again and built.
  ASSERT_TRUE(driver.FramesUntil(
      plugin, [&] { return plugin.renderer.DrawableMeshInfo()->hash != rebuilt && !plugin.job; },
      b, w, h));
  EXPECT_NE(plugin.mask, kept);
  const auto second = plugin.mask;

  // Auto Update off: the picture is not read again.
  plugin.SetFloatParameter(kParamAutoUpdate, 0.0f);
  const double last = plugin.lastMaskRequest;
  EXPECT_FALSE(AnyJobIn(plugin, 20, a, w, h));
  EXPECT_EQ(plugin.lastMaskRequest, last);
  EXPECT_EQ(plugin.mask, second);
  plugin.DeInitGL();
}

TEST_F(MaskJobTest, BigFrameIsReadAgainAroundTheLogo) {
  const int32_t w = 3840, h = 2160;
  const uint32_t tex = Texture(w, h, Square(w, h, 1000, 800, 600, 300));
  Dravik plugin(false);
  driver.Init(plugin);
  ASSERT_TRUE(FramesUntilInfo(plugin, "Ready - ", tex, w, h)) << plugin.texts[kParamInfo];
  // The cropped read-back holds the logo and its margins at the picture's own size.
  EXPECT_GT(plugin.maskRect[0], 0.2f);
  EXPECT_LT(plugin.maskRect[2], 0.5f);
  EXPECT_NEAR(plugin.maskRect[0] * w, 1000, 20);
  EXPECT_NEAR(plugin.maskRect[3] * h, 1100, 20);
  EXPECT_NEAR(plugin.maskWidth, 624, 12);
  EXPECT_NEAR(plugin.maskHeight, 324, 12);
  EXPECT_FLOAT_EQ(plugin.inputAspect, 3840.0f / 2160.0f);
  plugin.DeInitGL();
}

TEST_F(MaskJobTest, WaitingEmptyAndRemovedPictures) {
  Dravik plugin(false);
  driver.Init(plugin);
  driver.Frame(plugin);
  EXPECT_EQ(plugin.texts[kParamInfo],
            "Waiting for the layer picture: put a logo (PNG with alpha, or white on black) on "
            "this layer");

  const int32_t w = 64, h = 64;
  const uint32_t clear = Texture(w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0));
  ASSERT_TRUE(FramesUntilInfo(plugin, "Error: ", clear, w, h)) << plugin.texts[kParamInfo];
  EXPECT_EQ(plugin.texts[kParamInfo],
            "Error: no logo found: use a PNG with transparency (or pick Logo Key: Luma)");

  const uint32_t logo = Texture(w, h, Square(w, h, 10, 10, 30, 30));
  ASSERT_TRUE(FramesUntilInfo(plugin, "Ready - ", logo, w, h)) << plugin.texts[kParamInfo];
  const std::string ready = plugin.texts[kParamInfo];
  // The picture goes: the object and its text stay.
  for (int i = 0; i < 5; ++i) driver.Frame(plugin);
  EXPECT_TRUE(plugin.hasMesh);
  EXPECT_EQ(plugin.texts[kParamInfo], ready);

  // A failed rebuild keeps the object on screen.
  plugin.SetFloatParameter(kParamThreshold, 1.0f);
  const uint32_t faint = Texture(w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0));
  ASSERT_TRUE(FramesUntilInfo(plugin, "Error: ", faint, w, h)) << plugin.texts[kParamInfo];
  EXPECT_TRUE(plugin.hasMesh);
  plugin.DeInitGL();
}

}  // namespace
}  // namespace dvk
