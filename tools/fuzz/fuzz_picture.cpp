// Picture file bytes, as the import helper's picture and logo modes decode them.
#include <cstdint>

#include "helper/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dvk::RGBAImage image;
  dvk::DecodeImage(data, size, image);
  dvk::DecodeLogoImage(data, size, image);
  return 0;
}
