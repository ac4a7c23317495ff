// Contour file bytes, as the plug-in's text job reads the helper's output.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/TextJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<dvk::Ring> rings;
  std::string error;
  dvk::ReadContourRings(bytes, rings, error);
  return 0;
}
