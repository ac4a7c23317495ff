#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "core/Process.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int Sh(const std::string& script, double timeout = 10, const std::atomic<bool>* cancel = nullptr,
       const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"-c", script, "sh"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProcess("/bin/sh", args, timeout, cancel);
}

TEST(RunProcess, Results) {
  std::atomic<bool> set{true};
  std::atomic<bool> clear{false};
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    double timeout;
    const std::atomic<bool>* cancel;
    int expect;
  } cases[] = {
      {"missing program", "/nonexistent/program", {}, 10, nullptr, kRunNotStarted},
      {"no PATH search", "sh", {"-c", "exit 0"}, 10, nullptr, kRunNotStarted},
      {"exit status", "/bin/sh", {"-c", "exit 3"}, 10, nullptr, 3},
      {"exit 255", "/bin/sh", {"-c", "exit 255"}, 10, &clear, 255},
      {"segfault", "/bin/sh", {"-c", "kill -SEGV $$"}, 10, nullptr, kRunSignalled},
      {"time-out 0", "/bin/sleep", {"5"}, 0, nullptr, kRunTimedOut},
      {"cancel before", "/bin/sleep", {"5"}, 10, &set, kRunCancelled},
      {"null cancel times out", "/bin/sleep", {"5"}, 0.2, nullptr, kRunTimedOut},
      {"clear flag times out", "/bin/sleep", {"5"}, 0.2, &clear, kRunTimedOut},
  };
  // Spawned, and forked with the child bound to the caller: the same results.
  for (const bool bound : {false, true}) {
    for (const auto& c : cases) {
      const double t0 = NowSeconds();
      RunInfo info;
      EXPECT_EQ(RunProcess(c.program, c.args, c.timeout, c.cancel, false, bound, &info), c.expect)
          << c.name << (bound ? ", bound" : "");
      EXPECT_LT(NowSeconds() - t0, 3.0) << c.name;
      EXPECT_EQ(info.pid > 0, c.expect != kRunNotStarted) << c.name;
      EXPECT_EQ(info.signal, c.expect == kRunSignalled ? SIGSEGV : 0) << c.name;
      EXPECT_FALSE(info.statusLost) << c.name;
    }
  }
}

// A host that ignores SIGCHLD (and hands that on to what it starts) has its
// children reaped by the kernel: an ended child's status is gone and is
// reported as lost, while a kill on time-out or cancel keeps its own result.
// Each case runs in a forked process, so the test program keeps its own
// handling of SIGCHLD.
TEST(RunProcess, HostThatIgnoresSigchld) {
  const std::string dir = test::MakeTempDir("sigchld");
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    double timeout;
    bool cancel;
    int expect;
    bool lost;
  } cases[] = {
      {"exit 0", "/bin/sh", {"-c", "exit 0"}, 10, false, kRunWaitFailed, true},
      {"exit 3", "/bin/sh", {"-c", "exit 3"}, 10, false, kRunWaitFailed, true},
      {"segfault", "/bin/sh", {"-c", "kill -SEGV $$"}, 10, false, kRunWaitFailed, true},
      {"ends after a while", "/bin/sh", {"-c", "sleep 0.2"}, 10, false, kRunWaitFailed, true},
      {"time-out", "/bin/sleep", {"5"}, 0.2, false, kRunTimedOut, false},
      {"cancel", "/bin/sleep", {"5"}, 10, true, kRunCancelled, false},
      {"missing program", "/nonexistent/program", {}, 10, false, kRunNotStarted, false},
  };
  for (const bool bound : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.name) + (bound ? ", bound" : "");
      const std::string report = dir + "/" + std::to_string(&c - cases) + (bound ? "b" : "s");
      const int ran = test::RunInChild(10, [&] {
        signal(SIGCHLD, SIG_IGN);
        const std::atomic<bool> flag{c.cancel};
        RunInfo info;
        const int r = RunProcess(c.program, c.args, c.timeout, &flag, false, bound, &info);
        // A killed child is gone once the call returns. Where the kernel
        // reaps it, the waiter wakes just before its pid is released.
        bool gone = info.pid <= 0 || kill(info.pid, 0) != 0;
        for (int wait = 0; !gone && wait < 100; ++wait) {
          usleep(10 * 1000);
          gone = kill(info.pid, 0) != 0;
        }
        std::ofstream(report) << r << ' ' << info.statusLost << ' ' << gone;
        return 0;
      });
      ASSERT_EQ(ran, 0) << what;
      EXPECT_EQ(Slurp(report), std::to_string(c.expect) + ' ' + (c.lost ? '1' : '0') + " 1")
          << what;
    }
  }
}

TEST(RunProcess, CancelDuringRun) {
  std::atomic<bool> cancel{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const double t0 = NowSeconds();
  EXPECT_EQ(RunProcess("/bin/sleep", {"10"}, 30, &cancel), kRunCancelled);
  const double took = NowSeconds() - t0;
  setter.join();
  EXPECT_GE(took, 0.2);
  EXPECT_LT(took, 2.0);
}

TEST(RunProcess, ArgumentsAndEnvironmentPassUnchanged) {
  const std::string out = test::MakeTempDir("args") + "/out";
  setenv("DVK_RUN_TEST", "x y", 1);
  EXPECT_EQ(Sh("printf '%s|' \"$@\" \"$DVK_RUN_TEST\" > \"$1\"", 10, nullptr,
               {out, "a b", "'q'", "", "$HOME", "*"}),
            0);
  unsetenv("DVK_RUN_TEST");
  EXPECT_EQ(Slurp(out), out + "|a b|'q'||$HOME|*|x y|");
}

// Descriptor number -> target of a running process, read from outside it.
std::map<int, std::string> Descriptors(pid_t pid) {
  std::map<int, std::string> fds;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char target[4096];
      const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      fds[std::atoi(e->d_name)] = n > 0 ? std::string(target, size_t(n)) : "?";
    }
    closedir(d);
  }
  return fds;
}

class RunProcessBound : public ::testing::TestWithParam<bool> {};

TEST_P(RunProcessBound, ChildHoldsOnlyStandardDescriptorsOnDevNull) {
  // Descriptors the parent leaves inheritable must still not reach the child.
  const std::string dir = test::MakeTempDir("fds");
  const int held = open((dir + "/held").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);

  // The child becomes a sleep whose descriptors the test lists from outside.
  const std::string pidFile = dir + "/pid";
  std::atomic<bool> cancel{false};
  int result = 0;
  std::thread runner([&] {
    result = RunProcess("/bin/sh", {"-c", "echo $$ > \"$1\"; exec /bin/sleep 60", "sh", pidFile},
                        60, &cancel, false, GetParam());
  });
  pid_t child = 0;
  std::map<int, std::string> fds;
  // Generous: on a loaded machine the exec can take seconds.
  for (int i = 0; i < 3000 && fds.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = pid_t(std::atol(Slurp(pidFile).c_str()));
    if (child > 0 && Slurp("/proc/" + std::to_string(child) + "/comm") == "sleep\n")
      fds = Descriptors(child);
  }
  cancel = true;
  runner.join();
  close(held);
  close(pipefd[0]);
  close(pipefd[1]);
  EXPECT_EQ(result, kRunCancelled);
  const std::map<int, std::string> expect = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
  EXPECT_EQ(fds, expect);
}

INSTANTIATE_TEST_SUITE_P(SpawnedAndBound, RunProcessBound, ::testing::Bool());

// True once pid is gone or a zombie waiting for its new parent.
bool Dead(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || line.compare(paren + 1, 2, " Z") == 0;
}

bool WaitDead(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (Dead(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

pid_t StartGrandchildAndKill(bool newGroup, const std::string& pidFile) {
  // The child starts a long sleep and waits for it; the time-out kills the child.
  const int r = RunProcess("/bin/sh", {"-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile},
                           0.5, nullptr, newGroup);
  EXPECT_EQ(r, kRunTimedOut);
  return pid_t(std::atol(Slurp(pidFile).c_str()));
}

TEST(RunProcess, GroupKillEndsGrandchildren) {
  const std::string dir = test::MakeTempDir("group");
  const pid_t grandchild = StartGrandchildAndKill(true, dir + "/pid");
  ASSERT_GT(grandchild, 1);
  EXPECT_TRUE(WaitDead(grandchild));

  // Without a new group only the child is killed: the grandchild lives on.
  const pid_t survivor = StartGrandchildAndKill(false, dir + "/pid2");
  ASSERT_GT(survivor, 1);
  EXPECT_FALSE(Dead(survivor));
  kill(survivor, SIGKILL);
}

// A process that runs a child through RunProcess and then dies: with
// endWithCaller the child dies with it, without it the child lives on.
pid_t ChildOfADyingCaller(bool bound, const std::string& pidFile) {
  const pid_t caller = fork();
  if (caller == 0) {
    RunProcess("/bin/sh", {"-c", "echo $$ > \"$1\"; exec /bin/sleep 30", "sh", pidFile}, 60,
               nullptr, true, bound);
    _exit(0);
  }
  pid_t child = 0;
  for (int i = 0; i < 500 && child <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = pid_t(std::atol(Slurp(pidFile).c_str()));
  }
  kill(caller, SIGKILL);
  waitpid(caller, nullptr, 0);
  return child;
}

TEST(RunProcess, BoundChildEndsWithItsCaller) {
  const std::string dir = test::MakeTempDir("bound");
  const pid_t bound = ChildOfADyingCaller(true, dir + "/bound");
  ASSERT_GT(bound, 1);
  EXPECT_TRUE(WaitDead(bound));

  const pid_t free = ChildOfADyingCaller(false, dir + "/free");
  ASSERT_GT(free, 1);
  EXPECT_FALSE(WaitDead(free));
  kill(free, SIGKILL);
}

}  // namespace
}  // namespace dvk
