// The range pass of the ring simplification passes over blocks of points
// that cannot beat the best so far; it must keep exactly the points the
// plain scan keeps, ties and rounding included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shape/Rings.h"

namespace dvk {
namespace {

double PlainDistSq(const V2& p, const V2& a, const V2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::min(1.0, std::max(0.0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// The pass as stated: every point of every range, the first of equal maxima.
std::vector<uint8_t> PlainKeep(const Ring& ring, size_t first, size_t last, double epsilonSq) {
  const size_t count = ring.size();
  std::vector<uint8_t> keep(count, 0);
  std::vector<std::pair<size_t, size_t>> stack{{first, last}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    const size_t steps = (count + b - a) % count;
    if (steps <= 1) continue;
    double best = -1.0;
    size_t bestIndex = a;
    for (size_t k = 1; k < steps; ++k) {
      const size_t i = (a + k) % count;
      const double d = PlainDistSq(ring[i], ring[a], ring[b]);
      if (d > best) {
        best = d;
        bestIndex = i;
      }
    }
    if (best > epsilonSq) {
      keep[bestIndex] = 1;
      stack.push_back({a, bestIndex});
      stack.push_back({bestIndex, b});
    }
  }
  return keep;
}

// Serrated circles: teeth of equal depth (exact ties on a lattice), teeth
// with noise, teeth growing round the ring, at scales from shape units to
// the extrusion's integer grid.
Ring Serrated(size_t n, double radius, double tooth, int kind, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Ring ring(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * double(i) / double(n);
    double r = radius;
    if (i % 2) {
      if (kind == 0) r -= tooth;
      if (kind == 1) r -= tooth * (0.5 + unit(random));
      if (kind == 2) r -= tooth * double(i) / double(n);
    }
    ring[i] = {r * std::cos(a), r * std::sin(a)};
    if (kind == 0) ring[i] = {std::round(ring[i].x / tooth) * tooth, std::round(ring[i].y / tooth) * tooth};
  }
  return ring;
}

TEST(RingsSimplify, RangePassKeepsWhatThePlainScanKeeps) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int cases = 0;
  for (const double scale : {1.0, 1e-3, 16777216.0}) {
    for (int kind = 0; kind < 3; ++kind) {
      for (const size_t n : {size_t(5000), size_t(20000)}) {
        const Ring ring = Serrated(n, scale, scale * 0.002, kind, random);
        for (const double eps : {0.0005, 0.001, 0.003}) {
          const double epsilonSq = (eps * scale) * (eps * scale);
          const size_t anchor = n / 2 + size_t(unit(random) * 100.0);
          std::vector<uint8_t> keep(n, 0);
          RdpRange(ring, 0, anchor, epsilonSq, keep);
          RdpRange(ring, anchor, 0, epsilonSq, keep);
          std::vector<uint8_t> plain = PlainKeep(ring, 0, anchor, epsilonSq);
          const std::vector<uint8_t> second = PlainKeep(ring, anchor, 0, epsilonSq);
          for (size_t i = 0; i < n; ++i) plain[i] |= second[i];
          EXPECT_EQ(keep, plain) << "scale " << scale << " kind " << kind << " n " << n << " eps "
                                 << eps;
          ++cases;
        }
      }
    }
  }
  EXPECT_EQ(cases, 54);
}

// Long serrated rings are simplified in pieces: every dropped point stays
// within the tolerance of the chord between the kept points around it, and
// the pieces add only a few points to what one pass keeps.
TEST(RingsSimplify, LongRingsInPiecesStayWithinTheTolerance) {
  std::mt19937 random(5);
  for (int kind = 0; kind < 3; ++kind) {
    for (const size_t n : {size_t(16000), size_t(40000), size_t(150000)}) {
      const Ring ring = Serrated(n, 1.0, 0.002, kind, random);
      const double eps = 0.003;
      Ring kept = ring;
      SimplifyRing(kept, eps);
      ASSERT_GE(kept.size(), 3u);
      // The kept points are a subsequence of the ring starting at point 0.
      size_t k = 0;
      std::vector<size_t> at;
      for (size_t i = 0; i < n && k < kept.size(); ++i)
        if (ring[i].x == kept[k].x && ring[i].y == kept[k].y) at.push_back(i), ++k;
      ASSERT_EQ(at.size(), kept.size()) << "kind " << kind << " n " << n;
      double worst = 0.0;
      for (size_t j = 0; j < at.size(); ++j) {
        const size_t a = at[j], b = j + 1 < at.size() ? at[j + 1] : n;
        for (size_t i = a + 1; i < b; ++i)
          worst = std::max(worst, PlainDistSq(ring[i], ring[a], ring[b % n]));
      }
      EXPECT_LE(worst, eps * eps) << "kind " << kind << " n " << n;
      // One pass over the whole ring, for the point count.
      const size_t anchor = [&] {
        size_t far = 0;
        double best = -1.0;
        for (size_t i = 0; i < n; ++i) {
          const double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
          if (d > best) best = d, far = i;
        }
        return far;
      }();
      std::vector<uint8_t> whole = PlainKeep(ring, 0, anchor, eps * eps);
      const std::vector<uint8_t> second = PlainKeep(ring, anchor, 0, eps * eps);
      size_t onePass = 2;
      for (size_t i = 0; i < n; ++i) onePass += (whole[i] | second[i]) && i != 0 && i != anchor;
      // Each cut may move the choices next to it by a point or two.
      EXPECT_LE(kept.size(), onePass + 3 * (n / 2048 + 2)) << "kind " << kind << " n " << n;
    }
  }
}

}  // namespace
}  // namespace dvk
