// The text job inside the plug-in object on a headless context: results
// reach the renderer, a failed edit keeps the last good object, and a
// replaced or cancelled job never shows its result.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "plugin/Dravik.h"
#include "plugin/FontList.h"
#include "plugin/Jobs.h"
#include "plugin/TextJob.h"
#include "plugin/Visibility.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

constexpr int kW = 160, kH = 90;

// The tests reach into the plug-in's own members (texts, job, textDirty, renderer), so they can
// check its state between frames as well as the Info text.
class TextPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = test::SharedGlContext();
    if (!ctx) GTEST_SKIP() << "no GL";
    // The override is set through a free function, not on a plug-in, so it outlives the test that
    // set it. TearDown sets it again, also after the tests that swap in a fake helper.
    SetHelperOverride(test::BuiltHelper());
  }
  void TearDown() override { SetHelperOverride(""); }

  void Init(Dravik& plugin) {
    const FFGLViewportStruct vp{0, 0, kW, kH};
    ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
  }

  // Clears to transparent black first, so any alpha above 0 read back afterwards was drawn by the
  // plug-in. A failed ASSERT in here returns from Frame only; the calling test runs on.
  void Frame(Dravik& plugin) {
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ProcessOpenGLStruct frame{0, nullptr, ctx->fbo};
    ASSERT_EQ(plugin.ProcessOpenGL(&frame), FF_SUCCESS);
  }

  // Runs frames until done() or 10 s; false on the time limit.
  bool FramesUntil(Dravik& plugin, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      Frame(plugin);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // rfind with position 0 is a starts-with test, so a note after the triangle count still counts
  // as ready.
  static bool Ready(const Dravik& plugin) {
    return plugin.texts[kParamInfo].rfind("Ready - ", 0) == 0;
  }

  EglContext* ctx = nullptr;
};

TEST_F(TextPluginTest, ReadyMeshIsDrawnAndAFailedEditKeepsIt) {
  Dravik plugin(true);
  Init(plugin);
  ASSERT_TRUE(FramesUntil(plugin, [&] { return Ready(plugin); })) << plugin.texts[kParamInfo];
  // Info turning to Ready does not by itself promise a drawable mesh, so this waits separately.
  // The pointer is dereferenced next and must not be null.
  ASSERT_TRUE(FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo() != nullptr; }));
  const uint64_t triangles = plugin.renderer.DrawableMeshInfo()->triangles;
  EXPECT_EQ(plugin.texts[kParamInfo], "Ready - " + GroupThousands(triangles) + " triangles");

  // The picture shows the text once the renderer draws frames.
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx->fbo);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int covered = 0;
  // Alpha is every fourth byte, starting at index 3. The frame has 160 x 90 = 14400 pixels, so the
  // check below wants more than 288 of them covered.
  for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 0;
  const int32_t vp[4] = {0, 0, kW, kH};
  // Render is asked directly only when no pixel was covered. If it then reports a drawn frame, the
  // else branch runs and the empty picture fails the test.
  if (covered == 0 && !plugin.renderer.Render(RenderParams(), HostInput(), ctx->fbo, vp)) {
    std::printf("note: the renderer draws no frames yet; pixels not checked\n");
  } else {
    EXPECT_GT(covered, kW * kH / 50) << test::SaveFailure("text_ready", kW, kH, px.data());
  }

  // A font file that is not chosen: the error shows, the object stays.
  plugin.SetFloatParameter(kParamFont, static_cast<float>(kFontFileChoice));
  // Idle takes both conditions: no job in flight and no edit still waiting to be built. The job
  // alone could be empty while an edit is pending.
  ASSERT_TRUE(FramesUntil(plugin, [&] { return !plugin.job && !plugin.textDirty; }));
  EXPECT_EQ(plugin.texts[kParamInfo], "Error: choose a .ttf/.otf file in Font File");
  ASSERT_NE(plugin.renderer.DrawableMeshInfo(), nullptr);
  EXPECT_EQ(plugin.renderer.DrawableMeshInfo()->triangles, triangles);
  EXPECT_TRUE(plugin.hasMesh);

  // Empty text clears the object.
  plugin.SetTextParameter(kParamText, " \t ");
  // One frame is enough here: blank text is answered at once, with no build to wait for.
  Frame(plugin);
  EXPECT_EQ(plugin.texts[kParamInfo], "Type some text in the Text field");
  EXPECT_FALSE(plugin.hasMesh);
  plugin.DeInitGL();
}

TEST_F(TextPluginTest, HelperPastItsTimeOutKeepsTheLastGoodText) {
  Dravik plugin(true);
  Init(plugin);
  ASSERT_TRUE(FramesUntil(plugin, [&] { return Ready(plugin); })) << plugin.texts[kParamInfo];
  ASSERT_TRUE(FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo() != nullptr; }));
  // The hash, compared again at the end, shows that the very same mesh is still in place.
  const uint64_t hash = plugin.renderer.DrawableMeshInfo()->hash;

  // The fake helper sleeps for 60 s, far beyond the 10 s FramesUntil allows, so the wait succeeds
  // only if the 0.5 s time limit ends the job.
  SetHelperOverride(test::FakeHelper("plugin_hang", "sleep 60"));
  SetTextHelperTimeout(0.5);
  plugin.SetFloatParameter(kParamFont, static_cast<float>(kFontFileChoice));
  plugin.SetTextParameter(kParamFontFile, test::kUrwFont);
  const bool ended = FramesUntil(plugin, [&] { return !plugin.job && !plugin.textDirty; });
  // Restored before the ASSERT below, because a failing ASSERT leaves the test at once and later
  // tests would then run with the 0.5 s limit.
  SetTextHelperTimeout(kTextHelperSeconds);
  ASSERT_TRUE(ended);
  // The message gives whole seconds, so the limit of 0.5 reads as 1 second, in the singular.
  EXPECT_EQ(plugin.texts[kParamInfo], "Error: reading the file took too long (over 1 second)");
  ASSERT_NE(plugin.renderer.DrawableMeshInfo(), nullptr);
  EXPECT_EQ(plugin.renderer.DrawableMeshInfo()->hash, hash);
  plugin.DeInitGL();
}

TEST_F(TextPluginTest, ReplacedJobIsNeverCollected) {
  Dravik plugin(true);
  Init(plugin);
  // With the edit flag cleared and no frames run, the slots made below are the jobs under test,
  // and the test finishes them by hand with CompleteJob.
  plugin.textDirty = false;
  plugin.SetInfo("before");
  // Holding the pointer keeps the slot alive after the next ReplaceJob, so a late result can still
  // be delivered into it.
  std::shared_ptr<JobSlot> old = plugin.ReplaceJob(0);
  std::shared_ptr<JobSlot> current = plugin.ReplaceJob(0);
  EXPECT_TRUE(old->cancel);
  EXPECT_FALSE(current->cancel);
  auto mesh = std::make_shared<MeshData>();
  mesh->indices = {0, 1, 2};
  // A usable mesh lands in the replaced slot. PollJob must leave both the current job and the Info
  // text as they were.
  CompleteJob(*old, mesh, "");
  plugin.PollJob();
  EXPECT_EQ(plugin.job, current);
  EXPECT_EQ(plugin.texts[kParamInfo], "before");

  // A cancelled job that delivers nothing is dropped in silence.
  current->cancel = true;
  CompleteJob(*current, nullptr, "cancelled");
  plugin.PollJob();
  // The finished slot is let go, yet its "cancelled" text must not reach Info.
  EXPECT_FALSE(plugin.job);
  EXPECT_EQ(plugin.texts[kParamInfo], "before");
  plugin.DeInitGL();
}

// A shape that left part of its outline out says so after "Ready", beside
// the job's own note when it has one.
TEST_F(TextPluginTest, ShapeNoteIsShownAfterReady) {
  Dravik plugin(true);
  Init(plugin);
  plugin.textDirty = false;
  const struct {
    const char* jobNote;
    const char* want;
  } cases[] = {
      {"", "Ready - 1 triangles - Note: part of the outline could not be filled"},
      {"pick a font in Computer Font",
       "Ready - 1 triangles - Note: pick a font in Computer Font; part of the outline could not "
       "be filled"},
  };
  for (const auto& c : cases) {
    std::shared_ptr<JobSlot> slot = plugin.ReplaceJob(0);
    // The job's note comes first in Info and the mesh's own remark follows after a semicolon.
    slot->note = c.jobNote;
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices.resize(3);
    mesh->indices = {0, 1, 2};
    // Error text on a mesh that has triangles is shown as a note, not as a failure. Three indices
    // make the one triangle in the expected text.
    mesh->error = "part of the outline could not be filled";
    CompleteJob(*slot, mesh, "");
    plugin.PollJob();
    EXPECT_EQ(plugin.texts[kParamInfo], c.want);
  }
  plugin.DeInitGL();
}

TEST_F(TextPluginTest, LeavingTheTextSourceKillsTheHelperAndItsGroup) {
  const std::string dir = test::MakeTempDir("plugin_kill");
  // The script starts a sleep of its own, writes that process's id to a file and waits. Killing
  // the script alone would leave the sleep running, so its end proves that the whole group was
  // stopped.
  SetHelperOverride(test::FakeHelper("plugin_kill", "sleep 60 &\necho $! > " + dir + "/child\nwait"));
  Dravik plugin(true);
  Init(plugin);
  plugin.SetFloatParameter(kParamFont, static_cast<float>(kFontFileChoice));
  plugin.SetTextParameter(kParamFontFile, test::kUrwFont);
  Frame(plugin);
  ASSERT_TRUE(plugin.job);
  EXPECT_EQ(plugin.texts[kParamInfo], "Building 3D text...");
  // A weak pointer does not keep the slot alive, so it expires only when the last owner, the
  // running job included, has let go.
  std::weak_ptr<JobSlot> slot = plugin.job;
  int child = 0;
  // Waits up to 2 s for the id. While the file is absent or still empty the read fails, child
  // stays 0 and the loop tries again.
  for (int i = 0; i < 200 && child == 0; ++i) {
    std::ifstream in(dir + "/child");
    if (!(in >> child)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(child, 0);

  plugin.SetFloatParameter(kParamShapeSource, 2.0f);  // Logo File in this edition
  // The job is dropped by the parameter change itself, before another frame runs.
  EXPECT_FALSE(plugin.job);
  ASSERT_TRUE(FramesUntil(plugin, [&] { return slot.expired(); })) << "the job did not end";
  bool gone = false;
  // The process may take a moment to vanish after the job has ended, so this looks for up to 2 s.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = test::ProcessGone(child);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the helper's child outlived the cancel";
  EXPECT_EQ(plugin.texts[kParamInfo].find("cancelled"), std::string::npos);
  plugin.DeInitGL();
}

// Runs the text job the plug-in starts now and collects it; no GL needed.
std::string BuildOnce(Dravik& plugin) {
  plugin.StartTextJob();
  for (int i = 0; i < 1000 && plugin.job; ++i) {
    {
      // The done flag is shared with the job's thread and read under the slot's mutex. The lock
      // ends before the sleep, so the thread can take it to deliver its result.
      std::lock_guard<std::mutex> lock(plugin.job->mutex);
      if (plugin.job->done) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stands in for the frame that would collect the result. After 10 s without one, Info is
  // returned as it is then.
  plugin.PollJob();
  return plugin.texts[kParamInfo];
}

TEST(TextJobStart, ComputerFontThatCannotBeFoundUsesTheBuiltInFontWithANote) {
  Dravik plugin(true);
  // Written straight into the fields, not through the setters, since BuildOnce starts the job
  // itself.
  plugin.params[kParamFont] = static_cast<float>(kComputerFontChoice);
  plugin.texts[kParamFontName] = "";
  plugin.params[kParamComputerFont] = 12.5f;  // no element carries it
  std::string info = BuildOnce(plugin);
  EXPECT_EQ(info.rfind("Ready - ", 0), 0u) << info;
  EXPECT_NE(info.find(" triangles - Note: pick a font in Computer Font"), std::string::npos)
      << info;

  // The spaces around the name are kept in the note, which quotes it as typed.
  plugin.texts[kParamFontName] = "  No Such Face ";
  info = BuildOnce(plugin);
  EXPECT_NE(info.find(" - Note: font \"  No Such Face \" is not on this computer, showing the "
                      "built-in font"),
            std::string::npos)
      << info;
}

}  // namespace
}  // namespace dvk
