// The 3-D file job: a model file through the import helper into a mesh
// cache file named after the file's path, size and time; later loads come
// from that file without the helper; damaged files go; every failure has its
// text and leaves no error file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "core/Files.h"
#include "core/Hash.h"
#include "core/MeshCache.h"
#include "core/Paths.h"
#include "plugin/FileJobCache.h"
#include "plugin/Dravik.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"
#include "tests/plugin/FileJobFixture.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// Tests the 3-D file job at two levels. The first tests call RunFileJob directly and read the mesh
// or error from its JobSlot; the later ones drive a whole plug-in frame by frame on a headless
// context. The import helper is swapped through SetHelperOverride for the real one, a missing path
// or a small shell script, which is how a test proves whether the helper ran. The cache folder is
// shared, so the tests work on their own copies of the models, whose paths give them their own
// cache files. Where a cached mesh is needed, it has to be converted before the helper is swapped.
const char* const kBox = "/usr/share/assimp/models/OBJ/box.obj";
const char* const kSpider = "/usr/share/assimp/models/OBJ/spider.obj";
// Six faces of two triangles each, so 36 indices.
constexpr size_t kBoxTriangles = 12;

// Runs the job on the calling thread, so the slot is final on return. The cancel tests build their
// own task instead, because they need the slot while the job is still running.
test::JobResult RunFile(const std::string& path, bool force = false) {
  FileJobTask task;
  task.slot = std::make_shared<JobSlot>();
  task.path = path;
  task.force = force;
  RunFileJob(task);
  return test::SlotResult(*task.slot);
}

// The name follows the file's size and time at the moment of the call. After the model is edited
// this gives a different name, so a test that needs the old one has to keep it.
std::string CacheFileOf(const std::string& path) {
  uint64_t size = 0;
  int64_t mtime = 0;
  EXPECT_TRUE(StatFile(path, size, mtime));
  return FileCachePath(path, size, mtime, "dvkm1", ".dvkm");
}

// The errors files of a cache file ("<cache file>_..._.err").
size_t ErrorFilesOf(const std::string& cacheFile) {
  // Cuts the folder off: "/c/ab.dvkm" becomes "ab.dvkm". Without a slash rfind gives npos, and
  // adding 1 wraps to 0, which keeps the whole name.
  const std::string name = cacheFile.substr(cacheFile.rfind('/') + 1);
  return test::CacheFiles(name, ".err").size();
}

// Every test starts with the real helper. The override is set outside the fixture object and would
// outlive it, so TearDown clears it for the next test.
class ModelJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(kBox)) GTEST_SKIP() << "assimp-testmodels is not installed";
    SetHelperOverride(test::BuiltHelper());
  }
  void TearDown() override { SetHelperOverride(""); }
  // A helper that is not there: a job that still succeeds never ran it.
  void NoHelper() { SetHelperOverride(test::TempHome() + "/no/such/tvximport"); }
  // The body is shell code. In the scripts below, $4 is the path the converted mesh is written to
  // and $6 the path of the error text.
  void Fake(const std::string& name, const std::string& body) {
    SetHelperOverride(test::FakeHelper(name, body));
  }
};

TEST_F(ModelJobTest, CacheFileNameIsTheHashOfPathSizeAndTime) {
  const std::string model = test::CopyToTemp(kBox, "model_key", "box.obj");
  uint64_t size = 0;
  int64_t mtime = 0;
  ASSERT_TRUE(StatFile(model, size, mtime));
  // The key is put together by hand, not with the code under test, so a change of its format shows
  // here. Such a change would make existing cache files unreachable under their old names.
  const std::string key = model + "|" + std::to_string(size) + "|" + std::to_string(mtime) + "|dvkm1";
  char hex[17];
  // Sixteen hex digits padded with zeros, and one byte for the terminator.
  std::snprintf(hex, sizeof(hex), "%016" PRIx64, Hash64(key.data(), key.size(), kHashSeed));
  EXPECT_EQ(CacheFileOf(model), JoinPath(CacheDir(), std::string(hex) + ".dvkm"));
}

TEST_F(ModelJobTest, ConvertsOnceThenLoadsFromTheCacheWithoutTheHelper) {
  const std::string model = test::CopyToTemp(kBox, "model_once", "box.obj");
  test::JobResult r = RunFile(model);
  ASSERT_TRUE(r.mesh) << r.error;
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(r.mesh->indices.size(), kBoxTriangles * 3);
  EXPECT_TRUE(r.mesh->isModel);
  EXPECT_NE(r.mesh->hash, 0u);
  ASSERT_TRUE(FileExists(CacheFileOf(model)));

  NoHelper();
  // With no helper to run, a mesh can only have come from the cache file.
  const test::JobResult again = RunFile(model);
  ASSERT_TRUE(again.mesh) << again.error;
  EXPECT_EQ(again.mesh->hash, r.mesh->hash);
  // Update Shape skips the cache: now the missing helper shows.
  EXPECT_EQ(RunFile(model, true).error, kHelperMissingText);
}

TEST_F(ModelJobTest, DamagedCacheFileIsRemovedAndRebuilt) {
  const std::string model = test::CopyToTemp(kBox, "model_damaged", "box.obj");
  ASSERT_TRUE(RunFile(model).mesh);
  const std::string cacheFile = CacheFileOf(model);
  std::vector<uint8_t> good, bytes;
  ASSERT_TRUE(ReadFile(cacheFile, good, kMeshCacheMaxFileSize));
  bytes = good;
  // XOR with a value other than zero is sure to change the byte, and the file keeps its length, so
  // only its content is wrong.
  bytes[bytes.size() - 5] ^= 0x5a;  // the checksum no longer holds
  ASSERT_TRUE(WriteFileAtomic(cacheFile, bytes.data(), bytes.size()));

  // Without a helper the damaged file is dropped and the job says why it cannot go on.
  NoHelper();
  EXPECT_EQ(RunFile(model).error, kHelperMissingText);
  EXPECT_FALSE(FileExists(cacheFile));

  // The run before removed the damaged file, so it is put back to see it replaced by a working
  // helper.
  ASSERT_TRUE(WriteFileAtomic(cacheFile, bytes.data(), bytes.size()));
  SetHelperOverride(test::BuiltHelper());
  const test::JobResult r = RunFile(model);
  ASSERT_TRUE(r.mesh) << r.error;
  ASSERT_TRUE(ReadFile(cacheFile, bytes, kMeshCacheMaxFileSize));
  // Byte for byte the same as the first conversion, so the converter's output must not hold
  // anything that varies between runs.
  EXPECT_EQ(bytes, good);
}

TEST_F(ModelJobTest, EditedModelGetsANewCacheFile) {
  const std::string model = test::CopyToTemp(kBox, "model_edit", "box.obj");
  ASSERT_TRUE(RunFile(model).mesh);
  const std::string first = CacheFileOf(model);
  std::vector<uint8_t> spider;
  ASSERT_TRUE(ReadFile(kSpider, spider, 1 << 24));
  // The path stays and the content changes. The two models differ in size, so the key changes even
  // if both writes get the same time.
  ASSERT_TRUE(WriteFileAtomic(model, spider.data(), spider.size()));
  const test::JobResult r = RunFile(model);
  ASSERT_TRUE(r.mesh) << r.error;
  EXPECT_GT(r.mesh->indices.size(), kBoxTriangles * 3);
  EXPECT_NE(CacheFileOf(model), first);
  // The old cache file isn't cleaned up by the new conversion.
  EXPECT_TRUE(FileExists(first));
}

TEST_F(ModelJobTest, FailuresGiveTheirTextsAndLeaveNoErrorFile) {
  const std::string model = test::CopyToTemp(kBox, "model_fail", "box.obj");
  // Can be worked out once for all cases, since none of them touches the model itself.
  const std::string cacheFile = CacheFileOf(model);
  struct Case {
    const char* name;
    std::string helper;  // body of a fake helper; empty: the real one
    std::string path;
    std::string error;  // prefix of the expected text
  };
  const std::string dir = test::MakeTempDir("model_fail_files");
  ASSERT_TRUE(test::WriteText(dir + "/bad.obj", "garbage here\n"));
  // The model has not been converted in this test, because a good cache file would be loaded and
  // the fake helpers would never run. The cases cover the sources of the text in turn: a missing
  // input, the helper's error file, its exit code when it wrote no text, a death by signal, and an
  // exit code of 0 with no output or an unreadable one.
  const Case cases[] = {
      {"missing", "", dir + "/gone.obj", "file not found: " + dir + "/gone.obj"},
      {"real_failure", "", dir + "/bad.obj", "cannot read this file: "},
      {"error_file", "printf 'no meshes in this file\\n' > \"$6\"; exit 3", model,
       "no meshes in this file"},
      {"status_only", "exit 9", model, "this file could not be read (code 9)"},
      {"crash", "kill -SEGV $$", model, "this file could not be read"},
      {"no_output", "exit 0", model, "the converted file could not be read"},
      {"damaged_output", "printf 'DVKMESH1 but nothing else' > \"$4\"; exit 0", model,
       "cache file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.helper.empty())
      SetHelperOverride(test::BuiltHelper());
    else
      Fake(std::string("model_") + c.name, c.helper);
    const test::JobResult r = RunFile(c.path);
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.mesh);
    // rfind with position 0 can only match at the start, so this is a prefix test that returns 0
    // or npos.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    // The error file case ends its text with a line break, which must be gone by the time the text
    // reaches the slot.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
  // The damaged output was removed; no error file of any run remains.
  EXPECT_FALSE(FileExists(cacheFile));
  EXPECT_EQ(test::CacheFiles("", ".err").size(), 0u);
}

TEST_F(ModelJobTest, FailedReconvertUsesTheCompleteCacheFile) {
  const std::string model = test::CopyToTemp(kBox, "model_force", "box.obj");
  ASSERT_TRUE(RunFile(model).mesh);
  Fake("model_force", "printf 'took too long' > \"$6\"; exit 5");
  // Force is needed for the failing helper to run at all. Its failure is then swallowed, because
  // the mesh from the earlier conversion is still there to load.
  const test::JobResult r = RunFile(model, true);
  ASSERT_TRUE(r.mesh) << r.error;
  EXPECT_TRUE(r.error.empty());
  EXPECT_EQ(ErrorFilesOf(CacheFileOf(model)), 0u);
}

TEST_F(ModelJobTest, CancelKillsTheHelperAndIgnoresTheCacheFile) {
  const std::string model = test::CopyToTemp(kBox, "model_cancel", "box.obj");
  ASSERT_TRUE(RunFile(model).mesh);
  Fake("model_cancel", "sleep 60");
  FileJobTask task;
  task.slot = std::make_shared<JobSlot>();
  task.path = model;
  task.force = true;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&task] { RunFileJob(task); });
  // Gives the worker time to start the helper, so that the cancel meets a running process.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  task.slot->cancel = true;
  worker.join();
  // The fake helper sleeps for 60 seconds, so ending within 5 shows it was killed and not waited
  // for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const test::JobResult r = test::SlotResult(*task.slot);
  // A complete cache file exists, and a failed conversion would fall back to it. A cancelled one
  // must not, as nobody wants its result any more.
  EXPECT_FALSE(r.mesh);
  EXPECT_EQ(r.error, "cancelled");
}

// A cancelled conversion of a native file: the helper is killed with its
// group, the application it started dies with it, and neither the helper's
// script nor its exchange files stay in the cache folder.
TEST_F(ModelJobTest, CancelledConversionLeavesNothingBehind) {
  const std::string dir = test::MakeTempDir("model_blend_cancel");
  const std::string pidFile = dir + "/blender.pid";
  const std::string blender = dir + "/blender";
  // The script writes its own process number and then uses exec, so sleep takes over that same
  // number and the file names the process to look for later.
  ASSERT_TRUE(test::WriteText(blender, "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 60\n"));
  chmod(blender.c_str(), 0755);
  ASSERT_TRUE(test::WriteText(dir + "/scene.blend", "BLENDER-v279 not a real scene"));
  setenv("BLENDER_PATH", blender.c_str(), 1);
  FileJobTask task;
  task.slot = std::make_shared<JobSlot>();
  task.path = dir + "/scene.blend";
  std::thread worker([&task] { RunFileJob(task); });
  int application = 0;
  // Waits up to 5 seconds (500 times 10 ms). A file that is missing or still empty leaves the
  // number at 0 and the loop goes on.
  for (int i = 0; i < 500 && application <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(pidFile);
    in >> application;
  }
  // Without this the empty folder after the cancel would prove nothing. It must not be an ASSERT:
  // that would return while the thread is still joinable, and destroying such a thread ends the
  // whole program.
  EXPECT_FALSE(test::CacheFiles("tvx_", "").empty()) << "the conversion did not start";
  task.slot->cancel = true;
  worker.join();
  unsetenv("BLENDER_PATH");
  EXPECT_EQ(test::SlotResult(*task.slot).error, "cancelled");
  EXPECT_TRUE(test::CacheFiles("tvx_", "").empty());
  // The kill at the end depends on this: a process number of 0 would signal the test's own process
  // group.
  ASSERT_GT(application, 0);
  bool gone = false;
  // The process may take a moment to disappear after the signal, so it gets up to 2 seconds.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = test::ProcessGone(application);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the application outlived the helper";
  if (!gone) kill(application, SIGKILL);
}

// The plug-in object on a headless context: the model is drawn, and a job
// replaced by another file never shows its result.
class ModelPluginTest : public ModelJobTest {
 protected:
  void SetUp() override {
    ModelJobTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before GL is opened.
    if (IsSkipped()) return;
    if (!driver.Open()) GTEST_SKIP() << "no GL";
  }
  // The source edition showing the 3-D File source.
  void Choose(Dravik& plugin, const std::string& path) {
    plugin.SetFloatParameter(kParamShapeSource, 1.0f);
    plugin.SetTextParameter(kParam3DFile, path.c_str());
  }
  test::PluginDriver driver;
};

TEST_F(ModelPluginTest, ModelBecomesReadyAndIsDrawn) {
  const std::string model = test::CopyToTemp(kSpider, "model_plugin", "spider.obj");
  Dravik plugin(true);
  driver.Init(plugin);
  Choose(plugin, model);
  driver.Frame(plugin);
  EXPECT_EQ(plugin.texts[kParamInfo], "Loading the 3D file...");
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return test::Ready(plugin); }))
      << plugin.texts[kParamInfo];
  // The Ready text and a mesh the renderer can draw are waited for separately, since the text
  // alone doesn't show that the mesh has reached the renderer.
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo(); }));
  const MeshInfo& info = *plugin.renderer.DrawableMeshInfo();
  EXPECT_TRUE(info.isModel);
  EXPECT_EQ(plugin.texts[kParamInfo], "Ready - " + GroupThousands(info.triangles) + " triangles");
  driver.Frame(plugin);
  // At least 2 percent of the frame has to be covered.
  EXPECT_GT(driver.CoveredPixels("model_plugin"), driver.kW * driver.kH / 50);

  // A model removed after it was chosen.
  ASSERT_EQ(unlink(model.c_str()), 0);
  plugin.SetFloatParameter(kParamUpdateShape, 1.0f);
  // Testing for no job alone would hold before the first frame has started one; fileDirty covers
  // that gap.
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return !plugin.job && !plugin.fileDirty; }));
  EXPECT_EQ(plugin.texts[kParamInfo], "Error: file not found: " + model);
  EXPECT_FALSE(plugin.hasMesh);
  plugin.DeInitGL();
}

TEST_F(ModelPluginTest, ReplacedJobNeverShowsItsResult) {
  const std::string box = test::CopyToTemp(kBox, "model_replace_box", "box.obj");
  const std::string spider = test::CopyToTemp(kSpider, "model_replace_spider", "spider.obj");
  // Has to come before the fake helper is installed, which would otherwise block this file as
  // well.
  ASSERT_TRUE(RunFile(box).mesh);  // the second file comes from the cache
  const std::string dir = test::MakeTempDir("model_replace");
  Fake("model_replace", "echo $$ > " + dir + "/pid; sleep 60");
  Dravik plugin(true);
  driver.Init(plugin);
  Choose(plugin, spider);
  driver.Frame(plugin);
  // A weak pointer watches the slot without keeping it alive. It expires once the plug-in and the
  // worker have both let go of it.
  std::weak_ptr<JobSlot> first = plugin.job;
  ASSERT_FALSE(first.expired());
  int pid = 0;
  for (int i = 0; i < 200 && pid == 0; ++i) {
    FILE* f = std::fopen((dir + "/pid").c_str(), "r");
    // A count other than 1 also covers a file that exists but has no number in it yet.
    if (!f || std::fscanf(f, "%d", &pid) != 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (f) std::fclose(f);
  }
  ASSERT_GT(pid, 0);

  plugin.SetTextParameter(kParam3DFile, box.c_str());
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return test::Ready(plugin); }))
      << plugin.texts[kParamInfo];
  EXPECT_EQ(plugin.texts[kParamInfo], "Ready - 12 triangles");
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return first.expired(); }));
  for (int i = 0; i < 100 && !test::ProcessGone(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(test::ProcessGone(pid));
  // A late result of the replaced job would show up in these extra frames and change the text.
  for (int i = 0; i < 5; ++i) driver.Frame(plugin);
  EXPECT_EQ(plugin.texts[kParamInfo], "Ready - 12 triangles");
  plugin.DeInitGL();
}

// A text that cannot be built never leaves the model on screen under the Text
// source; only a text object survives a failed text edit.
TEST_F(ModelPluginTest, FailingTextAfterAModelShowsNoObject) {
  const std::string box = test::CopyToTemp(kBox, "model_then_text", "box.obj");
  const char* const kTexts[] = {"\n\n", "\xE4\xB8\xAD\xE6\x96\x87"};  // line breaks; two CJK signs
  for (const char* text : kTexts) {
    // A new plug-in for each text, so that a model is on screen again before the text fails.
    Dravik plugin(true);
    driver.Init(plugin);
    Choose(plugin, box);
    ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo(); }))
        << plugin.texts[kParamInfo];
    ASSERT_TRUE(plugin.renderer.DrawableMeshInfo()->isModel);

    plugin.SetTextParameter(kParamText, text);
    plugin.SetFloatParameter(kParamShapeSource, 0.0f);  // Text
    // As with files, textDirty keeps the wait from ending before the text job has been started.
    ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return !plugin.job && !plugin.textDirty; }));
    EXPECT_EQ(plugin.texts[kParamInfo].rfind("Error: ", 0), 0u) << plugin.texts[kParamInfo];
    EXPECT_FALSE(plugin.hasMesh);
    EXPECT_EQ(plugin.renderer.DrawableMeshInfo(), nullptr);
    // The pixels are counted after one more frame, drawn when the mesh is known to be gone.
    driver.Frame(plugin);
    EXPECT_EQ(driver.CoveredPixels("text_after_model"), 0);
    plugin.DeInitGL();
  }
}

}  // namespace
}  // namespace dvk
