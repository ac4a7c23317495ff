#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/Hash.h"
#include "shape/Coverage.h"
#include "shape/Sdf.h"
#include "shape/SdfTransform.h"

namespace dvk {
namespace {

float HalfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t(h & 0x8000) << 16;
  const uint32_t exp = (h >> 10) & 0x1f, mant = h & 0x3ff;
  float f;
  if (exp == 0) {
    f = std::ldexp(float(mant), -24);
  } else if (exp == 31) {
    f = mant ? NAN : INFINITY;
  } else {
    const uint32_t bits = ((exp + 112) << 23) | (mant << 13);
    std::memcpy(&f, &bits, 4);
  }
  return sign ? -f : f;
}

Ring Circle(size_t n, double r, double cx, double cy) {
  Ring ring(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * double(i) / double(n);
    ring[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  return ring;
}

Ring Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(Edt1D, MatchesBruteForce) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const int32_t n = 1 + int32_t(rng() % 40);
    std::vector<float> f(n);
    for (float& x : f) {
      const uint32_t r = rng() % 10;
      // Mostly features or none, some finite heights (as in the row pass).
      x = r < 2 ? 0.0f : r < 8 ? kEdtInfinity : float(rng() % 200);
    }
    std::vector<float> d(n), z(n + 1);
    std::vector<int32_t> v(n);
    Edt1D(f.data(), n, d.data(), v.data(), z.data());
    for (int32_t q = 0; q < n; ++q) {
      double best = 1e300;
      for (int32_t p = 0; p < n; ++p) best = std::min(best, double(q - p) * (q - p) + f[p]);
      if (best < 1e19) {
        EXPECT_EQ(double(d[q]), best) << "trial " << trial << " q " << q;
      } else {
        EXPECT_GE(d[q], kEdtInfinity) << "trial " << trial << " q " << q;
      }
    }
  }
}

TEST(Edt2D, MatchesBruteForce) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 30; ++trial) {
    const int32_t W = 1 + int32_t(rng() % 30), H = 1 + int32_t(rng() % 30);
    const uint32_t density = 1 + rng() % 20;  // percent of feature texels
    std::vector<float> grid(W * H);
    std::vector<std::pair<int, int>> features;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const bool feature = rng() % 100 < density;
        grid[y * W + x] = feature ? 0.0f : kEdtInfinity;
        if (feature) features.push_back({x, y});
      }
    Edt2D(grid, W, H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        if (features.empty()) {
          EXPECT_GE(grid[y * W + x], kEdtInfinity);
          continue;
        }
        int best = 1 << 30;
        for (auto [fx, fy] : features) best = std::min(best, (x - fx) * (x - fx) + (y - fy) * (y - fy));
        EXPECT_EQ(grid[y * W + x], float(best)) << "trial " << trial << " at " << x << "," << y;
      }
  }
}

// The separable transform written out with Edt1D: every column, then every row.
std::vector<float> SeparableEdt(std::vector<float> grid, int32_t W, int32_t H) {
  const int32_t n = std::max(W, H);
  std::vector<float> f(n), d(n), z(n + 1);
  std::vector<int32_t> v(n);
  for (int32_t x = 0; x < W; ++x) {
    for (int32_t y = 0; y < H; ++y) f[y] = grid[y * W + x];
    Edt1D(f.data(), H, d.data(), v.data(), z.data());
    for (int32_t y = 0; y < H; ++y) grid[y * W + x] = d[y];
  }
  for (int32_t y = 0; y < H; ++y) {
    std::copy(grid.begin() + y * W, grid.begin() + (y + 1) * W, f.begin());
    Edt1D(f.data(), W, d.data(), v.data(), z.data());
    std::copy(d.begin(), d.begin() + W, grid.begin() + y * W);
  }
  return grid;
}

TEST(Edt2D, EqualsTheSeparableEdt1DBitForBit) {
  // Binary grids take a shortcut through the columns; grids with other heights
  // take Edt1D throughout; rows without a feature or of nothing but features
  // skip it. All must give what Edt1D gives, including a feature-free grid and
  // a grid of one line.
  struct Case {
    int32_t W, H;
    uint32_t density;  // percent of feature texels
    bool heights;      // some texels hold finite heights instead of 0
  };
  const Case cases[] = {{300, 200, 1, false}, {257, 3, 5, false},  {1, 90, 10, false},
                        {64, 64, 0, false},   {120, 80, 3, true},  {33, 47, 50, false},
                        {40, 30, 100, false}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    std::vector<float> grid(size_t(c.W) * size_t(c.H), kEdtInfinity);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        // Features only in the left two thirds and upper half: empty columns and
        // rows (and rows of nothing but features at full density).
        const bool region = c.density == 100 ? y * 2 <= c.H : x * 3 <= c.W * 2 && y * 2 <= c.H;
        if (!region || rng() % 100 >= c.density) continue;
        grid[y * c.W + x] = c.heights && rng() % 2 ? float(rng() % 500) : 0.0f;
      }
    const std::vector<float> expected = SeparableEdt(grid, c.W, c.H);
    Edt2D(grid, c.W, c.H);
    ASSERT_EQ(std::memcmp(grid.data(), expected.data(), grid.size() * sizeof(float)), 0)
        << c.W << " x " << c.H << " density " << c.density;
  }
}

TEST(SignedDistance, EdgeBlendAndFarValues) {
  // Columns 0..4 inside (255), 5 at 100, 6..11 outside; 3 rows.
  const int32_t W = 12, H = 3;
  std::vector<uint8_t> raster(W * H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) raster[y * W + x] = x < 5 ? 255 : x == 5 ? 100 : 0;
  const std::vector<float> d = SignedDistance(raster.data(), W, H, 128);
  ASSERT_EQ(d.size(), size_t(W * H));
  const float c4 = 0.25f * std::clamp(2.0f * (1.0f - 128.0f / 255.0f), -1.0f, 1.0f);
  const float c5 = 0.25f * 2.0f * (100.0f / 255.0f - 128.0f / 255.0f);
  struct Case {
    int32_t x;
    float value;
  };
  const Case cases[] = {
      {0, 5 - 0.5f},                  // far inside: distance to the outside minus half
      {3, 2 - 0.5f},
      {4, 0.5f * (1 - 0.5f) + c4},   // next to the edge: blended with coverage
      {5, 0.5f * -(1 - 0.5f) + c5},
      {6, -(2 - 0.5f)},  // two texels from the inside: no blend
      {7, -(3 - 0.5f)},
      {11, -(7 - 0.5f)},
  };
  for (const Case& c : cases)
    for (int32_t y = 0; y < H; ++y) EXPECT_FLOAT_EQ(d[y * W + c.x], c.value) << c.x << "," << y;
  EXPECT_TRUE(SignedDistance(nullptr, 4, 4, 128).empty());
  EXPECT_TRUE(SignedDistance(raster.data(), 0, 4, 128).empty());
}

TEST(BuildSdfFromPolys, DiscIsExactNearTheEdgeAndClampedBeyond) {
  // A disc in the lower half of the box: row 0 of the field is the lowest y.
  const double R = 0.2, cx = 0.05, cy = -0.2, bevel = 0.05;
  const std::vector<Poly> polys = {Poly{Circle(2000, R, cx, cy), {}}};
  MeshData mesh;
  BuildSdfFromPolys(polys, -0.5, -0.5, 0.5, 0.5, 100, float(bevel), mesh);
  ASSERT_TRUE(mesh.hasSdf);
  ASSERT_EQ(mesh.sdfWidth, 100);
  ASSERT_EQ(mesh.sdfHeight, 100);
  ASSERT_EQ(mesh.sdf.size(), 100u * 100u);
  EXPECT_EQ(mesh.sdfRange, float(bevel));
  const double cell = 0.01;
  const float rangeHalf = HalfToFloat(FloatToHalf(float(bevel)));
  int exact = 0, clamped = 0;
  for (int32_t row = 0; row < 100; ++row)
    for (int32_t col = 0; col < 100; ++col) {
      const double x = -0.5 + (col + 0.5) * cell, y = -0.5 + (row + 0.5) * cell;
      const double signedDist = R - std::hypot(x - cx, y - cy);  // positive inside
      const float got = HalfToFloat(mesh.sdf[row * 100 + col]);
      if (std::fabs(signedDist) < bevel - 2 * cell) {
        // Half precision and the polygon's chords (sagitta 5e-6).
        EXPECT_NEAR(got, signedDist, 2e-5 + 1e-3 * std::fabs(signedDist)) << row << "," << col;
        ++exact;
      } else if (std::fabs(signedDist) > bevel + 3 * cell) {
        EXPECT_EQ(got, signedDist > 0 ? rangeHalf : -rangeHalf) << row << "," << col;
        ++clamped;
      }
    }
  EXPECT_GT(exact, 500);
  EXPECT_GT(clamped, 5000);
  // The first half of the field (lower y) holds the disc's positive values.
  const auto positive = [&](size_t from, size_t to) {
    return std::count_if(mesh.sdf.begin() + from, mesh.sdf.begin() + to,
                         [](uint16_t h) { return (h & 0x8000) == 0; });
  };
  EXPECT_GT(positive(0, 5000), 1000);
  EXPECT_EQ(positive(5000, 10000), 0);
}

TEST(BuildSdfFromPolys, NearDistancesAreTheMinimumOverAllSegments) {
  // A wavy outline with a hole over a box of non-square texels: the bucket
  // search must find exactly what a search of every segment finds. (Spikes
  // thinner than a texel would not do: the raster misses them, and texels
  // the transform puts beyond reach get the range without a search.)
  Poly poly;
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * M_PI * i / 300;
    const double rad = 0.35 * (1 + 0.15 * std::sin(5 * a) + 0.1 * std::cos(11 * a));
    poly.outer.push_back({0.1 + 1.6 * rad * std::cos(a), rad * std::sin(a)});
  }
  poly.holes.push_back(Circle(40, 0.1, 0.2, 0.02));
  std::reverse(poly.holes[0].begin(), poly.holes[0].end());
  const std::vector<Poly> polys = {poly};
  const double minX = -0.8, minY = -0.5, maxX = 1.0, maxY = 0.5;
  MeshData mesh;
  BuildSdfFromPolys(polys, minX, minY, maxX, maxY, 120, 0.0f, mesh);
  const int32_t W = mesh.sdfWidth, H = mesh.sdfHeight;
  const double cellX = (maxX - minX) / W, cellY = (maxY - minY) / H, r = mesh.sdfRange;
  std::vector<uint8_t> coverage;
  RasterizePolys(polys, minX, minY, cellX, cellY, W, H, coverage);
  std::vector<std::array<double, 4>> segs;
  for (const Ring* ring : {&poly.outer, &poly.holes[0]})
    for (size_t i = 0; i < ring->size(); ++i) {
      const V2& a = (*ring)[i];
      const V2& b = (*ring)[(i + 1) % ring->size()];
      segs.push_back({a.x, a.y, b.x, b.y});
    }
  int mismatches = 0;
  for (int32_t row = 0; row < H; ++row)
    for (int32_t col = 0; col < W; ++col) {
      const double x = minX + (col + 0.5) * cellX, y = minY + (row + 0.5) * cellY;
      double best = r * r;
      for (const auto& sg : segs) {
        const double dx = sg[2] - sg[0], dy = sg[3] - sg[1], len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((x - sg[0]) * dx + (y - sg[1]) * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = sg[0] + t * dx - x, ey = sg[1] + t * dy - y;
        best = std::min(best, ex * ex + ey * ey);
      }
      const double magnitude = std::min(r, std::sqrt(best));
      const bool inside = coverage[size_t(H - 1 - row) * W + col] >= 128;
      const uint16_t want = FloatToHalf(float(inside ? magnitude : -magnitude));
      if (mesh.sdf[size_t(row) * W + col] != want && mismatches++ < 5)
        ADD_FAILURE() << row << "," << col << " got " << HalfToFloat(mesh.sdf[size_t(row) * W + col])
                      << " want " << HalfToFloat(want);
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(BuildSdfFromPolys, StrokeHalfWidthOfABand) {
  // Horizontal bands running across the box; the estimate sees their
  // half widths through the distance transform.
  for (double half : {0.02, 0.05, 0.12}) {
    const std::vector<Poly> polys = {Poly{Rect(-2, -half, 2, half), {}}};
    MeshData mesh;
    BuildSdfFromPolys(polys, -0.5, -0.5, 0.5, 0.5, 256, 0.0f, mesh);
    const double texel = 1.0 / 256;
    EXPECT_NEAR(mesh.strokeHalfWidth, half, texel) << half;
    EXPECT_NEAR(mesh.sdfRange, std::max(1.1 * mesh.strokeHalfWidth, 4 * texel), 1e-7) << half;
  }
}

TEST(BuildSdfFromPolys, RangeAndGridSize) {
  struct Case {
    const char* name;
    double maxX, maxY;  // box from (0, 0)
    int32_t N;
    Ring ring;
    float bevel;
    int32_t W, H;
    double stroke;  // in mean texels
    double range;   // 0: at least 4 mean texels
  };
  const Case cases[] = {
      {"tiny shape: stroke 2 texels", 1, 1, 64, Rect(0.5, 0.5, 0.52, 0.52), 0, 64, 64, 2, 0},
      {"bevel kept", 1, 1, 64, Rect(0.5, 0.5, 0.52, 0.52), 0.3f, 64, 64, 2, 0.3f},
      {"wide box", 10, 1, 64, Rect(1, 0.2, 9, 0.8), 0, 64, 8, -1, 0},
      {"tall box", 1, 3, 64, Rect(0.2, 1, 0.8, 2), 0, 22, 64, -1, 0},
      {"N below 8", 1, 1, 3, Rect(0.2, 0.2, 0.8, 0.8), 0, 8, 8, -1, 0},
  };
  for (const Case& c : cases) {
    MeshData mesh;
    BuildSdfFromPolys({Poly{c.ring, {}}}, 0, 0, c.maxX, c.maxY, c.N, c.bevel, mesh);
    EXPECT_EQ(mesh.sdfWidth, c.W) << c.name;
    EXPECT_EQ(mesh.sdfHeight, c.H) << c.name;
    EXPECT_EQ(mesh.sdf.size(), size_t(c.W) * size_t(c.H)) << c.name;
    const double t = (c.maxX / c.W + c.maxY / c.H) / 2;
    if (c.stroke > 0) {
      EXPECT_FLOAT_EQ(mesh.strokeHalfWidth, float(float(t) * c.stroke)) << c.name;
    }
    if (c.range > 0) {
      EXPECT_EQ(mesh.sdfRange, float(c.range)) << c.name;
    } else {
      EXPECT_GE(mesh.sdfRange, float(4 * t) * 0.9999f) << c.name;
    }
    EXPECT_EQ(mesh.sdfRect[2], float(c.maxX)) << c.name;
  }
}

TEST(BuildSdfFromPolys, UnusableBoxLeavesNoField) {
  const std::vector<Poly> polys = {Poly{Rect(0, 0, 1, 1), {}}};
  for (double maxX : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    MeshData mesh;
    mesh.hasSdf = true;
    mesh.sdf.assign(4, 1);
    BuildSdfFromPolys(polys, 0, 0, maxX, 1, 64, 0, mesh);
    EXPECT_FALSE(mesh.hasSdf) << maxX;
    EXPECT_TRUE(mesh.sdf.empty()) << maxX;
  }
  // No outline at all: a field of -range everywhere.
  MeshData mesh;
  BuildSdfFromPolys({}, 0, 0, 1, 1, 16, 0.25f, mesh);
  ASSERT_TRUE(mesh.hasSdf);
  for (uint16_t h : mesh.sdf) EXPECT_EQ(HalfToFloat(h), -HalfToFloat(FloatToHalf(0.25f)));
}

}  // namespace
}  // namespace dvk
