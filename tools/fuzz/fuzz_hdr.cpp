// Radiance HDR bytes, as the renderer decodes its environment pictures.
#include <cstdint>
#include <string>

#include "render/HdrDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dvk::HdrImage image;
  std::string error;
  dvk::DecodeRadiance(data, size, nullptr, image, error);
  return 0;
}
