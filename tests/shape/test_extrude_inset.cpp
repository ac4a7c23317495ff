// Rounding long serrated rings before the inset: the inset is the one the
// offsetter gives for the ring itself, and the scan line meets few edges.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shape/ClipperOffset.h"
#include "shape/ExtrudeInset.h"
#include "shape/IntRing.h"

namespace dvk {
namespace {

enum class Tooth { Zigzag, Comb, Saw };

struct Serrated {
  Tooth tooth = Tooth::Zigzag;
  int32_t teeth = 200;    // along each side
  int64_t pitch = 1000;   // integer units
  int64_t depth = 1000;   // of a tooth; negative: into the ring
  double angle = 0.0;     // radians
  bool allSides = false;  // or only the bottom side
};

// A square of teeth * pitch whose sides carry teeth, counter-clockwise,
// turned by angle about its centre and rounded to whole units.
Path64 SerratedSquare(const Serrated& c, int64_t inset = 0, bool hole = false) {
  const double side = double(c.teeth * c.pitch) - 2.0 * double(inset);
  std::vector<std::pair<double, double>> pts;  // along the bottom, then turned per side
  auto side_points = [&](bool teeth) {
    std::vector<std::pair<double, double>> run;
    if (!teeth) {
      run.push_back({0.0, 0.0});
      return run;
    }
    const double p = side / c.teeth, h = -double(c.depth);
    for (int32_t i = 0; i < c.teeth; ++i) {
      const double x = i * p;
      switch (c.tooth) {
        case Tooth::Zigzag: run.insert(run.end(), {{x, 0.0}, {x + p / 2, h}}); break;
        case Tooth::Comb:
          run.insert(run.end(), {{x, 0.0}, {x + p / 4, 0.0}, {x + p / 4, h}, {x + 3 * p / 4, h},
                                 {x + 3 * p / 4, 0.0}});
          break;
        case Tooth::Saw: run.insert(run.end(), {{x, 0.0}, {x + p, h}}); break;
      }
    }
    return run;
  };
  for (int k = 0; k < 4; ++k) {
    const double a = k * M_PI / 2;
    const double ox[4] = {0.0, side, side, 0.0}, oy[4] = {0.0, 0.0, side, side};
    for (const auto& [x, y] : side_points(k == 0 || c.allSides)) {
      pts.push_back({ox[k] + x * std::cos(a) - y * std::sin(a), oy[k] + x * std::sin(a) + y * std::cos(a)});
    }
  }
  Path64 ring;
  const double centre = side / 2, ca = std::cos(c.angle), sa = std::sin(c.angle);
  for (const auto& [x, y] : pts) {
    const double u = x - centre, v = y - centre;
    ring.push_back({std::llround(u * ca - v * sa), std::llround(u * sa + v * ca)});
  }
  CleanRing64(ring);
  if (hole) std::reverse(ring.begin(), ring.end());
  return ring;
}

double Area(const Paths64& rings) {
  double sum = 0.0;
  for (const Path64& r : rings) sum += SignedArea64(r);
  return sum;
}

double Perimeter(const Paths64& rings) {
  double sum = 0.0;
  for (const Path64& r : rings)
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      sum += std::hypot(double(r[i].x - r[j].x), double(r[i].y - r[j].y));
  return sum;
}

double XorArea(const Paths64& a, const Paths64& b) {
  auto convert = [](const Paths64& rings) {
    ClipperLib::Paths out;
    for (const Path64& r : rings) {
      ClipperLib::Path& p = out.emplace_back();
      for (const Point64& q : r) p.emplace_back(q.x, q.y);
    }
    return out;
  };
  ClipperLib::Clipper clipper;
  clipper.AddPaths(convert(a), ClipperLib::ptSubject, true);
  clipper.AddPaths(convert(b), ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  clipper.Execute(ClipperLib::ctXor, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double sum = 0.0;
  for (const ClipperLib::Path& p : out) sum += ClipperLib::Area(p);
  return std::fabs(sum);
}

Paths64 Inset(const Paths64& rings, double distance, double arcTolerance) {
  ClipperOffset offset(2.0, arcTolerance);
  offset.AddPaths(rings, JoinType::Round, EndType::Polygon);
  Paths64 out;
  EXPECT_TRUE(offset.Execute(-distance, out));
  return out;
}

// Seeded serrated squares, alone or as the hole of a plain frame, in every
// tooth shape, at random angles, depths and insets.
TEST(ExtrudeInset, RoundedRingsGiveTheSameInsetWithFewEdgesAcrossABand) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 36; ++n) {
    Serrated c;
    c.tooth = Tooth(n % 3);
    c.depth = int64_t(300 + 3000 * unit(random)) * (n % 2 ? -1 : 1);
    c.angle = (n % 4 == 0) ? 0.0 : unit(random) * M_PI / 2;
    c.allSides = n % 5 != 0;
    const bool asHole = n % 6 == 5;
    const double distance = 1500 + 6000 * unit(random);
    const double arcTolerance = 20 + 200 * unit(random);
    const std::string what = "case " + std::to_string(n);

    const int64_t frame = c.teeth * c.pitch;
    Paths64 rings;
    if (asHole) rings.push_back({{-frame, -frame}, {frame, -frame}, {frame, frame}, {-frame, frame}});
    rings.push_back(SerratedSquare(c, 0, asHole));
    const Path64& serrated = rings.back();

    Paths64 rounded;
    for (const Path64& ring : rings) {
      if (&ring != &serrated) {
        rounded.push_back(ring);
        continue;
      }
      Paths64 out;
      ASSERT_TRUE(RoundedForInset(ring, distance, arcTolerance, out)) << what;
      rounded.insert(rounded.end(), out.begin(), out.end());
    }

    // The work figure: the most edges the offsetter's scan line meets in a
    // band of the inset's height (for a straight serrated side, two per tooth).
    uint64_t before = EdgesAcrossOneBand(serrated, distance), after = 0;
    for (const Path64& ring : rounded) after = std::max(after, EdgesAcrossOneBand(ring, distance));
    if (c.angle == 0.0) {
      EXPECT_GE(before, uint64_t(2 * c.teeth)) << what;
    }
    // A few edges per band remain: the arcs of the rounded corners.
    EXPECT_LE(after, 64u) << what << ", " << before << " before";

    const Paths64 direct = Inset(rings, distance, arcTolerance);
    const Paths64 viaRounded = Inset(rounded, distance, arcTolerance);
    ASSERT_FALSE(direct.empty()) << what;
    // Each of the three round steps may cut its arcs by the tolerance.
    const double allowed = Perimeter(direct) * (3.0 * arcTolerance + 4.0);
    EXPECT_LE(XorArea(direct, viaRounded), allowed) << what << ": area " << Area(direct);
  }
}

}  // namespace
}  // namespace dvk
