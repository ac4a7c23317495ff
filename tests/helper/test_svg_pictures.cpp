// Pictures inside SVG logos: held to the limit of a picture given directly,
// whatever their format, encoding or nesting, alone or together, and refused
// before their pixels exist; a small one is drawn, and so is one element
// taken from a document that declares a huge size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/Files.h"
#include "helper/PictureFile.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// The logos of the generator, made once for the program.
const std::string& EmbeddedSvgs() {
  static const std::string dir =
      test::GeneratedDir("tests/helper/make_embedded_svgs.py", "svg_pictures");
  return dir;
}

struct LogoRun {
  int status = -1;
  long peakKb = 0;
  double seconds = 0;
};

LogoRun RunLogo(const std::string& svg, const std::string& out, const std::string& err) {
  const test::ToolEnd end = test::RunToolEnd({"--logo", svg, "--out", out, "--err", err});
  LogoRun r;
  r.status = end.exited ? end.status : -1;
  r.peakKb = end.peakKb;
  r.seconds = end.seconds;
  return r;
}

TEST(SvgPictures, OverTheLimitRefusedWithoutTheirMemory) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the logos";
  const std::string& dir = EmbeddedSvgs();
  ASSERT_FALSE(dir.empty()) << "the generator failed";
  struct Case {
    const char* name;
    long peakKb;  // bound on the run's peak; the pictures alone would take gigabytes
  } cases[] = {
      {"png_268mp", 256 << 10},
      {"png_900mp", 256 << 10},
      {"png_268mp_plain_href", 256 << 10},
      {"png_268mp_no_mime", 256 << 10},
      {"png_268mp_percent", 256 << 10},
      {"png_268mp_entity", 256 << 10},
      {"png_268mp_filter", 256 << 10},
      {"gif_268mp_screen", 256 << 10},
      {"svg_900mp_size", 256 << 10},
      {"svg_holding_png_268mp", 256 << 10},
      // Each fits alone; the first is decoded before the second is refused.
      {"two_png_52mp", 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir + "/" + c.name + ".dvki", err = dir + "/" + c.name + ".err";
    const LogoRun r = RunLogo(dir + "/" + c.name + ".svg", out, err);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(test::Slurp(err), "this picture is too big (over 100 megapixels)");
    EXPECT_FALSE(FileExists(out));
    EXPECT_LT(r.peakKb, c.peakKb) << "kilobytes at the peak";
    // Decoding the largest took tens of seconds; refusing takes a fraction of one.
    EXPECT_LT(r.seconds, 15 * test::kSlowBuildFactor);
  }
}

TEST(SvgPictures, WhatFitsIsDrawn) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the logos";
  const std::string& dir = EmbeddedSvgs();
  ASSERT_FALSE(dir.empty()) << "the generator failed";
  for (const char* name : {"small_green_png", "use_in_svg_900mp"}) {
    SCOPED_TRACE(name);
    const std::string out = dir + "/" + name + ".dvki";
    ASSERT_EQ(RunLogo(dir + "/" + name + ".svg", out, dir + "/" + name + ".err").status, 0);
    const std::string b = test::Slurp(out);
    ASSERT_EQ(b.size(), kPictureHeaderSize + 2048u * 2048u * 4u);
    const auto pixel = [&](int x, int y) {
      const char* p = b.data() + kPictureHeaderSize + (size_t(y) * 2048 + x) * 4;
      return std::string(p, 4);
    };
    // Green fills 0..40 of 100 units, the red square 50..90.
    EXPECT_EQ(pixel(400, 400), std::string("\x00\xff\x00\xff", 4));
    EXPECT_EQ(pixel(1400, 1400), std::string("\xff\x00\x00\xff", 4));
    EXPECT_EQ(pixel(1000, 200)[3], '\0');
  }
}

}  // namespace
}  // namespace dvk
