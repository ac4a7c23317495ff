/*
 * Gives test programs a scratch home, temporary folders, a shared GL context and a time-limited
 * child process. The constant kHomeSet calls TempHome during static initialisation, so HOME is
 * already replaced when main starts, and MakeTempDir builds its folders below that same path.
 * TempHome and SharedGlContext keep their results in function-local statics, so the setup in each
 * runs once.
 */
#include "tests/support/TestSupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/common/PngIO.h"
#include "tools/common/ScratchDir.h"

namespace dvk::test {

const std::string& TempHome() {
  static const std::string home = [] {
    std::string h = MakeScratchDir("dvktest-");
    if (h.empty()) h = "/tmp";
    setenv("HOME", h.c_str(), 1);
    return h;
  }();
  return home;
}

namespace {
// Set HOME before any test (or static initialiser of a test) asks for it.
const bool kHomeSet = !TempHome().empty();
}  // namespace

std::string MakeTempDir(const std::string& name) {
  static int counter = 0;
  std::string p = TempHome() + "/" + name + "-" + std::to_string(++counter);
  mkdir(p.c_str(), 0755);
  return p;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

std::string SourcePath(const std::string& rel) { return std::string(DVK_SOURCE_DIR) + "/" + rel; }

std::string SaveFailure(const std::string& name, int width, int height,
                        const unsigned char* rgba) {
  const std::string dir = std::string(DVK_BINARY_DIR) + "/test-failures";
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name + ".png";
  WritePng(path, width, height, rgba);
  return path;
}

// Only the first call's size counts, and a failed first attempt is remembered: later calls return
// null without trying again.
EglContext* SharedGlContext(int width, int height) {
  static EglContext ctx;
  static bool tried = false, ok = false;
  if (!tried) {
    tried = true;
    std::string err;
    ok = CreateEglContext(ctx, width, height, err);
    if (!ok) std::fprintf(stderr, "no GL context: %s\n", err.c_str());
  }
  return ok ? &ctx : nullptr;
}

int RunInChild(double seconds, const std::function<int()>& body) {
  // Output still buffered here would be copied into the child and could then be printed twice.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // _exit skips the exit handlers and static destructors inherited from the parent. Only the low 8
  // bits come back, so a body returning 300 reads as 44.
  if (pid == 0) _exit(body() & 0xFF);
  timespec step{0, 10 * 1000 * 1000};
  int status = 0;
  for (double waited = 0.0;; waited += 0.01) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return -1;
    if (waited >= seconds) {
      kill(pid, SIGKILL);
      // The killed child must still be reaped, or it would stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    nanosleep(&step, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dvk::test
