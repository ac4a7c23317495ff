/*
 * Pins the integer ring helpers and the point map to exact results on small hand-made inputs. The
 * tables cover cleaning, signed area and even-odd nesting, including empty and degenerate rings
 * and coordinates at the ends of int64. The map tests pin the hash itself, then check lookup by
 * value, and finally erase and reinsert points to see that the remaining entries survive. No test
 * depends on another; each builds its own rings and maps.
 */
#include "shape/IntRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dvk {
namespace {

// With coordinates this large the products in a cross product reach about 2^81, far beyond int64.
// In the nearly collinear case the cross product from the first point is 2^40, small beside its
// terms but not zero, so the middle point has to stay.
constexpr int64_t kBig = int64_t(1) << 40;
// A step from kMin to kMax is 2^64 - 1 long and does not fit in int64, so even plain coordinate
// differences are put to the test.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

Path64 Square(int64_t x0, int64_t y0, int64_t size) {
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

struct CleanCase {
  std::string name;
  Path64 in;
  Path64 expected;
};

TEST(IntRing, CleanRing64Table) {
  const Path64 square = Square(0, 0, 10);
  // One removal can call for another. In the spike out of a side, the tip (5, 20) goes first,
  // which leaves (5, 10) twice in a row; the repeat goes next, and then the last copy, since it
  // lies in the middle of the side. A ring left with fewer than three points comes out empty.
  const CleanCase cases[] = {
      {"triangle unchanged", {{0, 0}, {4, 0}, {0, 3}}, {{0, 0}, {4, 0}, {0, 3}}},
      {"point mid side", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, square},
      {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, square},
      {"closing duplicate keeps one copy", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, square},
      {"several closing duplicates", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}}, square},
      {"spike along a side", {{0, 0}, {10, 0}, {10, 10}, {4, 10}, {8, 10}, {0, 10}}, square},
      {"spike out of a side",
       {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 20}, {5, 10}, {0, 10}},
       square},
      {"all on one line", {{0, 0}, {5, 0}, {10, 0}, {3, 0}}, {}},
      {"diagonal line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
      {"two points", {{0, 0}, {1, 1}}, {}},
      {"one point repeated", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, {}},
      {"empty", {}, {}},
      {"nearly collinear at 2^40 stays",
       {{0, 0}, {kBig, kBig + 1}, {2 * kBig, 2 * kBig + 3}},
       {{0, 0}, {kBig, kBig + 1}, {2 * kBig, 2 * kBig + 3}}},
      {"exactly collinear at 2^40 goes", {{0, 0}, {kBig, kBig + 1}, {2 * kBig, 2 * kBig + 2}}, {}},
      {"full int64 range",
       {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}},
       {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}}},
      {"full int64 range collinear", {{kMin, kMin}, {0, 0}, {kMax, kMax}, {-1, -1}}, {}},
  };
  for (const CleanCase& c : cases) {
    Path64 ring = c.in;
    CleanRing64(ring);
    EXPECT_EQ(ring.size(), c.expected.size()) << c.name;
    // Without this, the loop below would index past the end of the shorter ring.
    if (ring.size() != c.expected.size()) continue;
    // Points are compared by position, so a ring that is right but starts at another corner fails.
    for (size_t i = 0; i < ring.size(); ++i) {
      EXPECT_EQ(ring[i].x, c.expected[i].x) << c.name << " point " << i;
      EXPECT_EQ(ring[i].y, c.expected[i].y) << c.name << " point " << i;
    }
  }
}

TEST(IntRing, SignedArea64Table) {
  Path64 cw = Square(0, 0, 10);
  // The same square walked clockwise from the same corner, which only changes the sign of the
  // area.
  std::swap(cw[1], cw[3]);
  const struct {
    Path64 ring;
    double area;
  } cases[] = {
      {Square(0, 0, 10), 100.0},
      {cw, -100.0},
      {{{0, 0}, {1, 0}, {0, 1}}, 0.5},
      {Square(-(int64_t(1) << 24), -(int64_t(1) << 24), int64_t(1) << 25), 1125899906842624.0},
      {{{0, 0}, {5, 0}}, 0.0},
      {{}, 0.0},
  };
  // The large square has a side of 2^25, so its area is exactly 2^50. Rings of two points or none
  // have area zero.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SignedArea64(c.ring), c.area);
}

struct NestCase {
  std::string name;
  Paths64 rings;
  // Depth has one entry per input ring. Each group starts with a ring of even depth, followed by
  // the odd-depth rings directly inside it in index order. An island at depth 2 therefore opens
  // its own group, as in {{0, 1}, {2}}.
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
};

TEST(IntRing, NestEvenOddTable) {
  // An L with its notch at the top right; the small square sits in the notch,
  // inside the L's box but outside the L.
  const Path64 ell = {{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}};
  const NestCase cases[] = {
      {"square with hole", {Square(0, 0, 100), Square(10, 10, 80)}, {0, 1}, {{0, 1}}},
      {"island in hole",
       {Square(0, 0, 100), Square(10, 10, 80), Square(30, 30, 40)},
       {0, 1, 2},
       {{0, 1}, {2}}},
      {"hole listed first", {Square(10, 10, 20), Square(0, 0, 100), Square(50, 50, 20)},
       {1, 0, 1}, {{1, 0, 2}}},
      {"side by side", {Square(0, 0, 10), Square(20, 0, 10)}, {0, 0}, {{0}, {1}}},
      {"equal areas never nest", {Square(0, 0, 10), Square(0, 0, 10)}, {0, 0}, {{0}, {1}}},
      {"ring in a notch", {ell, Square(60, 60, 30)}, {0, 0}, {{0}, {1}}},
      {"ring in the L's arm", {ell, Square(5, 5, 20)}, {0, 1}, {{0, 1}}},
      {"hole sharing an edge", {Square(0, 0, 100), Square(0, 0, 50)}, {0, 1}, {{0, 1}}},
      {"two outers with holes",
       {Square(0, 0, 100), Square(200, 0, 50), Square(210, 10, 10), Square(10, 10, 10)},
       {0, 0, 1, 1},
       {{0, 3}, {1, 2}}},
      {"none", {}, {}, {}},
  };
  for (const NestCase& c : cases) {
    // Both outputs start with junk, so a call that appends to old contents, or leaves them alone
    // when there are no rings, fails.
    std::vector<int32_t> depth = {42};
    std::vector<std::vector<int32_t>> groups = {{7}};
    NestEvenOdd(c.rings, depth, groups);
    EXPECT_EQ(depth, c.depth) << c.name;
    EXPECT_EQ(groups, c.groups) << c.name;
  }
}

TEST(IntRing, NestEvenOddIgnoresWinding) {
  Path64 hole = Square(10, 10, 80);
  std::swap(hole[1], hole[3]);
  std::vector<const Path64*> refs;
  const Path64 outer = Square(0, 0, 100);
  // The hole comes first and runs clockwise while the outer ring runs counter-clockwise. Depths
  // must still be 1 and 0, by position in refs, which shows that neither direction nor order
  // decides what is a hole.
  refs.push_back(&hole);
  refs.push_back(&outer);
  std::vector<int32_t> depth;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(refs, depth, groups);
  EXPECT_EQ(depth, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(groups, (std::vector<std::vector<int32_t>>{{1, 0}}));
}

// The values are exact, so a change to the hash shows up even if it still tells these points
// apart.
TEST(IntRing, P64HashVectors) {
  const struct {
    Point64 p;
    uint64_t hash;
  } cases[] = {
      {{0, 0}, 0x632be598c0ebccc7ull},
      {{1, 0}, 0xfd1c9c254e1a7d59ull},
      {{0, 1}, 0x632be598c0ebccc4ull},
      {{1, 2}, 0xfd1c9c254e1a7d5bull},
      {{-1, -1}, 0x02e363dd4e1a42d9ull},
      {{16777216, -16777216}, 0xda54afe6df119f19ull},
      {{kMin, kMax}, 0x632be598c0ebccc6ull},
      {{123456789, -987654321}, 0xdd5a359f5bf7eedcull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P64Hash{}(c.p), c.hash) << c.p.x << "," << c.p.y;
  }
}

TEST(IntRing, PointMapFindsEqualPoints) {
  PointMap64 map;
  // The remainder and quotient by 37 give 1000 different points; i = 3 * 37 + 5 = 116 becomes (5,
  // 3).
  for (int64_t i = 0; i < 1000; ++i) map.emplace(Point64{i % 37, i / 37}, uint32_t(i));
  EXPECT_EQ(map.size(), 1000u);
  EXPECT_EQ(map.at(Point64{5, 3}), 3u * 37u + 5u);
  EXPECT_FALSE(map.emplace(Point64{5, 3}, 9u).second);
  EXPECT_TRUE(P64Eq{}(Point64{-4, 9}, Point64{-4, 9}));
  // Swapped coordinates make a different point.
  EXPECT_FALSE(P64Eq{}(Point64{-4, 9}, Point64{9, -4}));
}

// Erasing from the table closes the gap in its probe runs and moves the last
// entry into the hole: every point left must still be found with its value,
// whatever was erased, in clustered, scaled and extreme coordinates.
TEST(IntRing, PointMapErasesAndKeepsTheRest) {
  struct Case {
    const char* name;
    int64_t step;   // spacing of the grid of points
    int64_t base;   // its origin, both coordinates
    int every;      // erase each point whose index is a multiple of this
  };
  const Case cases[] = {
      {"dense grid, half erased", 1, 0, 2},
      {"scaled grid, a third erased", int64_t(1) << 20, -(int64_t(1) << 30), 3},
      {"near the limits, all erased", 1, kMax - 64, 1},
      {"negative, every seventh", 5, kMin + 7, 7},
  };
  for (const Case& c : cases) {
    PointMap64 map;
    std::vector<Point64> points;
    // Points are listed row by row, so index k is column k % 40 of row k / 40. The index is also
    // the stored value, which shows whether an entry that moved took its own value along.
    for (int64_t j = 0; j < 40; ++j)
      for (int64_t i = 0; i < 40; ++i) points.push_back({c.base + i * c.step, c.base + j * c.step});
    if (c.base > 0) points.resize(64);  // the grid would leave int64 near kMax
    for (size_t k = 0; k < points.size(); ++k) map.emplace(points[k], uint32_t(k));
    size_t kept = points.size();
    for (size_t k = 0; k < points.size(); k += size_t(c.every)) {
      // Looked up afresh each time, because an erase may move another entry.
      const auto it = map.find(points[k]);
      ASSERT_NE(it, map.end()) << c.name << " " << k;
      map.erase(it);
      --kept;
    }
    // With 1600 points and every third erased, 534 go and 1066 stay.
    EXPECT_EQ(map.size(), kept) << c.name;
    for (size_t k = 0; k < points.size(); ++k) {
      if (k % size_t(c.every) == 0) {
        EXPECT_EQ(map.count(points[k]), 0u) << c.name << " " << k;
      } else {
        ASSERT_EQ(map.count(points[k]), 1u) << c.name << " " << k;
        EXPECT_EQ(map.at(points[k]), uint32_t(k)) << c.name << " " << k;
      }
    }
    // Erased points go back in as new entries.
    for (size_t k = 0; k < points.size(); k += size_t(c.every))
      EXPECT_TRUE(map.emplace(points[k], 7u).second) << c.name << " " << k;
    // The full size again shows that reinsertion neither doubled nor lost an entry.
    EXPECT_EQ(map.size(), points.size()) << c.name;
  }
}

}  // namespace
}  // namespace dvk
