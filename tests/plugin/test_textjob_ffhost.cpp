// The text road end to end through the test host, for both editions: the
// Info line from "Building 3D text..." to "Ready - ", the helper road, and
// the messages of its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Files.h"
#include "tests/plugin/HostRun.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

using test::IsReady;
using test::Join;
using test::PluginPath;

// The Info texts a host run shows, in order, played in real time until Info
// has turned to a text starting with until for the times-th time (at most a minute).
std::vector<std::string> InfoTrace(const std::string& plugin, bool sourceEdition,
                                   const std::string& args, const std::string& until,
                                   int times = 1) {
  std::string command = test::HostPath() + " '" + plugin + "' --realtime --info-changes --size 160x90" +
                        " --frames 3600 --until-info '" + until + "' --until-times " +
                        std::to_string(times);
  if (!sourceEdition) command += " --set 'Shape Source=Text'";
  command += " " + args + " 2>/dev/null";
  return test::RunInfoTrace(command);
}


class TextFfhost : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
  }
  bool Source() const { return GetParam(); }
};

TEST_P(TextFfhost, BuiltInFontGoesFromBuildingToReady) {
  const std::string png = test::MakeTempDir(Source() ? "ready_src" : "ready_fx") + "/ready.png";
  const std::vector<std::string> trace =
      InfoTrace(PluginPath(Source()), Source(), "--out " + png + " --until-extra 10", "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_EQ(trace[0], "Building 3D text...");
  EXPECT_TRUE(IsReady(trace[1])) << trace[1];

  // The text over a transparent frame, once its upload is through.
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(ReadPng(png, w, h, rgba));
  int covered = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) covered += rgba[i] > 0;
  EXPECT_GT(covered, w * h / 50) << test::SaveFailure("ffhost_ready", w, h, rgba.data());
  EXPECT_LT(covered, w * h / 2) << test::SaveFailure("ffhost_ready", w, h, rgba.data());
}

TEST_P(TextFfhost, EditingTextRebuildsOnce) {
  const std::vector<std::string> reference =
      InfoTrace(PluginPath(Source()), Source(), "--set 'Text=Hello World'", "Ready");
  ASSERT_EQ(reference.size(), 2u) << Join(reference);
  ASSERT_TRUE(IsReady(reference[1])) << reference[1];

  // The edit arrives while the first text may still be building: that build
  // either finished in time and shows, or stops and is dropped silently. The
  // new text is then built once.
  const std::vector<std::string> trace =
      InfoTrace(PluginPath(Source()), Source(), "--at 2 'Text=Hello World' --until-extra 30",
                reference[1]);
  ASSERT_TRUE(trace.size() == 2u || trace.size() == 4u) << Join(trace);
  EXPECT_EQ(trace[0], "Building 3D text...");
  EXPECT_EQ(trace.back(), reference[1]);
  if (trace.size() == 4u) {
    EXPECT_TRUE(IsReady(trace[1])) << trace[1];
    EXPECT_NE(trace[1], reference[1]);
    EXPECT_EQ(trace[2], "Building 3D text...");
  }
}

TEST_P(TextFfhost, EmptyTextAsksForText) {
  for (const char* text : {"Text=", "Text= \t "}) {
    const std::vector<std::string> trace =
        InfoTrace(PluginPath(Source()), Source(), std::string("--set '") + text + "'", "Type");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "Type some text in the Text field") << Join(trace);
  }
}

TEST_P(TextFfhost, FontFileAndComputerFontGoThroughTheHelper) {
  const std::string urw = std::string("--set 'Font=Font File' --set 'Font File=") + test::kUrwFont + "'";
  std::vector<std::string> trace = InfoTrace(PluginPath(Source()), Source(), urw, "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_TRUE(IsReady(trace[1])) << trace[1];

  trace = InfoTrace(PluginPath(Source()), Source(),
                    "--set 'Font=Computer Font' --set 'Font Name=DejaVu Sans Bold'", "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_TRUE(IsReady(trace[1])) << trace[1];  // no note: the font was found

  trace = InfoTrace(PluginPath(Source()), Source(),
                    "--set 'Font=Computer Font' --set 'Font Name= Nowhere Grotesk'", "Ready");
  ASSERT_EQ(trace.size(), 2u) << Join(trace);
  EXPECT_NE(trace[1].find(" triangles - Note: font \" Nowhere Grotesk\" is not on this "
                          "computer, showing the built-in font"),
            std::string::npos)
      << trace[1];
}

TEST_P(TextFfhost, DamagedFontFileAfterAGoodText) {
  const std::string dir = test::MakeTempDir(Source() ? "damaged_src" : "damaged_fx");
  std::vector<uint8_t> font;
  ASSERT_TRUE(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font, 1 << 24));
  font.resize(3000);  // cut short
  ASSERT_TRUE(WriteFileAtomic(dir + "/cut.ttf", font.data(), font.size()));
  ASSERT_TRUE(test::WriteText(dir + "/text.ttf", "this is no font at all, only some words"));
  for (const char* name : {"cut.ttf", "text.ttf"}) {
    const std::string png = dir + "/" + name + ".png";
    const std::vector<std::string> trace = InfoTrace(
        PluginPath(Source()), Source(),
        // Late enough for the first text to be ready: an edit stops a running build.
        "--at 180 'Font=Font File' --at 180 'Font File=" + dir + "/" + name + "' --out " + png +
            " --until-extra 5",
        "Error");
    ASSERT_EQ(trace.size(), 4u) << Join(trace);
    EXPECT_TRUE(IsReady(trace[1]));
    EXPECT_EQ(trace[3].rfind("Error: ", 0), 0u) << trace[3];
    EXPECT_GT(trace[3].size(), 7u) << "a reason follows";
    // The last good text stays on screen.
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(ReadPng(png, w, h, rgba));
    int covered = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) covered += rgba[i] > 0;
    EXPECT_GT(covered, w * h / 50) << test::SaveFailure("ffhost_kept", w, h, rgba.data());
  }
}

TEST_P(TextFfhost, MissingHelper) {
  // The plug-in alone in a folder, without tvximport beside it.
  const std::string dir = test::MakeTempDir(Source() ? "alone_src" : "alone_fx");
  std::vector<uint8_t> so;
  ASSERT_TRUE(ReadFile(PluginPath(Source()), so, 1ull << 30));
  const std::string copy = dir + (Source() ? "/TarvexOlvane.so" : "/DravikOlvane.so");
  ASSERT_TRUE(WriteFileAtomic(copy, so.data(), so.size()));
  chmod(copy.c_str(), 0755);
  const std::vector<std::string> trace = InfoTrace(
      copy, Source(), std::string("--set 'Font=Font File' --set 'Font File=") + test::kUrwFont + "'",
      "Error");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "Error: the import helper is missing - reinstall Olvane Dravik")
      << Join(trace);
}

INSTANTIATE_TEST_SUITE_P(Editions, TextFfhost, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tarvex" : "Dravik";
                         });

}  // namespace
}  // namespace dvk
