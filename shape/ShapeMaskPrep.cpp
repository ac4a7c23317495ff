#include "shape/ShapeMaskPrep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Parallel.h"
#include "shape/Rings.h"

namespace dvk {
namespace {

constexpr double kCornerCos = 0.64278760968654;  // cos 50 deg
constexpr float kSoftLow = 13.0f;
constexpr float kSoftHigh = 242.0f;

// The corner test without square roots where its answer is clear: 1 for a
// corner, 0 for none, -1 when only the exact lengths can tell (a cosine
// within rounding of the limit, or lengths too small to square).
int QuickCorner(double ux, double uy, double vx, double vy) {
  const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
  if (!(uu > 1e-280 && vv > 1e-280 && uu < 1e280 && vv < 1e280)) return -1;
  const double dot = ux * vx + uy * vy;
  if (dot < 0.0) return 1;
  const double cosSq = dot * dot / (uu * vv);
  const double limitSq = kCornerCos * kCornerCos;
  if (cosSq < limitSq * (1.0 - 1e-9)) return 1;
  if (cosSq > limitSq * (1.0 + 1e-9)) return 0;
  return -1;
}

// dst[x] += wk * src[x] for x below n, four at a time so that the compiler
// can use vector instructions (each sum is the same as one at a time).
void AddScaled(float* __restrict dst, const float* __restrict src, float wk, size_t n) {
  size_t x = 0;
  for (; x + 4 <= n; x += 4) {
    dst[x] += wk * src[x];
    dst[x + 1] += wk * src[x + 1];
    dst[x + 2] += wk * src[x + 2];
    dst[x + 3] += wk * src[x + 3];
  }
  for (; x < n; ++x) dst[x] += wk * src[x];
}

}  // namespace

int32_t MaskLevelByte(float threshold) {
  const double v = std::round(double(threshold) * 255.0);
  if (!(v >= 1.0)) return 1;
  if (v > 254.0) return 254;
  return int32_t(v);
}

bool IsHardEdged(const uint8_t* mask, int32_t width, int32_t height, int32_t level) {
  int64_t crossings = 0, soft = 0;
  for (int32_t y = 0; y + 1 < height; ++y) {
    const uint8_t* row = mask + size_t(y) * size_t(width);
    const uint8_t* below = row + width;
    // Counted without branches: on noise they would go either way.
    int32_t rowCrossings = 0, rowSoft = 0;
    for (int32_t x = 0; x + 1 < width; ++x) {
      const int in = row[x] >= level;
      rowCrossings += (in != (row[x + 1] >= level)) | (in != (below[x] >= level));
      rowSoft += (row[x] >= kSoftLow) & (row[x] <= kSoftHigh);
    }
    crossings += rowCrossings;
    soft += rowSoft;
  }
  return crossings > 16 && soft < crossings / 3;
}

void BlurMask(const uint8_t* mask, int32_t width, int32_t height, float smoothing,
              std::vector<uint8_t>& blurred) {
  const float s = std::clamp(std::isnan(smoothing) ? 0.0f : smoothing, 0.0f, 1.0f);
  const float sigma = 0.75f + 1.5f * s;
  const int32_t r = std::max(1, int32_t(std::ceil(3.0f * sigma)));
  std::vector<float> weights(size_t(2 * r + 1));
  float sum = 0.0f;
  for (int32_t k = -r; k <= r; ++k) {
    weights[size_t(k + r)] = std::exp(-0.5f * float(k * k) / (sigma * sigma));
    sum += weights[size_t(k + r)];
  }
  for (float& w : weights) w /= sum;

  const size_t w = size_t(width);
  std::vector<float> across(w * size_t(height), 0.0f);
  // Rows are independent in each pass: bands of them go to the workers, each
  // with its own scratch row, and every row sums its taps in the same order.
  const size_t workers = ParallelWorkers();
  const size_t rowsPerBand = 64;
  const size_t bands = (size_t(height) + rowsPerBand - 1) / rowsPerBand;
  auto rowsOf = [&](size_t band, int32_t& y0, int32_t& y1) {
    y0 = int32_t(band * rowsPerBand);
    y1 = int32_t(std::min(size_t(height), (band + 1) * rowsPerBand));
  };
  // Each row padded with its clamped edge values, then one tap at a time
  // across the row, so the inner loops run straight over memory.
  std::vector<std::vector<float>> scratch(workers, std::vector<float>(w + size_t(2 * r)));
  ParallelFor(bands, 4, [&](size_t worker, size_t band) {
    std::vector<float>& padded = scratch[worker];
    int32_t y0 = 0, y1 = 0;
    rowsOf(band, y0, y1);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* src = mask + size_t(y) * w;
      for (int32_t i = 0; i < width + 2 * r; ++i) {
        padded[size_t(i)] = float(src[std::clamp(i - r, 0, width - 1)]);
      }
      float* dst = across.data() + size_t(y) * w;
      for (int32_t k = 0; k <= 2 * r; ++k) {
        const float wk = weights[size_t(k)];
        AddScaled(dst, padded.data() + k, wk, w);
      }
    }
  });
  blurred.resize(w * size_t(height));
  // Row by row so the float image is read along its rows.
  ParallelFor(bands, 4, [&](size_t worker, size_t band) {
    std::vector<float>& line = scratch[worker];
    int32_t y0 = 0, y1 = 0;
    rowsOf(band, y0, y1);
    for (int32_t y = y0; y < y1; ++y) {
      std::fill(line.begin(), line.begin() + std::ptrdiff_t(w), 0.0f);
      for (int32_t k = -r; k <= r; ++k) {
        const float wk = weights[size_t(k + r)];
        AddScaled(line.data(), across.data() + size_t(std::clamp(y + k, 0, height - 1)) * w, wk,
                  w);
      }
      uint8_t* dst = blurred.data() + size_t(y) * w;
      for (size_t x = 0; x < w; ++x) {
        // Values are never negative, so the integer conversion truncates.
        const float v = line[x] + 0.5f;
        dst[x] = v >= 255.0f ? uint8_t(255) : uint8_t(int32_t(v));
      }
    }
  });
}

std::function<bool(const Ring&)> TracedRingFilter(double sx, double sy, double aspect,
                                                 double minArea) {
  // The largest coordinate a traced point can map to, and so the most the
  // snapping can move a coordinate.
  const double largest = std::max(aspect / 2.0 + sx, 0.5 + sy);
  const double snap = largest * (1.0 + 1e-6) / 16777216.0;
  const double across = std::max(sx, sy);
  return [=](const Ring& ring) {
    if (ring.size() >= 8) return true;
    double perimeter = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      perimeter += std::hypot(ring[i].x - ring[j].x, ring[i].y - ring[j].y);
    const double area = std::fabs(SignedArea(ring)) * sx * sy * (1.0 + 1e-6) +
                        3.0 * snap * perimeter * across + 16.0 * snap * snap;
    return !(area < minArea);
  };
}

void SmoothRingKeepCorners(Ring& ring, int32_t passes, double maxShift) {
  const size_t n = ring.size();
  if (n < 8 || passes <= 0) return;
  const Ring origin = ring;
  std::vector<uint8_t> corner(n, 0);
  for (size_t j = 0; j < n; ++j) {
    const V2& a = origin[j >= 2 ? j - 2 : j + n - 2];
    const V2& p = origin[j];
    const V2& b = origin[j + 2 < n ? j + 2 : j + 2 - n];
    const double ux = p.x - a.x, uy = p.y - a.y, vx = b.x - p.x, vy = b.y - p.y;
    const int quick = QuickCorner(ux, uy, vx, vy);
    if (quick >= 0) {
      corner[j] = uint8_t(quick);
      continue;
    }
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu > 0.0 && lv > 0.0 && (ux * vx + uy * vy) / (lu * lv) < kCornerCos) corner[j] = 1;
  }
  Ring next(n);
  // Squared shifts below this are surely within maxShift, whatever the
  // rounding of the exact length; 0 (never) when the square underflows.
  const double maxSq = maxShift * maxShift;
  const double nearSq = maxSq > 1e-280 ? maxSq * (1.0 - 1e-9) : 0.0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (const double f : {0.5, -0.53}) {
      for (size_t j = 0; j < n; ++j) {
        const V2& o = origin[j];
        if (corner[j]) {
          next[j] = o;
          continue;
        }
        const V2& p = ring[j];
        const V2& prev = ring[j == 0 ? n - 1 : j - 1];
        const V2& nxt = ring[j + 1 < n ? j + 1 : 0];
        V2 q{p.x + f * ((prev.x + nxt.x) * 0.5 - p.x), p.y + f * ((prev.y + nxt.y) * 0.5 - p.y)};
        const double dx = q.x - o.x, dy = q.y - o.y;
        // Well inside the circle no exact length is needed.
        if (!(dx * dx + dy * dy < nearSq)) {
          const double dist = std::hypot(dx, dy);
          if (dist > maxShift) q = {o.x + dx * (maxShift / dist), o.y + dy * (maxShift / dist)};
        }
        next[j] = q;
      }
      ring.swap(next);
    }
  }
}

}  // namespace dvk
