// Exchange files of hosts and helpers that died go when the plug-in next
// starts in a process; the files of running processes, the caches and the
// font list stay.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/Paths.h"
#include "plugin/DeadOwnerFiles.h"
#include "plugin/FontList.h"
#include "tests/helper/ToolRun.h"
#include "tests/plugin/HostRun.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

TEST(ExchangeFileOwner, NamesOfTheExchangeFiles) {
  const std::string key = "061898c7e6c7ad85";
  struct Case {
    std::string name;
    int owner;
  } cases[] = {
      {"font_" + key + "_5209_7f66107ac6f8_0.dvkc", 0x5209},
      {"font_" + key + "_5209_7f66107ac6f8_12.dvkc.txt", 0x5209},
      {"font_" + key + "_5209_7f66107ac6f8_0.dvkc.err", 0x5209},
      {key + ".dvkm_1a2b_7f66107ac6f8_3.err", 0x1a2b},
      {key + ".dvki_1a2b_7f66107ac6f8_3.err", 0x1a2b},
      {"tvx_21072_blend.py", 21072},
      {"tvx_21072_blend.obj", 21072},
      {"font_" + key + "_5209_7f66107ac6f8_0.dvkc.tmp21050_0x7ffd1234", 21050},
      {"font_" + key + "_5209_7f66107ac6f8_0.dvkc.txt.tmp20001_0x7ffd1234", 20001},
      {key + ".dvkm.tmp777_0x7ffc0a", 777},
      {"dravik-fonts.txt.tmp4242_0x7ffe00", 4242},
      // Caches, the font list and anything else are nobody's exchange file.
      {key + ".dvkm", 0},
      {key + ".dvki", 0},
      {"dravik-fonts.txt", 0},
      {".", 0},
      {"..", 0},
      {"font_" + key + ".dvkc", 0},
      {"font_" + key + "_5209_7f66107ac6f8_x.dvkc", 0},
      {"font_" + key + "_5209_7f66107ac6f8_0.dvkc.bak", 0},
      {"font_" + key + "_52G9_7f66107ac6f8_0.dvkc", 0},
      {"font_short_5209_7f66107ac6f8_0.dvkc", 0},
      {key + ".dvkm_1a2b_7f66107ac6f8.err", 0},
      {key + ".png_1a2b_7f66107ac6f8_3.err", 0},
      {"notes.err", 0},
      {"tvx_", 0},
      {"tvx_123", 0},
      {"tvx_123_", 0},
      {"tvx_12a_blend.py", 0},
      {"tvx_99999999999_blend.py", 0},  // beyond any process id
      {key + ".dvkm.tmp_0x7ffc0a", 0},
      {key + ".dvkm.tmp12_7ffc0a", 0},
      {key + ".dvkm.tmp12_0x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExchangeFileOwner(c.name), c.owner) << c.name;
}

TEST(ProcessRuns, ThisOneRunsAReapedChildDoesNot) {
  EXPECT_TRUE(ProcessRuns(getpid()));
  EXPECT_FALSE(ProcessRuns(0));
  EXPECT_FALSE(ProcessRuns(-1));
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(ProcessRuns(child));
}

int ReadPid(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  in >> pid;
  return pid;
}

// The pid written into path, once there (0 after the wait).
int WaitPid(const std::string& path) {
  for (int i = 0; i < 3000 * test::kSlowBuildFactor; ++i) {
    if (const int pid = ReadPid(path)) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Kills what is left of pid and waits until it is gone, also as a zombie:
// whoever adopted it reaps it in its own time.
void MakeGone(int pid) {
  if (pid <= 0) return;
  for (int i = 0; i < 1000 * test::kSlowBuildFactor && ProcessRuns(pid); ++i) {
    if (i == 100 && !test::ProcessGone(pid)) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Starts argv with its output dropped; the caller reaps it.
pid_t Start(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

// A host killed during a text job (its helper dying with it) and a helper
// killed during a Blender conversion leave their files; a later process
// that starts the plug-in removes them and nothing else.
TEST(DeadOwnerFiles, GoneWhenThePluginStartsAgain) {
  if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
  const std::string cache = CacheDir();

  // The host: the plug-in beside a stand-in helper that writes the start of
  // its files and then waits.
  const std::string helper = test::FakeHelper(
      "dying_host",
      "while [ $# -gt 1 ]; do [ \"$1\" = --out ] && out=$2; [ \"$1\" = --err ] && err=$2; "
      "shift; done\n"
      "echo x > \"$out.tmp$$_0x7ffd1234\"\nprintf half > \"$err\"\n"
      "echo $$ > \"$(dirname \"$0\")/helper.pid\"\nexec sleep 60");
  const std::string hostDir = ParentDir(helper), plugin = hostDir + "/TarvexOlvane.so";
  std::filesystem::copy_file(test::PluginPath(true), plugin);
  const pid_t host = Start({test::HostPath(), plugin, "--realtime", "--frames", "3600", "--set",
                            "Font=Font File", "--set", std::string("Font File=") + test::kUrwFont,
                            "--set", "Text=private words"});
  ASSERT_GT(host, 0);
  const int textHelper = WaitPid(hostDir + "/helper.pid");
  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  ASSERT_GT(textHelper, 0) << "the host ran no text job";
  MakeGone(textHelper);

  // A helper converting a Blender file, killed with the host that started it.
  const std::string dir = test::MakeTempDir("dying_blender");
  ASSERT_TRUE(test::WriteText(dir + "/blender", "#!/bin/sh\necho $$ > " + dir +
                                                    "/blender.pid\nexec sleep 60\n"));
  chmod((dir + "/blender").c_str(), 0755);
  ASSERT_TRUE(test::WriteText(dir + "/scene.blend", "BLENDER-v279 not a real scene"));
  const pid_t shell = Start({"/bin/sh", "-c",
                             "BLENDER_PATH=" + dir + "/blender " + test::BuiltHelper() + " --in " +
                                 dir + "/scene.blend --out " + dir + "/out.dvkm & echo $! > " +
                                 dir + "/helper.pid; exec sleep 60"});
  ASSERT_GT(shell, 0);
  const int blender = WaitPid(dir + "/blender.pid");
  const int blendHelper = ReadPid(dir + "/helper.pid");
  kill(shell, SIGKILL);
  waitpid(shell, nullptr, 0);
  ASSERT_GT(blender, 0) << "the helper started no Blender";
  MakeGone(blendHelper);
  MakeGone(blender);

  std::vector<std::string> dead;
  for (const std::string& name : Names(cache))
    if (ExchangeFileOwner(name) == host || ExchangeFileOwner(name) == textHelper ||
        ExchangeFileOwner(name) == blendHelper)
      dead.push_back(name);
  std::string deadText;
  for (const std::string& name : dead) deadText += "\n  " + name;
  // The text, the error file, the helper's temporary and the Blender script.
  ASSERT_EQ(dead.size(), 4u) << deadText;

  // Files of a running process (another one and this one), the caches and the font list.
  const pid_t live = Start({"/bin/sleep", "60"});
  ASSERT_GT(live, 0);
  char hex[16];
  std::vector<std::string> kept = {"061898c7e6c7ad85.dvkm", "061898c7e6c7ad85.dvki"};
  for (const int pid : {int(live), int(getpid())}) {
    std::snprintf(hex, sizeof hex, "%x", unsigned(pid));
    kept.push_back("font_061898c7e6c7ad85_" + std::string(hex) + "_7f66107ac6f8_0.dvkc.txt");
    kept.push_back("061898c7e6c7ad85.dvkm_" + std::string(hex) + "_7f66107ac6f8_1.err");
    kept.push_back("tvx_" + std::to_string(pid) + "_blend.py");
    kept.push_back("061898c7e6c7ad85.dvki.tmp" + std::to_string(pid) + "_0x7ffd00");
  }
  for (const std::string& name : kept) ASSERT_TRUE(test::WriteText(JoinPath(cache, name), "k"));
  ASSERT_TRUE(test::WriteText(FontListPath(), "DVKFONTS 1\n"));

  // The plug-in starts in a new process.
  const pid_t next = Start({test::HostPath(), plugin, "--frames", "1"});
  ASSERT_GT(next, 0);
  int status = 0;
  ASSERT_EQ(waitpid(next, &status, 0), next);
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);

  for (const std::string& name : dead) EXPECT_FALSE(FileExists(JoinPath(cache, name))) << name;
  for (const std::string& name : kept) {
    EXPECT_EQ(test::Slurp(JoinPath(cache, name)), "k") << name;
    RemoveFile(JoinPath(cache, name));
  }
  EXPECT_EQ(test::Slurp(FontListPath()), "DVKFONTS 1\n");
  RemoveFile(FontListPath());
}

}  // namespace
}  // namespace dvk
