// What stops a shape build early: the cancel flag and the budgets of outline
// points in and triangles out, for both builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "shape/OutlineGroups.h"
#include "shape/Rings.h"
#include "shape/ShapeBuilder.h"

namespace dvk {
namespace {

// One counter-clockwise ring on the unit circle. The last point stops a step short of the first,
// so the ring closes implicitly and has exactly the requested number of points, which the budget
// tests rely on.
std::vector<Ring> Circle(int points) {
  Ring ring(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const double a = 6.283185307179586 * i / points;
    ring[size_t(i)] = {std::cos(a), std::sin(a)};
  }
  return {ring};
}

// Row-major mask, 255 strictly within a third of the side from the centre and 0 elsewhere. For
// side 64 that is a radius of about 21.3 pixels, which leaves an empty margin on all sides.
std::vector<uint8_t> Disc(int side) {
  std::vector<uint8_t> mask(size_t(side) * side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(x - side / 2.0, y - side / 2.0) < side / 3.0) mask[size_t(y) * side + x] = 255;
  return mask;
}

// A rectangle whose bottom edge is a saw of `teeth` teeth: that many local minima.
Ring Saw(double x0, double y0, double x1, double y1, int teeth, bool ccw = true) {
  // The ring gets two points per tooth plus three corners, so 100 teeth make 203 points. The tips
  // reach 0.5 below y0, outside the rectangle given.
  Ring r;
  const double step = (x1 - x0) / teeth;
  for (int i = 0; i < teeth; ++i) {
    r.push_back({x0 + i * step, y0});
    r.push_back({x0 + (i + 0.5) * step, y0 - 0.5});
  }
  r.push_back({x1, y0});
  r.push_back({x1, y1});
  r.push_back({x0, y1});
  // Reversing turns the winding to -1, which cuts a hole out of an enclosing outline under the
  // non-zero rule.
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// Holes add their signed area, so they are subtracted only when wound against their outer ring.
// The hole count is reset here and returned through the parameter.
double Area(const std::vector<Poly>& polys, size_t& holes) {
  double a = 0;
  holes = 0;
  for (const Poly& p : polys) {
    a += SignedArea(p.outer);
    for (const Ring& h : p.holes) a += SignedArea(h);
    holes += p.holes.size();
  }
  return a;
}

// Wavy outlines are united group by group: the same shape as one union.
TEST(UnionInGroups, SameShapeAsOneUnion) {
  // In turn: three separate outlines; a ring with an island in its hole and a fourth outline
  // overlapping its right edge; two overlapping outlines beside a small distant one; and two
  // coarse ones.
  const std::vector<std::vector<Ring>> cases = {
      {Saw(0, 0, 10, 10, 100), Saw(20, 0, 30, 10, 100), Saw(0, 20, 10, 30, 100)},
      {Saw(0, 0, 10, 10, 100), Saw(2, 2, 8, 8, 100, false), Saw(4, 4, 6, 6, 100),
       Saw(9, 0, 19, 10, 100)},
      {Saw(0, 0, 10, 10, 100), Saw(5, 5, 15, 15, 100), Saw(40, 0, 41, 1, 3)},
      {Saw(0, 0, 10, 10, 10), Saw(20, 0, 30, 10, 10)},  // not wavy: one call
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    std::vector<Poly> grouped;
    ASSERT_EQ(UnionInGroups(cases[n], ShapeOptions(), grouped), GroupUnion::Done) << n;
    const std::vector<Poly> whole = UnionNonZero(cases[n]);
    size_t holesGrouped = 0, holesWhole = 0;
    // These calls also fill the two hole counts, so they must come before the comparison of the
    // counts below.
    EXPECT_NEAR(Area(grouped, holesGrouped), Area(whole, holesWhole), 1e-9) << n;
    EXPECT_EQ(grouped.size(), whole.size()) << n;
    EXPECT_EQ(holesGrouped, holesWhole) << n;
  }
}

// Overlapping wavy outlines over the work bound are refused before the
// union; a set flag stops before it.
TEST(UnionInGroups, RefusedOrCancelled) {
  std::vector<Ring> heap;
  // Each outline has 2003 points, 80120 in all. At a shift of 0.5 and a width of 10, one overlaps
  // the next 19, so the work grows far beyond what the point count alone suggests.
  for (int i = 0; i < 40; ++i) heap.push_back(Saw(i * 0.5, 0, i * 0.5 + 10, 10, 1000));
  std::vector<Poly> polys;
  EXPECT_EQ(UnionInGroups(heap, ShapeOptions(), polys), GroupUnion::TooDetailed);
  MeshData out;
  EXPECT_FALSE(BuildShapeFromPolys(heap, ShapeOptions(), out));
  EXPECT_EQ(out.error, "shape is too detailed (too many outline points)");

  std::atomic<bool> set{true};
  ShapeOptions o;
  // The options keep a pointer to the flag, so the flag has to outlive the call.
  o.cancel = &set;
  EXPECT_EQ(UnionInGroups({Saw(0, 0, 10, 10, 100)}, o, polys), GroupUnion::Cancelled);
}

TEST(ShapeBudget, CancelAndBudgetsOfBothBuilders) {
  std::atomic<bool> set{true}, clear{false};
  const std::vector<uint8_t> disc = Disc(64);
  struct Case {
    const char* name;
    int32_t maxPoints;
    int32_t maxTriangles;
    const std::atomic<bool>* cancel;
    const char* error;  // null: builds
  };
  const Case cases[] = {
      {"defaults", 400000, 2000000, nullptr, nullptr},
      {"flag given but clear", 400000, 2000000, &clear, nullptr},
      {"cancelled before the start", 400000, 2000000, &set, "cancelled"},
      {"triangles over the budget", 400000, 10, nullptr,
       "shape is too detailed (too many triangles)"},
  };
  for (const Case& c : cases) {
    ShapeOptions o;
    o.maxPoints = c.maxPoints;
    o.maxTriangles = c.maxTriangles;
    o.cancel = c.cancel;
    MeshData polys, mask;
    const bool polysOk = BuildShapeFromPolys(Circle(200), o, polys);
    const bool maskOk = BuildShapeFromMask(disc.data(), 64, 64, 1.0f, o, mask);
    EXPECT_EQ(polysOk, c.error == nullptr) << c.name;
    EXPECT_EQ(maskOk, c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(polys.error, c.error) << c.name;
      EXPECT_EQ(mask.error, c.error) << c.name;
      EXPECT_TRUE(polys.indices.empty() && mask.indices.empty()) << c.name;
    }
  }
}

TEST(ShapeBudget, OutlinePointsOverTheBudgetAreRefusedButAMaskIsSimplified) {
  ShapeOptions o;
  o.maxPoints = 199;
  MeshData out;
  EXPECT_FALSE(BuildShapeFromPolys(Circle(200), o, out));
  EXPECT_EQ(out.error, "shape is too detailed (too many outline points)");
  o.maxPoints = 200;
  EXPECT_TRUE(BuildShapeFromPolys(Circle(200), o, out)) << out.error;

  o.maxPoints = 20;
  const std::vector<uint8_t> disc = Disc(64);
  EXPECT_TRUE(BuildShapeFromMask(disc.data(), 64, 64, 1.0f, o, out)) << out.error;
}

}  // namespace
}  // namespace dvk
