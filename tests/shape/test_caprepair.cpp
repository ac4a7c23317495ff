#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shape/CapRepair.h"

namespace dvk {
namespace {

// A rail of plain entries at the given points, rail index = position in the list.
Rail MakeRail(const std::vector<Point64>& points) {
  Rail rail;
  for (const Point64& p : points) {
    rail.pointMap.emplace(p, uint32_t(rail.entries.size()));
    CapV v;
    v.pt = p;
    rail.entries.push_back(v);
  }
  return rail;
}

using Tri = std::vector<uint32_t>;

std::vector<Tri> Sorted(const std::vector<uint32_t>& tris) {
  std::vector<Tri> out;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) out.push_back({tris[t], tris[t + 1], tris[t + 2]});
  std::sort(out.begin(), out.end());
  return out;
}

// Triangle a(0) b(1) c(2) above the x axis; below it a fan from d(3) through
// points on a-b that the upper triangle does not use.
struct CrackCase {
  const char* name;
  std::vector<Point64> points;     // 0 a, 1 b, 2 c, 3 d, then points on or near a-b
  std::vector<uint32_t> tris;
  std::vector<uint32_t> outline;   // closed rail-index loop
  size_t split;                    // triangles split in all passes
  std::vector<Tri> expected;       // sorted result, when given
};

TEST(CapRepair, CrackTable) {
  const CrackCase cases[] = {
      {"one point", {{0, 0}, {4, 0}, {2, 2}, {2, -2}, {2, 0}},
       {0, 1, 2, 0, 3, 4, 4, 3, 1},
       {0, 3, 1, 2},
       1,
       {{0, 3, 4}, {0, 4, 2}, {4, 1, 2}, {4, 3, 1}}},
      // One more point per pass, nearest the edge's start first.
      {"three points", {{0, 0}, {4, 0}, {2, 2}, {2, -2}, {1, 0}, {2, 0}, {3, 0}},
       {0, 1, 2, 0, 3, 4, 4, 3, 5, 5, 3, 6, 6, 3, 1},
       {0, 3, 1, 2},
       3,
       {{0, 3, 4}, {0, 4, 2}, {4, 3, 5}, {4, 5, 2}, {5, 3, 6}, {5, 6, 2}, {6, 1, 2}, {6, 3, 1}}},
      // The same run from the other end: the fan keeps the edge's direction.
      {"three points backwards", {{4, 0}, {0, 0}, {2, -2}, {2, 2}, {3, 0}, {2, 0}, {1, 0}},
       {0, 1, 2, 0, 3, 4, 4, 3, 5, 5, 3, 6, 6, 3, 1},
       {0, 3, 1, 2},
       3,
       {{0, 3, 4}, {0, 4, 2}, {4, 3, 5}, {4, 5, 2}, {5, 3, 6}, {5, 6, 2}, {6, 1, 2}, {6, 3, 1}}},
      // Two rail entries at one place on the edge: the lower one is used.
      {"shared place", {{0, 0}, {4, 0}, {2, 2}, {2, -2}, {2, 0}, {2, 0}},
       {0, 1, 2, 0, 3, 4, 5, 3, 1},
       {0, 3, 1, 2},
       1,
       {{0, 3, 4}, {0, 4, 2}, {4, 1, 2}, {5, 3, 1}}},
      // Collinear but beyond the edge's end: not a split point, the crack stays.
      {"beyond the end", {{0, 0}, {4, 0}, {2, 2}, {2, -2}, {6, 0}, {5, -3}},
       {0, 1, 2, 0, 3, 1, 1, 5, 4},
       {0, 3, 5, 4, 1, 2},
       0,
       {}},
      // The same geometry with a-b on the outline: never split.
      {"outline edge", {{0, 0}, {4, 0}, {2, 2}, {2, -2}, {2, 0}},
       {0, 1, 2, 0, 3, 4, 4, 3, 1},
       {0, 1, 2},
       0,
       {}},
  };
  for (const CrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Rail rail = MakeRail(c.points);
    Path64 loop;
    for (uint32_t i : c.outline) loop.push_back(c.points[i]);
    const std::vector<uint64_t> outlineKeys = OutlineEdgeKeys({loop}, rail);
    std::vector<uint32_t> tris = c.tris;
    EXPECT_EQ(RepairCracks(rail, outlineKeys, tris), c.split);
    if (!c.expected.empty()) {
      EXPECT_EQ(Sorted(tris), c.expected);
    }
    if (c.split == 0) {
      EXPECT_EQ(tris, c.tris);
    }
  }
}

TEST(CapRepair, ThreePointsAreMendedIntoAClosedFan) {
  const Rail rail = MakeRail({{0, 0}, {4, 0}, {2, 2}, {2, -2}, {1, 0}, {2, 0}, {3, 0}});
  std::vector<uint32_t> tris = {0, 1, 2, 0, 3, 4, 4, 3, 5, 5, 3, 6, 6, 3, 1};
  const std::vector<uint64_t> outline = OutlineEdgeKeys({{{0, 0}, {2, -2}, {4, 0}, {2, 2}}}, rail);
  // The first of two passes mends the point nearest the edge's start, the
  // last the two left at once.
  EXPECT_EQ(RepairCracks(rail, outline, tris, 2), 2u);
  EXPECT_EQ(RepairCracks(rail, outline, tris, 8), 0u);
  // A single pass, the last, mends the whole run at once.
  std::vector<uint32_t> once = {0, 1, 2, 0, 3, 4, 4, 3, 5, 5, 3, 6, 6, 3, 1};
  EXPECT_EQ(RepairCracks(rail, outline, once, 1), 1u);
  EXPECT_EQ(RepairCracks(rail, outline, once, 8), 0u);
  EXPECT_EQ(Sorted(once), Sorted(tris));
  // Every inner edge now has its reverse.
  std::vector<uint64_t> keys;
  for (size_t t = 0; t < tris.size(); t += 3) {
    for (size_t k = 0; k < 3; ++k) keys.push_back((uint64_t(tris[t + k]) << 32) | tris[t + (k + 1) % 3]);
  }
  std::sort(keys.begin(), keys.end());
  for (uint64_t key : keys) {
    const uint64_t reverse = (key << 32) | (key >> 32);
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), reverse) ||
                std::binary_search(outline.begin(), outline.end(), key));
  }
}

TEST(CapRepair, FaceClosesTable) {
  // Square a(0) b(1) c(2) d(3) counter-clockwise, centre e(4), mid-point f(5) of a-b.
  const Rail rail = MakeRail({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {2, 0}});
  const Path64 square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const struct {
    const char* name;
    std::vector<uint32_t> tris;
    bool closes;
  } cases[] = {
      {"two triangles", {0, 1, 2, 0, 2, 3}, true},
      {"fan around the centre", {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, true},
      {"one triangle missing", {0, 1, 4, 1, 2, 4, 2, 3, 4}, false},
      {"a triangle twice", {0, 1, 2, 0, 2, 3, 0, 2, 3}, false},
      {"a triangle turned over", {0, 1, 2, 0, 3, 2}, false},
      {"no triangles", {}, false},
      // The outline edge a-b is run as a-f-b, which the walls do not follow.
      {"outline edge split", {0, 5, 4, 5, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, false},
      // A crack: c-a on one side, a-e-c on the other.
      {"crack", {0, 1, 2, 0, 4, 3, 4, 2, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FaceCloses({square}, rail, c.tris), c.closes);
  }
  // A hole runs clockwise; the ring between fills the two.
  const Rail frame = MakeRail({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {2, 4}, {4, 4}, {4, 2}});
  const Paths64 rings = {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}};
  const std::vector<uint32_t> ring = {0, 1, 7, 0, 7, 4, 1, 2, 6, 1, 6, 7,
                                      2, 3, 5, 2, 5, 6, 3, 0, 4, 3, 4, 5};
  EXPECT_TRUE(FaceCloses(rings, frame, ring));
  EXPECT_FALSE(FaceCloses({rings[0]}, frame, ring));
}

TEST(CapRepair, CornerLinksFollowTheTangent) {
  // Corner 0 at the origin with its twin 1; the outline runs down the y axis
  // into the corner and out along the x axis (tangent (1, -1)).
  Rail rail = MakeRail({{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
  CornerTwin twin;
  twin.twin = 1;
  twin.tangent[0] = 1.0;
  twin.tangent[1] = -1.0;
  rail.twins.emplace(0u, twin);
  // Below the diagonal (near the outgoing edge) and above it (near the incoming one).
  std::vector<uint32_t> tris = {0, 2, 3, 0, 3, 4};
  LinkCorners(rail, tris);
  EXPECT_EQ(tris, (std::vector<uint32_t>{0, 2, 3, 1, 3, 4}));
}

}  // namespace
}  // namespace dvk
