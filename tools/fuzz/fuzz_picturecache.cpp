// Picture cache file bytes, as the plug-in's logo job reads the helper's output.
#include <cstdint>
#include <vector>

#include "plugin/LogoJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  dvk::RGBAImage image;
  dvk::ReadPictureCache(bytes, image);
  return 0;
}
