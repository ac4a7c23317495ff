// Generated dense masks for the shape builder's tests and benchmarks: the
// pictures with tens of thousands of small rings that a logo or a clip
// read-back can be: halftone dots, small checks, salt noise, stripes and a
// grey dithered to black and white (what a 1-bit logo holds). All are
// hard-edged (0 and 255 only) and seeded, so every run sees the same bytes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dvk::bench {

enum class DenseKind : int32_t {
  Halftone = 0,
  Checks = 1,
  Salt = 2,
  HalftoneInverted = 3,
  Stripes = 4,
  Dither = 5,
};

// Dots on a grid of period pixels whose radius grows from left to right, so
// that they touch and merge into a net with holes on the right-hand side.
inline std::vector<uint8_t> HalftoneMask(int32_t width, int32_t height, int32_t period = 8) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
  const double p = double(period);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const double x = i + 0.5, y = j + 0.5;
      const double cx = (std::floor(x / p) + 0.5) * p, cy = (std::floor(y / p) + 0.5) * p;
      const double r = p * (0.15 + 0.55 * x / width);
      if (std::hypot(x - cx, y - cy) <= r) mask[size_t(j) * size_t(width) + size_t(i)] = 255;
    }
  }
  return mask;
}

// The halftone's paper instead of its dots: light dots on a dark field read
// inverted, one large region with a hole per dot until the dots merge.
inline std::vector<uint8_t> HalftoneInvertedMask(int32_t width, int32_t height,
                                                 int32_t period = 8) {
  std::vector<uint8_t> mask = HalftoneMask(width, height, period);
  for (uint8_t& m : mask) m = uint8_t(255 - m);
  return mask;
}

// A checkerboard of side x side pixel squares.
inline std::vector<uint8_t> ChecksMask(int32_t width, int32_t height, int32_t side = 4) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      if (((i / side) + (j / side)) % 2 == 0) mask[size_t(j) * size_t(width) + size_t(i)] = 255;
    }
  }
  return mask;
}

// Each pixel inside with probability percent / 100.
inline std::vector<uint8_t> SaltMask(int32_t width, int32_t height, uint32_t percent = 50,
                                     uint32_t seed = 1) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint8_t& m : mask) {
    state = state * 1664525u + 1013904223u;
    if ((state >> 8) % 100u < percent) m = 255;
  }
  return mask;
}

// Vertical stripes, width pixels inside and width pixels outside.
inline std::vector<uint8_t> StripesMask(int32_t width, int32_t height, int32_t stripe = 1) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      if ((i / stripe) % 2 == 0) mask[size_t(j) * size_t(width) + size_t(i)] = 255;
    }
  }
  return mask;
}

// A flat grey of percent / 100, as a byte (50 % is 128), dithered to 0 and 255
// by Floyd-Steinberg error diffusion, left to right on every row: mostly
// 1-px checks, broken where the error runs over.
inline std::vector<uint8_t> DitherMask(int32_t width, int32_t height, uint32_t percent = 50) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
  const float grey = std::round(2.55f * float(std::min(percent, 100u)));
  std::vector<float> row(size_t(width) + 2, grey), below(size_t(width) + 2, grey);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const size_t k = size_t(i) + 1;
      const float v = row[k];
      const float out = v >= 127.5f ? 255.0f : 0.0f;
      mask[size_t(j) * size_t(width) + size_t(i)] = uint8_t(out);
      const float e = v - out;
      row[k + 1] += e * 7.0f / 16.0f;
      below[k - 1] += e * 3.0f / 16.0f;
      below[k] += e * 5.0f / 16.0f;
      below[k + 1] += e * 1.0f / 16.0f;
    }
    row.swap(below);
    std::fill(below.begin(), below.end(), grey);
  }
  return mask;
}

// param: the halftone's period, the checks' side, the stripes' width, or the
// salt's or the dither's percent;
// 0 takes the kind's usual value.
inline std::vector<uint8_t> DenseMask(DenseKind kind, int32_t width, int32_t height,
                                      int32_t param = 0) {
  switch (kind) {
    case DenseKind::Halftone: return HalftoneMask(width, height, param > 0 ? param : 8);
    case DenseKind::Checks: return ChecksMask(width, height, param > 0 ? param : 4);
    case DenseKind::HalftoneInverted:
      return HalftoneInvertedMask(width, height, param > 0 ? param : 8);
    case DenseKind::Stripes: return StripesMask(width, height, param > 0 ? param : 1);
    case DenseKind::Dither: return DitherMask(width, height, param > 0 ? uint32_t(param) : 50u);
    default: return SaltMask(width, height, param > 0 ? uint32_t(param) : 50u);
  }
}

}  // namespace dvk::bench
