// Small files that ask for too much: SVG text at sizes the text layout
// cannot measure, picture headers over 100 megapixels in every format, a
// model over the memory cap. Each run ends in time with its kind's status
// and message, never by a signal, and writes no output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/Files.h"
#include "helper/PictureFile.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// The files of the generator, made once for the program.
const std::string& Inputs() {
  // The static local runs the generator on the first call; later calls from other tests get the
  // same folder back. The tests take an empty string as a failed generator and check for it before
  // they build a path.
  static const std::string dir =
      test::GeneratedDir("tests/helper/make_oversized_inputs.py", "oversized");
  return dir;
}

// One refused run. The pointers are borrowed, so a Case must not outlive the strings it was built
// from.
struct Case {
  const char* file;
  const char* option;  // --logo or --in
  int status;
  const char* message;
};

// Runs the tool on one generated file. Output and message names are the input name plus a suffix,
// so cases sharing the folder do not overwrite each other's results.
void ExpectRefused(const Case& c) {
  SCOPED_TRACE(c.file);
  const std::string& dir = Inputs();
  const std::string out = dir + "/" + c.file + ".out", err = dir + "/" + c.file + ".err";
  const test::ToolEnd end = test::RunToolEnd({c.option, dir + "/" + c.file, "--out", out, "--err", err});
  // Has to stop here: after a signal, end.status holds the signal number, and comparing it with an
  // expected exit status would mean nothing.
  ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
  EXPECT_EQ(end.status, c.status);
  EXPECT_EQ(test::Slurp(err), c.message);
  EXPECT_FALSE(FileExists(out));
  // The limit is five seconds, stretched by the factor for slow builds.
  EXPECT_LT(end.seconds, 5 * test::kSlowBuildFactor);
}

constexpr char kCannotDraw[] = "this SVG could not be drawn";
constexpr char kTooBig[] = "this picture is too big (over 100 megapixels)";

TEST(OversizedInputs, UnmeasurableSvgTextIsRefused) {
  // Checked before Inputs(), because its first call runs the Python generator.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the files";
  ASSERT_FALSE(Inputs().empty()) << "the generator failed";
  for (const char* name :
       {"font_attr_1e9", "font_attr_3e6", "font_attr_2e6_dejavu", "font_attr_1e5in", "font_attr_1e400",
        "font_attr_rtl", "font_css_1e9px", "font_css_3e6pt", "font_css_shorthand", "font_sheet_class",
        "font_sheet_element", "font_sheet_media", "font_sheet_import", "font_sheet_pi",
        "font_inherited_tspan", "font_inherited_textpath", "font_em_nested", "font_percent_tspan",
        "font_larger_chain", "font_entity", "font_use", "font_use_data_url", "font_image_data_url",
        "font_image_data_url_gzip", "font_svgz"}) {
    // The temporary string lives until the end of this full expression, which covers the whole
    // call, so c_str() stays valid inside ExpectRefused.
    ExpectRefused({(std::string(name) + ".svg").c_str(), "--logo", 7, kCannotDraw});
  }
}

TEST(OversizedInputs, LargeMeasurableSvgTextIsDrawn) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the files";
  const std::string& dir = Inputs();
  ASSERT_FALSE(dir.empty()) << "the generator failed";
  for (const char* name : {"font_attr_40", "font_viewbox_5e4", "font_sheet_other_class"}) {
    SCOPED_TRACE(name);
    const std::string out = dir + "/" + name + ".dvki";
    const test::ToolEnd end =
        test::RunToolEnd({"--logo", dir + "/" + name + ".svg", "--out", out, "--err", out + ".err"});
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << test::Slurp(out + ".err");
    const std::string b = test::Slurp(out);
    // All three drawings are square, so each gives 2048 x 2048 pixels of four bytes, 16777216
    // bytes after the header. The exact size also keeps the loop below inside the buffer.
    ASSERT_EQ(b.size(), kPictureHeaderSize + 2048u * 2048u * 4u);
    size_t inked = 0;  // the text beside the red square
    // Counts pixels with some alpha and no red, which leaves out both the clear background and the
    // red square.
    for (size_t i = kPictureHeaderSize; i < b.size(); i += 4)
      inked += b[i + 3] != 0 && b[i] == 0;
    EXPECT_GT(inked, 1000u);
  }
}

TEST(OversizedInputs, PictureHeadersOver100MegapixelsNameTheirSize) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the files";
  ASSERT_FALSE(Inputs().empty()) << "the generator failed";
  for (const char* file :
       {"png_30000.png", "png_16384.png", "jpeg_30000.jpg", "gif_65535.gif", "bmp_20000.bmp",
        "bmp_20000_top_down.bmp", "psd_30000.psd", "hdr_30000.hdr", "tga_65535.tga", "pnm_20000.ppm",
        "pic_65535.pic"}) {
    ExpectRefused({file, "--logo", 7, kTooBig});
  }
}

TEST(OversizedInputs, ModelOverTheMemoryCapEndsWithTheImportStatus) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the files";
  ASSERT_FALSE(Inputs().empty()) << "the generator failed";
  // Goes through --in, so the refusal carries the import status 12 and not the 7 of pictures.
  ExpectRefused({"vertices_over_cap.ply", "--in", 12,
                 "this file asks for more than 6 GB of memory - it is probably damaged. Export it "
                 "again (.glb / .fbx)"});
}

}  // namespace
}  // namespace dvk
