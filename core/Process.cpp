#include "core/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "core/Clock.h"

extern char** environ;

namespace dvk {

namespace {

constexpr long kPollNanoseconds = 50 * 1000 * 1000;

// Blocking wait that survives signals; the child is ours, so it ends soon after a SIGKILL.
void Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void Kill(pid_t pid, bool group) {
  // The child itself is killed as well, in case it has left its group.
  if (group) kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  Reap(pid);
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, bool newGroup) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (newGroup) flags |= POSIX_SPAWN_SETPGROUP;
  bool ok = posix_spawnattr_setflags(&attr, flags) == 0 &&
            posix_spawnattr_setsigmask(&attr, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
            posix_spawnattr_setpgroup(&attr, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0;
#ifdef __APPLE__
  ok = ok && posix_spawnattr_setflags(&attr, flags | POSIX_SPAWN_CLOEXEC_DEFAULT) == 0;
#else
  ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
#endif
  pid_t pid = -1;
  if (ok && posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& args,
               double timeoutSeconds, const std::atomic<bool>* cancel, bool newGroup) {
  const pid_t pid = Spawn(program, args, newGroup);
  if (pid <= 0) return kRunNotStarted;
  const double start = NowSeconds();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid && WIFEXITED(status)) return WEXITSTATUS(status);
    if (r == pid && WIFSIGNALED(status)) return kRunSignalled;
    if (r < 0) {
      if (errno == EINTR) continue;
      // ECHILD: someone else reaped it; there is nothing left to kill.
      if (errno != ECHILD) Kill(pid, newGroup);
      return kRunWaitFailed;
    }
    if ((cancel && cancel->load()) || NowSeconds() - start > timeoutSeconds) break;
    struct timespec pause = {0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
  Kill(pid, newGroup);
  return (cancel && cancel->load()) ? kRunCancelled : kRunTimedOut;
}

}  // namespace dvk
