// SVG logo bytes, as the import helper's logo mode draws them: the scan of
// the pictures in data: URLs and the bound on text sizes, then librsvg under
// the picture watch.
#include <cstdint>
#include <string>

#include "helper/ImageDecode.h"
#include "helper/SvgRaster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dvk::RGBAImage image;
  std::string error;
  dvk::RasterizeSvg(data, size, image, error);
  return 0;
}
