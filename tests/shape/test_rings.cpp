#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shape/Rings.h"

namespace dvk {
namespace {

Ring Circle(size_t n, double r, double cx = 0, double cy = 0) {
  Ring ring(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * double(i) / double(n);
    ring[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  return ring;
}

Ring Rect(double x0, double y0, double x1, double y1, bool ccw = true) {
  Ring r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

double SegDist(const V2& p, const V2& a, const V2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

bool SameRing(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(SimplifyRing, LeavesRingsItCannotShorten) {
  struct Case {
    const char* name;
    Ring ring;
    double epsilon;
  };
  const Case cases[] = {
      {"seven points", Circle(7, 1), 100},
      {"zero epsilon", Circle(12, 1), 0},
      {"negative epsilon", Circle(12, 1), -1},
      {"nan epsilon", Circle(12, 1), std::nan("")},
      // Only point 0 and its farthest point would stay.
      {"fewer than three kept", Circle(40, 1), 10},
      {"all points equal", Ring(9, V2{3, 4}), 0.1},
  };
  for (const Case& c : cases) {
    Ring ring = c.ring;
    SimplifyRing(ring, c.epsilon);
    EXPECT_TRUE(SameRing(ring, c.ring)) << c.name;
  }
}

TEST(SimplifyRing, SquareWithExtraPointsKeepsItsCorners) {
  Ring ring;
  for (int i = 0; i < 10; ++i) ring.push_back({double(i), 0.001 * (i % 2)});
  for (int i = 0; i < 10; ++i) ring.push_back({10, double(i)});
  for (int i = 0; i < 10; ++i) ring.push_back({10.0 - i, 10});
  for (int i = 0; i < 10; ++i) ring.push_back({0, 10.0 - i});
  SimplifyRing(ring, 0.01);
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_DOUBLE_EQ(SignedArea(ring), 100.0);
}

// Kept points must be a subsequence of the ring starting at point 0, and
// every dropped point must lie within epsilon of the chord that replaced it.
void ExpectWithinChords(const Ring& original, const Ring& simplified, double eps) {
  size_t k = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const bool kept =
        k < simplified.size() && original[i].x == simplified[k].x && original[i].y == simplified[k].y;
    if (kept) {
      ++k;
      continue;
    }
    ASSERT_GT(k, 0u);
    ASSERT_LE(SegDist(original[i], simplified[k - 1], simplified[k % simplified.size()]), eps)
        << "point " << i;
  }
  EXPECT_EQ(k, simplified.size());
}

TEST(SimplifyRing, CircleStaysWithinEpsilonOfItsChords) {
  const Ring circle = Circle(10000, 100);
  for (double eps : {0.01, 0.5, 3.0}) {
    Ring ring = circle;
    SimplifyRing(ring, eps);
    // The sagitta of a chord spanning k steps is about r (k dθ)² / 8.
    const double expectedCount = 2 * M_PI / std::sqrt(8 * eps / 100);
    EXPECT_LT(double(ring.size()), 2.5 * expectedCount) << eps;
    EXPECT_GT(double(ring.size()), 0.4 * expectedCount) << eps;
    ExpectWithinChords(circle, ring, eps);
  }
}

TEST(SimplifyRing, HalfAMillionPoints) {
  const Ring circle = Circle(500000, 1000);
  Ring ring = circle;
  SimplifyRing(ring, 1e-3);
  const double expectedCount = 2 * M_PI / std::sqrt(8 * 1e-3 / 1000);
  EXPECT_LT(double(ring.size()), 2.5 * expectedCount);
  EXPECT_GT(double(ring.size()), 0.4 * expectedCount);
  ExpectWithinChords(circle, ring, 1e-3);
}

TEST(SimplifyRing, DeepSplitsOnAnExplicitStack) {
  // A sawtooth closed by one far point: the farthest point of every range
  // lies next to one of its ends, so each split peels off one point and the
  // splits nest about as deep as the ring is long.
  Ring ring;
  const int teeth = 5000;
  for (int i = 0; i < teeth; ++i) ring.push_back({double(i), (i % 2) ? 1.0 : 0.0});
  ring.push_back({double(teeth), -1000.0});
  const Ring original = ring;
  SimplifyRing(ring, 0.25);
  EXPECT_GT(ring.size(), size_t(teeth) * 9 / 10);
  ExpectWithinChords(original, ring, 0.25);
}

TEST(RdpRange, WrapsPastTheEnd) {
  // A square walked from point 2 to point 1 forward passes 3 and 0.
  const Ring ring = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  std::vector<uint8_t> keep(4, 0);
  RdpRange(ring, 2, 1, 0.01, keep);
  EXPECT_EQ(keep, (std::vector<uint8_t>{1, 0, 0, 1}));
}

TEST(NestRings, Table) {
  const Ring diamond = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};  // area 2
  const Ring big = Rect(0, 0, 100, 100);
  const Ring mid = Rect(10, 10, 90, 90);
  const Ring hole = Rect(40, 40, 60, 60, false);
  // An L shape and a hole in its notch: boxes nest, the rings do not.
  const Ring ell = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}};
  const Ring notchHole = Rect(5, 5, 6, 6, false);

  struct Case {
    const char* name;
    std::vector<Ring> rings;
    double minArea;
    std::vector<std::vector<double>> expected;  // per Poly: outer area, hole areas
  };
  const Case cases[] = {
      {"at min area stays", {diamond}, 2.0, {{2}}},
      {"below min area goes", {diamond}, 2.01, {}},
      {"empty ring goes", {{}, diamond}, 0, {{2}}},
      {"hole outside every outer goes", {diamond, Rect(5, 5, 6, 6, false)}, 0, {{2}}},
      {"hole to the smaller of two", {big, mid, hole}, 0, {{1e4}, {6400, -400}}},
      {"order of input kept", {mid, hole, big}, 0, {{6400, -400}, {1e4}}},
      {"holes in input order",
       {Rect(0, 0, 10, 10, false), big, Rect(20, 20, 30, 30, false)},
       0,
       {{1e4, -100, -100}}},
      {"notch is not inside", {ell, notchHole}, 0, {{36}}},
      {"small hole dropped by area", {big, Rect(1, 1, 1.5, 1.5, false)}, 1, {{1e4}}},
  };
  for (const Case& c : cases) {
    const std::vector<Poly> polys = NestRings(c.rings, c.minArea);
    ASSERT_EQ(polys.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < polys.size(); ++i) {
      std::vector<double> got = {SignedArea(polys[i].outer)};
      for (const Ring& h : polys[i].holes) got.push_back(SignedArea(h));
      EXPECT_EQ(got, c.expected[i]) << c.name << " poly " << i;
    }
  }
  // The first of the holes in input order is the first hole.
  const std::vector<Poly> polys =
      NestRings({Rect(0, 0, 10, 10, false), big, Rect(20, 20, 30, 30, false)}, 0);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].holes[1][0].x, 20);
}

}  // namespace
}  // namespace dvk
