#include "helper/PictureHeader.h"

#include <climits>
#include <cstring>

// A second, file-local build of the decoders, for their header readers
// alone: every format, and no bound on the sides, so that what a header
// declares comes out as declared.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 0x7fffffff
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace dvk {

namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

// The readers' own checks refuse these before they report a size: PNG
// headers above 2^30 bytes of pixels, PIC headers above 2^28 pixels.
int64_t PngPixels(const uint8_t* b, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24 || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return -1;
  const uint32_t w = Be32(b + 16), h = Be32(b + 20);
  if (w == 0 || h == 0 || w > uint32_t(INT_MAX) || h > uint32_t(INT_MAX)) return -1;
  return int64_t(w) * int64_t(h);
}

int64_t PicPixels(const uint8_t* b, size_t size) {
  if (size < 96 || std::memcmp(b, "\x53\x80\xF6\x34", 4) != 0 || std::memcmp(b + 88, "PICT", 4) != 0)
    return -1;
  const uint32_t w = Be16(b + 92), h = Be16(b + 94);
  if (w == 0 || h == 0) return -1;
  return int64_t(w) * int64_t(h);
}

}  // namespace

int64_t DeclaredPixels(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0) return -1;
  int64_t pixels = PngPixels(bytes, size);
  if (pixels < 0) pixels = PicPixels(bytes, size);
  if (pixels >= 0) return pixels;
  int w = 0, h = 0, n = 0;
  const int len = size > size_t(INT_MAX) ? INT_MAX : int(size);  // headers sit at the start
  if (!stbi_info_from_memory(bytes, len, &w, &h, &n)) return -1;
  const int64_t width = w, height = h < 0 ? -int64_t(h) : h;  // a BMP stored top row first
  if (width <= 0 || height <= 0) return -1;
  return width * height;
}

}  // namespace dvk
