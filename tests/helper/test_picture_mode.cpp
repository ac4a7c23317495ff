// Picture mode run as the plug-in runs it: logo files of every kind into
// picture cache files, and the statuses of the files it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Files.h"
#include "helper/ImageDecode.h"
#include "helper/PictureHeader.h"
#include "helper/PictureFile.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

using test::RunTool;
using test::Slurp;

// A picture cache file read back; width 0 when the bytes are no such file.
RGBAImage ReadPictureCache(const std::string& path) {
  // Layout read here: the four letters DVKI, width at byte 4, height at byte 8, both 32-bit in the
  // machine's byte order, then RGBA pixels from kPictureHeaderSize on.
  const std::string b = Slurp(path);
  RGBAImage img;
  // The size test comes first, so the copies below cannot read past the end of a short file.
  if (b.size() < kPictureHeaderSize || b.compare(0, 4, "DVKI") != 0) return img;
  int32_t w = 0, h = 0;
  std::memcpy(&w, b.data() + 4, 4);
  std::memcpy(&h, b.data() + 8, 4);
  // Sizes below 1 are rejected before the multiplication, where a negative one would turn into a
  // huge size_t. The length must match exactly, so a cut-off file and one with trailing bytes both
  // give width 0.
  if (w < 1 || h < 1 || b.size() != kPictureHeaderSize + size_t(w) * h * 4) return img;
  img.width = w;
  img.height = h;
  img.pixels.assign(b.begin() + kPictureHeaderSize, b.end());
  return img;
}

// A w x h picture whose pixel (x, y) encodes its own position, opaque.
std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // The casts keep the low eight bits, so values repeat every 256 columns or rows. Pixel (100,
      // 50) holds 100, 50 and 238, the last from 750 - 512.
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x * 7 + y);
      p[3] = 255;
    }
  return px;
}

// Points at the four RGBA bytes of a pixel, row 0 being the first row stored. There is no range
// check, so callers make sure first that the picture was read and is large enough.
const uint8_t* At(const RGBAImage& img, int x, int y) {
  return &img.pixels[(size_t(y) * img.width + x) * 4];
}

TEST(PictureMode, RasterPicturesKeepTheirSizeUpTo2048) {
  const std::string dir = test::MakeTempDir("pic");
  // 4096 x 1024 is halved to 2048 x 512. For 1 x 3000 the scaled width would be 0.68, and a side
  // must not drop below 1.
  struct Case {
    int w, h, wantW, wantH;
  } cases[] = {{100, 50, 100, 50}, {4096, 1024, 2048, 512}, {1, 3000, 1, 2048}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> px = Gradient(c.w, c.h);
    // Each case overwrites the same two files, so the result has to be read back before the next
    // round.
    const std::string png = dir + "/g.png", out = dir + "/g.dvki";
    ASSERT_TRUE(WritePng(png, c.w, c.h, px.data()));
    ASSERT_EQ(RunTool({"--logo", png, "--out", out}), 0) << c.w;
    const RGBAImage got = ReadPictureCache(out);
    EXPECT_EQ(got.width, c.wantW);
    EXPECT_EQ(got.height, c.wantH);
    // Pixels can be compared just where no scaling took place, here the 100 x 50 case. The last
    // condition skips the comparison when the read failed or gave another width.
    if (c.w == c.wantW && c.h == c.wantH && got.width == c.w) {
      EXPECT_EQ(got.pixels, px);  // stored unchanged, top row first
    }
  }
}

TEST(PictureMode, AdwaitaPngIsStoredAsDecoded) {
  const std::string png = "/usr/share/icons/Adwaita/512x512/places/folder-pictures.png";
  if (!FileExists(png)) GTEST_SKIP() << "adwaita-icon-theme not installed";
  const std::string out = test::MakeTempDir("adw") + "/f.dvki";
  ASSERT_EQ(RunTool({"--logo", png, "--out", out}), 0);
  int w = 0, h = 0;
  std::vector<unsigned char> want;
  ASSERT_TRUE(ReadPng(png, w, h, want));
  const RGBAImage got = ReadPictureCache(out);
  EXPECT_EQ(got.width, w);
  EXPECT_EQ(got.height, h);
  // Compared inside EXPECT_TRUE, so a mismatch is reported without printing elements of two large
  // vectors.
  EXPECT_TRUE(got.pixels == want);
}

TEST(PictureMode, SvgIsDrawnWithTheLargerSideAt2048) {
  const std::string dir = test::MakeTempDir("svgsize");
  // The sides follow from the proportions: 24 x 12 gives 2048 x 1024, 10 x 40 gives 512 x 2048,
  // and a 30 x 60 drawing gives 1024 x 2048.
  struct Case {
    std::string name, text;
    int wantW, wantH;
  } cases[] = {
      {"a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12"><rect width="24" height="12" fill="#f00"/></svg>)", 2048, 1024},
      // Upper-case extension.
      {"b.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 40"><rect width="10" height="40"/></svg>)", 512, 2048},
      // Another extension, but a byte-order mark, blank lines and a start tag.
      {"c.txt", "\xEF\xBB\xBF\r\n\n  \t<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"2in\"><circle cx=\"48\" cy=\"96\" r=\"40\"/></svg>", 1024, 2048},
      // No size and no viewBox: the bounds of the drawing.
      {"d.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="100" y="50" width="30" height="60" fill="#00f"/></svg>)", 1024, 2048},
  };
  for (const Case& c : cases) {
    // The output name keeps the input's extension, as in a.svg.dvki. The checks after the loop
    // read those files again by that name.
    const std::string in = dir + "/" + c.name, out = in + ".dvki";
    test::WriteText(in, c.text);
    std::string err;
    ASSERT_EQ(RunTool({"--logo", in, "--out", out}, &err), 0) << c.name << " " << err;
    const RGBAImage got = ReadPictureCache(out);
    EXPECT_EQ(got.width, c.wantW) << c.name;
    EXPECT_EQ(got.height, c.wantH) << c.name;
    // A failed read leaves no pixels, and At would then index an empty vector. The centre is
    // covered by the shape in all four drawings; the circle's centre (48, 96) is the middle of 1in
    // x 2in at 96 units per inch.
    if (got.width > 0) {
      EXPECT_EQ(At(got, got.width / 2, got.height / 2)[3], 255) << c.name;
    }
  }
  // The 24 x 12 rectangle is scaled up to fill the whole picture.
  const RGBAImage a = ReadPictureCache(dir + "/a.svg.dvki");
  ASSERT_EQ(a.width, 2048);
  // The probes sit one pixel inside the corners of the 2048 x 1024 picture.
  EXPECT_EQ(At(a, 1, 1)[0], 255);
  EXPECT_EQ(At(a, 2046, 1022)[3], 255);
  // The shape fills the picture when the size came from its bounds.
  const RGBAImage d = ReadPictureCache(dir + "/d.svg.dvki");
  ASSERT_EQ(d.width, 1024);
  // The rectangle starts at (100, 50), so blue this close to the corner shows that the offset of
  // the bounds was taken off, not just their size used.
  EXPECT_EQ(At(d, 2, 2)[2], 255);
  EXPECT_EQ(At(d, 1021, 2045)[3], 255);
}

TEST(PictureMode, AdwaitaSvgIcon) {
  const std::string svg = "/usr/share/icons/Adwaita/scalable/places/user-home-symbolic.svg";
  if (!FileExists(svg)) GTEST_SKIP() << "adwaita-icon-theme not installed";
  const std::string out = test::MakeTempDir("adwsvg") + "/h.dvki";
  ASSERT_EQ(RunTool({"--logo", svg, "--out", out}), 0);
  const RGBAImage got = ReadPictureCache(out);
  ASSERT_EQ(got.width, 2048);
  ASSERT_EQ(got.height, 2048);
  size_t opaque = 0, clear = 0;
  for (size_t i = 3; i < got.pixels.size(); i += 4) {
    opaque += got.pixels[i] == 255;
    clear += got.pixels[i] == 0;
  }
  // At least a tenth of the 4194304 pixels must be fully opaque and another tenth fully clear, so
  // neither a blank nor a filled picture passes. Partly covered edge pixels count as neither.
  EXPECT_GT(opaque, got.pixels.size() / 4 / 10);
  EXPECT_GT(clear, got.pixels.size() / 4 / 10);
}

TEST(PictureMode, TranslucentSvgComesOutStraightAlpha) {
  const std::string dir = test::MakeTempDir("alpha");
  test::WriteText(dir + "/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#ff8000" fill-opacity="0.5"/></svg>)");
  ASSERT_EQ(RunTool({"--logo", dir + "/a.svg", "--out", dir + "/a.dvki"}), 0);
  const RGBAImage got = ReadPictureCache(dir + "/a.dvki");
  ASSERT_EQ(got.width, 2048);
  const uint8_t* p = At(got, 1000, 1000);
  // Straight alpha keeps the fill colour ff8000 as 255, 128, 0 beside an alpha of about 128.
  // Colours still multiplied by alpha would show red near 128 and green near 64.
  EXPECT_EQ(p[0], 255);
  EXPECT_NEAR(p[1], 128, 2);
  EXPECT_EQ(p[2], 0);
  EXPECT_NEAR(p[3], 128, 1);
}

TEST(PictureMode, RefusedFiles) {
  const std::string dir = test::MakeTempDir("refused");
  const std::string out = dir + "/out.dvki", errFile = dir + "/e.err";
  // Stands in the output path before the runs; the last check of this test proves that no refused
  // file replaced it.
  test::WriteText(out, "previous");
  // Seven bytes, one short of the PNG signature. The expected status is that of an unreadable
  // file, 4, not that of a bad picture, 7.
  test::WriteText(dir + "/seven.png", "\x89PNG\r\n\x1a");
  test::WriteText(dir + "/junk.png", "this is no picture at all");
  // The leading tag outweighs the .png name: the file is taken for an SVG, so the expected message
  // speaks of an SVG.
  test::WriteText(dir + "/page.png", "<html><body>not an svg</body></html>");
  test::WriteText(dir + "/empty.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><g/></svg>)");
  test::WriteText(dir + "/nosize.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"><rect width="5" height="5"/></svg>)");
  // Without a base URL the file can reach no other file: nothing is drawn.
  test::WriteText(dir + "/outside.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><image width="10" height="10" href="file:///usr/share/icons/Adwaita/512x512/places/folder-pictures.png"/></svg>)");
  test::WriteText(dir + "/broken.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect)");
  const std::vector<uint8_t> px = Gradient(4, 4);
  // A valid picture, so that the missing output folder is the one thing that can fail in its case.
  WritePng(dir + "/ok.png", 4, 4, px.data());
  struct Case {
    std::string logo, out;
    int status;
    std::string message;
  } cases[] = {
      {dir + "/missing.png", out, 4, "cannot read the logo file"},
      {dir + "/seven.png", out, 4, "cannot read the logo file"},
      {dir, out, 4, "cannot read the logo file"},
      {dir + "/junk.png", out, 7, "this picture could not be read (use PNG, SVG or JPG)"},
      {dir + "/page.png", out, 7, "this SVG could not be read"},
      {dir + "/empty.svg", out, 7, "this SVG is empty or damaged"},
      {dir + "/nosize.svg", out, 7, "this SVG is empty or damaged"},
      {dir + "/broken.svg", out, 7, "this SVG could not be read"},
      {dir + "/outside.svg", out, 7, "this SVG is empty or damaged"},
      {dir + "/ok.png", dir + "/no/such/folder/x.dvki", 6, "cannot write the cache folder"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(RunTool({"--logo", c.logo, "--out", c.out, "--err", errFile}, &err), c.status) << c.logo;
    // The message file holds the bare text, while the error stream adds the program name in front
    // and a newline behind.
    EXPECT_EQ(Slurp(errFile), c.message) << c.logo;
    EXPECT_EQ(err, "tvximport: " + c.message + "\n");
  }
  EXPECT_EQ(Slurp(out), "previous");
}

TEST(PictureMode, SvgSniffing) {
  // With no bytes at all, the extension has to decide alone, whatever its letter case.
  const uint8_t* none = nullptr;
  EXPECT_TRUE(LooksLikeSvg("x.SvG", none, 0));
  auto sniff = [](const std::string& text) {
    return LooksLikeSvg("x.bin", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  EXPECT_TRUE(sniff("\xEF\xBB\xBF <svg"));
  // A byte that is neither blank nor part of the byte-order mark ends the search, even with a tag
  // right after it.
  EXPECT_FALSE(sniff("\x89PNG<svg"));
  EXPECT_TRUE(sniff(std::string(512, ' ') + "<"));  // position 512 decides
  EXPECT_FALSE(sniff(std::string(512, ' ') + "x<"));
  // Here the tag sits at index 513, one past the last position looked at.
  EXPECT_FALSE(sniff(std::string(513, ' ') + "<"));
  EXPECT_FALSE(sniff(std::string(20, '\n')));  // ends before any tag
}

TEST(ImageDecode, TexturesBottomUpLogosTopDown) {
  const std::string dir = test::MakeTempDir("decode");
  const std::vector<uint8_t> px = Gradient(3, 5);
  ASSERT_TRUE(WritePng(dir + "/g.png", 3, 5, px.data()));
  const std::string bytes = Slurp(dir + "/g.png");
  // Points into bytes, which must stay alive and unchanged while b is used.
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  RGBAImage tex, logo;
  ASSERT_TRUE(DecodeImage(b, bytes.size(), tex));
  ASSERT_TRUE(DecodeLogoImage(b, bytes.size(), logo));
  EXPECT_EQ(logo.pixels, px);
  // Row y of the texture must equal row 4 - y of the source; 12 bytes are one row of three pixels.
  // The odd height also checks the middle row, which stays in place.
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(std::memcmp(At(tex, 0, y), &px[size_t(4 - y) * 3 * 4], 12), 0) << y;
  RGBAImage none;
  // Ten bytes hold the PNG signature and little else, so decoding must fail and leave the image
  // empty.
  EXPECT_FALSE(DecodeImage(b, 10, none));
  EXPECT_TRUE(none.pixels.empty());
}

// Sizes come from the header as declared, also where a decoder's own limits
// would refuse the picture first.
TEST(ImageDecode, DeclaredPixelsReadFromHeaders) {
  const std::string dir = test::MakeTempDir("header");
  const std::vector<uint8_t> px = Gradient(3, 5);
  ASSERT_TRUE(WritePng(dir + "/g.png", 3, 5, px.data()));
  // PNG stores its numbers high byte first, BMP and GIF low byte first, hence both kinds of
  // helper.
  const auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  // Built from two 16-bit halves, low half first. A negative value keeps its two's complement
  // bits: -9 becomes the bytes F7 FF FF FF.
  const auto le32 = [&](int32_t v) { return le16(uint32_t(v)) + le16(uint32_t(v) >> 16); };
  // The length is given because the text contains zero bytes, which would otherwise end it early:
  // 8 bytes of signature, 4 of chunk length and 4 of chunk name.
  const std::string pngHead = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // A 7 x 9 bitmap whose negative height marks rows stored top down; the count must use its
  // absolute value, giving 63. The 24 zero bytes complete the 40-byte info header, and no pixel
  // data follows.
  const std::string bmp = "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(7) + le32(-9) +
                          le16(1) + le16(24) + std::string(24, '\0');
  struct Case {
    std::string bytes;
    // Width times height, or -1 when no valid size can be read, as for a PNG of width 0. It needs
    // 64 bits, since 65535 x 65535 already exceeds a signed 32-bit number.
    int64_t pixels;
  } cases[] = {
      {Slurp(dir + "/g.png"), 15},
      {pngHead + be32(30000) + be32(30000) + std::string("\x08\x06\0\0\0", 5), 900000000},
      {pngHead + be32(0) + be32(5) + std::string("\x08\x06\0\0\0", 5), -1},
      {bmp, 63},
      {"GIF89a" + le16(65535) + le16(2) + std::string("\x80\0\0", 3) + std::string(7, '\0'), 131070},
      {"P6\n20000 30000\n255\n" + std::string(8, '\0'), 600000000},
      {"this is no picture at all", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeclaredPixels(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.pixels)
        << c.bytes.substr(0, 6);
  }
  EXPECT_EQ(DeclaredPixels(nullptr, 0), -1);
}

TEST(ImageDecode, FitSize) {
  // The larger side is limited to 2048 and the other follows: 3000 x 2000 gives 1365.33, stored as
  // 1365. For 100000 x 10 it would be 0.2, which is raised to 1.
  struct Case {
    int w, h, fw, fh;
  } cases[] = {{2048, 2048, 2048, 2048}, {4096, 1024, 2048, 512}, {2049, 1, 2048, 1},
               {100000, 10, 2048, 1}, {3000, 2000, 2048, 1365}};
  for (const Case& c : cases) {
    // Starting from 0, which no case expects, shows up a side that was never set.
    int32_t fw = 0, fh = 0;
    FitPictureSize(c.w, c.h, fw, fh);
    EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace dvk
