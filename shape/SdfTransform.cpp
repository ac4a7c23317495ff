#include "shape/SdfTransform.h"

#include <algorithm>
#include <cmath>

#include "core/Parallel.h"

namespace dvk {

void Edt1D(const float* f, int32_t n, float* d, int32_t* v, float* z) {
  if (n <= 0) return;
  auto meet = [&](int32_t q, int32_t p) {
    const float fq = f[q] + float(q) * float(q);
    const float fp = f[p] + float(p) * float(p);
    return (fq - fp) / float(2 * q - 2 * p);
  };
  int32_t k = 0;
  v[0] = 0;
  z[0] = -kEdtInfinity;
  z[1] = kEdtInfinity;
  for (int32_t q = 1; q < n; ++q) {
    float s = meet(q, v[k]);
    // k > 0 keeps the envelope's first parabola even for inputs beyond the
    // infinity stand-in, whose intersections may fall below -infinity.
    while (k > 0 && z[k] >= s) {
      --k;
      s = meet(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kEdtInfinity;
  }
  k = 0;
  for (int32_t q = 0; q < n; ++q) {
    while (z[k + 1] < float(q)) ++k;
    const float dq = float(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

namespace {

// True when every texel is a feature (0) or exactly kEdtInfinity.
bool IsBinary(const std::vector<float>& grid, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (grid[i] != 0.0f && grid[i] != kEdtInfinity) return false;
  return true;
}

// The column pass of Edt2D for a binary grid, row by row: the squared distance
// to the nearest feature of the column. Edt1D gives exactly these values on
// such columns (the envelope of the features' parabolas breaks at integer
// midpoints, and infinity absorbs any squared distance), and kEdtInfinity in
// a column without features.
void BinaryColumns(std::vector<float>& grid, size_t w, size_t h) {
  std::vector<int32_t> feature(w, -1);  // row of the nearest feature above, -1 for none
  for (size_t y = 0; y < h; ++y) {
    float* row = grid.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      if (row[x] == 0.0f) {
        row[x] = 0.0f;
        feature[x] = int32_t(y);
      } else if (feature[x] >= 0) {
        const float d = float(int32_t(y) - feature[x]);
        row[x] = d * d;
      }
    }
  }
  std::fill(feature.begin(), feature.end(), -1);  // now the nearest feature below
  for (size_t y = h; y-- > 0;) {
    float* row = grid.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      if (row[x] == 0.0f) {
        feature[x] = int32_t(y);
      } else if (feature[x] >= 0) {
        const float d = float(feature[x] - int32_t(y));
        row[x] = std::min(row[x], d * d);
      }
    }
  }
}

// The row pass of Edt2D. Rows of nothing but kEdtInfinity or nothing but
// features get what Edt1D makes of them without it: themselves, and zeros.
void RowPass(std::vector<float>& grid, size_t w, size_t h, int32_t* v, float* z) {
  std::vector<float> f(w);
  for (size_t y = 0; y < h; ++y) {
    float* row = grid.data() + y * w;
    if (std::all_of(row, row + w, [](float x) { return x == kEdtInfinity; })) continue;
    if (std::all_of(row, row + w, [](float x) { return x == 0.0f; })) {
      std::fill(row, row + w, 0.0f);
      continue;
    }
    std::copy(row, row + w, f.begin());
    Edt1D(f.data(), int32_t(w), row, v, z);
  }
}

// Edt2D of a grid that holds nothing but 0 and kEdtInfinity.
void BinaryEdt2D(std::vector<float>& grid, size_t w, size_t h) {
  BinaryColumns(grid, w, h);
  std::vector<int32_t> v(w);
  std::vector<float> z(w + 1);
  RowPass(grid, w, h, v.data(), z.data());
}

}  // namespace

void Edt2D(std::vector<float>& grid, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0 || grid.size() < size_t(W) * size_t(H)) return;
  const size_t w = size_t(W), h = size_t(H);
  if (IsBinary(grid, w * h)) {
    BinaryEdt2D(grid, w, h);
    return;
  }
  const size_t n = std::max(w, h);
  std::vector<float> d(n), z(n + 1);
  std::vector<int32_t> v(n);

  // Columns in blocks of adjacent ones: each row segment read is one cache
  // line instead of one cache miss per texel.
  constexpr size_t kBlock = 16;
  std::vector<float> columns(kBlock * h);
  for (size_t x0 = 0; x0 < w; x0 += kBlock) {
    const size_t count = std::min(kBlock, w - x0);
    for (size_t y = 0; y < h; ++y)
      for (size_t c = 0; c < count; ++c) columns[c * h + y] = grid[y * w + x0 + c];
    for (size_t c = 0; c < count; ++c) {
      Edt1D(&columns[c * h], H, d.data(), v.data(), z.data());
      std::copy(d.begin(), d.begin() + std::ptrdiff_t(h), columns.begin() + std::ptrdiff_t(c * h));
    }
    for (size_t y = 0; y < h; ++y)
      for (size_t c = 0; c < count; ++c) grid[y * w + x0 + c] = columns[c * h + y];
  }

  RowPass(grid, w, h, v.data(), z.data());
}

std::vector<float> SignedDistance(const uint8_t* raster, int32_t W, int32_t H, int32_t level) {
  std::vector<float> out;
  if (raster == nullptr || W <= 0 || H <= 0) return out;
  const size_t count = size_t(W) * size_t(H);
  // inside: distance to the nearest inside texel; outside: to the nearest outside one.
  std::vector<float> inside(count), outside(count);
  for (size_t i = 0; i < count; ++i) {
    const bool in = raster[i] >= level;
    inside[i] = in ? 0.0f : kEdtInfinity;
    outside[i] = in ? kEdtInfinity : 0.0f;
  }
  // The two transforms share nothing: side by side.
  ParallelFor(2, 1, [&](size_t, size_t k) {
    BinaryEdt2D(k == 0 ? inside : outside, size_t(W), size_t(H));
  });

  out.resize(count);
  const float levelCoverage = float(level) / 255.0f;
  for (size_t i = 0; i < count; ++i) {
    const bool in = raster[i] >= level;
    // Only the distance to the other side is used.
    const float used = std::sqrt(std::min(in ? outside[i] : inside[i], 1e12f));
    const float l = in ? used - 0.5f : -(used - 0.5f);
    if (used <= 1.5f) {
      const float c = std::clamp(2.0f * (float(raster[i]) / 255.0f - levelCoverage), -1.0f, 1.0f);
      out[i] = 0.5f * l + 0.25f * c;
    } else {
      out[i] = l;
    }
  }
  return out;
}

}  // namespace dvk
