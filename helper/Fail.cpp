#include "helper/Fail.h"

#include <cstdio>

#include "core/Files.h"

namespace dvk {

std::string gErrFile;

const char* const kUsageMessage = "usage: tvximport --in model --out cache.dvkm";

int Fail(int status, const std::string& message) {
  if (!gErrFile.empty()) WriteFileAtomic(gErrFile, message.data(), message.size());
  std::fprintf(stderr, "tvximport: %s\n", message.c_str());
  return status;
}

}  // namespace dvk
