#include "core/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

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

#ifdef __linux__
// fork and exec with the child bound to the calling thread: the kernel kills
// it when that thread (and so the process) ends. Between fork and exec the
// child makes only system calls. An exec failure comes back through a pipe.
pid_t SpawnBound(const std::string& program, const std::vector<std::string>& args,
                 bool newGroup) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (newGroup) setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the caller is already gone
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    // Everything else goes but the report pipe, which closes on exec.
    const int keep = report[1] > 2 ? report[1] : 3;
    if (keep > 3) syscall(SYS_close_range, 3u, unsigned(keep - 1), 0u);
    syscall(SYS_close_range, unsigned(keep + 1), ~0u, 0u);
    execve(program.c_str(), argv.data(), environ);
    const int err = errno;
    if (write(report[1], &err, sizeof err) < 0) {
    }
    _exit(127);
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  // Also from this side, so that a kill right away already finds the group.
  if (newGroup) setpgid(pid, pid);
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0) {
    Reap(pid);
    return -1;
  }
  return pid;
}
#endif

}  // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& args,
               double timeoutSeconds, const std::atomic<bool>* cancel, bool newGroup,
               bool endWithCaller, RunInfo* info) {
  RunInfo local;
  RunInfo& out = info ? *info : local;
  out = RunInfo();
#ifdef __linux__
  const pid_t pid =
      endWithCaller ? SpawnBound(program, args, newGroup) : Spawn(program, args, newGroup);
#else
  (void)endWithCaller;
  const pid_t pid = Spawn(program, args, newGroup);
#endif
  if (pid <= 0) return kRunNotStarted;
  out.pid = int(pid);
  const double start = NowSeconds();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid && WIFEXITED(status)) return WEXITSTATUS(status);
    if (r == pid && WIFSIGNALED(status)) {
      out.signal = WTERMSIG(status);
      return kRunSignalled;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      // ECHILD: someone else reaped it; there is nothing left to kill.
      if (errno == ECHILD)
        out.statusLost = true;
      else
        Kill(pid, newGroup);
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
