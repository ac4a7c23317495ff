#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Hash.h"
#include "render/EnvironmentTables.h"
#include "render/HdrDecode.h"

namespace dvk {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

std::string Header(int width, int height, const std::string& extra = "FORMAT=32-bit_rle_rgbe\n") {
  return "#?RADIANCE\n" + extra + "\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
}

// A picture whose rows are all plain RGBE bytes; pixel (x, y) of the file has
// mantissas (x, y, 7) and exponent 128 + 8 (values x + 0.5, y + 0.5, 7.5).
Bytes FlatPicture(int width, int height, const std::string& header) {
  Bytes b;
  Append(b, header);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.insert(b.end(), {uint8_t(x), uint8_t(y), 7, 136});
  return b;
}

// One run-length row header for width w.
void RleRowStart(Bytes& b, int w) { b.insert(b.end(), {2, 2, uint8_t(w >> 8), uint8_t(w & 255)}); }

float HalfToFloat(uint16_t h) {
  const int e = (h >> 10) & 31, m = h & 1023;
  const float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 1024), e - 25);
  return (h & 0x8000) ? -v : v;
}

struct Decoded {
  bool ok;
  HdrImage img;
  std::string error;
};

Decoded Decode(const Bytes& b, const std::atomic<bool>* cancel = nullptr) {
  Decoded d;
  d.ok = DecodeRadiance(b.data(), b.size(), cancel, d.img, d.error);
  return d;
}

// Red channel of texture pixel (x, row) where row 0 is the bottom.
float Red(const HdrImage& img, int x, int row) { return HalfToFloat(img.pixels[(size_t(row) * img.width + x) * 4]); }

TEST(DecodeRadiance, FlatRowsBottomRowFirstAndValueFormula) {
  const Decoded d = Decode(FlatPicture(8, 4, Header(8, 4)));
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.img.width, 8);
  EXPECT_EQ(d.img.height, 4);
  ASSERT_EQ(d.img.pixels.size(), 8u * 4 * 4);
  // File row y lands in texture row 3 - y: its green mantissa is y.
  for (int row = 0; row < 4; ++row) {
    const uint16_t* p = &d.img.pixels[size_t(row) * 8 * 4 + 5 * 4];
    EXPECT_FLOAT_EQ(HalfToFloat(p[0]), 5.5f);              // (5 + 0.5) * 2^(136 - 136)
    EXPECT_FLOAT_EQ(HalfToFloat(p[1]), (3 - row) + 0.5f);  // the file's first row is the top
    EXPECT_FLOAT_EQ(HalfToFloat(p[2]), 7.5f);
    EXPECT_EQ(p[3], FloatToHalf(1.0f));
  }
}

TEST(DecodeRadiance, ExponentZeroIsBlackAndBrightValuesClamp) {
  Bytes b;
  Append(b, Header(8, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x == 0) b.insert(b.end(), {200, 200, 200, 0});         // e = 0: black, whatever the mantissas
      else if (x == 1) b.insert(b.end(), {255, 1, 100, 255});    // 255.5 * 2^119: clamped
      else if (x == 2) b.insert(b.end(), {128, 0, 0, 129});      // 128.5 * 2^-7
      else b.insert(b.end(), {0, 0, 0, 0});
    }
  const Decoded d = Decode(b);
  ASSERT_TRUE(d.ok) << d.error;
  const uint16_t* p = d.img.pixels.data();
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], FloatToHalf(1.0f));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(p[4 + c], FloatToHalf(60000.0f));
  EXPECT_EQ(p[8], FloatToHalf(128.5f / 128.0f));
  EXPECT_EQ(p[9], FloatToHalf(0.5f / 128.0f));
}

TEST(DecodeRadiance, RunLengthRowsWithLiteralsAndRepeats) {
  const int w = 10, h = 4;
  Bytes b;
  Append(b, "#?RGBE\n\n-Y 4 +X 10\n");  // the short signature, and no FORMAT line
  for (int y = 0; y < h; ++y) {
    RleRowStart(b, w);
    // Red: 3 literals then a run of 7. Green: a run of 10. Blue: 10 literals. E: runs of 4 and 6.
    b.insert(b.end(), {3, 10, 20, 30, 128 + 7, uint8_t(40 + y)});
    b.insert(b.end(), {128 + 10, 50});
    b.push_back(10);
    for (int x = 0; x < w; ++x) b.push_back(uint8_t(x));
    b.insert(b.end(), {128 + 4, 136, 128 + 6, 137});
  }
  const Decoded d = Decode(b);
  ASSERT_TRUE(d.ok) << d.error;
  const int row = 3;  // file row 0
  EXPECT_FLOAT_EQ(Red(d.img, 0, row), 10.5f);
  EXPECT_FLOAT_EQ(Red(d.img, 2, row), 30.5f);
  EXPECT_FLOAT_EQ(Red(d.img, 3, row), 40.5f);
  EXPECT_FLOAT_EQ(Red(d.img, 3, 0), 43.5f);  // file row 3 is the bottom
  EXPECT_FLOAT_EQ(Red(d.img, 9, row), 81.0f);  // (40 + 0.5) * 2 with e = 137
  const uint16_t* p = &d.img.pixels[(size_t(row) * w + 9) * 4];
  EXPECT_FLOAT_EQ(HalfToFloat(p[1]), 101.0f);
  EXPECT_FLOAT_EQ(HalfToFloat(p[2]), 19.0f);
}

// The same picture as a plain-row file, with one byte changed or cut.
TEST(DecodeRadiance, HeaderCases) {
  const std::string res = "-Y 4 +X 8\n";
  struct Case {
    const char* what;
    std::string header;
    bool ok;
  } cases[] = {
      {"radiance signature and format", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + res, true},
      {"rgbe signature", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n" + res, true},
      {"no format line", "#?RADIANCE\nEXPOSURE=1.0\n# made by hand\n\n" + res, true},
      {"whitespace around numbers", "#?RADIANCE\n\n-Y   4 +X   8 junk after\n", true},
      {"other format", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n" + res, false},
      {"format with trailing text", "#?RADIANCE\nFORMAT=32-bit_rle_rgbex\n\n" + res, false},
      {"no signature", "#?RADIANC\n\n" + res, false},
      {"flipped rows", "#?RADIANCE\n\n+Y 4 +X 8\n", false},
      {"mirrored columns", "#?RADIANCE\n\n-Y 4 -X 8\n", false},
      {"columns first", "#?RADIANCE\n\n+X 8 -Y 4\n", false},
      {"width overflows int", "#?RADIANCE\n\n-Y 4 +X 99999999999999999999\n", false},
      {"height overflows int", "#?RADIANCE\n\n-Y 4294967300 +X 8\n", false},
      {"width too small", "#?RADIANCE\n\n-Y 4 +X 7\n", false},
      {"height too small", "#?RADIANCE\n\n-Y 3 +X 8\n", false},
      {"width too large", "#?RADIANCE\n\n-Y 4 +X 4097\n", false},
      {"height too large", "#?RADIANCE\n\n-Y 2049 +X 8\n", false},
      {"negative height", "#?RADIANCE\n\n-Y -4 +X 8\n", false},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(FlatPicture(8, 4, c.header));
    EXPECT_EQ(d.ok, c.ok) << c.what << ": " << d.error;
    if (!d.ok) {
      EXPECT_FALSE(d.error.empty()) << c.what;
      EXPECT_TRUE(d.img.pixels.empty()) << c.what;
      EXPECT_EQ(d.img.width, 0) << c.what;
    }
  }
}

TEST(DecodeRadiance, HeaderLineLimit) {
  // 63 comment lines and the empty line make 64 header lines: accepted.
  std::string h63 = "#?RADIANCE\n";
  for (int i = 0; i < 63; ++i) h63 += "# note\n";
  EXPECT_TRUE(Decode(FlatPicture(8, 4, h63 + "\n-Y 4 +X 8\n")).ok);
  // 64 lines without an empty one fail, even though one follows.
  std::string h64 = "#?RADIANCE\n";
  for (int i = 0; i < 64; ++i) h64 += "# note\n";
  const Decoded d = Decode(FlatPicture(8, 4, h64 + "\n-Y 4 +X 8\n"));
  EXPECT_FALSE(d.ok);
  // Lines are cut to 200 characters: a FORMAT line with junk beyond stays valid.
  const std::string cut = "#?RADIANCE\nEXPOSURE=" + std::string(300, '1') + "\n\n-Y 4 +X 8\n";
  EXPECT_TRUE(Decode(FlatPicture(8, 4, cut)).ok);
  // The header runs into the end of the data.
  Bytes noEnd;
  Append(noEnd, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n");
  EXPECT_FALSE(Decode(noEnd).ok);
  EXPECT_FALSE(Decode(Bytes()).ok);
}

TEST(DecodeRadiance, DamagedRows) {
  const int w = 8;
  auto picture = [&](const std::vector<Bytes>& rows) {
    Bytes b;
    Append(b, Header(w, 4));
    for (const Bytes& r : rows) b.insert(b.end(), r.begin(), r.end());
    return b;
  };
  Bytes goodRle = {2, 2, 0, 8, 128 + 8, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 136};
  Bytes flat(w * 4, 136);
  ASSERT_TRUE(Decode(picture({goodRle, goodRle, flat, goodRle})).ok);

  Bytes zeroCode = {2, 2, 0, 8, 0, 128 + 8, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 136};
  Bytes literalPastRow = {2, 2, 0, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 136};
  Bytes runPastRow = {2, 2, 0, 4 + 4, 128 + 5, 1, 128 + 4, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 136};
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"zero code", picture({goodRle, zeroCode, goodRle, goodRle})},
      {"literal past the row", picture({goodRle, literalPastRow, goodRle, goodRle})},
      {"run past the row", picture({goodRle, goodRle, runPastRow, goodRle})},
      {"missing last row", picture({goodRle, goodRle, goodRle})},
      {"short flat row", picture({goodRle, goodRle, goodRle, Bytes(flat.begin(), flat.end() - 1)})},
      {"run byte missing", picture({goodRle, goodRle, goodRle, Bytes(goodRle.begin(), goodRle.end() - 1)})},
      {"literals cut by the end", picture({goodRle, goodRle, goodRle, {2, 2, 0, 8, 8, 1, 1, 1}})},
      {"fewer than four bytes for a row", picture({goodRle, goodRle, goodRle, {2, 2, 0}})},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.data);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_TRUE(d.img.pixels.empty()) << c.what;
  }
  // Every cut of a good file fails without reading outside it.
  const Bytes good = picture({goodRle, flat, goodRle, goodRle});
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    EXPECT_FALSE(Decode(cut).ok) << "cut at " << n;
  }
}

TEST(DecodeRadiance, RowWithWrongWidthIsReadFlat) {
  // 2, 2 with another width is not run-length coded: the bytes are plain pixels.
  Bytes b;
  Append(b, Header(8, 4));
  for (int y = 0; y < 4; ++y) {
    b.insert(b.end(), {2, 2, 0, 136});
    for (int x = 1; x < 8; ++x) b.insert(b.end(), {4, 4, 4, 136});
  }
  const Decoded d = Decode(b);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_FLOAT_EQ(Red(d.img, 0, 0), 2.5f);
  EXPECT_FLOAT_EQ(Red(d.img, 1, 0), 4.5f);
}

TEST(DecodeRadiance, CancelFails) {
  const Bytes b = FlatPicture(8, 4, Header(8, 4));
  std::atomic<bool> cancel{true};
  const Decoded d = Decode(b, &cancel);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.error, "cancelled");
  cancel = false;
  EXPECT_TRUE(Decode(b, &cancel).ok);
}

TEST(DecodeRadiance, EveryShippedPictureParses) {
  const std::string dir = std::string(DVK_SOURCE_DIR) + "/third_party/hdri";
  int count = 0;
  for (const HdriEntry& e : kHdris) {
    std::ifstream f(dir + "/" + e.file, std::ios::binary);
    ASSERT_TRUE(f) << e.file;
    const Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const Decoded d = Decode(b);
    ASSERT_TRUE(d.ok) << e.file << ": " << d.error;
    EXPECT_EQ(d.img.width, 1024) << e.file;
    EXPECT_EQ(d.img.height, 512) << e.file;
    // A photograph: not black, no infinities or NaN.
    double sum = 0;
    for (size_t i = 0; i < d.img.pixels.size(); i += 4) {
      const float r = HalfToFloat(d.img.pixels[i]);
      ASSERT_TRUE(std::isfinite(r)) << e.file;
      sum += r;
    }
    EXPECT_GT(sum, 0.0) << e.file;
    ++count;
  }
  EXPECT_EQ(count, kHdriCount);
}

}  // namespace
}  // namespace dvk
