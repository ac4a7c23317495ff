// Frame settings seen on screen: a beat-locked spin drawn by the plug-in shows
// the same picture at the same point of every bar.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "plugin/Dravik.h"
#include "plugin/Jobs.h"
#include "plugin/Motion.h"
#include "plugin/Visibility.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// Draws a spinning text mesh through the plug-in into an offscreen framebuffer and compares the
// pixels read back at chosen points of the bar. FrameAt feeds beat reports to the plug-in's clock
// and then calls Frame, which clears, draws and reads back. The test must first wait for a
// drawable mesh; only then does it expect equal pictures a quarter into bars 3 and 7, and another
// one at three quarters of bar 7.
constexpr int kW = 160, kH = 90;

class BeatFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = test::SharedGlContext();
    if (!ctx) GTEST_SKIP() << "no GL";
    SetHelperOverride(test::BuiltHelper());
  }
  void TearDown() override { SetHelperOverride(""); }

  std::vector<uint8_t> Frame(Dravik& plugin) {
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ProcessOpenGLStruct frame{0, nullptr, ctx->fbo};
    EXPECT_EQ(plugin.ProcessOpenGL(&frame), FF_SUCCESS);
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    // Bound again because the draw may leave another read framebuffer behind, and the pixels must
    // come from the one just cleared and drawn.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx->fbo);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  // The host's beat moves on to the given bar (counted from 0) and phase, and
  // one frame is drawn there.
  std::vector<uint8_t> FrameAt(Dravik& plugin, int bar, float phase) {
    // The fall of the phase from 0.9 to 0.05 is what the clock counts as a new bar. The loop only
    // moves forward, so bars have to be asked for in rising order.
    while (plugin.clock.barCount < bar) {
      plugin.SetBeatInfo(120, 0.9f);
      plugin.SetBeatInfo(120, 0.05f);
    }
    plugin.SetBeatInfo(120, phase);
    return Frame(plugin);
  }

  // Counts pixels, not channels: the break leaves a pixel after its first differing byte.
  static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
      for (int k = 0; k < 4; ++k) {
        if (a[i + k] != b[i + k]) {
          ++n;
          break;
        }
      }
    }
    return n;
  }

  // Works on alpha alone, and relies on Frame clearing to alpha 0.
  static int Covered(const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 3; i < px.size(); i += 4) n += px[i] > 0;
    return n;
  }

  EglContext* ctx = nullptr;
};

TEST_F(BeatFrames, SpinLockedToTheBarRepeatsEachBar) {
  Dravik plugin(false);
  const FFGLViewportStruct vp{0, 0, kW, kH};
  ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
  plugin.SetFloatParameter(kParamShapeSource, kSourceText);
  plugin.SetFloatParameter(kParamMotion, kMotionSpinY);
  plugin.SetFloatParameter(kParamSyncBpm, 1);
  plugin.SetFloatParameter(kParamSpeed, 0.5f);  // one turn per bar of four beats
  plugin.SetFloatParameter(kParamRotationY, 0.6f);  // away from edge-on at the quarters

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Keeps drawing while the text mesh is being made, for ten seconds at the longest.
  while (plugin.renderer.DrawableMeshInfo() == nullptr && std::chrono::steady_clock::now() < end) {
    Frame(plugin);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(plugin.renderer.DrawableMeshInfo(), nullptr) << plugin.texts[kParamInfo];

  const std::vector<uint8_t> bar3 = FrameAt(plugin, 3, 0.25f);
  // Bar 3 plus a quarter, at one turn per bar, is 3.25 turns.
  EXPECT_NEAR(plugin.clock.motionPhase, 3.25, 1e-6);
  const std::vector<uint8_t> bar7 = FrameAt(plugin, 7, 0.25f);
  EXPECT_NEAR(plugin.clock.motionPhase, 7.25, 1e-6);
  const std::vector<uint8_t> bar7late = FrameAt(plugin, 7, 0.75f);

  // Two empty frames would also be equal, so the picture must hold something before the comparison
  // counts.
  ASSERT_GT(Covered(bar3), 200) << test::SaveFailure("beat_bar3", kW, kH, bar3.data());
  EXPECT_EQ(Differing(bar3, bar7), 0) << test::SaveFailure("beat_bar7", kW, kH, bar7.data());
  // Rules out a spin that stands still, which would pass the equality above.
  EXPECT_GT(Differing(bar7, bar7late), 200) << test::SaveFailure("beat_bar7_late", kW, kH, bar7late.data());
  plugin.DeInitGL();
}

}  // namespace
}  // namespace dvk
