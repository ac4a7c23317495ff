// Both editions in a host that ignores SIGCHLD, which its children inherit:
// the kernel takes the exit status of every helper the plug-in starts. Each
// helper road must end as in any other host: the first font scan fills
// Computer Font, and text, logo and 3-D file jobs show Ready.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Files.h"
#include "tests/plugin/HostRun.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

using test::IsReady;
using test::Join;
using test::PluginPath;

class ReapingHost : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
  }
  bool Source() const { return GetParam(); }

  // Each run gets a home of its own: no font list or cache file of an
  // earlier run, so the first scan and every helper run really happen.
  std::string Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {test::HostPath(), PluginPath(Source())});
    return test::RunIgnoringSigchld(args, test::MakeTempDir(Source() ? "reap_src" : "reap_fx"));
  }

  std::vector<std::string> InfoTrace(const std::string& shapeSource,
                                     const std::vector<std::string>& settings) const {
    std::vector<std::string> args = {"--realtime",   "--info-changes", "--size",   "160x90",
                                     "--frames",     "3600",           "--until-info", "Ready",
                                     "--set",        "Environment=1",  "--set",
                                     "Shape Source=" + shapeSource};
    args.insert(args.end(), settings.begin(), settings.end());
    return test::InfoTraceOf(Run(args));
  }
};

// Without this the other tests would prove nothing.
TEST_P(ReapingHost, LauncherHandsOnTheIgnoredSigchld) {
#ifdef __linux__
  const std::string status = test::RunIgnoringSigchld(
      {"/bin/grep", "^SigIgn:", "/proc/self/status"}, test::MakeTempDir("reap_probe"));
  ASSERT_EQ(status.rfind("SigIgn:", 0), 0u) << status;
  const unsigned long long ignored = std::strtoull(status.c_str() + 7, nullptr, 16);
  EXPECT_NE(ignored & (1ull << (SIGCHLD - 1)), 0u) << status;
#else
  GTEST_SKIP() << "signal masks are read from /proc";
#endif
}

TEST_P(ReapingHost, FirstFontScanFillsComputerFont) {
  const std::string list = Run({"--list"});
  const size_t row = list.find("\n10\tComputer Font\t");
  ASSERT_NE(row, std::string::npos) << list;
  const std::string line = list.substr(row + 1, list.find('\n', row + 1) - row - 1);
  EXPECT_EQ(line.find("(no fonts found)"), std::string::npos) << line;
  EXPECT_NE(line.find("|DejaVu Sans Bold="), std::string::npos) << line;
}

TEST_P(ReapingHost, TextThroughTheHelperIsReady) {
  const std::vector<std::string> roads[] = {
      {"--set", "Font=Font File", "--set", std::string("Font File=") + test::kUrwFont},
      // No note: the font is in the list of the first scan.
      {"--set", "Font=Computer Font", "--set", "Font Name=DejaVu Sans Bold"},
  };
  for (const std::vector<std::string>& settings : roads) {
    const std::vector<std::string> trace = InfoTrace("Text", settings);
    ASSERT_EQ(trace.size(), 2u) << settings[1] << Join(trace);
    EXPECT_EQ(trace[0], "Building 3D text...");
    EXPECT_TRUE(IsReady(trace[1])) << settings[1] << ": " << trace[1];
  }
}

TEST_P(ReapingHost, LogoAndModelAreReady) {
  const struct {
    const char* source;
    const char* parameter;
    const char* file;
  } roads[] = {
      {"Logo File", "Logo File", "/usr/share/icons/Adwaita/512x512/places/folder-pictures.png"},
      {"3D File", "3D File", "/usr/share/assimp/models/OBJ/spider.obj"},
  };
  for (const auto& r : roads) {
    if (!FileExists(r.file)) GTEST_SKIP() << "no " << r.file;
    const std::vector<std::string> trace =
        InfoTrace(r.source, {"--set", std::string(r.parameter) + "=" + r.file});
    ASSERT_EQ(trace.size(), 2u) << r.source << Join(trace);
    EXPECT_TRUE(IsReady(trace[1])) << r.source << ": " << trace[1];
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, ReapingHost, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tarvex" : "Dravik";
                         });

}  // namespace
}  // namespace dvk
