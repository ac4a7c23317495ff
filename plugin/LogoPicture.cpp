/*
 * Turns the bytes of a picture cache file into a picture, and a picture into a coverage mask and a
 * face texture. LogoMask first checks whether the alpha channel tells anything apart, and if not
 * keys against the colour of the border. The mask keeps the row order of the picture while the
 * texture reverses it, so one index does not address the same pixel in both.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/LogoJob.h"

namespace dvk {

namespace {

constexpr int32_t kMaxPictureSide = 2048;
// A little under 255, so nearly full alpha still counts as opaque; a single pixel at 249 is enough
// to make LogoMask use the alpha instead.
constexpr uint8_t kOpaqueAlpha = 250;
// A border-keyed pixel this far (as a fraction of full scale) from the
// background colour keeps all its alpha.
constexpr float kKeyRange = 0.6f;

int32_t ReadLE32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}

bool Opaque(const RGBAImage& picture) {
  for (size_t i = 3; i < picture.pixels.size(); i += 4) {
    if (picture.pixels[i] < kOpaqueAlpha) return false;
  }
  return true;
}

// The median of each colour channel over the border pixels (the upper one of
// an even count).
void BorderColour(const RGBAImage& p, float bg[3]) {
  const int32_t w = p.width, h = p.height;
  std::vector<int32_t> samples;
  samples.reserve(size_t(2) * w + size_t(2) * h);
  for (int32_t x = 0; x < w; ++x) samples.push_back(x);
  for (int32_t x = 0; x < w; ++x) samples.push_back((h - 1) * w + x);
  // Skips the first and last row, whose corners are already in the list.
  for (int32_t y = 1; y < h - 1; ++y) {
    samples.push_back(y * w);
    samples.push_back(y * w + w - 1);
  }
  std::vector<uint8_t> values(samples.size());
  const size_t mid = values.size() / 2;
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i < samples.size(); ++i) values[i] = p.pixels[size_t(samples[i]) * 4 + c];
    // A median ignores a logo that touches a small part of the border, where a mean would be
    // pulled towards its colour.
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    bg[c] = values[mid];
  }
}

float Luminance(const uint8_t* px) {
  return (0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2]) / 255.0f;
}

}  // namespace

bool ReadPictureCache(const std::vector<uint8_t>& bytes, RGBAImage& out) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "DVKI", 4) != 0) return false;
  const int32_t w = ReadLE32(bytes.data() + 4);
  const int32_t h = ReadLE32(bytes.data() + 8);
  // Checked before the multiplication, as a negative side would turn into a huge unsigned number.
  // out is written only after the exact size test too.
  if (w < 1 || w > kMaxPictureSide || h < 1 || h > kMaxPictureSide) return false;
  const uint64_t pixelBytes = uint64_t(w) * uint64_t(h) * 4;
  if (bytes.size() != pixelBytes + 12) return false;
  out.width = w;
  out.height = h;
  out.pixels.assign(bytes.begin() + 12, bytes.end());
  return true;
}

std::vector<uint8_t> LogoMask(const RGBAImage& picture, int32_t keyMode) {
  const size_t count = size_t(picture.width) * size_t(picture.height);
  std::vector<uint8_t> mask(count);
  // A picture whose pixel count does not match its size gives an all-zero mask; the loops below
  // index without further checks.
  if (count == 0 || picture.pixels.size() != count * 4) return mask;
  const bool borderKey = keyMode == 0 && Opaque(picture);
  float bg[3] = {0, 0, 0};
  if (borderKey) BorderColour(picture, bg);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* px = &picture.pixels[i * 4];
    float a = px[3] / 255.0f;
    if (borderKey) {
      // The largest channel difference counts. On a white border an opaque pixel of 204, 204, 204
      // has d = 51, so 0.2 / 0.6 gives a third and a mask value of 85.
      const float d = std::max({std::fabs(px[0] - bg[0]), std::fabs(px[1] - bg[1]),
                                std::fabs(px[2] - bg[2])});
      a *= std::min(1.0f, d / 255.0f / kKeyRange);
    } else if (keyMode == 1) {
      a *= Luminance(px);
    } else if (keyMode == 2) {
      a *= 1.0f - Luminance(px);
    }
    mask[i] = static_cast<uint8_t>(std::lroundf(std::max(std::min(a, 1.0f), 0.0f) * 255.0f));
  }
  return mask;
}

RGBAImage LogoTexture(const RGBAImage& picture) {
  RGBAImage out;
  out.width = picture.width;
  out.height = picture.height;
  out.pixels.resize(picture.pixels.size());
  const size_t rowBytes = size_t(picture.width) * 4;
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* src = &picture.pixels[size_t(picture.height - 1 - y) * rowBytes];
    uint8_t* dst = &out.pixels[size_t(y) * rowBytes];
    for (size_t x = 0; x < rowBytes; x += 4) {
      const uint32_t alpha = src[x + 3];
      // Adding 127 rounds to the nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
      // division would give 100.
      for (int c = 0; c < 3; ++c) dst[x + c] = uint8_t((src[x + c] * alpha + 127) / 255);
      dst[x + 3] = src[x + 3];
    }
  }
  return out;
}

}  // namespace dvk
