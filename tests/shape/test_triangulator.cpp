/*
 * Feeds the ear-cutting triangulator small, random, large, degenerate and garbage polygons. In
 * each polygon ring 0 is the outer outline and later rings are holes. Where the input is sound,
 * ExpectValidTriangulation checks indices, winding and covered area, and some tests also check the
 * exact triangle count; garbage only has to end with valid indices. Several tests run each polygon
 * with and without the block index, so both paths must meet the same checks. The random tests use
 * fixed seeds, so adding or moving a draw changes all the polygons after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/MeshData.h"
#include "shape/Triangulator.h"
#include "tests/shape/test_triangulator_check.h"

namespace dvk::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counter-clockwise from the lower left when x0 < x1 and y0 < y1. The index test and the fixtures
// that insert a point rely on this order.
TriRing Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TriRing Reversed(TriRing ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

// Counter-clockwise from (cx + r, cy), without repeating the first point at the end.
TriRing Circle(double cx, double cy, double r, int n) {
  TriRing ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kPi * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// Star-shaped ring with jittered angles and radii in [rMin, rMax]; the angle
// gaps stay small enough that the disc of radius 0.8 * rMin lies inside.
TriRing StarRing(std::mt19937& rng, double cx, double cy, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  TriRing ring;
  for (int i = 0; i < n; ++i) {
    // Point i stays in the first half of its slot, so angles always rise and a gap is under 1.5
    // slots. With 8 points that is 67.5 degrees, and a chord between two points at rMin passes the
    // centre at 0.83 * rMin; with 3 points the gap is still under 180 degrees.
    const double a = 2.0 * kPi * (i + 0.5 * unit(rng)) / n;
    const double r = rMin + (rMax - rMin) * unit(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// A star outer ring with disjoint star holes in a grid of cells well inside.
TriPolygon RandomPolygon(std::mt19937& rng, int outerPoints, int grid, int maxHolePoints) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // At least 8 points keep the disc of radius 64 free for the holes. Their grid spans -40 to 40,
  // so its corners are only 56.6 from the centre.
  TriPolygon polygon = {StarRing(rng, 0.0, 0.0, 80.0, 100.0, std::max(outerPoints, 8))};
  const double cell = 80.0 / grid;
  for (int gy = 0; gy < grid; ++gy) {
    for (int gx = 0; gx < grid; ++gx) {
      // Leaves out about three cells in ten, so the number of holes must be read from the polygon,
      // and a grid of 1 may give none.
      if (unit(rng) < 0.3) continue;
      // Gives 3 to maxHolePoints points; for 24 the factor is 22, so at most 21 is added.
      const int n = 3 + int(unit(rng) * (maxHolePoints - 2));
      const double cx = -40.0 + (gx + 0.5) * cell, cy = -40.0 + (gy + 0.5) * cell;
      // The radius is 0.3 to 0.45 of a cell, less than half, so holes in neighbouring cells can't
      // touch.
      const double r = cell * (0.3 + 0.15 * unit(rng));
      TriRing hole = StarRing(rng, cx, cy, 0.6 * r, r, n);
      polygon.push_back(unit(rng) < 0.5 ? hole : Reversed(hole));
    }
  }
  // Outer ring and holes are flipped independently, because the result must not depend on the
  // winding of the input.
  if (unit(rng) < 0.5) polygon[0] = Reversed(polygon[0]);
  return polygon;
}

size_t PointCount(const TriPolygon& polygon) {
  size_t n = 0;
  for (const TriRing& ring : polygon) n += ring.size();
  return n;
}

// The area bound is relative, so it suits a unit square as well as outlines hundreds of units
// wide.
void ExpectValidTriangulation(const TriResult& r, const TriPolygon& polygon, const std::string& name) {
  EXPECT_TRUE(r.indicesValid) << name;
  EXPECT_EQ(r.clockwise, 0u) << name;
  EXPECT_LE(RelativeAreaError(r, polygon), 1e-9) << name << " area " << r.area << " want "
                                                 << PolygonArea(polygon);
}

TEST(Triangulator, SmallCases) {
  // A simple polygon of n points and h holes gives n + 2h - 2 triangles: the square with a square
  // hole has 8 + 2 - 2 = 8. A one-point hole falls outside that formula: its point is joined to
  // the square's four edges, giving 4, and a second hole at the same spot adds nothing. The
  // circles of 80 and 81 points sit on either side of the switch to z-order.
  const struct {
    std::string name;
    TriPolygon polygon;
    size_t triangles;
  } cases[] = {
      {"empty polygon", {}, 0},
      {"empty outer ring", {{}}, 0},
      {"one point", {{{1, 1}}}, 0},
      {"two points", {{{0, 0}, {1, 1}}}, 0},
      {"closed two points", {{{0, 0}, {1, 1}, {0, 0}}}, 0},
      {"triangle", {{{0, 0}, {1, 0}, {0, 1}}}, 1},
      {"square ccw", {Rect(0, 0, 1, 1)}, 2},
      {"square cw", {Reversed(Rect(0, 0, 1, 1))}, 2},
      {"square with hole", {Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)}, 8},
      {"hole given ccw", {Rect(0, 0, 10, 10), Reversed(Rect(3, 3, 7, 7))}, 8},
      {"one-point hole", {Rect(0, 0, 10, 10), {{4, 5}}}, 4},
      {"two one-point holes at one spot", {Rect(0, 0, 10, 10), {{4, 5}}, {{4, 5}}}, 4},
      {"empty hole skipped", {Rect(0, 0, 10, 10), {}, Rect(3, 3, 7, 7)}, 8},
      {"circle of 80 points", {Circle(0, 0, 5, 80)}, 78},
      {"circle of 81 points (z-order)", {Circle(0, 0, 5, 81)}, 79},
  };
  for (const auto& c : cases) {
    const TriResult r = Triangulate(c.polygon);
    EXPECT_EQ(r.triangles, c.triangles) << c.name;
    // Where no triangles are expected there is no area to measure a relative error against.
    if (c.triangles > 0) ExpectValidTriangulation(r, c.polygon, c.name);
  }
}

TEST(Triangulator, IndicesFollowInputOrder) {
  Earcut earcut;
  earcut(TriPolygon{Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)});
  // Indices count points across the rings in the order given, so the outer square owns 0 to 3 and
  // the hole 4 to 7. Sorting and removing repeats leaves the set of points used.
  std::vector<unsigned int> used = earcut.indices;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  EXPECT_EQ(used, (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6, 7}));

  // A one-point hole's point is bridged in and used.
  earcut(TriPolygon{Rect(0, 0, 10, 10), {{4, 5}}});
  EXPECT_NE(std::find(earcut.indices.begin(), earcut.indices.end(), 4u), earcut.indices.end());
}

TEST(Triangulator, AcceptsV2Rings) {
  Earcut earcut;
  const std::vector<Ring> polygon = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}};
  earcut(polygon);
  // Eight points and one hole make 8 triangles of 3 indices each.
  EXPECT_EQ(earcut.indices.size(), 24u);
}

TEST(Triangulator, RandomPolygonsWithHoles) {
  std::mt19937 rng(12345);
  for (int iter = 0; iter < 60; ++iter) {
    // Outer rings get 8 to 307 points, which covers both sides of the z-order switch; the grid
    // runs from 1 to 8 cells a side.
    const int outer = 8 + int(rng() % 300);
    const int grid = 1 + int(rng() % 8);
    const TriPolygon polygon = RandomPolygon(rng, outer, grid, 3 + int(rng() % 30));
    const std::string name = "iteration " + std::to_string(iter);
    for (bool blockIndex : {true, false}) {
      const TriResult r = Triangulate(polygon, blockIndex);
      ExpectValidTriangulation(r, polygon, name);
      // A simple polygon of n points and h holes has n + 2h - 2 triangles.
      EXPECT_EQ(r.triangles, PointCount(polygon) + 2 * (polygon.size() - 1) - 2) << name;
    }
  }
}

// Integer grids make many points collinear across rings, so the filter
// removes nodes next to fresh bridges while the bridge index is live.
TEST(Triangulator, GridPolygonsWithCollinearHoles) {
  std::mt19937 rng(5150);
  for (int iter = 0; iter < 40; ++iter) {
    const int cells = 2 + int(rng() % 7), cell = 6;
    const int size = cells * cell;
    TriRing outer;
    // Steps of 1, 2 and 3 all divide the cell size of 6, so each side ends exactly at its corner.
    // Each loop stops short of that corner, which the next one adds, so no point is doubled.
    const int step = 1 + int(rng() % 3);
    for (int x = 0; x < size; x += step) outer.push_back({double(x), 0});
    for (int y = 0; y < size; y += step) outer.push_back({double(size), double(y)});
    for (int x = size; x > 0; x -= step) outer.push_back({double(x), double(size)});
    for (int y = size; y > 0; y -= step) outer.push_back({0, double(y)});
    TriPolygon polygon = {outer};
    for (int gy = 0; gy < cells; ++gy) {
      for (int gx = 0; gx < cells; ++gx) {
        if (rng() % 4 == 0) continue;
        // A hole starts 1 or 2 into its cell and is at most 3 wide, so it stays between 1 and 5 of
        // the 6 units. Holes thus never touch each other or the outline, yet share many grid
        // lines.
        const double x0 = gx * cell + 1 + int(rng() % 2), y0 = gy * cell + 1 + int(rng() % 2);
        const double x1 = x0 + 1 + int(rng() % 3), y1 = y0 + 1 + int(rng() % 3);
        TriRing hole;
        switch (rng() % 3) {
          case 0: hole = Rect(x0, y0, x1, y1); break;
          case 1: hole = {{x0, y0}, {x1, y0}, {x1, y1}}; break;
          // The last point lies in the middle of the closing edge, so this is a triangle with a
          // redundant collinear point.
          default: hole = {{x0, y0}, {x1, y1}, {x0, y1}, {x0, (y0 + y1) / 2}}; break;
        }
        polygon.push_back(rng() % 2 ? hole : Reversed(hole));
      }
    }
    for (bool blockIndex : {true, false}) {
      const TriResult r = Triangulate(polygon, blockIndex);
      // The triangle count isn't compared, since collinear points may be filtered out and lower
      // it.
      ExpectValidTriangulation(r, polygon, "grid iteration " + std::to_string(iter));
    }
  }
}

TEST(Triangulator, LargePolygonWithManyHoles) {
  std::mt19937 rng(777);
  // Up to 400 holes of 3 to 24 points, in cells 4 units wide, inside a ring of 20000 points.
  const TriPolygon polygon = RandomPolygon(rng, 20000, 20, 24);
  const TriResult r = Triangulate(polygon);
  ExpectValidTriangulation(r, polygon, "large");
  EXPECT_EQ(r.triangles, PointCount(polygon) + 2 * (polygon.size() - 1) - 2);
}

// Thousands of small holes in rows, as a halftone's paper has one per dot:
// every hole is bridged to its neighbour in the row, and each bridge lands in
// a part of the ring that earlier holes were spliced into. The tilts and the
// offsets (their second differences never vanish) keep points of different
// rings off common lines, so no point is filtered and the count is exact.
TEST(Triangulator, ManyHolesInRows) {
  const struct {
    std::string name;
    int columns, rows;
    double tilt;     // radians each square is turned by
    double stagger;  // step of the columns' vertical offsets, in cells
    int outerPoints;  // 4: a rectangle; more: a circle around the grid
  } cases[] = {
      {"tilted squares", 50, 42, 0.3, 0.0, 4},
      {"staggered squares", 64, 40, 0.0, 0.07, 4},
      {"tilted squares in a circle", 45, 45, 0.2, 0.04, 500},
      {"one long row", 2100, 1, 0.1, 0.0, 4},
  };
  for (const auto& c : cases) {
    TriPolygon polygon;
    const double cell = 10.0;
    // The extra row of height leaves room for the stagger. Offsets reach 4 * 0.07 = 0.28 cells, so
    // the top squares end at most 0.08 cells above the last row.
    const double w = c.columns * cell, h = (c.rows + 1) * cell;
    if (c.outerPoints == 4) {
      polygon.push_back(Rect(-cell, -cell, w + cell, h + cell));
    } else {
      // The grid's corners are half the diagonal from the centre, so a radius of 0.75 diagonals
      // clears them.
      polygon.push_back(Circle(w / 2, h / 2, 0.75 * std::hypot(w, h), c.outerPoints));
    }
    for (int row = 0; row < c.rows; ++row) {
      for (int col = 0; col < c.columns; ++col) {
        const double cx = (col + 0.5) * cell;
        // The squares modulo 7 run 0, 1, 4, 2, 2, 4, 1 and repeat. Their second difference is 2
        // modulo 7, so it is never zero and three neighbouring centres in a row don't line up.
        const double cy = (row + 0.5 + c.stagger * (col * col % 7)) * cell;
        TriRing hole;
        for (int k = 0; k < 4; ++k) {
          const double a = c.tilt + 0.5 * kPi * k;
          // Corners lie 3 units from a centre and neighbouring columns are 10 apart, so at least 4
          // units stay free between squares.
          hole.push_back({cx + 0.3 * cell * std::cos(a), cy + 0.3 * cell * std::sin(a)});
        }
        polygon.push_back((row + col) % 2 ? hole : Reversed(hole));
      }
    }
    const size_t holes = polygon.size() - 1;
    // Keeps every case at the scale this test is about; the smallest is 45 * 45 = 2025 holes.
    ASSERT_GE(holes, 2000u) << c.name;
    const TriResult r = Triangulate(polygon);
    ExpectValidTriangulation(r, polygon, c.name);
    // For 2100 squares in a rectangle, 8404 points give 8404 + 4200 - 2 = 12602 triangles.
    EXPECT_EQ(r.triangles, PointCount(polygon) + 2 * holes - 2) << c.name;
  }
}

TEST(Triangulator, ReusedObjectMatchesFreshOne) {
  std::mt19937 rng(99);
  std::vector<TriPolygon> polygons;
  // The outer rings have 20, 420, 820, 20, 420 and 820 points. The drop from 820 back to 20 would
  // show anything the reused object kept from a larger polygon.
  for (int i = 0; i < 6; ++i) polygons.push_back(RandomPolygon(rng, 20 + 400 * (i % 3), 1 + i, 12));
  Earcut reused;
  for (const TriPolygon& polygon : polygons) {
    Earcut fresh;
    fresh(polygon);
    reused(polygon);
    EXPECT_EQ(reused.indices, fresh.indices);
  }
}

// Negative, so it can't be mistaken for an area that a fixture expects.
constexpr double kAnyArea = -1.0;

struct Fixture {
  std::string name;
  TriPolygon polygon;
  double area;  // the area the triangles must cover, or kAnyArea
};

// Areas are the outer ring's less the holes': two 3 by 3 holes leave 100 - 18 = 82, and the hole
// touching the outer ring has base 4 and height 3, leaving 94. For the hole on the bridge ray, the
// notch takes 16 and the hole 2, again 82. Where rings cross, overlap or collapse, no area is
// fixed.
std::vector<Fixture> DegenerateFixtures() {
  // Forty points around a 10 by 10 square, one per unit, with each corner given once.
  TriRing collinear;
  for (int i = 0; i < 10; ++i) collinear.push_back({double(i), 0});
  for (int i = 0; i < 10; ++i) collinear.push_back({10, double(i)});
  for (int i = 10; i > 0; --i) collinear.push_back({double(i), 10});
  for (int i = 10; i > 0; --i) collinear.push_back({0, double(i)});
  TriRing duplicated;
  for (const TriPoint& p : Rect(0, 0, 10, 10))
    for (int k = 0; k < 3; ++k) duplicated.push_back(p);
  TriRing withNaN = Rect(0, 0, 10, 10);
  // Goes between two corners of the right side, so leaving it out restores the square and its area
  // of 100.
  withNaN.insert(withNaN.begin() + 2, {kNaN, 5});
  TriRing withInf = Rect(0, 0, 10, 10);
  withInf.insert(withInf.begin() + 1, {5, -kInf});

  return {
      {"hourglass", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, kAnyArea},
      {"hourglass with many points", {{{0, 0}, {5, 5}, {10, 10}, {10, 5}, {10, 0}, {5, 5}, {0, 10}}}, kAnyArea},
      {"holes touching at a vertex", {Rect(0, 0, 10, 10), Rect(2, 2, 5, 5), Rect(5, 5, 8, 8)}, 82},
      {"holes sharing an edge", {Rect(0, 0, 10, 10), Rect(2, 2, 5, 5), Rect(5, 2, 8, 5)}, 82},
      {"hole touching the outer ring", {Rect(0, 0, 10, 10), {{0, 5}, {3, 3}, {3, 7}}}, 94},
      {"holes sharing their leftmost point",
       {Rect(0, 0, 10, 10), {{2, 5}, {6, 3}, {6, 4}}, {{2, 5}, {6, 6}, {6, 7}}},
       96},
      {"hole on an edge along the bridge ray",
       {{{0, 0}, {2, 0}, {2, 4}, {6, 4}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 4}, {5, 5}, {3, 6}}},
       82},
      {"self-touching outer ring", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}}, 8},
      {"collinear runs", {collinear}, 100},
      {"collinear runs with hole", {collinear, Rect(3, 3, 6, 6)}, 91},
      {"duplicate points", {duplicated}, 100},
      {"duplicate points in hole", {Rect(0, 0, 10, 10), duplicated}, kAnyArea},
      {"closing duplicate", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, 100},
      {"NaN point left out", {withNaN}, 100},
      {"infinite point left out", {withInf}, 100},
      {"all NaN", {{{kNaN, kNaN}, {kNaN, 1}, {1, kNaN}, {kNaN, kNaN}}}, kAnyArea},
      {"NaN hole", {Rect(0, 0, 10, 10), {{kNaN, 1}, {2, kNaN}, {kNaN, kNaN}}}, kAnyArea},
      {"zero-area spike", {{{0, 0}, {10, 0}, {0, 0}, {10, 0}}}, kAnyArea},
      {"all one point", {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, kAnyArea},
      {"all on a line", {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {1, 1}}}, kAnyArea},
      {"hole outside", {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30)}, kAnyArea},
      {"overlapping holes", {Rect(0, 0, 10, 10), Rect(2, 2, 6, 6), Rect(4, 4, 8, 8)}, kAnyArea},
      {"hole crossing the outer ring", {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}, kAnyArea},
      {"hole equal to outer ring", {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)}, kAnyArea},
      {"huge coordinates", {{{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {0, 1e300}}}, kAnyArea},
      {"tiny coordinates", {{{0, 0}, {1e-300, 0}, {1e-300, 1e-300}, {0, 1e-300}}}, kAnyArea},
      {"mixed scales", {{{0, 0}, {1e200, 1}, {1e-200, 1e200}, {-1e-200, 1}}}, kAnyArea},
  };
}

TEST(Triangulator, DegenerateFixtures) {
  for (const Fixture& f : DegenerateFixtures()) {
    for (bool blockIndex : {true, false}) {
      const TriResult r = Triangulate(f.polygon, blockIndex);
      EXPECT_TRUE(r.indicesValid) << f.name;
      // Without a fixed area the winding isn't checked either; such input only has to give valid
      // indices.
      if (f.area == kAnyArea) continue;
      EXPECT_EQ(r.clockwise, 0u) << f.name;
      EXPECT_NEAR(r.area, f.area, 1e-9 * f.area) << f.name;
    }
  }
}

// Random self-intersecting rings and holes: the only promise is an end, with
// valid indices.
TEST(Triangulator, GarbageInputEnds) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  // Only 49 grid positions exist, so a snapped ring of more than 49 points must repeat some.
  std::uniform_int_distribution<int> small(-3, 3);
  for (int iter = 0; iter < 80; ++iter) {
    TriPolygon polygon;
    const int rings = 1 + iter % 5;
    for (int r = 0; r < rings; ++r) {
      TriRing ring;
      // The first 60 rounds use rings of up to 60 points, the last 20 up to 600, to reach the
      // paths for larger input.
      const int n = 1 + int(rng() % (iter < 60 ? 60 : 600));
      for (int i = 0; i < n; ++i) {
        // Half the rings snap to a coarse grid for many exact coincidences.
        if (iter % 2) ring.push_back({double(small(rng)), double(small(rng))});
        else ring.push_back({coord(rng), coord(rng)});
        if (rng() % 50 == 0) ring.back()[rng() % 2] = (rng() % 2) ? kNaN : kInf;
      }
      polygon.push_back(ring);
    }
    Earcut earcut;
    const TriResult r = Triangulate(earcut, polygon);
    EXPECT_TRUE(r.indicesValid) << "iteration " << iter;
    // Every ring has at least one point, so there are fewer holes than points and n + 2h - 2 stays
    // below 3n. More triangles than that would mean runaway output.
    EXPECT_LE(r.triangles, 3 * PointCount(polygon)) << "iteration " << iter;
  }
}

}  // namespace
}  // namespace dvk::test
