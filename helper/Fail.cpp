#include "helper/Fail.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "core/Files.h"

namespace dvk {

std::string gErrFile;

const char* const kUsageMessage = "usage: tvximport --in model --out cache.dvkm";

int Fail(int status, const std::string& message) {
  if (!gErrFile.empty()) WriteFileAtomic(gErrFile, message.data(), message.size());
  std::fprintf(stderr, "tvximport: %s\n", message.c_str());
  return status;
}

void EndRun(int status, const char* message) noexcept {
  try {
    Fail(status, message);
  } catch (...) {
    // No memory left for the report: the status alone tells.
  }
  std::fflush(stderr);
  _exit(status);
}

bool HandlingForeignException() noexcept {
  // The C++ runtime hands out no pointer to an exception it cannot count.
  return !std::current_exception();
}

}  // namespace dvk
