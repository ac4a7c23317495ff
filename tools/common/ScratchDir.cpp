#include "tools/common/ScratchDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace dvk {
namespace {

struct Owned {
  std::string path;
  pid_t owner;  // forked children share the list but not the folders
};

struct Scratch {
  std::mutex mutex;
  bool handlerSet = false;
  std::vector<Owned> folders;
};

// Never destroyed: the exit handler runs after static destructors may have.
Scratch& S() {
  static Scratch* s = new Scratch;
  return *s;
}

void RemoveScratchDirs() {
  Scratch& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const Owned& folder : s.folders) {
    if (folder.owner != getpid()) continue;
    // A background task may still be writing a file there: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::error_code ec;
      std::filesystem::remove_all(folder.path, ec);
      if (!ec) break;
    }
  }
}

}  // namespace

std::string MakeScratchDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
  if (!mkdtemp(tmpl.data())) return std::string();
  Scratch& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.handlerSet) s.handlerSet = std::atexit(RemoveScratchDirs) == 0;
  s.folders.push_back({tmpl, getpid()});
  return tmpl;
}

}  // namespace dvk
