// The frame shared by every background job: completing a slot, the texts of
// a failed helper run, helper runs in a host that takes their exit status,
// temporary names and the numbers written for the host and into helper
// command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "plugin/Jobs.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

TEST(HelperErrorText, ErrorFileWinsOverStatusWithTrailingLineBreaksRemoved) {
  const std::string dir = test::MakeTempDir("helper_err");
  struct Case {
    const char* content;  // null: no error file
    int status;
    double timeout;
    std::string reason;
  };
  const std::string big(5000, 'x');
  const Case cases[] = {
      {"bad file\r\n\r\n", 5, 30, "bad file"},
      {"\r\n\n", 5, 30, ""},  // only line breaks: an empty reason
      {"line one\nline two\n", 5, 30, "line one\nline two"},
      {nullptr, 7, 30, "this file could not be read (code 7)"},
      {"", 7, 30, "this file could not be read (code 7)"},
      {big.c_str(), 7, 30, "this file could not be read (code 7)"},  // over 4096 bytes
      {nullptr, kRunCancelled, 30, "cancelled"},
      {nullptr, kRunTimedOut, 300, "reading the file took too long (over 5 minutes)"},
      {nullptr, kRunTimedOut, 120, "reading the file took too long (over 2 minutes)"},
      {nullptr, kRunTimedOut, 30, "reading the file took too long (over 30 seconds)"},
      {nullptr, kRunNotStarted, 30,
       "the import helper could not start - reinstall Olvane Dravik"},
      {nullptr, kRunSignalled, 30, "this file could not be read (code 97)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir + "/err" + std::to_string(n++);
    if (c.content) {
      ASSERT_TRUE(test::WriteText(path, c.content));
    }
    EXPECT_EQ(HelperErrorText(c.status, path, c.timeout), c.reason) << "case " << n;
  }
}

// A helper ended by a signal gets the job's own failure text; the error file
// still wins, and other statuses keep theirs.
TEST(HelperErrorText, SignalGivesTheJobsOwnText) {
  const std::string dir = test::MakeTempDir("helper_sig");
  const char* own = "font: font cannot be read";
  EXPECT_EQ(HelperErrorText(kRunSignalled, dir + "/none", 30, own), own);
  EXPECT_EQ(HelperErrorText(7, dir + "/none", 30, own), "this file could not be read (code 7)");
  EXPECT_EQ(HelperErrorText(kRunCancelled, dir + "/none", 30, own), "cancelled");
  ASSERT_TRUE(test::WriteText(dir + "/err", "its own words"));
  EXPECT_EQ(HelperErrorText(kRunSignalled, dir + "/err", 30, own), "its own words");
}

// What a killed helper leaves is found by its process id and nothing else.
TEST(RemoveHelperLeftovers, OnlyThatHelpersTemporariesAndScripts) {
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {"font_0123456789abcdef_1_2_3.dvkc.tmp4242_0x7ffd1234", true},
      {"0123456789abcdef.dvkm.tmp4242_0x55aa", true},
      {"dravik-fonts.txt.tmp4242_0x55aa", true},
      {"tvx_4242_blend.py", true},
      {"tvx_4242_blend.glb", true},
      {"font_0123456789abcdef_1_2_3.dvkc.tmp42421_0x7ffd1234", false},  // another pid
      {"0123456789abcdef.dvkm.tmp424_0x55aa", false},
      {"tvx_42420_blend.py", false},
      {"tvx_4242", false},
      {"0123456789abcdef.dvkm", false},
      {"dravik-fonts.txt", false},
      {"x_tvx_4242_blend.py", false},
  };
  // The cache folder holds the jobs' files, the support folder the font list.
  for (const std::string& folder : {CacheDir(), SupportDir()}) {
    ASSERT_TRUE(MakeDirs(folder));
    for (const Case& c : cases) ASSERT_TRUE(test::WriteText(JoinPath(folder, c.name), "x"));
    RemoveHelperLeftovers(4242);
    for (const Case& c : cases) {
      EXPECT_EQ(!FileExists(JoinPath(folder, c.name)), c.removed) << folder << "/" << c.name;
      RemoveFile(JoinPath(folder, c.name));
    }
  }
}

// A run whose exit status the host took is judged by the files it wrote;
// what an earlier run left there counts for nothing, however alike.
TEST(JudgeLostRun, ByTheFilesTheRunWrote) {
  const std::string dir = test::MakeTempDir("judge");
  struct Case {
    const char* name;
    bool errorNamed;                   // the run has an error file
    bool outputBefore, errorBefore;    // left by an earlier run
    bool writesOutput, writesError;    // written by this run, atomically
    int expect;
  };
  const Case cases[] = {
      {"new output", true, false, false, true, false, 0},
      {"new error file", true, false, false, false, true, kRunWaitFailed},
      {"nothing", true, false, false, false, false, kRunSignalled},
      {"output and error file", true, false, false, true, true, 0},
      {"old output only", true, true, false, false, false, kRunSignalled},
      {"old output, new error file", true, true, false, false, true, kRunWaitFailed},
      {"old output replaced by the same bytes", true, true, false, true, false, 0},
      {"old error file only", true, false, true, false, false, kRunSignalled},
      {"old error file replaced", true, false, true, false, true, kRunWaitFailed},
      {"no error file, new output", false, false, false, true, false, 0},
      {"no error file, old output only", false, true, false, false, false, kRunSignalled},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string stem = dir + "/run" + std::to_string(n++);
    const HelperFiles files = {stem + ".out", c.errorNamed ? stem + ".err" : ""};
    const std::string output = "the same bytes", reason = "font: no outlines";
    auto write = [&](bool outputFile, bool errorFile) {
      return (!outputFile || WriteFileAtomic(files.output, output.data(), output.size())) &&
             (!errorFile || WriteFileAtomic(files.errorFile, reason.data(), reason.size()));
    };
    ASSERT_TRUE(write(c.outputBefore, c.errorBefore)) << c.name;
    const HelperMarks before = MarkHelperFiles(files);
    ASSERT_TRUE(write(c.writesOutput, c.writesError)) << c.name;
    const int status = JudgeLostRun(files, before);
    EXPECT_EQ(status, c.expect) << c.name;
    if (status == kRunWaitFailed) {
      EXPECT_EQ(HelperErrorText(status, files.errorFile, 30), reason) << c.name;
    }
  }
}

// What a caller makes of a helper run: success, or the reason it shows.
std::string Outcome(int status, const std::string& errorFile) {
  return status == 0 ? "success" : HelperErrorText(status, errorFile, 30, "the job's own text");
}

// A host that ignores SIGCHLD hands that on to what it starts; there the
// kernel takes every helper's exit status. Each run must still end as it
// does in any other host, also with the output of an earlier run in place.
TEST(RunHelper, SameOutcomeInAHostThatIgnoresSigchld) {
  const std::string dir = test::MakeTempDir("reaping_host");
  const std::string writes = "printf new > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"";
  const std::string fails = "printf 'font: no outlines' > \"$4\"; exit 5";
  struct Case {
    const char* name;
    std::string body;  // the fake helper, run with --out file --err file
    bool oldOutput;
    double timeout;
    bool cancel;
  };
  const Case cases[] = {
      {"writes its output", writes, false, 10, false},
      {"replaces an old output", writes, true, 10, false},
      {"fails with a reason", fails, false, 10, false},
      {"fails, an old output in place", fails, true, 10, false},
      {"crashes", "kill -SEGV $$", false, 10, false},
      {"crashes, an old output in place", "kill -SEGV $$", true, 10, false},
      {"times out", "sleep 30", false, 0.3, false},
      {"cancelled", "sleep 30", true, 10, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string helper = test::FakeHelper("reaping_helper", c.body);
    const std::string stem = dir + "/run" + std::to_string(n++);
    const HelperFiles files = {stem + ".out", stem + ".err"};
    const std::vector<std::string> args = {"--out", files.output, "--err", files.errorFile};
    const std::atomic<bool> cancel{c.cancel};
    auto fresh = [&] {
      RemoveFile(files.output);
      RemoveFile(files.errorFile);
      return !c.oldOutput || test::WriteText(files.output, "old");
    };

    ASSERT_TRUE(fresh());
    const std::string expected =
        Outcome(RunHelper(helper, args, files, c.timeout, &cancel), files.errorFile);

    ASSERT_TRUE(fresh());
    const std::string report = stem + ".report";
    const int ran = test::RunInChild(20, [&] {
      signal(SIGCHLD, SIG_IGN);
      const int status = RunHelper(helper, args, files, c.timeout, &cancel);
      return test::WriteText(report, Outcome(status, files.errorFile)) ? 0 : 1;
    });
    ASSERT_EQ(ran, 0) << c.name;
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadFile(report, got, 4096)) << c.name;
    EXPECT_EQ(std::string(got.begin(), got.end()), expected) << c.name;
  }
}

TEST(UniqueSuffix, DiffersWithinOneSecondAndNamesTheProcess) {
  const std::string a = UniqueSuffix();
  const std::string b = UniqueSuffix();
  EXPECT_NE(a, b);
  char pid[32];
  std::snprintf(pid, sizeof(pid), "_%x_", static_cast<unsigned>(getpid()));
  EXPECT_EQ(a.rfind(pid, 0), 0u) << a;
  EXPECT_LT(a.size(), 48u);
}

TEST(GroupThousands, CommaBeforeEveryGroupOfThree) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},         {7, "7"},           {999, "999"},           {1000, "1,000"},
      {12345, "12,345"}, {999999, "999,999"}, {1234567, "1,234,567"}, {100000000, "100,000,000"}};
  for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.first), c.second);
}

// A host that switches to a decimal comma must not change the numbers the
// plug-in writes for the helper.
TEST(FixedText, IgnoresTheHostsDecimalComma) {
  if (!test::UseDecimalComma()) GTEST_SKIP() << "no decimal-comma locale can be made";
  char probe[32];
  std::snprintf(probe, sizeof(probe), "%f", 0.5);
  const std::string expectComma = probe;
  const std::string a = FixedText(0.5f), b = FixedText(-0.25), c = FixedText(0.0);
  test::RestoreNumericLocale();
  EXPECT_EQ(expectComma, "0,500000");  // the locale is really in force
  EXPECT_EQ(a, "0.500000");
  EXPECT_EQ(b, "-0.250000");
  EXPECT_EQ(c, "0.000000");
}

TEST(RunJobBody, CompletesTheSlotExactlyOnceWhateverTheBodyDoes) {
  {
    auto slot = std::make_shared<JobSlot>();
    RunJobBody(slot, [] { throw std::runtime_error("boom"); });
    EXPECT_TRUE(slot->done);
    EXPECT_FALSE(slot->mesh);
    EXPECT_NE(slot->error.find("boom"), std::string::npos);
  }
  {
    auto slot = std::make_shared<JobSlot>();
    RunJobBody(slot, [] { throw std::bad_alloc(); });
    EXPECT_TRUE(slot->done);
    EXPECT_EQ(slot->error, "out of memory");
  }
  {
    auto slot = std::make_shared<JobSlot>();
    RunJobBody(slot, [] {});  // forgot to complete
    EXPECT_TRUE(slot->done);
    EXPECT_FALSE(slot->error.empty());
  }
  {
    auto slot = std::make_shared<JobSlot>();
    RunJobBody(slot, [&slot] {
      EXPECT_TRUE(CompleteJob(*slot, std::make_shared<MeshData>(), ""));
      EXPECT_FALSE(CompleteJob(*slot, nullptr, "second"));
      throw 1;  // after completing: the result stands
    });
    EXPECT_TRUE(slot->mesh);
    EXPECT_EQ(slot->error, "");
  }
}

TEST(FindHelper, OverrideMustExist) {
  const std::string dir = test::MakeTempDir("find_helper");
  const std::string fake = dir + "/tvximport";
  SetHelperOverride(fake);
  EXPECT_EQ(FindHelper(), "");
  ASSERT_TRUE(test::WriteText(fake, "#!/bin/sh\n"));
  EXPECT_EQ(FindHelper(), fake);
  SetHelperOverride("");
  // The test program has no helper beside it.
  EXPECT_EQ(FindHelper(), FileExists(JoinPath(ModuleDir(), "tvximport"))
                              ? JoinPath(ModuleDir(), "tvximport")
                              : "");
}

}  // namespace
}  // namespace dvk
