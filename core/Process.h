// Running another program: started by its path (no shell, no PATH search),
// standard streams on /dev/null, no other inherited descriptors, waited for
// with a time-out and killed on a cancel flag.
#pragma once
#include <atomic>
#include <string>
#include <vector>

namespace dvk {

// RunProcess results besides the child's own exit status 0..255.
constexpr int kRunNotStarted = -1;
constexpr int kRunTimedOut = -2;
constexpr int kRunCancelled = -3;
constexpr int kRunSignalled = 97;
constexpr int kRunWaitFailed = 98;

// What RunProcess tells besides its result.
struct RunInfo {
  int pid = 0;     // the child's process id (its group's id with newGroup); 0 when not started
  int signal = 0;  // the signal that ended the child, for kRunSignalled
  // For kRunWaitFailed: the child has ended, but its status went to someone
  // else (a host that ignores SIGCHLD, or reaps every child itself).
  bool statusLost = false;
};

// Runs program with args and blocks until it ends or is killed. The child is
// polled every 50 ms; more than timeoutSeconds after the start, or once
// *cancel is set (null: never), it is killed with SIGKILL and reaped. An
// ended child always reports its own status, even with the flag set meanwhile.
// With newGroup the child leads a new process group and a kill ends the
// whole group, so programs it started itself do not outlive it.
// With endWithCaller (Linux) the child is also killed when the calling
// thread ends, as when the whole process dies. This starts the child with
// fork, so it is meant for small single-threaded programs; elsewhere and
// without it the child is spawned. info, when given, is filled in.
// Returns the exit status, kRunNotStarted, kRunTimedOut, kRunCancelled,
// kRunSignalled or kRunWaitFailed. Never throws. A time-out or cancel is
// reported as such also where the kernel reaps the killed child.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               double timeoutSeconds, const std::atomic<bool>* cancel, bool newGroup = false,
               bool endWithCaller = false, RunInfo* info = nullptr);

}  // namespace dvk
