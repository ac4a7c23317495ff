/*
 * Checks polygon offsetting and path simplification on integer outlines whose results can be
 * worked out by hand. Offset feeds paths to a ClipperOffset and runs it, and the tests then
 * compare signed areas, distances and vertex counts with the exact geometry. The simplification
 * tests compare whole point lists, or bound how far the outline moves. Orientation matters
 * throughout: counter-clockwise outlines have positive area and holes negative.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "shape/ClipperOffset.h"
#include "shape/ClipperSimplify.h"

namespace dvk {

// gtest finds this by argument-dependent lookup when it prints a failed comparison. That lookup
// does not see into the unnamed namespace, so the function has to stay outside it.
void PrintTo(const Point64& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Shoelace sum over the edges j to i, starting with the closing edge from the last point to the
// first. Products are taken in double because int64 could overflow. A counter-clockwise square of
// side 2 sums to 8 and gives 4. For an empty path j wraps around, but the loop never runs and the
// result is 0.
double Area(const Path64& p) {
  double s = 0.0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    s += double(p[j].x) * double(p[i].y) - double(p[j].y) * double(p[i].x);
  return 0.5 * s;
}

Path64 Square(int64_t x0, int64_t y0, int64_t size, bool ccw = true) {
  Path64 p = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
  if (!ccw) std::reverse(p.begin(), p.end());
  return p;
}

// Distance of p from the boundary of the axis-aligned square.
double DistToSquare(const Point64& p, int64_t x0, int64_t y0, int64_t size) {
  // Each axis gives how far p lies beyond the square, or 0 within its span, so points inside give
  // 0. For the square of side 1000000 at the origin, (1000030, 1000040) gives 30 and 40, hence 50.
  const double dx = std::max({double(x0) - double(p.x), 0.0, double(p.x) - double(x0 + size)});
  const double dy = std::max({double(y0) - double(p.y), 0.0, double(p.y) - double(y0 + size)});
  return std::hypot(dx, dy);
}

// The expectation does not stop the caller, so tests that index the result check its size first.
Paths64 Offset(const Paths64& in, double delta, double arcTolerance = 0.0) {
  ClipperOffset offset(2.0, arcTolerance);
  offset.AddPaths(in, JoinType::Round, EndType::Polygon);
  Paths64 out;
  EXPECT_TRUE(offset.Execute(delta, out));
  return out;
}

TEST(ClipperOffset, ShrinkKeepsSharpCornersEitherDirection) {
  for (bool ccw : {true, false}) {
    const Paths64 out = Offset({Square(0, 0, 1000000, ccw)}, -100000);
    ASSERT_EQ(out.size(), 1u);
    // Each side loses 100000 at both ends. The area is positive for both input directions, so a
    // clockwise outline also shrinks and comes out counter-clockwise.
    EXPECT_DOUBLE_EQ(Area(out[0]), 800000.0 * 800000.0) << "ccw " << ccw;
  }
}

TEST(ClipperOffset, GrowRoundsCornersWithinArcTolerance) {
  const int64_t size = 1000000, d = 50000;
  const double tol = 100;
  const Paths64 out = Offset({Square(0, 0, size)}, double(d), tol);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_GT(Area(out[0]), 0.0);
  double lo = 1e300, hi = 0;
  for (const Point64& p : out[0]) {
    lo = std::min(lo, DistToSquare(p, 0, 0, size));
    hi = std::max(hi, DistToSquare(p, 0, 0, size));
  }
  // Arc points lie on the circle (rounded to integers); chords stay within tolerance.
  EXPECT_NEAR(hi, double(d), 1.5);
  EXPECT_GT(lo, double(d) - 1.5);
  // The square, four side strips of width d, and four quarter circles that make one full disc.
  const double exact = double(size) * size + 4.0 * size * d + M_PI * double(d) * d;
  // Chords cut at most tol into arcs of total length 2 pi d, so the loss stays below about 3.14e7.
  // The bound allows twice that.
  EXPECT_NEAR(Area(out[0]), exact, 4.0 * M_PI * d * tol);
  // A chord that dips 100 below a radius of 50000 spans about 0.1265 radians, so a full turn takes
  // about 50 of them.
  EXPECT_GT(out[0].size(), 40u);  // four arcs of several steps each
}

TEST(ClipperOffset, HoleGrowsWhenOutlineShrinks) {
  const Paths64 in = {Square(0, 0, 1000000), Square(400000, 400000, 200000, false)};
  Paths64 out = Offset(in, -50000);
  ASSERT_EQ(out.size(), 2u);
  // The hole's area is negative, so descending order puts the outline first whatever order Execute
  // returned.
  std::sort(out.begin(), out.end(), [](const Path64& a, const Path64& b) { return Area(a) > Area(b); });
  EXPECT_DOUBLE_EQ(Area(out[0]), 900000.0 * 900000.0);
  // The hole grows with round corners: its area is the square's plus the
  // side strips plus a disc of the offset.
  const double grown = 2e5 * 2e5 + 4 * 2e5 * 5e4 + M_PI * 5e4 * 5e4;
  // Negative because the hole stays clockwise. The three terms are 4e10, 4e10 and about 7.85e9.
  EXPECT_NEAR(Area(out[1]), -grown, 1e-3 * grown);
}

// An empty result alone is no failure: a square of side 1000 shrunk by 600 per side vanishes and
// Execute still returns true. It returns false for a non-finite delta or coordinates outside its
// range.
TEST(ClipperOffset, FailuresGiveEmptyResult) {
  struct Case {
    const char* name;
    Paths64 in;
    double delta;
    bool ok;
  };
  const int64_t huge = int64_t(1) << 61;
  const Case cases[] = {
      {"shrunk away", {Square(0, 0, 1000)}, -600, true},
      {"no paths", {}, 10, true},
      {"two points", {{{0, 0}, {100, 0}}}, 10, true},
      {"nan delta", {Square(0, 0, 1000)}, std::nan(""), false},
      {"infinite delta", {Square(0, 0, 1000)}, HUGE_VAL, false},
      {"out of range", {Square(huge, 0, 1000)}, 10, false},
      {"most negative", {{{INT64_MIN, 0}, {0, 10}, {10, 0}}}, 1, false},
  };
  for (const Case& c : cases) {
    ClipperOffset offset;
    offset.AddPaths(c.in, JoinType::Round, EndType::Polygon);
    // Starts non-empty to prove that Execute clears old contents, on failure as well as on
    // success.
    Paths64 out = {Square(0, 0, 5)};
    EXPECT_EQ(offset.Execute(c.delta, out), c.ok) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(SimplifyPaths, Table) {
  struct Case {
    const char* name;
    Path64 in;
    double epsilon;
    bool closed;
    Path64 expected;
  };
  // A square with a bump on each side. The bumps lie 0.5 to 1 unit off their neighbours' line, so
  // epsilon 2 removes them and 0.4 keeps them.
  const Path64 bumpy = {{0, 0}, {50, 1}, {100, 0}, {100, 50}, {99, 100}, {50, 101}, {0, 100}, {1, 50}};
  const Case cases[] = {
      {"three points stay", {{0, 0}, {5, 0}, {10, 0}}, 100, true, {{0, 0}, {5, 0}, {10, 0}}},
      {"collinear with zero epsilon",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       0,
       true,
       {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"bumps under epsilon", bumpy, 2, true, {{0, 0}, {100, 0}, {99, 100}, {0, 100}}},
      {"bumps over epsilon", bumpy, 0.4, true, bumpy},
      {"open keeps ends", {{0, 0}, {10, 1}, {20, 0}, {30, 1}}, 5, false, {{0, 0}, {30, 1}}},
      {"closed keeps two", {{0, 0}, {10, 1}, {20, 0}, {30, 1}}, 1000, true, {{10, 1}, {30, 1}}},
      {"nan epsilon", bumpy, std::nan(""), true, bumpy},
  };
  for (const Case& c : cases) {
    Path64 out = SimplifyPath(c.in, c.epsilon, c.closed);
    // Closed results are compared up to the starting point.
    if (c.closed && !out.empty()) {
      // The ternary avoids reading element 0 of an empty list. If the first expected point is
      // missing, the path stays unrotated and the comparison fails.
      auto it = std::find(out.begin(), out.end(), c.expected.empty() ? Point64{} : c.expected[0]);
      if (it != out.end()) std::rotate(out.begin(), it, out.end());
    }
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(SimplifyPaths, CircleStaysCloseAndShrinks) {
  // A fine circle: removing vertices within a tolerance of their neighbours'
  // line keeps the outline within a few tolerances of the original.
  const double R = 1e6, eps = 100;
  Path64 circle;
  // Neighbours are about 1571 units apart, so each vertex lies only about 1.2 units off its
  // neighbours' line, far below eps.
  for (int i = 0; i < 4000; ++i) {
    const double a = 2 * M_PI * i / 4000;
    circle.push_back({std::llround(R * std::cos(a)), std::llround(R * std::sin(a))});
  }
  const Paths64 out = SimplifyPaths({circle, {}}, eps, true);
  ASSERT_EQ(out.size(), 2u);
  // The empty path keeps its slot, so output indices still match input indices.
  EXPECT_TRUE(out[1].empty());
  EXPECT_LT(out[0].size(), circle.size() / 4);
  EXPECT_GT(out[0].size(), 40u);
  for (size_t i = 0; i < out[0].size(); ++i) {
    const Point64& a = out[0][i];
    const Point64& b = out[0][(i + 1) % out[0].size()];
    const double mx = 0.5 * (double(a.x) + double(b.x)), my = 0.5 * (double(a.y) + double(b.y));
    // Both ends lie near the circle, so a chord comes closest to the centre about its midpoint.
    // Testing that point bounds the whole edge.
    EXPECT_GT(std::hypot(mx, my), R - 4 * eps);
  }
  // The single-path call with its default closed argument must agree with the list version.
  EXPECT_EQ(out[0], SimplifyPath(circle, eps));
}

}  // namespace
}  // namespace dvk
