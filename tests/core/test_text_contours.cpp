/*
 * Lays out short texts in real installed fonts with BuildTextContours and compares the rings with
 * counts, bounds and positions worked out from the fonts' own metrics. The Layout helper covers
 * the plain calls. The tests of a missing glyph and of failures call BuildTextContours directly,
 * since they need another fallback or the error text. The font bytes are read once and shared by
 * the suite, and FontCtx opens the same bytes where a test needs advances or kerning. The last
 * part leaves fonts aside and gives Flatten small hand-made outlines, to pin down how many points
 * a curve yields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FontCtx.h"
#include "core/FontSet.h"
#include "core/TextContours.h"
#include "core/TextFlatten.h"

namespace dvk {
namespace {

// Absolute paths of installed fonts. On a machine without them ReadBytes returns an empty vector
// and the tests fail rather than skip.
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* kNimbusBold = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
const char* kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A path that cannot be opened gives an empty vector, not an error, so tests assert that the bytes
// are there before relying on them.
std::vector<uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Bounds {
  // The limits start inside out, so the first point replaces all four. With no points they stay
  // that way, minX at 1e300 and maxX at -1e300.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

Bounds BoundsOf(const std::vector<Ring>& rings) {
  Bounds b;
  for (const Ring& r : rings)
    for (const V2& p : r) {
      b.minX = std::min(b.minX, p.x);
      b.maxX = std::max(b.maxX, p.x);
      b.minY = std::min(b.minY, p.y);
      b.maxY = std::max(b.maxY, p.y);
    }
  return b;
}

// Shoelace sum, positive for a counter-clockwise ring with y pointing up. The square (0,0), (1,0),
// (1,1), (0,1) adds 0 + 0 + 1 + 1 = 2 and gives 1; walked backwards it gives -1.
double SignedArea(const Ring& r) {
  double a = 0;
  // j trails i by one and starts at the last point, so the closing edge is included. For an empty
  // ring j wraps around, but the loop body never runs and the area is 0.
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a += r[j].x * r[i].y - r[i].x * r[j].y;
  return a / 2;
}

class TextContours : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the large font files are not read again for
  // each test.
  static void SetUpTestSuite() {
    dejavu_ = ReadBytes(kDejaVuBold);
    nimbus_ = ReadBytes(kNimbusBold);
    wqy_ = ReadBytes(kWqy);
  }

  // Lays text out in font with row 0 as the fallback; fails the test on error.
  static std::vector<Ring> Layout(const std::vector<uint8_t>& font, const std::string& text,
                                  int align = 1, float letterSpacing = 0, float lineSpacing = 0,
                                  int face = 0) {
    std::vector<Ring> rings;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. BuildTextContours
    // takes align after the two spacings, while this helper takes it first, so mind the order when
    // adding arguments.
    EXPECT_TRUE(BuildTextContours(font.data(), font.size(), kFonts[0].data, kFonts[0].size, text,
                                  letterSpacing, lineSpacing, align, rings, error, face))
        << text << ": " << error;
    return rings;
  }

  static std::vector<uint8_t> dejavu_, nimbus_, wqy_;
};
std::vector<uint8_t> TextContours::dejavu_, TextContours::nimbus_, TextContours::wqy_;

// "A" is an outline and one hole, "8" an outline and two holes. A font of each format, TrueType
// and CFF, goes through the same checks.
TEST_F(TextContours, RingCountsAndUnits) {
  ASSERT_FALSE(dejavu_.empty()) << kDejaVuBold;
  ASSERT_FALSE(nimbus_.empty()) << kNimbusBold;
  for (const std::vector<uint8_t>* font : {&dejavu_, &nimbus_}) {
    EXPECT_EQ(Layout(*font, "A").size(), 2u);
    EXPECT_EQ(Layout(*font, "8").size(), 3u);
    // One text unit is the font's full height; the baseline lies at y = 0.
    const Bounds b = BoundsOf(Layout(*font, "H"));
    // "H" stands flat on the baseline, where a round letter would dip slightly below it, so its
    // lowest point can be compared with 0 this tightly.
    EXPECT_NEAR(b.minY, 0.0, 1e-9);
    EXPECT_GT(b.maxY, 0.55);
    EXPECT_LT(b.maxY, 0.8);
  }
}

// "I" is a single contour without a hole, so the sign of its area is the direction of the outer
// contour. Mirroring one axis during layout would turn both signs around.
TEST_F(TextContours, KeepsTheFontsContourDirection) {
  // TrueType draws outer contours clockwise, CFF counter-clockwise.
  const std::vector<Ring> ttf = Layout(dejavu_, "I");
  const std::vector<Ring> cff = Layout(nimbus_, "I");
  ASSERT_EQ(ttf.size(), 1u);
  ASSERT_EQ(cff.size(), 1u);
  EXPECT_LT(SignedArea(ttf[0]), 0);
  EXPECT_GT(SignedArea(cff[0]), 0);
}

TEST_F(TextContours, CubicCurvesAreCut) {
  // NimbusSans "O" is four cubic curves per contour; each becomes several points.
  const std::vector<Ring> rings = Layout(nimbus_, "O");
  ASSERT_EQ(rings.size(), 2u);
  // More than 16 points means more than four pieces per curve on average. The upper bound is four
  // curves at the limit of 32 pieces, 128 points, plus one spare point per curve.
  EXPECT_GT(rings[0].size(), 4u * 4u);
  EXPECT_LE(rings[0].size(), 4u * 32u + 4u);
}

TEST_F(TextContours, AdvanceKerningAndLetterSpacing) {
  FontCtx font;
  ASSERT_TRUE(font.Init(dejavu_.data(), dejavu_.size(), 0));
  // Size of one font unit in text units. The descender is negative, so the difference is the full
  // height: an ascender of 800 and a descender of -200 would give 1/1000.
  const double s = 1.0 / (double(font.ascender) - font.descender);
  const int a = font.FindGlyph('A'), v = font.FindGlyph('V');
  // With a kerning of zero the comparison below would pass even if the layout ignored kerning.
  ASSERT_NE(font.Kerning(a, v), 0) << "the test needs a kerned pair";
  const float spacing = 2.0f;
  const std::vector<Ring> pair = Layout(dejavu_, "AV", 1, spacing);
  const std::vector<Ring> alone = Layout(dejavu_, "V", 1, spacing);
  ASSERT_EQ(pair.size(), 3u);
  ASSERT_EQ(alone.size(), 1u);
  // The "V" is ring 2, after the two rings of "A". Subtracting the lone "V" cancels its own left
  // bearing, so what remains is how far the pen moved: advance, kerning and a quarter of the
  // letter spacing, here 0.25 * 2 = 0.5.
  const double expected = (font.Advance(a) + font.Kerning(a, v)) * s + 0.25 * spacing;
  EXPECT_NEAR(BoundsOf({pair[2]}).minX - BoundsOf(alone).minX, expected, 1e-9);
}

// Align 1 leaves a line where it starts, 2 moves it left by its full width and 0 by half of it.
// The value 7 must act exactly like 0.
TEST_F(TextContours, Alignments) {
  // Two lines of different widths: each line moves by its own width.
  const std::string text = "AB\nA";
  const std::vector<Ring> left = Layout(dejavu_, text, 1, 1.0f);
  const std::vector<Ring> right = Layout(dejavu_, text, 2, 1.0f);
  const std::vector<Ring> centre = Layout(dejavu_, text, 0, 1.0f);
  const std::vector<Ring> seven = Layout(dejavu_, text, 7, 1.0f);
  ASSERT_EQ(left.size(), 7u);  // A 2, B 3 | A 2
  FontCtx font;
  ASSERT_TRUE(font.Init(dejavu_.data(), dejavu_.size(), 0));
  const double s = 1.0 / (double(font.ascender) - font.descender);
  const int a = font.FindGlyph('A'), b = font.FindGlyph('B');
  // A line's width includes the spacing after its last letter. At a spacing of 1 that is two times
  // 0.25 for "AB" and one time 0.25 for "A".
  const double width0 = (font.Advance(a) + font.Kerning(a, b) + font.Advance(b)) * s + 0.5;
  const double width1 = font.Advance(a) * s + 0.25;
  for (size_t r = 0; r < left.size(); ++r) {
    // Rings 0 to 4 belong to "AB", rings 5 and 6 to the second line.
    const double width = r < 5 ? width0 : width1;
    ASSERT_EQ(right[r].size(), left[r].size());
    for (size_t p = 0; p < left[r].size(); ++p) {
      EXPECT_NEAR(right[r][p].x, left[r][p].x - width, 1e-9);
      EXPECT_NEAR(centre[r][p].x, left[r][p].x - width / 2, 1e-9);
      // Compared exactly, with no tolerance, since 7 has to give the very same positions as 0.
      EXPECT_EQ(seven[r][p].x, centre[r][p].x);
      EXPECT_EQ(right[r][p].y, left[r][p].y);
    }
  }
}

// Line spacing 0 gives a line distance of 0.6 units and 1 gives 1.4, both stretched by the font's
// line gap. Negative, NaN and infinite values count as 0.
TEST_F(TextContours, LineHeight) {
  FontCtx font;
  ASSERT_TRUE(font.Init(dejavu_.data(), dejavu_.size(), 0));
  const double em = double(font.ascender) - font.descender;
  // The line gap is in font units, so it is divided by the full height first. A gap of 100 on a
  // height of 1000 would make the unit 1.1 and the smallest line distance 0.66.
  const double unit = 1.0 + font.lineGap / em;
  auto secondLineDrop = [&](float lineSpacing) {
    const std::vector<Ring> rings = Layout(dejavu_, "I\nI", 1, 0, lineSpacing);
    EXPECT_EQ(rings.size(), 2u);
    // Both letters are the same, so the distance between their lower edges is the distance between
    // the baselines. y points up, which makes a lower second line a positive drop.
    return BoundsOf({rings[0]}).minY - BoundsOf({rings[1]}).minY;
  };
  EXPECT_NEAR(secondLineDrop(0.0f), 0.6 * unit, 1e-9);
  EXPECT_NEAR(secondLineDrop(-2.5f), 0.6 * unit, 1e-9);
  EXPECT_NEAR(secondLineDrop(1.0f), 1.4 * unit, 1e-9);
  EXPECT_NEAR(secondLineDrop(NAN), 0.6 * unit, 1e-9);
  EXPECT_NEAR(secondLineDrop(INFINITY), 0.6 * unit, 1e-9);
}

// maxX is the telling value. If NaN reached the pen, the points of "B" would be NaN, std::max
// would pass over them and the right edge would be that of "A".
TEST_F(TextContours, NonFiniteLetterSpacingCountsAsZero) {
  const Bounds plain = BoundsOf(Layout(dejavu_, "AB", 1, 0.0f));
  const Bounds odd = BoundsOf(Layout(dejavu_, "AB", 1, NAN));
  EXPECT_EQ(odd.maxX, plain.maxX);
  EXPECT_EQ(odd.minX, plain.minX);
}

// Each "I" is one ring, so the ring count is the number of letters drawn. In the second text two
// of the 400 places go to the line breaks, which leaves 398 letters. The text is cut, not refused.
TEST_F(TextContours, OnlyFirst400CodePoints) {
  EXPECT_EQ(Layout(dejavu_, std::string(401, 'I')).size(), 400u);
  // Line breaks count towards the 400.
  EXPECT_EQ(Layout(dejavu_, "\n\n" + std::string(400, 'I')).size(), 398u);
}

// The face argument picks a font inside the collection. An index past the last face, here 63, must
// give the same outlines as face 0 instead of an error.
TEST_F(TextContours, CollectionFaces) {
  ASSERT_FALSE(wqy_.empty()) << kWqy;
  const std::string text = "Wi";
  const std::vector<Ring> face0 = Layout(wqy_, text, 1, 0, 0, 0);
  const std::vector<Ring> face1 = Layout(wqy_, text, 1, 0, 0, 1);
  const std::vector<Ring> past = Layout(wqy_, text, 1, 0, 0, 63);
  // Face 1 is the monospaced face: "i" moves.
  EXPECT_NE(BoundsOf(face0).maxX, BoundsOf(face1).maxX);
  // The counts are asserted before the loops, which index face0 by the sizes of past.
  ASSERT_EQ(past.size(), face0.size());
  for (size_t r = 0; r < past.size(); ++r) {
    ASSERT_EQ(past[r].size(), face0[r].size());
    for (size_t p = 0; p < past[r].size(); ++p) EXPECT_EQ(past[r][p].x, face0[r][p].x);
  }
}

TEST_F(TextContours, FallbackFillsMissingGlyphs) {
  // Row 0 has no U+0108; DejaVu has it.
  FontCtx row0;
  ASSERT_TRUE(row0.Init(kFonts[0].data, kFonts[0].size, 0));
  // Glyph 0 is the missing-glyph shape. Should row 0 ever gain this letter, the fallback would no
  // longer be used and the test would prove nothing, so this stops it.
  ASSERT_EQ(row0.FindGlyph(0x108), 0);
  // UTF-8 for U+0108: 0xC4 gives 4 * 64 = 256 and 0x88 adds 8, together 264.
  const std::string text = "\xC4\x88";
  std::vector<Ring> filled, direct, noFallback, brokenFallback;
  std::string error;
  // The usual roles are swapped here: row 0 is the primary font and DejaVu the fallback. The next
  // call draws the same letter with DejaVu as the primary font, for comparison.
  ASSERT_TRUE(BuildTextContours(kFonts[0].data, kFonts[0].size, dejavu_.data(), dejavu_.size(),
                                text, 0, 0, 1, filled, error));
  ASSERT_TRUE(BuildTextContours(dejavu_.data(), dejavu_.size(), nullptr, 0, text, 0, 0, 1, direct,
                                error));
  EXPECT_EQ(filled.size(), direct.size());
  // The borrowed letter has to come out at the size and place it has when DejaVu is the primary
  // font.
  EXPECT_NEAR(BoundsOf(filled).maxY, BoundsOf(direct).maxY, 1e-3);
  EXPECT_NEAR(BoundsOf(filled).maxX, BoundsOf(direct).maxX, 1e-3);
  // Without a usable fallback the primary font's missing-glyph shape is used.
  const bool drawn = BuildTextContours(kFonts[0].data, kFonts[0].size, nullptr, 0, text, 0, 0, 1,
                                       noFallback, error);
  // A fallback of 63 bytes cannot be read as a font. It must count as no fallback at all and not
  // make the whole call fail.
  BuildTextContours(kFonts[0].data, kFonts[0].size, dejavu_.data(), 63, text, 0, 0, 1,
                    brokenFallback, error);
  EXPECT_EQ(brokenFallback.size(), noFallback.size());
  if (drawn) {
    EXPECT_NE(BoundsOf(noFallback).maxY, BoundsOf(direct).maxY);
  }
}

// Each case must return false, give its exact message and leave no rings behind. The Case entries
// hold bare pointers, so the vectors they point into have to outlive the table.
TEST_F(TextContours, Failures) {
  struct Case {
    const char* what;
    const uint8_t* data;
    uint64_t size;
    std::string text;
    const char* error;
  };
  const std::vector<uint8_t> junk(4096, 0x5A);
  // Cut copies of their own size, so a read past the end shows under ASan.
  const std::vector<uint8_t> half(dejavu_.begin(), dejavu_.begin() + dejavu_.size() / 2);
  const std::vector<uint8_t> directoryOnly(dejavu_.begin(), dejavu_.begin() + 400);
  // The last text holds spaces, the two characters backslash and n, which stand for a line break,
  // and a TAB, so there is nothing to draw.
  const Case cases[] = {
      {"cut in half", half.data(), half.size(), "A", "font cannot be read"},
      {"table directory only", directoryOnly.data(), directoryOnly.size(), "A", "font cannot be read"},
      {"63 bytes", dejavu_.data(), 63, "A", "font cannot be read"},
      {"null data", nullptr, 0, "A", "font cannot be read"},
      {"not a font", junk.data(), junk.size(), "A", "font cannot be read"},
      {"empty text", dejavu_.data(), dejavu_.size(), "", "no visible characters"},
      {"spaces only", dejavu_.data(), dejavu_.size(), "  \\n \t", "no visible characters"},
  };
  for (const Case& c : cases) {
    // Starts with three rings of three points, so that a failing call which forgets to clear them
    // is noticed.
    std::vector<Ring> rings(3, Ring(3));
    std::string error;
    EXPECT_FALSE(BuildTextContours(c.data, c.size, kFonts[0].data, kFonts[0].size, c.text, 0, 0, 0,
                                   rings, error))
        << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_TRUE(rings.empty()) << c.what;
  }
  std::vector<Ring> rings;
  // Success does not touch the error string. Callers have to go by the return value, as an old
  // message may still be in there.
  std::string error = "untouched";
  EXPECT_TRUE(BuildTextContours(dejavu_.data(), dejavu_.size(), nullptr, 0, "A", 0, 0, 0, rings, error));
  EXPECT_EQ(error, "untouched");
}

TEST(FontCtx, CollectionWithTruncatedOffsetTable) {
  // A collection header claiming 1000 faces in 64 bytes: no face past the data is read.
  std::vector<uint8_t> data(64, 0);
  // The tag, version 1.0 and the face count, big-endian: 0x03E8 is 1000. The offsets would follow
  // from byte 12, four bytes for each face.
  const uint8_t header[] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0x03, 0xE8};
  std::copy(std::begin(header), std::end(header), data.begin());
  FontCtx font;
  // The offset of face 500 would lie at 12 + 500 * 4 = 2012, far past the 64 bytes. That of face 0
  // does lie inside, but it is 0 and leads back to the collection header, which is not a font.
  EXPECT_FALSE(font.Init(data.data(), data.size(), 500));
  EXPECT_FALSE(font.Init(data.data(), data.size(), 0));
}

// Flatten on hand-made outlines, font units = text units, tolerance 1.
GlyphVertex Move(double x, double y) { return {GlyphVertex::kMove, x, y}; }
GlyphVertex Line(double x, double y) { return {GlyphVertex::kLine, x, y}; }
// Takes the control point first, in drawing order, while GlyphVertex stores the end point first.
// Cubic does the same with its two control points.
GlyphVertex Quad(double cx, double cy, double x, double y) {
  return {GlyphVertex::kQuad, x, y, cx, cy};
}
GlyphVertex Cubic(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  return {GlyphVertex::kCubic, x, y, c1x, c1y, c2x, c2y};
}

// Flattens an outline that gives a single ring and returns its number of points. The second pass
// shows that the budget is a hard limit. The outline must yield at least one point, or points - 1
// would wrap to the largest size.
size_t FlatCount(const std::vector<GlyphVertex>& outline, double tol = 1.0) {
  std::vector<Ring> rings;
  // An unlimited budget; Flatten counts it down, so the difference to SIZE_MAX is what was used.
  size_t left = SIZE_MAX;
  EXPECT_TRUE(Flatten(outline, 1.0, 0.0, 0.0, tol, rings, left));
  const size_t points = rings.empty() ? 0 : rings[0].size();
  EXPECT_EQ(SIZE_MAX - left, points) << "points counted against the budget";
  // One point short of what it needs, the glyph is refused.
  rings.clear();
  left = points - 1;
  EXPECT_FALSE(Flatten(outline, 1.0, 0.0, 0.0, tol, rings, left));
  return points;
}

// The number of pieces is the square root of the bend over the tolerance, rounded up, with at
// least 2 and at most 24 for a quad or 32 for a cubic.
TEST(Flatten, PieceCounts) {
  struct Case {
    const char* what;
    std::vector<GlyphVertex> outline;
    size_t points;
  };
  // A quad bends by start - 2 * control + end. With the control at x = 25 that is 0 - 50 + 100 =
  // 50, and at (50, 2) it is 4, whose root is just the minimum of 2. The last Line ends away from
  // the start point, so it keeps its own point.
  const Case cases[] = {
      // Start, curve pieces, the closing line back to the start point.
      {"quad, control at the midpoint", {Move(0, 0), Quad(50, 0, 100, 0), Line(0, 100)}, 1 + 2 + 1},
      // Bend 50: ceil(sqrt(50)) = 8 pieces.
      {"quad, control on the line off the midpoint", {Move(0, 0), Quad(25, 0, 100, 0), Line(0, 100)},
       1 + 8 + 1},
      {"quad, small bend", {Move(0, 0), Quad(50, 2, 100, 0), Line(0, 100)}, 1 + 2 + 1},
      {"quad, clamped to 24", {Move(0, 0), Quad(50, 1e6, 100, 0), Line(0, 100)}, 1 + 24 + 1},
      {"cubic, straight", {Move(0, 0), Cubic(33, 0, 66, 0, 99, 0), Line(0, 100)}, 1 + 2 + 1},
      // Bend (100 + 100) + (100 + 100) = 400: 20 pieces.
      {"cubic", {Move(0, 0), Cubic(0, 100, 100, 100, 100, 0), Line(0, -100)}, 1 + 20 + 1},
      {"cubic, clamped to 32", {Move(0, 0), Cubic(0, 1e6, 100, 1e6, 100, 0), Line(0, -100)},
       1 + 32 + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FlatCount(c.outline), c.points) << c.what;
}

// The scale is applied before the offset: (10, 10) becomes 10 * 0.5 + 100 = 105 and 10 * 0.5 - 1 =
// 4.
TEST(Flatten, RingsAndMapping) {
  std::vector<Ring> rings = {Ring(3)};  // appends, never clears
  const std::vector<GlyphVertex> outline = {
      Move(0, 0), Line(10, 0), Line(10, 10), Line(0, 0),  // closing point removed
      Move(5, 5), Line(6, 6),                             // 2 points: dropped
      Move(1, 1), Line(2, 1), Line(1, 1),                 // 2 points once closed: dropped
  };
  size_t left = SIZE_MAX;
  EXPECT_TRUE(Flatten(outline, 0.5, 100.0, -1.0, 1.0, rings, left));
  // The ring that was there before and the first contour; the other two have fewer than three
  // distinct points and enclose nothing.
  ASSERT_EQ(rings.size(), 2u);
  const Ring& r = rings[1];
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[0].x, 100.0);
  EXPECT_DOUBLE_EQ(r[0].y, -1.0);
  EXPECT_DOUBLE_EQ(r[1].x, 105.0);
  EXPECT_DOUBLE_EQ(r[1].y, -1.0);
  EXPECT_DOUBLE_EQ(r[2].x, 105.0);
  EXPECT_DOUBLE_EQ(r[2].y, 4.0);
}

}  // namespace
}  // namespace dvk
