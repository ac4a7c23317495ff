// Outer rings that an inset empties are left out of the offset with their
// holes, once there are enough of them to matter; the offset of what is left
// is the offset of everything.
#include "shape/InsetReach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shape/ClipperOffset.h"
#include "shape/IntRing.h"

namespace dvk {
namespace {

Path64 Square(int64_t x0, int64_t y0, int64_t side, bool ccw = true) {
  Path64 p = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  if (!ccw) std::reverse(p.begin(), p.end());
  return p;
}

Path64 Circle(int64_t cx, int64_t cy, double r, int points, bool ccw = true) {
  Path64 p;
  for (int i = 0; i < points; ++i) {
    const double a = 6.283185307179586 * i / points;
    p.push_back({cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a))});
  }
  if (!ccw) std::reverse(p.begin(), p.end());
  return p;
}

// count squares of side 10 in a row, each with a clockwise hole of side 4.
Paths64 Dots(size_t count, bool withHoles) {
  Paths64 rings;
  for (size_t i = 0; i < count; ++i) {
    const int64_t x = 2000 + int64_t(i) * 30;
    rings.push_back(Square(x, 0, 10));
    if (withHoles) rings.push_back(Square(x + 3, 3, 4, false));
  }
  return rings;
}

TEST(InsetReach, Table) {
  const Path64 big = Square(0, 0, 1000);
  struct Case {
    std::string name;
    Paths64 source;
    double distance, tolerance;
    std::vector<size_t> kept;  // indices into source
  };
  std::vector<Case> cases;
  {
    Paths64 s = {big};
    for (const Path64& d : Dots(40, false)) s.push_back(d);
    cases.push_back({"forty small squares go, the big one stays", s, 20.0, 1.0, {0}});
  }
  {
    Paths64 s = Dots(40, true);
    s.push_back(big);
    cases.push_back({"holes go with their outer rings", s, 20.0, 1.0, {80}});
  }
  {
    Paths64 s = {big};
    for (const Path64& d : Dots(kFewEmptiedRings - 1, false)) s.push_back(d);
    std::vector<size_t> all(s.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    cases.push_back({"too few to matter: all stay", s, 20.0, 1.0, all});
  }
  {
    // A square of side 10 holds no disc wider than 5 across its centre.
    Paths64 s = Dots(40, false);
    std::vector<size_t> all(s.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    cases.push_back({"at the bound plus the tolerance all stay", s, 6.0, 1.0, all});
    cases.push_back({"just past it all go", s, 6.001, 1.0, {}});
    cases.push_back({"no distance: all stay", s, 0.0, 1.0, all});
    cases.push_back({"NaN distance: all stay", s, std::nan(""), 1.0, all});
  }
  {
    // A long thin bar: its area allows a wide disc, its box does not.
    Paths64 s;
    for (int i = 0; i < 40; ++i) s.push_back({{0, i * 100}, {5000, i * 100}, {5000, i * 100 + 20}, {0, i * 100 + 20}});
    cases.push_back({"thin bars go by their width", s, 11.5, 1.0, {}});
  }
  for (const Case& c : cases) {
    const Paths64 left = RingsAnInsetLeaves(c.source, c.distance, c.tolerance);
    ASSERT_EQ(left.size(), c.kept.size()) << c.name;
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_TRUE(left[i] == c.source[c.kept[i]]) << c.name << " ring " << i;
    }
  }
}

struct Shape {
  double area, perimeter;
};

// The offset's rings by area. Clipper splits the edges of one ring where the
// loops of another cross them, which moves a few points by a unit or two;
// areas and ring counts show what the offset keeps.
std::vector<Shape> OffsetRings(const Paths64& source, double delta) {
  ClipperOffset offset(2.0, 4.0);
  offset.AddPaths(source, JoinType::Round, EndType::Polygon);
  Paths64 out;
  EXPECT_TRUE(offset.Execute(delta, out));
  std::vector<Shape> rings;
  for (const Path64& r : out) {
    double perimeter = 0.0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      perimeter += std::hypot(double(r[i].x - r[j].x), double(r[i].y - r[j].y));
    // Where loops cross, Clipper may also leave a speck a unit or two thick.
    const double area = SignedArea64(r);
    if (std::fabs(area) > perimeter) rings.push_back({area, perimeter});
  }
  std::sort(rings.begin(), rings.end(), [](const Shape& a, const Shape& b) { return a.area < b.area; });
  return rings;
}

// Dense fields of dots (some with holes) around a few large shapes: at every
// depth the inset of what is left is the inset of all, ring for ring.
TEST(InsetReach, LeavesTheInsetAsItWas) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    Paths64 source;
    // Three discs with holes, then dots on a jittered grid clear of them.
    const int64_t centres[3][2] = {{3000, 3000}, {11000, 4500}, {6000, 11500}};
    double radius[3];
    for (int k = 0; k < 3; ++k) {
      radius[k] = 1000 + rng() % 1500;
      source.push_back(Circle(centres[k][0], centres[k][1], radius[k], 90));
      source.push_back(Circle(centres[k][0], centres[k][1], 400 + rng() % 300, 40, false));
    }
    for (int64_t gy = 250; gy < 15000; gy += 500) {
      for (int64_t gx = 250; gx < 15000; gx += 500) {
        bool clear = true;
        for (int k = 0; k < 3; ++k) {
          clear = clear && std::hypot(double(gx - centres[k][0]), double(gy - centres[k][1])) >
                               radius[k] + 300.0;
        }
        if (!clear || rng() % 4 == 0) continue;
        const int64_t x = gx + int64_t(rng() % 41) - 20, y = gy + int64_t(rng() % 41) - 20;
        const double r = 20 + rng() % 200;
        source.push_back(Circle(x, y, r, 8 + int(rng() % 16)));
        if (rng() % 3 == 0) source.push_back(Circle(x, y, r / 3, 6, false));
      }
    }
    for (const double d : {30.0, 120.0, 260.0, 600.0}) {
      const Paths64 left = RingsAnInsetLeaves(source, d, 4.0 + 2.0);
      if (d >= 260.0) {
        EXPECT_LT(left.size(), source.size()) << "seed " << seed << " d " << d;
      }
      const std::vector<Shape> got = OffsetRings(left, -d), want = OffsetRings(source, -d);
      ASSERT_EQ(got.size(), want.size()) << "seed " << seed << " d " << d;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].area, want[i].area, 2.0 * want[i].perimeter)
            << "seed " << seed << " d " << d << " ring " << i;
      }
    }
  }
}

}  // namespace
}  // namespace dvk
