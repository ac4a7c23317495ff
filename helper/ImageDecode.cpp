#include "helper/ImageDecode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "helper/PictureHeader.h"

// Our own build of the decoders, file-local: only the 8-bit formats logos and
// model textures come in (no HDR, PIC or PNM), and a bound on the side so that a forged header cannot
// ask for gigabytes.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace dvk {

namespace {

enum class ResizeFilter { Linear, SrgbAlpha };

// Decodes top row first; the decoder's own flip switch is process-wide state,
// so rows are turned here when asked.
bool Decode(const uint8_t* bytes, size_t size, bool bottomUp, ResizeFilter filter,
            RGBAImage& out) {
  out = RGBAImage();
  if (!bytes || size == 0 || size > size_t(INT_MAX) || PictureTooBig(bytes, size)) return false;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!px) return false;
  if (w <= 0 || h <= 0) {
    stbi_image_free(px);
    return false;
  }
  int32_t fw = 0, fh = 0;
  FitPictureSize(w, h, fw, fh);
  out.width = fw;
  out.height = fh;
  out.pixels.resize(size_t(fw) * fh * 4);
  bool ok = true;
  if (fw == w && fh == h) {
    std::memcpy(out.pixels.data(), px, out.pixels.size());
  } else if (filter == ResizeFilter::Linear) {
    ok = stbir_resize_uint8(px, w, h, 0, out.pixels.data(), fw, fh, 0, 4) != 0;
  } else {
    ok = stbir_resize_uint8_srgb(px, w, h, 0, out.pixels.data(), fw, fh, 0, 4, 3, 0) != 0;
  }
  stbi_image_free(px);
  if (!ok) {
    out = RGBAImage();
    return false;
  }
  if (bottomUp) {
    const size_t row = size_t(fw) * 4;
    for (int32_t y = 0; y < fh / 2; ++y)
      std::swap_ranges(out.pixels.begin() + y * row, out.pixels.begin() + (y + 1) * row,
                       out.pixels.begin() + (fh - 1 - y) * row);
  }
  return true;
}

}  // namespace

bool PictureTooBig(const uint8_t* bytes, size_t size) {
  return DeclaredPixels(bytes, size) > kMaxDecodedPixels;
}

void FitPictureSize(int32_t w, int32_t h, int32_t& fitW, int32_t& fitH) {
  fitW = w;
  fitH = h;
  if (w <= kMaxPictureSide && h <= kMaxPictureSide) return;
  const float scale = float(kMaxPictureSide) / float(w > h ? w : h);
  fitW = int32_t(float(w) * scale);
  fitH = int32_t(float(h) * scale);
  if (fitW < 1) fitW = 1;
  if (fitH < 1) fitH = 1;
}

bool DecodeImage(const uint8_t* bytes, size_t size, RGBAImage& out) {
  return Decode(bytes, size, true, ResizeFilter::Linear, out);
}

bool DecodeLogoImage(const uint8_t* bytes, size_t size, RGBAImage& out) {
  return Decode(bytes, size, false, ResizeFilter::SrgbAlpha, out);
}

}  // namespace dvk
