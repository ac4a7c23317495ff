/*
 * Checks two steps of building bands between ring levels: whether the rings of one level nest
 * properly in those of the level before, and whether the band's groups are triangulated as
 * expected. For nesting, each level and then both together go through NestEvenOdd, and
 * CheckNesting compares the three depth lists. For triangulation, NestEvenOdd supplies the groups
 * and RailOf numbers the points before TriangulateBand runs. Depths, groups and flags all refer to
 * a ring by its index in the list passed in, so the order of rings matters throughout.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shape/ExtrudeBands.h"
#include "shape/ExtrudeNest.h"
#include "shape/IntRing.h"

namespace dvk {
namespace {

Path64 Box(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool ccw = true) {
  Path64 p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // Swapping the second and fourth corners reverses the direction and leaves the first corner in
  // place.
  if (!ccw) std::swap(p[1], p[3]);
  return p;
}

struct NestCase {
  const char* name;
  Paths64 outer, inner;
  // One flag per ring, in the order of outer and inner; 1 marks a ring that CheckNesting has to
  // report.
  std::vector<uint8_t> outerBad, innerBad;
};

TEST(ExtrudeNest, NestingTable) {
  const NestCase cases[] = {
      {"square in square", {Box(0, 0, 10, 10)}, {Box(2, 2, 8, 8)}, {0}, {0}},
      {"grown hole around the hole", {Box(0, 0, 20, 20), Box(8, 8, 12, 12, false)},
       {Box(2, 2, 18, 18), Box(6, 6, 14, 14, false)}, {0, 0}, {0, 0}},
      {"nothing kept", {Box(0, 0, 10, 10)}, {}, {0}, {}},
      // A ring of the new level in the hole of the one before.
      {"island in the hole", {Box(0, 0, 20, 20), Box(5, 5, 15, 15, false)},
       {Box(2, 2, 18, 18), Box(4, 4, 16, 16, false), Box(8, 8, 12, 12)}, {0, 0}, {0, 0, 1}},
      // Beside the ring before it, not inside.
      {"beside", {Box(0, 0, 10, 10)}, {Box(20, 0, 25, 5)}, {0}, {1}},
      // Crossing, though each ring's nesting alone looks right.
      {"poking out", {Box(0, 0, 10, 10)}, {{{2, 2}, {8, 2}, {12, 5}, {8, 8}, {2, 8}}}, {1}, {1}},
      {"touching at a point", {Box(0, 0, 10, 10)}, {{{2, 2}, {10, 5}, {2, 8}}}, {1}, {1}},
      {"sharing an edge", {Box(0, 0, 10, 10)}, {Box(0, 0, 5, 5)}, {1}, {1}},
      {"crossing itself", {Box(0, 0, 10, 10)},
       {Box(1, 1, 3, 3), {{4, 4}, {8, 4}, {4, 8}, {8, 8}}}, {0}, {0, 1}},
      // The hole before lies inside the new level's filled part.
      {"hole swallowed", {Box(0, 0, 20, 20), Box(8, 8, 12, 12, false)}, {Box(2, 2, 18, 18)},
       {0, 1}, {0}},
  };
  for (const NestCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> outerDepth, innerDepth, bothDepth;
    std::vector<std::vector<int32_t>> groups;
    // Each call overwrites groups, which is scratch here because CheckNesting takes depths only.
    NestEvenOdd(c.outer, outerDepth, groups);
    NestEvenOdd(c.inner, innerDepth, groups);
    // The outer rings come first, so inner ring i has index outer.size() + i in bothDepth. In the
    // grown hole case the outer depths 0, 1 become 0, 3 in the joint list and the inner depths 0,
    // 1 become 1, 2.
    Paths64 both = c.outer;
    both.insert(both.end(), c.inner.begin(), c.inner.end());
    NestEvenOdd(both, bothDepth, groups);
    std::vector<uint8_t> outerBad, innerBad;
    const bool ok =
        CheckNesting(c.outer, outerDepth, c.inner, innerDepth, bothDepth, outerBad, innerBad);
    EXPECT_EQ(outerBad, c.outerBad);
    EXPECT_EQ(innerBad, c.innerBad);
    // The result must be true exactly when no ring of either set is expected to be flagged.
    EXPECT_EQ(ok, c.outerBad == std::vector<uint8_t>(c.outer.size(), 0) &&
                      c.innerBad == std::vector<uint8_t>(c.inner.size(), 0));
  }
}

Rail RailOf(const Paths64& rings) {
  Rail rail;
  for (const Path64& ring : rings) {
    for (const Point64& p : ring) {
      // The map value is the index that the new entry is about to take. A point met again is not
      // inserted and adds no entry, so map and entries stay in step.
      if (rail.pointMap.emplace(p, uint32_t(rail.entries.size())).second) {
        CapV v;
        v.pt = p;
        rail.entries.push_back(v);
      }
    }
  }
  return rail;
}

std::vector<const Path64*> Refs(const Paths64& rings) {
  // The pointers refer to the caller's rings, which must outlive them and must not be resized
  // meanwhile.
  std::vector<const Path64*> refs;
  for (const Path64& r : rings) refs.push_back(&r);
  return refs;
}

bool Band(const Paths64& rings, std::vector<uint32_t>& tris, std::vector<uint8_t>& uncovered) {
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(rings, depth, groups);
  Earcut earcut;
  return TriangulateBand(Refs(rings), groups, RailOf(rings), earcut, tris, &uncovered);
}

TEST(ExtrudeBands, SquareFrameIsCovered) {
  const Paths64 band = {Box(0, 0, 10, 10), Box(2, 2, 8, 8, false)};
  std::vector<uint32_t> tris;
  std::vector<uint8_t> uncovered;
  EXPECT_TRUE(Band(band, tris, uncovered));
  // Eight corners and one hole give 8 + 2 - 2 = 8 triangles, with three indices each.
  EXPECT_EQ(tris.size(), 8u * 3u);
  EXPECT_EQ(uncovered, (std::vector<uint8_t>{0, 0}));
}

// A band of thousands of groups (framed squares, some with a crossing ring
// that earcut cannot cover) gives the triangles and flags that triangulating
// its groups one at a time gives, in the same order.
TEST(ExtrudeBands, ManyGroupsGiveTheTrianglesOfOneGroupAtATime) {
  Paths64 band;
  for (int64_t k = 0; k < 3000; ++k) {
    // Squares of side 12 stand 20 apart in rows of 60, so neighbours never touch; k = 61 lands at
    // (20, 20).
    const int64_t x = (k % 60) * 20, y = (k / 60) * 20;
    band.push_back(Box(x, y, x + 12, y + 12));
    if (k % 3 == 0) band.push_back(Box(x + 3, y + 3, x + 9, y + 9, false));
    if (k % 97 == 5)
      band.push_back({{x + 2, y + 2}, {x + 10, y + 2}, {x + 2, y + 10}, {x + 10, y + 10}});
  }
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(band, depth, groups);
  ASSERT_GT(groups.size(), 2000u);
  const Rail rail = RailOf(band);
  const std::vector<const Path64*> refs = Refs(band);
  Earcut earcut;
  std::vector<uint32_t> all;
  std::vector<uint8_t> allUncovered;
  const bool allCovered = TriangulateBand(refs, groups, rail, earcut, all, &allUncovered);

  std::vector<uint32_t> one;
  // The triangles in one are never cleared, so the comparison below also needs each call to
  // append. The flags are merged with OR to keep what any group reported.
  std::vector<uint8_t> oneUncovered(band.size(), 0), flags;
  bool oneCovered = true;
  for (const std::vector<int32_t>& group : groups) {
    // The call stands before && so that it still runs after an earlier group has failed.
    oneCovered = TriangulateBand(refs, {group}, rail, earcut, one, &flags) && oneCovered;
    for (size_t r = 0; r < flags.size(); ++r) oneUncovered[r] |= flags[r];
  }
  EXPECT_FALSE(allCovered);
  EXPECT_EQ(allCovered, oneCovered);
  EXPECT_EQ(all, one);
  EXPECT_EQ(allUncovered, oneUncovered);
}

}  // namespace
}  // namespace dvk
