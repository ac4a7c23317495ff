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

// Runs program with args and blocks until it ends or is killed. The child is
// polled every 50 ms; more than timeoutSeconds after the start, or once
// *cancel is set (null: never), it is killed with SIGKILL and reaped. An
// ended child always reports its own status, even with the flag set meanwhile.
// With newGroup the child leads a new process group and a kill ends the
// whole group, so programs it started itself do not outlive it.
// Returns the exit status, kRunNotStarted, kRunTimedOut, kRunCancelled,
// kRunSignalled or kRunWaitFailed. Never throws.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               double timeoutSeconds, const std::atomic<bool>* cancel, bool newGroup = false);

}  // namespace dvk
