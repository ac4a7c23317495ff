/*
 * Checks that rings which touch, overlap or cross come out as rings sharing no vertex, with the
 * expected count and area. Most cases are written in whole units and scaled to integer steps, so
 * that parting a touch by a few steps hardly changes the area. MakeStrictlySimple and
 * UniteMeetingRings work on the rings in place, while ExecuteStrictlySimple fills Clipper paths
 * that still have to go through SeparateTouchingPoints. The last case takes touching outlines all
 * the way to an extruded mesh and counts its parts.
 */
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "shape/Extrude.h"
#include "shape/ExtrudeSimple.h"
#include "shape/IntRing.h"
#include "tests/shape/test_shape_check.h"

namespace dvk {
namespace {

constexpr int64_t kU = 1000000;  // one unit of the cases, in integer steps

Path64 Square(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool ccw = true) {
  Path64 p = {{x0 * kU, y0 * kU}, {x1 * kU, y0 * kU}, {x1 * kU, y1 * kU}, {x0 * kU, y1 * kU}};
  // The first corner stays first; the other three follow in reverse.
  if (!ccw) p = {p[0], p[3], p[2], p[1]};
  return p;
}

TEST(MakeStrictlySimple, RingsNeitherCrossNorTouch) {
  const struct {
    const char* name;
    Paths64 rings;
    size_t count;   // rings after
    // The overlapping squares give 100 + 100 - 25 = 175. The bow tie crosses itself at (5, 5) and
    // only its left lobe runs counter-clockwise, which leaves 10 * 5 / 2 = 25. A clockwise square
    // standing alone has no filled area to cut, so it adds nothing.
    double area;    // total signed area after, in units squared
  } cases[] = {
      {"squares touching at a corner", {Square(0, 0, 10, 10), Square(10, 10, 20, 20)}, 2, 200},
      {"figure eight",
       {{{0, 0}, {10 * kU, 0}, {10 * kU, 10 * kU}, {20 * kU, 10 * kU}, {20 * kU, 20 * kU},
         {10 * kU, 20 * kU}, {10 * kU, 10 * kU}, {0, 10 * kU}}},
       2, 200},
      {"hole touching its outer ring at a point",
       {Square(0, 0, 10, 10), {{0, 5 * kU}, {5 * kU, 7 * kU}, {5 * kU, 3 * kU}}}, 1, 100 - 10},
      {"overlapping squares", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 1, 175},
      {"bow tie keeps its positive lobe",
       {{{0, 0}, {10 * kU, 10 * kU}, {10 * kU, 0}, {0, 10 * kU}}}, 1, 25},
      {"hole beyond its outer ring cuts nothing",
       {Square(0, 0, 10, 10), Square(20, 0, 30, 10, false)}, 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Paths64 rings = c.rings;
    MakeStrictlySimple(rings);
    EXPECT_EQ(rings.size(), c.count);
    double area = 0.0;
    // The set holds each vertex once over all rings, so its size equals the total only if no
    // vertex repeats, within one ring or between two.
    std::set<std::pair<int64_t, int64_t>> points;
    size_t total = 0;
    for (const Path64& ring : rings) {
      area += SignedArea64(ring);
      // CleanRing64 drops repeated and collinear points, so an unchanged size means that the ring
      // has none. It works in place, hence the copy.
      Path64 cleaned = ring;
      CleanRing64(cleaned);
      EXPECT_EQ(cleaned.size(), ring.size());
      for (const Point64& p : ring) points.insert({p.x, p.y});
      total += ring.size();
    }
    EXPECT_EQ(points.size(), total) << "a point is shared";
    // A tolerance of 1e-4 square units is 1e8 square steps, as much as moving a side of 10 units
    // by ten steps.
    EXPECT_NEAR(area / (double(kU) * kU), c.area, 1e-4);
  }
}

// Takes its ring by value, so the caller's ring keeps its direction.
Path64 Reversed(Path64 p) {
  std::reverse(p.begin(), p.end());
  return p;
}

Path64 Scaled(const std::vector<std::pair<int64_t, int64_t>>& points, int64_t dx, int64_t dy) {
  Path64 p;
  // The shift is added before scaling, so dx and dy are in units, not steps.
  for (const auto& [x, y] : points) p.push_back({(x + dx) * kU, (y + dy) * kU});
  return p;
}

// A square whose notch reaches down to a point inside its bottom edge.
const std::vector<std::pair<int64_t, int64_t>> kNotched = {{0, 0}, {10, 0}, {10, 10}, {6, 10},
                                                           {5, 0}, {4, 10}, {0, 10}};

TEST(UniteMeetingRings, OnlyRingsThatMeetAreUnited) {
  const struct {
    const char* name;
    Paths64 rings;
    bool united;
    std::vector<size_t> kept;  // input rings that come out as they went in
    size_t count;
    // The notch takes 2 * 10 / 2 = 10 from kNotched's 100, which leaves 90. Its tip at (5, 0)
    // splits the shape in two, so three rings become four where it is the hole and two become
    // three where it is the outline. The refused case stays as it was, and its two
    // counter-clockwise squares add up to 100 + 4.
    double area;
  } cases[] = {
      {"nothing meets: nothing changes", {Square(0, 0, 10, 10), Square(2, 2, 4, 4, false)}, true,
       {0, 1}, 2, 96},
      {"a ring against its nesting is refused", {Square(0, 0, 10, 10), Square(2, 2, 4, 4)}, false,
       {0, 1}, 2, 104},
      {"a hole touching itself parts alone",
       {Square(0, 0, 30, 30), Reversed(Scaled(kNotched, 10, 10)), Square(40, 0, 50, 10)}, true,
       {0, 2}, 4, 900 - 90 + 100},
      {"an outline touching itself parts alone", {Scaled(kNotched, 0, 0), Square(20, 0, 30, 10)},
       true, {1}, 3, 190},
      {"a hole touching its outer ring joins it, the rest stays",
       {Square(0, 0, 10, 10), {{0, 5 * kU}, {5 * kU, 7 * kU}, {5 * kU, 3 * kU}},
        Square(20, 0, 30, 10)},
       true, {2}, 2, 190},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Paths64 rings = c.rings;
    EXPECT_EQ(UniteMeetingRings(rings), c.united);
    EXPECT_EQ(rings.size(), c.count);
    for (const size_t k : c.kept) {
      // The ring may move within the list, but its points must match exactly, starting point
      // included.
      EXPECT_NE(std::find(rings.begin(), rings.end(), c.rings[k]), rings.end()) << "ring " << k;
    }
    double area = 0.0;
    std::set<std::pair<int64_t, int64_t>> points;
    size_t total = 0;
    for (const Path64& ring : rings) {
      area += SignedArea64(ring);
      for (const Point64& p : ring) points.insert({p.x, p.y});
      total += ring.size();
    }
    EXPECT_EQ(points.size(), total) << "a point is shared";
    EXPECT_NEAR(area / (double(kU) * kU), c.area, 1e-3);
  }
}

// Outlines too big for Clipper's strictly simple pass take the plain road:
// points inside another edge become vertices there and are parted like
// repeated points, to the same rings as the strict road gives.
TEST(ExecuteStrictlySimple, PlainRoadPartsTouchesToo) {
  const struct {
    const char* name;
    Paths64 rings;
  } cases[] = {
      {"squares touching at a corner", {Square(0, 0, 10, 10), Square(10, 10, 20, 20)}},
      {"a corner on the other's edge", {Square(0, 0, 10, 10), Square(10, 5, 20, 15)}},
      {"hole touching its outer ring inside an edge",
       {Square(0, 0, 10, 10), {{0, 5 * kU}, {5 * kU, 7 * kU}, {5 * kU, 3 * kU}}}},
      {"hole touching its outer ring at two points",
       {Square(0, 0, 10, 10), {{0, 5 * kU}, {5 * kU, 7 * kU}, {10 * kU, 5 * kU}, {5 * kU, 3 * kU}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t points = 0;
    for (const Path64& ring : c.rings) points += ring.size();
    // Index 0 holds the strict road's rings and index 1 the plain road's.
    Paths64 roads[2];
    for (int plain = 0; plain < 2; ++plain) {
      // Each road gets a fresh Clipper, so neither sees paths or results left by the other.
      ClipperLib::Clipper clipper;
      for (const Path64& ring : c.rings) {
        ClipperLib::Path path;
        for (const Point64& p : ring) path.emplace_back(p.x, p.y);
        clipper.AddPath(path, ClipperLib::ptSubject, true);
      }
      ClipperLib::Paths out;
      // A work limit of 0.0 sends even these small inputs down the plain road; kStrictSimpleWork
      // leaves them on the strict one.
      ASSERT_TRUE(ExecuteStrictlySimple(clipper, ClipperLib::ctUnion, out,
                                        ClipperLib::pftPositive, points,
                                        plain ? 0.0 : kStrictSimpleWork));
      for (const ClipperLib::Path& path : out) {
        Path64 ring;
        for (const ClipperLib::IntPoint& p : path) ring.push_back({p.X, p.Y});
        roads[plain].push_back(ring);
      }
      // Both roads can leave repeated points, which are parted here before the results are
      // compared.
      SeparateTouchingPoints(roads[plain]);
    }
    EXPECT_EQ(roads[1].size(), roads[0].size());
    double area[2] = {0.0, 0.0};
    for (int plain = 0; plain < 2; ++plain) {
      std::set<std::pair<int64_t, int64_t>> seen;
      size_t total = 0;
      for (const Path64& ring : roads[plain]) {
        area[plain] += SignedArea64(ring);
        for (const Point64& p : ring) seen.insert({p.x, p.y});
        total += ring.size();
      }
      EXPECT_EQ(seen.size(), total) << (plain ? "plain" : "strict") << " road shares a point";
    }
    // For 200 square units, or 2e14 square steps, this allows 2e5. Moving a side of 10 units by
    // one step already changes 1e7, so both roads must part the points almost identically.
    EXPECT_NEAR(area[1], area[0], 1e-9 * std::fabs(area[0]));
  }
}

// A hole that touches its outer ring makes one ring with a slit a few
// integer steps wide: closed, manifold walls, one part.
TEST(MakeStrictlySimple, TouchingOutlinesExtrudeToSeparateParts) {
  std::vector<Poly> touching = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}},
                                {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {}}};
  std::vector<Poly> pinched = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{0, 0.5}, {0.5, 0.3}, {0.5, 0.7}}}}};
  // The second value is the number of connected parts. Two squares that meet only at (1, 1) must
  // come apart, while the pinched square stays joined around the far side of its hole.
  for (const auto& [polys, parts] : {std::pair{touching, size_t(2)}, std::pair{pinched, size_t(1)}}) {
    MeshData mesh;
    ExtrudeBeveled(polys, 0.5f, 0, 0, 1, 1, 0.01f, 0.1, 0.01, 250000, mesh);
    EXPECT_EQ(test::SoundMeshFaults(mesh, parts), "");
  }
}

}  // namespace
}  // namespace dvk
