#include "tools/common/PngIO.h"

// File-local implementations, so that a program linking the import helper's
// own stb_image build gets no duplicate symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace dvk {

bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba) {
  return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba) {
  int n = 0;
  unsigned char* p = stbi_load(path.c_str(), &width, &height, &n, 4);
  if (!p) return false;
  rgba.assign(p, p + size_t(width) * height * 4);
  stbi_image_free(p);
  return true;
}

}  // namespace dvk
