// The test programs' temporary HOME goes away with the program, and only then.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Process.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr const char* kReportVar = "DVK_TEST_HOME_REPORT";

// Run by the test below in a second copy of this program: writes a file into
// its home and reports the home's path.
TEST(TempHome, ReportsItsPath) {
  const char* report = std::getenv(kReportVar);
  if (!report) GTEST_SKIP() << "runs only inside TempHome.RemovedWhenTheProgramEnds";
  ASSERT_TRUE(test::WriteText(test::MakeTempDir("filled") + "/file", "kept until exit"));
  ASSERT_TRUE(test::WriteText(report, test::TempHome()));
}

TEST(TempHome, RemovedWhenTheProgramEnds) {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  const std::string report = test::MakeTempDir("report") + "/home.txt";
  setenv(kReportVar, report.c_str(), 1);
  const int status = RunProcess(self, {"--gtest_filter=TempHome.ReportsItsPath"},
                                60 * test::kSlowBuildFactor, nullptr);
  unsetenv(kReportVar);
  ASSERT_EQ(status, 0);
  std::ifstream in(report);
  std::string childHome;
  std::getline(in, childHome);
  ASSERT_EQ(childHome.rfind("/tmp/dvktest-", 0), 0u) << childHome;
  EXPECT_NE(childHome, test::TempHome());
  EXPECT_FALSE(IsFolder(childHome)) << childHome << " was left behind";
}

TEST(TempHome, ForkedChildExitingLeavesItInPlace) {
  const std::string home = test::TempHome();
  ASSERT_TRUE(IsFolder(home));
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) std::exit(0);  // runs the exit handlers, as a child that ends early would
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(IsFolder(home));
}

}  // namespace
}  // namespace dvk
