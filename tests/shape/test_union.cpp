/*
 * Checks UnionNonZero against rings whose merged result is known by hand, and against glyph
 * outlines read from an installed font. Rect and Saw build input rings, and the table tests
 * compare the number of polygons and the summed area that come back. PolyArea relies on holes
 * having negative area, which ExpectOriented checks on the same result. The glyph test has no
 * fixed area to compare with, so it derives its bounds from the signed areas of the input
 * contours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "shape/Rings.h"

namespace dvk {
namespace {

Ring Rect(double x0, double y0, double x1, double y1, bool ccw = true) {
  Ring r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// A rectangle whose bottom edge is a saw of `teeth` teeth reaching depth
// below y0: as many local minima as teeth, area (x1-x0) * (y1-y0 + depth/2).
Ring Saw(double x0, double y0, double x1, double y1, int teeth, double depth, bool ccw = true) {
  Ring r;
  // Each tooth is a triangle of area step * depth / 2. Saw(0, 0, 10, 10, 200, 0.5) has a step of
  // 0.05, 403 points and 200 * 0.0125 = 2.5 of area below y0.
  const double step = (x1 - x0) / teeth;
  for (int i = 0; i < teeth; ++i) {
    r.push_back({x0 + i * step, y0});
    r.push_back({x0 + (i + 0.5) * step, y0 - depth});
  }
  r.push_back({x1, y0});
  r.push_back({x1, y1});
  r.push_back({x0, y1});
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

double PolyArea(const std::vector<Poly>& polys) {
  double a = 0;
  for (const Poly& p : polys) {
    a += SignedArea(p.outer);
    // Holes are negative already, so adding them subtracts: the island case sums to 100 - 36 + 4.
    for (const Ring& h : p.holes) a += SignedArea(h);
  }
  return a;
}

// Every outer ring positive, every hole negative, none shorter than 3 points.
void ExpectOriented(const std::vector<Poly>& polys, const char* name) {
  for (const Poly& p : polys) {
    EXPECT_GE(p.outer.size(), 3u) << name;
    EXPECT_GT(SignedArea(p.outer), 0.0) << name;
    for (const Ring& h : p.holes) {
      EXPECT_GE(h.size(), 3u) << name;
      EXPECT_LT(SignedArea(h), 0.0) << name;
    }
  }
}

TEST(UnionNonZero, Table) {
  struct Case {
    const char* name;
    std::vector<Ring> rings;
    size_t polys;
    size_t holes;  // over all polys
    double area;
  };
  const double nan = std::nan("");
  // A ring with fewer than 3 points is merely left out, but one NaN or one coordinate of 1e13
  // empties the whole result, sound rings included. Direction matters only relative to the other
  // rings: winding numbers of 2 and -1 are both filled, and only a sum of 0 leaves a hole.
  const Case cases[] = {
      {"nothing", {}, 0, 0, 0},
      {"two overlapping squares", {Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, 1, 0, 7},
      {"clockwise square", {Rect(0, 0, 2, 2, false)}, 1, 0, 4},
      {"same direction inside is swallowed", {Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)}, 1, 0, 16},
      {"opposite direction inside is a hole", {Rect(0, 0, 4, 4), Rect(1, 1, 2, 2, false)}, 1, 1, 15},
      {"clockwise outline, counter-clockwise hole",
       {Rect(0, 0, 4, 4, false), Rect(1, 1, 2, 2)},
       1,
       1,
       15},
      {"island in a hole is an outline of its own",
       {Rect(0, 0, 10, 10), Rect(2, 2, 8, 8, false), Rect(4, 4, 6, 6)},
       2,
       1,
       100 - 36 + 4},
      {"disjoint squares", {Rect(0, 0, 1, 1), Rect(5, 5, 7, 7)}, 2, 0, 5},
      {"short rings take no part", {{{0, 0}, {1, 1}}, Rect(0, 0, 1, 1)}, 1, 0, 1},
      {"only short rings", {{{0, 0}, {1, 1}}, {}}, 0, 0, 0},
      {"not finite", {Rect(0, 0, 1, 1), {{0, 0}, {nan, 1}, {1, 0}}}, 0, 0, 0},
      {"too large for six decimals", {Rect(0, 0, 1, 1), Rect(0, 0, 1e13, 1e13)}, 0, 0, 0},
      // Rings with many local minima take the two-pass road; the nesting is the same.
      {"wavy outline with a hole and an island",
       {Saw(0, 0, 10, 10, 200, 0.5), Rect(2, 2, 8, 8, false), Saw(4, 4, 6, 6, 100, 0.5)},
       2,
       1,
       100 + 2.5 - 36 + 4 + 0.5},
      {"overlapping wavy outlines", {Saw(0, 0, 2, 2, 100, 0.5), Saw(1, 1, 3, 3, 100, 0.5)}, 1, 0,
       4.5 + 4.5 - 1 - 0.25},  // the second saw's teeth over x 1..2 lie in the first
  };
  for (const Case& c : cases) {
    const std::vector<Poly> polys = UnionNonZero(c.rings);
    EXPECT_EQ(polys.size(), c.polys) << c.name;
    size_t holes = 0;
    for (const Poly& p : polys) holes += p.holes.size();
    EXPECT_EQ(holes, c.holes) << c.name;
    // So tight a tolerance works because the finite inputs sit on the six-decimal grid: even the
    // half tooth of 0.025 in the 200-tooth saw needs only three decimals, so rounding moves
    // nothing.
    EXPECT_NEAR(PolyArea(polys), c.area, 1e-9) << c.name;
    ExpectOriented(polys, c.name);
  }
}

// Parts that meet only at points come back apart, each point parted into
// copies a few millionths apart: no ring touches itself or another.
TEST(UnionNonZero, PartsMeetingAtPointsComeApart) {
  // Hole counts are left out of this table. The diamond reaches both side edges and cuts the
  // square into two pieces of 40 each; the triangle touches the left edge only, so the rest stays
  // in one piece.
  const struct {
    const char* name;
    std::vector<Ring> rings;
    size_t polys;
    double area;
  } cases[] = {
      {"squares touching at a corner", {Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)}, 2, 2},
      {"a hole touching its outline at two points splits it",
       {Rect(0, 0, 10, 10), {{0, 5}, {5, 7}, {10, 5}, {5, 3}}}, 2, 100 - 20},
      {"a hole touching its outline at one point",
       {Rect(0, 0, 10, 10), {{0, 5}, {5, 7}, {5, 3}}}, 1, 100 - 10},
  };
  for (const auto& c : cases) {
    const std::vector<Poly> polys = UnionNonZero(c.rings);
    EXPECT_EQ(polys.size(), c.polys) << c.name;
    // Looser than in the table above, as parting a point into copies shifts corners by millionths
    // and changes the area a little.
    EXPECT_NEAR(PolyArea(polys), c.area, 1e-4) << c.name;
    ExpectOriented(polys, c.name);
    std::vector<std::pair<double, double>> points;
    for (const Poly& p : polys) {
      for (const V2& v : p.outer) points.push_back({v.x, v.y});
      for (const Ring& h : p.holes)
        for (const V2& v : h) points.push_back({v.x, v.y});
    }
    // Points of all rings are pooled, so after sorting, an equal neighbour betrays a ring that
    // touches itself as well as two rings that touch each other.
    std::sort(points.begin(), points.end());
    EXPECT_TRUE(std::adjacent_find(points.begin(), points.end()) == points.end()) << c.name;
  }
}

TEST(UnionNonZero, RoundsToSixDecimalsAndDropsCollinearPoints) {
  // 0.1234567 is 123456.7 millionths and rounds up to 123457. The point (1, 0) lies on the edge
  // from the left corner to (2, 0), so five points go in and four come back.
  const Ring ring = {{0.1234567, 0}, {1, 0}, {2, 0}, {2, 1}, {0.1234567, 1}};
  const std::vector<Poly> polys = UnionNonZero({ring});
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].outer.size(), 4u);
  for (const V2& p : polys[0].outer) {
    if (p.x < 1) {
      EXPECT_DOUBLE_EQ(p.x, 123457 * (1 / 1e6));
    }
    EXPECT_NE(p.x, 1.0);
  }
}

// Glyph outlines of DejaVu Sans Bold as rings in font units, curves flattened.
std::vector<Ring> GlyphRings(int codepoint) {
  // Read once for all calls. A missing file gives an empty vector and then no rings, which the
  // caller's ASSERT_GE reports.
  static const std::vector<unsigned char> font = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }();
  std::vector<Ring> rings;
  stbtt_fontinfo info;
  if (font.empty() || !stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
    return rings;
  stbtt_vertex* v = nullptr;
  const int n = stbtt_GetGlyphShape(&info, stbtt_FindGlyphIndex(&info, codepoint), &v);
  V2 pen;
  for (int i = 0; i < n; ++i) {
    const V2 to{double(v[i].x), double(v[i].y)};
    if (v[i].type == STBTT_vmove) {
      rings.emplace_back();
    } else if (v[i].type == STBTT_vcurve) {
      for (int s = 1; s < 8; ++s) {
        // With t in eighths the weights are multiples of 1/64, which is 0.015625, so curve points
        // of integer outlines fit six decimals exactly and the union's rounding does not move
        // them.
        const double t = s / 8.0, u = 1 - t;
        rings.back().push_back({u * u * pen.x + 2 * u * t * v[i].cx + t * t * to.x,
                                u * u * pen.y + 2 * u * t * v[i].cy + t * t * to.y});
      }
    }
    if (!rings.empty()) rings.back().push_back(to);
    pen = to;
  }
  stbtt_FreeShape(&info, v);
  for (Ring& r : rings)
    if (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
  return rings;
}

TEST(UnionNonZero, GlyphOutlines) {
  struct Case {
    int codepoint;
    size_t holes;
    bool overlapping;  // contours cross, so the union loses area
  };
  // "8": one outline with two counters. "Ø": the slash crosses the O and
  // splits its counter in two.
  for (const Case& c : {Case{'8', 2, false}, Case{0xD8, 2, true}}) {
    const std::vector<Ring> rings = GlyphRings(c.codepoint);
    ASSERT_GE(rings.size(), 2u) << "DejaVu Sans Bold missing or glyph empty";
    double inputArea = 0, positiveArea = 0;
    for (const Ring& r : rings) {
      // TrueType outlines run clockwise: flip the sign to count them as filled.
      inputArea -= SignedArea(r);
      // Counts filled contours only, while inputArea also takes off the counters, which run the
      // other way.
      positiveArea += std::max(-SignedArea(r), 0.0);
    }
    const std::vector<Poly> polys = UnionNonZero(rings);
    ASSERT_EQ(polys.size(), 1u) << c.codepoint;
    EXPECT_EQ(polys[0].holes.size(), c.holes) << c.codepoint;
    ExpectOriented(polys, "glyph");
    const double area = PolyArea(polys);
    if (c.overlapping) {
      // The slash and the O overlap, so their summed areas count the shared part twice and the
      // union must be smaller. The lower bound catches a result that lost a large part.
      EXPECT_LT(area, positiveArea * 0.999) << c.codepoint;
      EXPECT_GT(area, positiveArea * 0.5) << c.codepoint;
    } else {
      EXPECT_NEAR(area, inputArea, 1e-9 * inputArea) << c.codepoint;
    }
  }
}

}  // namespace
}  // namespace dvk
