#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shape/Contours.h"
#include "shape/Rings.h"

namespace dvk {
namespace {

struct Case {
  const char* name;
  int32_t width, height, level;
  std::vector<uint8_t> mask;
  std::vector<double> areas;  // signed areas of the rings, y down, in order
};

TEST(MarchingSquares, RingsAndAreas) {
  const uint8_t X = 255;
  const Case cases[] = {
      {"one pixel", 1, 1, 128, {X}, {-0.5}},
      {"one pixel inside", 3, 3, 128, {0, 0, 0, 0, X, 0, 0, 0, 0}, {-0.5}},
      {"below level", 1, 1, 255, {254}, {}},
      {"checkerboard apart", 2, 2, 128, {X, 0, 0, X}, {-0.5, -0.5}},
      // Both diamonds (crossings 128.5 / 255 from each centre) and the strip
      // joining them through the saddle cell.
      {"checkerboard joined", 2, 2, 127, {X, 0, 0, X}, {-1.5157170}},
      {"other diagonal apart", 2, 2, 128, {0, X, X, 0}, {-0.5, -0.5}},
      {"other diagonal joined", 2, 2, 127, {0, X, X, 0}, {-1.5157170}},
      // Along the border (outside counts as 0) with the four corners cut.
      {"full mask", 3, 2, 128, std::vector<uint8_t>(6, X), {-5.5}},
      {"mask with a hole", 3, 3, 128, {X, X, X, X, 0, X, X, X, X}, {-8.5, 0.5}},
  };
  for (const Case& c : cases) {
    const std::vector<Ring> rings = MarchingSquares(c.mask.data(), c.width, c.height, c.level);
    ASSERT_EQ(rings.size(), c.areas.size()) << c.name;
    for (size_t i = 0; i < rings.size(); ++i)
      EXPECT_NEAR(SignedArea(rings[i]), c.areas[i], 1e-6) << c.name << " ring " << i;
  }
}

TEST(MarchingSquares, OnePixelIsTheDiamondOfItsSideMidpoints) {
  const uint8_t mask[1] = {200};
  const std::vector<Ring> rings = MarchingSquares(mask, 1, 1, 128);
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 4u);
  std::vector<std::pair<double, double>> pts;
  for (const V2& p : rings[0]) pts.push_back({p.x, p.y});
  std::sort(pts.begin(), pts.end());
  // Crossings 127.5 / 200 of the way in from the outside grid points, so
  // slightly inside the pixel's sides.
  const double e = 127.5 / 200 - 0.5;
  const std::vector<std::pair<double, double>> expected = {
      {0.0 + e, 0.5}, {0.5, 0.0 + e}, {0.5, 1.0 - e}, {1.0 - e, 0.5}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(pts[i].first, expected[i].first, 1e-6);
    EXPECT_NEAR(pts[i].second, expected[i].second, 1e-6);
  }
}

TEST(MarchingSquares, RampCrossesAtTheInterpolatedLevel) {
  // Columns rise by 16 per pixel: the level line lies at (level - 0.5) / 16
  // pixel centres from the left, i.e. x = (level - 0.5) / 16 + 0.5.
  const int32_t w = 16, h = 6;
  std::vector<uint8_t> mask(w * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) mask[y * w + x] = uint8_t(16 * x);
  for (int32_t level : {40, 128, 200}) {
    const std::vector<Ring> rings = MarchingSquares(mask.data(), w, h, level);
    ASSERT_EQ(rings.size(), 1u) << level;
    const double xc = (level - 0.5) / 16 + 0.5;
    int onLine = 0;
    for (const V2& p : rings[0]) {
      if (p.y < 0.5 || p.y > h - 0.5 || p.x >= w - 0.5) continue;  // along the border
      EXPECT_NEAR(p.x, xc, 1e-5) << level;
      ++onLine;
    }
    EXPECT_EQ(onLine, h) << level;  // one crossing per row of pixel centres
    EXPECT_LT(SignedArea(rings[0]), -(w - xc - 0.5) * (h - 1));
  }
}

TEST(MarchingSquares, NoMaskNoRings) {
  const uint8_t mask[4] = {255, 255, 255, 255};
  EXPECT_TRUE(MarchingSquares(nullptr, 2, 2, 128).empty());
  EXPECT_TRUE(MarchingSquares(mask, 0, 2, 128).empty());
  EXPECT_TRUE(MarchingSquares(mask, 2, -1, 128).empty());
  EXPECT_TRUE(MarchingSquares(mask, 2, 2, 256).empty());
}

TEST(MarchingSquares, RandomMasksCloseEveryRing) {
  // Every traced ring is closed: consecutive points share a cell, so no
  // step is longer than a cell's diagonal, including the closing one.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 20; ++trial) {
    const int32_t w = 5 + trial % 7, h = 4 + trial % 5;
    std::vector<uint8_t> mask(w * h);
    for (uint8_t& m : mask) m = uint8_t(next() >> 24);
    const std::vector<Ring> rings = MarchingSquares(mask.data(), w, h, 128);
    size_t points = 0;
    for (const Ring& ring : rings) {
      points += ring.size();
      for (size_t i = 0; i < ring.size(); ++i) {
        const V2& a = ring[i];
        const V2& b = ring[(i + 1) % ring.size()];
        EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), std::sqrt(2.0) + 1e-9);
      }
    }
    // Every cell crossing is used by exactly one ring.
    size_t crossings = 0;
    auto v = [&](int32_t x, int32_t y) {
      return x < 0 || y < 0 || x >= w || y >= h ? 0 : int(mask[y * w + x]);
    };
    for (int32_t y = -1; y <= h; ++y)
      for (int32_t x = -1; x <= w; ++x) {
        crossings += (v(x, y) >= 128) != (v(x + 1, y) >= 128);
        crossings += (v(x, y) >= 128) != (v(x, y + 1) >= 128);
      }
    EXPECT_EQ(points, crossings) << "trial " << trial;
  }
}

// Rings that cross band borders many times (spirals, combs, noise at every
// grey level, a frame around the whole picture) come out of a scan in row
// bands exactly as out of one scan: the same rings, points and order.
TEST(MarchingSquares, AnyNumberOfBandsTracesTheSameRings) {
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Mask {
    const char* name;
    int32_t w, h;
    std::vector<uint8_t> bytes;
  };
  std::vector<Mask> masks;
  {
    // A square spiral of 1-px walls: one ring winding through every band.
    const int32_t n = 61;
    std::vector<uint8_t> m(size_t(n * n), 0);
    int32_t x0 = 0, y0 = 0, x1 = n - 1, y1 = n - 1;
    while (x0 <= x1 && y0 <= y1) {
      for (int32_t x = x0; x <= x1; ++x) m[size_t(y0 * n + x)] = 255;
      for (int32_t y = y0; y <= y1; ++y) m[size_t(y * n + x1)] = 255;
      for (int32_t x = x0; x <= x1 && y1 > y0 + 1; ++x) m[size_t(y1 * n + x)] = 255;
      for (int32_t y = y0 + 2; y <= y1 && x0 < x1 - 1; ++y) m[size_t(y * n + x0)] = 255;
      if (x0 + 2 <= x1 - 2) m[size_t((y0 + 2) * n + x0 + 1)] = 255;
      x0 += 2, y0 += 2, x1 -= 2, y1 -= 2;
    }
    masks.push_back({"spiral", n, n, m});
  }
  {
    // Vertical comb teeth hanging from a bar at the bottom.
    const int32_t w = 40, h = 70;
    std::vector<uint8_t> m(size_t(w * h), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (y >= h - 3 || (x % 3 == 0 && y >= 2 + x % 7)) m[size_t(y * w + x)] = 255;
    masks.push_back({"comb", w, h, m});
  }
  for (int trial = 0; trial < 6; ++trial) {
    const int32_t w = 20 + trial * 7, h = 30 + trial * 11;
    std::vector<uint8_t> m(size_t(w * h));
    for (uint8_t& b : m) b = uint8_t(next() >> 24);
    masks.push_back({"noise", w, h, m});
    for (uint8_t& b : m) b = (next() >> 28) < 9 ? 255 : 0;
    masks.push_back({"salt", w, h, m});
  }
  masks.push_back({"full", 9, 13, std::vector<uint8_t>(9 * 13, 255)});
  for (const Mask& m : masks) {
    for (const int32_t level : {1, 100, 128, 255}) {
      const std::vector<Ring> one =
          MarchingSquaresInBands(m.bytes.data(), m.w, m.h, level, nullptr, 1);
      for (const int32_t bands : {2, 3, 4, 7, m.h, m.h + 1, m.h + 5}) {
        const std::vector<Ring> many =
            MarchingSquaresInBands(m.bytes.data(), m.w, m.h, level, nullptr, bands);
        ASSERT_EQ(many.size(), one.size()) << m.name << " level " << level << " bands " << bands;
        for (size_t i = 0; i < one.size(); ++i) {
          ASSERT_EQ(many[i].size(), one[i].size()) << m.name << " ring " << i << " bands " << bands;
          for (size_t k = 0; k < one[i].size(); ++k) {
            ASSERT_EQ(many[i][k].x, one[i][k].x) << m.name << " ring " << i << " bands " << bands;
            ASSERT_EQ(many[i][k].y, one[i][k].y) << m.name << " ring " << i << " bands " << bands;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dvk
