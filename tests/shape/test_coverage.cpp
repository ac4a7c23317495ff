/*
 * Checks the byte grid that RasterizePolys writes for polygons with holes. Rect and StarWithHole
 * build the input, and the tests read the result either as a total area through CoveredArea or
 * cell by cell. Between them they cover winding direction, clipping at the grid's border, the
 * order of rows and grids that cannot be filled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "shape/Coverage.h"
#include "shape/Rings.h"

namespace dvk {
namespace {

// Counter-clockwise with y up as long as x0 < x1 and y0 < y1; passing false reverses the same four
// points.
Ring Rect(double x0, double y0, double x1, double y1, bool ccw = true) {
  Ring r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// A nine-pointed star around (cx, cy) with a square hole in the middle.
Poly StarWithHole(double cx, double cy, bool reversed) {
  Poly p;
  for (int i = 0; i < 18; ++i) {
    // Eighteen points 20 degrees apart alternate between radius 0.4 and 0.17, which makes nine
    // tips.
    const double a = M_PI * i / 9 + 0.1, r = (i % 2) ? 0.17 : 0.4;
    p.outer.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  p.holes.push_back(Rect(cx - 0.05, cy - 0.07, cx + 0.06, cy + 0.05, false));
  // Both rings flip together, so the hole runs against the outer ring in either case.
  if (reversed) {
    std::reverse(p.outer.begin(), p.outer.end());
    std::reverse(p.holes[0].begin(), p.holes[0].end());
  }
  return p;
}

// Dividing the byte sum by 255 gives covered cells, partial ones as fractions; the cell size turns
// that into polygon units.
double CoveredArea(const std::vector<uint8_t>& cov, double cellX, double cellY) {
  const double sum = std::accumulate(cov.begin(), cov.end(), 0.0);
  return sum / 255.0 * cellX * cellY;
}

TEST(RasterizePolys, KeepsAreaInEitherDirection) {
  // Non-square cells over a box from (-1, -0.6) to (1, 0.6).
  const int32_t W = 160, H = 70;
  const double cellX = 2.0 / W, cellY = 1.2 / H;
  for (bool reversed : {false, true}) {
    const std::vector<Poly> polys = {StarWithHole(-0.45, 0.05, reversed),
                                     StarWithHole(0.5, -0.1, reversed)};
    // The absolute values make the figure independent of direction. Plain addition holds because
    // the stars are 0.95 apart with radius 0.4, so they neither overlap nor leave the box.
    const double exact = std::fabs(SignedArea(polys[0].outer)) - std::fabs(SignedArea(polys[0].holes[0])) +
                         std::fabs(SignedArea(polys[1].outer)) - std::fabs(SignedArea(polys[1].holes[0]));
    std::vector<uint8_t> cov;
    RasterizePolys(polys, -1, -0.6, cellX, cellY, W, H, cov);
    ASSERT_EQ(cov.size(), size_t(W * H));
    EXPECT_NEAR(CoveredArea(cov, cellX, cellY), exact, 0.005 * exact) << "reversed " << reversed;
  }
}

TEST(RasterizePolys, CellValues) {
  // A 4 x 4 grid of unit cells over (0, 0)..(4, 4); row 0 is y 3..4.
  struct Case {
    const char* name;
    Ring ring;
    std::vector<uint8_t> expected;
  };
  // Half a covered cell is 127.5 of 255 and is expected as 128. Without the point that is not
  // finite, two points remain and enclose no area.
  const Case cases[] = {
      {"cell aligned", Rect(1, 1, 3, 3),
       {0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0}},
      {"half a cell across", Rect(0.5, 3, 1, 4, false),
       {128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"half a cell down", Rect(3, 0, 4, 0.5),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128}},
      {"beyond the grid is clipped", Rect(-5, -5, 1, 9),
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}},
      {"flat ring adds nothing", {{0, 2}, {3, 2}, {1, 2}}, std::vector<uint8_t>(16, 0)},
      {"not finite points are skipped", {{0, 0}, {std::nan(""), 2}, {1, 0}}, std::vector<uint8_t>(16, 0)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cov;
    RasterizePolys({Poly{c.ring, {}}}, 0, 0, 1, 1, 4, 4, cov);
    EXPECT_EQ(cov, c.expected) << c.name;
  }
}

TEST(RasterizePolys, RowZeroIsTheHighestY) {
  std::vector<uint8_t> cov;
  RasterizePolys({Poly{Rect(0, 5, 10, 10), {}}}, 0, 0, 1, 1, 10, 10, cov);
  EXPECT_EQ(cov[0], 255);
  // Index 49 is the last cell of row 4, spanning y 5 to 6, the lowest row inside the rectangle.
  EXPECT_EQ(cov[4 * 10 + 9], 255);
  EXPECT_EQ(cov[5 * 10], 0);
  EXPECT_EQ(cov[99], 0);
}

TEST(RasterizePolys, UnusableGridsGiveNoCoverage) {
  const std::vector<Poly> polys = {Poly{Rect(0, 0, 2, 2), {}}};
  // Stale bytes show that an empty grid clears the output rather than leaving it alone.
  std::vector<uint8_t> cov = {1, 2, 3};
  RasterizePolys(polys, 0, 0, 1, 1, 0, 5, cov);
  EXPECT_TRUE(cov.empty());
  RasterizePolys(polys, 0, 0, 1, 1, -3, -3, cov);
  EXPECT_TRUE(cov.empty());
  // With a valid width and height but an unusable cell size, the output keeps its full size and
  // holds zeros.
  for (double cell : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    RasterizePolys(polys, 0, 0, cell, 1, 4, 4, cov);
    EXPECT_EQ(cov, std::vector<uint8_t>(16, 0)) << cell;
  }
}

}  // namespace
}  // namespace dvk
