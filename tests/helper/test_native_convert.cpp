// Native Blender and Cinema 4D files: how the applications are found, what
// they are given, and what the helper makes of what they leave behind.
// Stand-in applications (small shell scripts) play the converters; one test
// runs the installed Blender.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/Files.h"
#include "core/MeshCache.h"
#include "core/Paths.h"
#include "helper/ModelTextures.h"
#include "helper/NativeConvert.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

using test::RunTool;
using test::Slurp;

const std::string kModels = "/usr/share/assimp/models/";

// An executable shell script standing in for an application.
std::string FakeApp(const std::string& dir, const std::string& name, const std::string& body) {
  const std::string path = dir + "/" + name;
  test::WriteText(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

// The helper's temporary files left in the cache folder.
std::vector<std::string> LeftOverTempFiles() {
  std::vector<std::string> left;
  for (const std::string& name : ListDir(CacheDir()))
    if (name.rfind("tvx_", 0) == 0) left.push_back(name);
  return left;
}

bool ReadsAsMesh(const std::string& path, MeshData& m) {
  const std::string bytes = Slurp(path);
  std::string error;
  return DeserializeMesh(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m, error);
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(NativeConvert, TempPathListDirRemoveConverted) {
  const std::string p = TempPath("blend.glb");
  EXPECT_EQ(p, JoinPath(CacheDir(), "tvx_" + std::to_string(getpid()) + "_blend.glb"));
  EXPECT_EQ(BaseName(TempPath(std::string(100, 'n'))).size(), 63u);

  const std::string dir = test::MakeTempDir("list");
  for (const char* n : {"Maxon Cinema 4D 2024", "Maxon Cinema 4D 2025", ".hidden", "Blender.app"})
    test::WriteText(dir + "/" + n, "");
  EXPECT_EQ(ListDir(dir),
            (std::vector<std::string>{"Maxon Cinema 4D 2025", "Maxon Cinema 4D 2024", "Blender.app"}));
  EXPECT_TRUE(ListDir(dir + "/missing").empty());

  for (const char* n : {"m.obj", "m.mtl", "k.fbx", "k.mtl"}) test::WriteText(dir + "/" + n, "x");
  RemoveConverted(dir + "/m.obj");
  RemoveConverted(dir + "/k.fbx");
  RemoveConverted("");
  EXPECT_FALSE(FileExists(dir + "/m.obj"));
  EXPECT_FALSE(FileExists(dir + "/m.mtl"));
  EXPECT_FALSE(FileExists(dir + "/k.fbx"));
  EXPECT_TRUE(FileExists(dir + "/k.mtl"));
}

TEST(NativeConvert, WhereTheApplicationsAreLookedFor) {
  {
    ScopedEnv b("BLENDER_PATH", "/opt/b/blender");
    ScopedEnv c("C4DPY_PATH", "/opt/c/c4dpy");
    EXPECT_EQ(BlenderCandidates(), (std::vector<std::string>{"/opt/b/blender", "/usr/bin/blender",
                                                             "/usr/local/bin/blender",
                                                             "/snap/bin/blender"}));
    EXPECT_EQ(C4dCandidates(), (std::vector<std::string>{"/opt/c/c4dpy"}));
  }
  {
    ScopedEnv b("BLENDER_PATH", "");
    ScopedEnv c("C4DPY_PATH", nullptr);
    EXPECT_EQ(BlenderCandidates().size(), 3u);
    EXPECT_TRUE(C4dCandidates().empty());
  }
  // A variable naming something that is not a file is passed over.
  const std::string dir = test::MakeTempDir("cand");
  const std::string app = FakeApp(dir, "app", "exit 0");
  EXPECT_EQ(FirstExisting({dir, dir + "/missing", app}), app);
  EXPECT_EQ(FirstExisting({dir}), "");
}

TEST(NativeConvert, Cinema4dThroughC4dpy) {
  if (!FileExists(kModels + "FBX/box.fbx")) GTEST_SKIP() << "assimp-testmodels not installed";
  const std::string dir = test::MakeTempDir("c4d");
  test::WriteText(dir + "/scene.c4d", "c4d document");
  const std::string out = dir + "/o.dvkm", errFile = dir + "/e.err";
  // c4dpy gets: script, input, output, and runs in the cache folder (the
  // input is named from the root). A non-zero code with a written FBX still counts.
  const std::string good =
      FakeApp(dir, "c4dpy", "test -f \"$1\" && test -f \"$2\" || exit 9\npwd > \"" + dir +
                                "/cwd.txt\"\ncp " + kModels + "FBX/box.fbx \"$3\"\nexit 4");
  EXPECT_EQ(RunTool({"--in", "scene.c4d", "--out", out, "--err", errFile}, nullptr,
                    "-C " + dir + " C4DPY_PATH=" + good),  // a relative input path
            0)
      << Slurp(errFile);
  MeshData m;
  EXPECT_TRUE(ReadsAsMesh(out, m));
  EXPECT_EQ(m.indices.size(), 36u);
  EXPECT_EQ(Slurp(dir + "/cwd.txt"), CacheDir() + "\n");

  const std::string bad = FakeApp(dir, "c4dpy-bad", "exit 5");
  EXPECT_EQ(RunTool({"--in", dir + "/scene.c4d", "--out", out, "--err", errFile}, nullptr,
                    "C4DPY_PATH=" + bad),
            10);
  EXPECT_EQ(Slurp(errFile),
            "Cinema 4D could not convert this file (code 5; c4dpy may need a one-time sign-in). "
            "Export it from Cinema 4D as FBX (File > Export)");
  EXPECT_TRUE(LeftOverTempFiles().empty());
}

TEST(NativeConvert, BlenderResultsAndFallback) {
  if (!FileExists(kModels + "BLEND/box.blend")) GTEST_SKIP() << "assimp-testmodels not installed";
  const std::string dir = test::MakeTempDir("blend");
  const std::string out = dir + "/o.dvkm", errFile = dir + "/e.err";
  test::WriteText(dir + "/junk.blend", "BLENDER-v279 but nothing after it");

  // Blender gets its arguments in a fixed order; this one exports only OBJ
  // with a material file, both of which the helper removes after the import.
  const std::string objOnly = FakeApp(
      dir, "blender-obj",
      "[ \"$1 $2 $4 $5 $6 $8\" = \"--background --factory-startup --python-exit-code 3 --python --\" ] || exit 8\n"
      "test -f \"$7\" || exit 9\n"
      "m=\"${11%.obj}.mtl\"\n"
      "printf 'newmtl red\\nKd 1 0 0\\n' > \"$m\"\n"
      "printf 'mtllib %s\\nv 0 0 0\\nv 1 0 0\\nv 0 1 0\\nusemtl red\\nf 1 2 3\\n' \"$(basename \"$m\")\" > \"${11}\"\n"
      "exit 0");
  ASSERT_EQ(RunTool({"--in", dir + "/junk.blend", "--out", out, "--err", errFile}, nullptr,
                    "BLENDER_PATH=" + objOnly),
            0)
      << Slurp(errFile);
  MeshData m;
  ASSERT_TRUE(ReadsAsMesh(out, m));
  EXPECT_EQ(m.indices.size(), 3u);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].baseColor[1], 0.0f);
  EXPECT_TRUE(LeftOverTempFiles().empty());

  // Blender fails: the importer's own Blender reader takes over, and its
  // failure reports Blender's message.
  const std::string failing = FakeApp(dir, "blender-fail", "exit 3");
  EXPECT_EQ(RunTool({"--in", kModels + "BLEND/box.blend", "--out", out, "--err", errFile}, nullptr,
                    "BLENDER_PATH=" + failing),
            0)
      << Slurp(errFile);
  EXPECT_TRUE(ReadsAsMesh(out, m));
  EXPECT_EQ(RunTool({"--in", dir + "/junk.blend", "--out", out, "--err", errFile}, nullptr,
                    "BLENDER_PATH=" + failing),
            11);
  EXPECT_EQ(Slurp(errFile),
            "Blender could not export this file (code 3). Export it from Blender as .glb / .fbx "
            "(File > Export)");
  EXPECT_TRUE(LeftOverTempFiles().empty());
}

TEST(NativeConvert, InstalledBlender) {
  const std::string blender = FirstExisting(BlenderCandidates());
  if (blender.empty()) GTEST_SKIP() << "Blender is not installed";
  if (!FileExists(kModels + "BLEND/box.blend")) GTEST_SKIP() << "assimp-testmodels not installed";
  const std::string dir = test::MakeTempDir("realblend");
  const std::string out = dir + "/o.dvkm", errFile = dir + "/e.err";
  // Runs the real Blender and notes whether it left the binary glTF.
  const std::string wrapper = FakeApp(dir, "blender", "\"" + blender + "\" \"$@\"\ncode=$?\n"
                                      "test -s \"$9\" && touch \"" + dir + "/exported\"\nexit $code");
  std::string err;
  ASSERT_EQ(RunTool({"--in", kModels + "BLEND/box.blend", "--out", out, "--err", errFile}, &err,
                    "BLENDER_PATH=" + wrapper),
            0)
      << err;
  EXPECT_TRUE(FileExists(dir + "/exported"));
  MeshData m;
  ASSERT_TRUE(ReadsAsMesh(out, m));
  EXPECT_EQ(m.indices.size(), 36u);  // the default cube, exported as glTF
  // Blender files are Z-up; the exchange file is already Y-up, so the cube
  // stays a unit cube around the origin.
  EXPECT_NEAR(m.boundsMax[1] - m.boundsMin[1], 2.0f, 1e-4f);
  EXPECT_TRUE(LeftOverTempFiles().empty());

  // A text object (no mesh until the script converts it) made with Blender itself.
  const std::string textBlend = dir + "/text.blend";
  const std::string make =
      "import bpy\n"
      "bpy.ops.object.select_all(action='SELECT')\n"
      "bpy.ops.object.delete()\n"
      "bpy.ops.object.text_add()\n"
      "bpy.context.object.data.body = 'Hi'\n"
      "bpy.context.object.data.extrude = 0.1\n"
      "bpy.ops.wm.save_as_mainfile(filepath='" + textBlend + "')\n";
  // From a folder of its own, as the helper runs it (see RunInCacheFolder).
  ASSERT_EQ(std::system(("cd " + test::ShellQuote(dir) + " && " + test::ShellQuote(blender) +
                         " --background --factory-startup --python-exit-code 3 --python-expr " +
                         test::ShellQuote(make) + " >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(RunTool({"--in", textBlend, "--out", out, "--err", errFile}, &err), 0) << err;
  ASSERT_TRUE(ReadsAsMesh(out, m));
  EXPECT_GT(m.indices.size(), 3u * 20);
  EXPECT_GT(m.boundsMax[0] - m.boundsMin[0], m.boundsMax[1] - m.boundsMin[1]);  // "Hi" is wide
  EXPECT_GT(m.boundsMax[2] - m.boundsMin[2], 0.1f);  // extruded
  EXPECT_TRUE(LeftOverTempFiles().empty());
}

}  // namespace
}  // namespace dvk
