// The 3-D file, logo file and layer picture roads end to end through the
// test host: the Info line from the starting text to "Ready - ", the picture
// drawn, a model loaded again from its cache file by a plug-in without its
// helper, and the messages of a missing file and a failed import.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Files.h"
#include "tests/plugin/FileJobFixture.h"
#include "tests/plugin/HostRun.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

const char* const kModel = "/usr/share/assimp/models/OBJ/spider.obj";
const char* const kPng = "/usr/share/icons/Adwaita/512x512/places/folder-pictures.png";
const char* const kSvg = "/usr/share/icons/Adwaita/scalable/places/folder-pictures-symbolic.svg";

using test::IsReady;
using test::Join;
using test::PluginPath;

// The Info texts of a host run, in order, played in real time until Info has
// turned to a text starting with until (at most a minute). A procedural
// environment keeps the software GL quick.
std::vector<std::string> InfoTrace(const std::string& plugin, const std::string& args,
                                   const std::string& until) {
  const std::string command = test::HostPath() + " '" + plugin +
                              "' --realtime --info-changes --size 160x90 --frames 3600" +
                              " --set Environment=1 --until-info '" + until + "' " + args +
                              " 2>/dev/null";
  return test::RunInfoTrace(command);
}

// Pixels with some alpha in a PNG the host wrote.
int Covered(const std::string& png) {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  if (!ReadPng(png, w, h, px)) return -1;
  int covered = 0;
  for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 0;
  return covered;
}

class FileJobsFfhost : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
    if (!FileExists(kModel) || !FileExists(kPng)) GTEST_SKIP() << "no test models or icons";
  }
  bool Source() const { return GetParam(); }
  std::string Name(const std::string& base) const { return base + (Source() ? "_src" : "_fx"); }
  // Shape Source for a source: the effect edition has the layer picture first.
  std::string SourceArg(int source) const {
    return " --set 'Shape Source=" + std::to_string(Source() ? source - 1 : source) + "'";
  }
};

TEST_P(FileJobsFfhost, ModelIsDrawnAndLoadsAgainWithoutTheHelper) {
  const std::string model = test::CopyToTemp(kModel, Name("ffhost_model"), "spider.obj");
  const std::string out = test::MakeTempDir(Name("ffhost_model_out")) + "/model.png";
  const std::string args = SourceArg(2) + " --set '3D File=" + model + "' --out " + out;
  std::vector<std::string> trace = InfoTrace(PluginPath(Source()), args, "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace[0], "Loading the 3D file...");
  EXPECT_TRUE(IsReady(trace[1])) << trace[1];
  EXPECT_GT(Covered(out), 160 * 90 / 50);

  // The plug-in alone in a folder, without tvximport beside it: the cache file serves.
  const std::string alone = test::MakeTempDir(Name("ffhost_alone")) + "/plugin.so";
  std::vector<uint8_t> so;
  ASSERT_TRUE(ReadFile(PluginPath(Source()), so, 1ull << 30));
  ASSERT_TRUE(WriteFileAtomic(alone, so.data(), so.size()));
  chmod(alone.c_str(), 0755);
  // Info is read once a frame, and a load from the cache may end within the
  // frame that starts it: "Loading" can be passed over.
  const std::vector<std::string> again = InfoTrace(alone, args, "Ready");
  ASSERT_GE(again.size(), 1u);
  ASSERT_LE(again.size(), 2u) << Join(again);
  if (again.size() == 2) {
    EXPECT_EQ(again[0], "Loading the 3D file...");
  }
  EXPECT_EQ(again.back(), trace[1]);

  // Update Shape converts again: without a helper that fails.
  const std::vector<std::string> forced =
      InfoTrace(alone, args + " --at 3 'Update Shape=1'", "Error");
  ASSERT_FALSE(forced.empty());
  EXPECT_EQ(forced.back(), "Error: the import helper is missing - reinstall Olvane Dravik")
      << Join(forced);
}

TEST_P(FileJobsFfhost, MissingFileAndFailedImport) {
  const std::string dir = test::MakeTempDir(Name("ffhost_bad_model"));
  ASSERT_TRUE(test::WriteText(dir + "/bad.obj", "garbage here\n"));
  // A missing file fails at once: the job may end before any frame shows its progress text.
  std::vector<std::string> trace =
      InfoTrace(PluginPath(Source()), SourceArg(2) + " --set '3D File=" + dir + "/gone.obj'", "Error");
  ASSERT_FALSE(trace.empty());
  ASSERT_LE(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace.back(), "Error: file not found: " + dir + "/gone.obj");
  trace = InfoTrace(PluginPath(Source()), SourceArg(2) + " --set '3D File=" + dir + "/bad.obj'", "Error");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace[1].rfind("Error: cannot read this file: ", 0), 0u) << trace[1];
  trace = InfoTrace(PluginPath(Source()), SourceArg(3) + " --set 'Logo File=" + dir + "/bad.obj'", "Error");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace[0], "Reading the logo picture...");
  EXPECT_GT(trace[1].size(), 7u);
}

TEST_P(FileJobsFfhost, PngAndSvgLogos) {
  for (const char* source : {kPng, kSvg}) {
    SCOPED_TRACE(source);
    const std::string ext = source == kPng ? "png" : "svg";
    const std::string logo = test::CopyToTemp(source, Name("ffhost_logo_" + ext), "logo." + ext);
    const std::string out = test::MakeTempDir(Name("ffhost_logo_out_" + ext)) + "/logo.png";
    const std::vector<std::string> trace = InfoTrace(
        PluginPath(Source()), SourceArg(3) + " --set 'Logo File=" + logo + "' --out " + out, "Ready");
    ASSERT_EQ(trace.size(), 2u) << Join(trace);
    EXPECT_EQ(trace[0], ext == "svg" ? "Reading the SVG logo..." : "Reading the logo picture...");
    EXPECT_TRUE(IsReady(trace[1])) << trace[1];
    EXPECT_GT(Covered(out), 160 * 90 / 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, FileJobsFfhost, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tarvex" : "Dravik";
                         });

TEST(LayerLogoFfhost, LogoOnTheLayerBecomesTheObject) {
  if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
  if (!FileExists(kPng)) GTEST_SKIP() << "no icons";
  const std::string out = test::MakeTempDir("ffhost_layer") + "/layer.png";
  const std::vector<std::string> trace =
      InfoTrace(PluginPath(false), std::string("--input ") + kPng + " --out " + out, "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace[0], "Building the 3D logo...");
  EXPECT_TRUE(IsReady(trace[1])) << trace[1];
  EXPECT_GT(Covered(out), 160 * 90 / 50);
}

}  // namespace
}  // namespace dvk
