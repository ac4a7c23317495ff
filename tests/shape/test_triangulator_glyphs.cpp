// Glyph outlines of a real font as triangulator input: curves, collinear
// runs, nested counters and many holes per polygon.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/shape/test_triangulator_check.h"

namespace dvk::test {
namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::vector<unsigned char> ReadFile(const char* path) {
  std::vector<unsigned char> data;
  if (FILE* f = std::fopen(path, "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

// Contours of one glyph in font units, curves cut into straight pieces, the
// closing point not repeated.
std::vector<TriRing> GlyphContours(const stbtt_fontinfo& font, int codepoint) {
  stbtt_vertex* v = nullptr;
  const int count = stbtt_GetCodepointShape(&font, codepoint, &v);
  std::vector<TriRing> rings;
  double px = 0, py = 0;
  constexpr int kSteps = 8;
  for (int i = 0; i < count; ++i) {
    const double x = v[i].x, y = v[i].y;
    if (v[i].type == STBTT_vmove) {
      rings.emplace_back();
      rings.back().push_back({x, y});
    } else if (!rings.empty() && v[i].type == STBTT_vline) {
      rings.back().push_back({x, y});
    } else if (!rings.empty() && v[i].type == STBTT_vcurve) {
      for (int s = 1; s <= kSteps; ++s) {
        const double t = double(s) / kSteps, u = 1 - t;
        rings.back().push_back({u * u * px + 2 * u * t * v[i].cx + t * t * x,
                                u * u * py + 2 * u * t * v[i].cy + t * t * y});
      }
    } else if (!rings.empty() && v[i].type == STBTT_vcubic) {
      for (int s = 1; s <= kSteps; ++s) {
        const double t = double(s) / kSteps, u = 1 - t;
        rings.back().push_back(
            {u * u * u * px + 3 * u * u * t * v[i].cx + 3 * u * t * t * v[i].cx1 + t * t * t * x,
             u * u * u * py + 3 * u * u * t * v[i].cy + 3 * u * t * t * v[i].cy1 + t * t * t * y});
      }
    }
    px = x;
    py = y;
  }
  stbtt_FreeShape(&font, v);
  for (TriRing& ring : rings) {
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  }
  return rings;
}

bool Inside(const TriRing& ring, const TriPoint& p) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    if ((ring[i][1] > p[1]) != (ring[j][1] > p[1]) &&
        p[0] < (ring[j][0] - ring[i][0]) * (p[1] - ring[i][1]) / (ring[j][1] - ring[i][1]) + ring[i][0])
      inside = !inside;
  }
  return inside;
}

// Polygons of a glyph: each contour at even depth with the contours directly
// inside it as holes. Glyph contours never cross, so one vertex decides.
std::vector<TriPolygon> GlyphPolygons(const std::vector<TriRing>& contours) {
  const size_t n = contours.size();
  std::vector<int> depth(n, 0), parent(n, -1);
  for (size_t c = 0; c < n; ++c) {
    for (size_t o = 0; o < n; ++o) {
      if (o == c || !Inside(contours[o], contours[c][0])) continue;
      ++depth[c];
      if (parent[c] < 0 || std::abs(RingArea(contours[o])) < std::abs(RingArea(contours[parent[c]])))
        parent[c] = int(o);
    }
  }
  std::vector<TriPolygon> polygons;
  for (size_t o = 0; o < n; ++o) {
    if (depth[o] % 2) continue;
    TriPolygon polygon = {contours[o]};
    for (size_t h = 0; h < n; ++h)
      if (depth[h] % 2 && parent[h] == int(o)) polygon.push_back(contours[h]);
    polygons.push_back(polygon);
  }
  return polygons;
}

class TriangulatorGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = ReadFile(kFontPath);
    if (data_.empty()) GTEST_SKIP() << "font missing: " << kFontPath;
    ASSERT_TRUE(stbtt_InitFont(&font_, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)));
  }
  std::vector<unsigned char> data_;
  stbtt_fontinfo font_{};
};

TEST_F(TriangulatorGlyphs, GlyphOutlinesTriangulateExactly) {
  const std::string text = "ABDOPQRabdegopq08946%&@#$BGHKMWXYZ";
  size_t polygonsSeen = 0, holesSeen = 0;
  Earcut earcut;  // one object for all, as the pool is kept across calls
  for (char ch : text) {
    for (const TriPolygon& polygon : GlyphPolygons(GlyphContours(font_, ch))) {
      const TriResult r = Triangulate(earcut, polygon);
      const std::string name = std::string("glyph ") + ch;
      EXPECT_TRUE(r.indicesValid) << name;
      EXPECT_EQ(r.clockwise, 0u) << name;
      EXPECT_LE(RelativeAreaError(r, polygon), 1e-9) << name << " area " << r.area;
      ++polygonsSeen;
      holesSeen += polygon.size() - 1;
    }
  }
  EXPECT_GT(polygonsSeen, text.size());
  EXPECT_GE(holesSeen, 20u);
}

// The whole line as one polygon: the counters of every glyph become holes of
// one big outer ring, so the bridge search crosses many blocks.
TEST_F(TriangulatorGlyphs, LineOfGlyphsAsHolesOfOneRing) {
  TriPolygon polygon = {{{-500, -1000}, {40000, -1000}, {40000, 3000}, {-500, 3000}}};
  double pen = 0;
  for (char ch : std::string("ABDOPQRabdegopq0689")) {
    for (TriPolygon glyph : GlyphPolygons(GlyphContours(font_, ch))) {
      // The glyph's outer ring is a hole of the frame; its counters are left out.
      for (TriPoint& p : glyph[0]) p[0] += pen;
      polygon.push_back(glyph[0]);
    }
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font_, ch, &advance, &bearing);
    pen += advance + 100;
  }
  for (bool blockIndex : {true, false}) {
    const TriResult r = Triangulate(polygon, blockIndex);
    EXPECT_TRUE(r.indicesValid);
    EXPECT_EQ(r.clockwise, 0u);
    EXPECT_LE(RelativeAreaError(r, polygon), 1e-9) << "block index " << blockIndex;
  }
}

}  // namespace
}  // namespace dvk::test
