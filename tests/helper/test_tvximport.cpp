// Runs the built tvximport program the way the plug-in does, and checks its
// files, standard error and exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "core/Files.h"
#include "core/FontSet.h"
#include "core/TextContours.h"
#include "helper/ImportModes.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/DamagedFonts.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

using test::RunTool;
using test::Slurp;

// Reads the layout of a contour file: a 32-bit ring count, then for each ring a 32-bit point count
// and 16 bytes per point, x before y. One ring of three points therefore takes 4 + 4 + 3 * 16 = 56
// bytes. The numbers are taken in the byte order of the machine, so the file must come from the
// same kind of machine.
std::vector<Ring> ReadContours(const std::string& bytes) {
  std::vector<Ring> rings;
  size_t at = 0;
  // Each call moves the shared position on by four bytes, so the calls must follow the order of
  // the fields. The copy through memcpy works at any offset, aligned or not.
  auto u32 = [&] {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  const uint32_t count = u32();
  for (uint32_t r = 0; r < count; ++r) {
    Ring ring(u32());
    for (V2& p : ring) {
      std::memcpy(&p.x, bytes.data() + at, 8);
      std::memcpy(&p.y, bytes.data() + at + 8, 8);
      at += 16;
    }
    rings.push_back(ring);
  }
  // Bytes left over after the last ring mean that the writer and this reader disagree about the
  // layout.
  EXPECT_EQ(at, bytes.size());
  return rings;
}

TEST(Tvximport, FailureReportsAndStatuses) {
  const std::string dir = test::MakeTempDir("tvx");
  const std::string errFile = dir + "/run.err", out = dir + "/out.dvkc";
  // The marker text lets the check after the loop tell whether one of the failing runs touched an
  // output file that was already there.
  test::WriteText(out, "previous");
  test::WriteText(dir + "/tiny.ttf", std::string(63, 'x'));
  test::WriteText(dir + "/text.txt", "Hi");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{}, 2, "usage: tvximport --in model --out cache.dvkm"},
      {{"--listfonts", "--err", errFile}, 2, "usage: tvximport --in model --out cache.dvkm"},
      {{"--font", dir + "/tiny.ttf", "--textfile", dir + "/text.txt", "--out", out, "--err", errFile}, 4, "cannot read the font file"},
      {{"--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "--out", out, "--err", errFile}, 4, "cannot read the text"},
      {{"--font", dir + "/text.txt", "--textfile", dir + "/text.txt", "--out", out, "--err", errFile}, 4, "cannot read the font file"},
      {{"--listfonts", "--fontdir", dir, "--out", dir + "/missing/x.txt", "--err", errFile}, 6, "cannot write the cache folder"},
  };
  for (const Case& c : cases) {
    // Without this, the message of the case before could satisfy the check for a run that wrote no
    // error file of its own.
    RemoveFile(errFile);
    std::string err;
    EXPECT_EQ(RunTool(c.args, &err), c.status) << c.message;
    // Standard error carries the program's name and a line break, while the file named by --err
    // holds the bare message. Both have to stay as they are here.
    EXPECT_EQ(err, "tvximport: " + c.message + "\n");
    // The run without arguments names no error file, so there is none to compare. The second case
    // does name one, and expects the message there even though its command line is refused.
    const bool named = std::find(c.args.begin(), c.args.end(), "--err") != c.args.end();
    if (named) {
      EXPECT_EQ(Slurp(errFile), c.message);  // no line break
    }
  }
  EXPECT_EQ(Slurp(out), "previous");  // failed runs leave the output as it was
}

TEST(Tvximport, TextModeMatchesInProcessOutlines) {
  const std::string dir = test::MakeTempDir("text");
  struct Case {
    const char* font;
    int face;
    // The first text holds a backslash and the letter n as two characters, not a line feed. The
    // program and the in-process call get the same bytes, so both have to interpret them alike.
    // The escaped bytes are UTF-8: a euro sign here and two Chinese characters in the last case.
    std::string text;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, "Hello\\nWorld \xE2\x82\xAC"},
      {"/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", 0, "Quartz 8"},
      {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, "\xE4\xBD\xA0\xE5\xA5\xBD AB"},
  };
  for (const Case& c : cases) {
    std::ifstream probe(c.font);
    if (!probe) {
      // A missing font fails the test but lets the remaining fonts run, where an ASSERT would end
      // the test at once.
      ADD_FAILURE() << "missing test font " << c.font;
      continue;
    }
    const std::string textFile = dir + "/t.txt", out = dir + "/t.dvkc";
    test::WriteText(textFile, c.text);
    // Spacing and line height must match the 0.5f and 1.25f of the in-process call below. Both are
    // exact in binary, so reading them from decimal text brings in no difference.
    ASSERT_EQ(RunTool({"--font", c.font, "--face", std::to_string(c.face), "--textfile", textFile,
                   "--spacing", "0.5", "--line", "1.25", "--out", out}),
              0)
        << c.font;
    const std::vector<Ring> got = ReadContours(Slurp(out));
    const std::string fontBytes = Slurp(c.font);
    std::vector<Ring> want;
    std::string error;
    ASSERT_TRUE(BuildTextContours(reinterpret_cast<const uint8_t*>(fontBytes.data()),
                                  fontBytes.size(), kFonts[0].data, kFonts[0].size, c.text, 0.5f,
                                  1.25f, 0, want, error, c.face));
    // The counts are asserted, not just expected, because the loops below index both lists with
    // the sizes of got.
    ASSERT_EQ(got.size(), want.size()) << c.font;
    for (size_t r = 0; r < got.size(); ++r) {
      ASSERT_EQ(got[r].size(), want[r].size());
      for (size_t i = 0; i < got[r].size(); ++i) {
        // Exact equality is meant: coordinates are stored as full eight-byte values, so nothing is
        // rounded between the program and the call in this process.
        EXPECT_EQ(got[r][i].x, want[r][i].x);
        EXPECT_EQ(got[r][i].y, want[r][i].y);
      }
    }
  }
}

// A text file that can be read but shows nothing gives status 5 and a message starting with "font:
// ". A missing text file, by contrast, is status 4 in the test of failure reports.
TEST(Tvximport, TextModeNoVisibleCharacters) {
  const std::string dir = test::MakeTempDir("blank");
  for (const std::string text : {"", "    "}) {
    test::WriteText(dir + "/t.txt", text);
    std::string err;
    EXPECT_EQ(RunTool({"--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "--textfile",
                   dir + "/t.txt", "--out", dir + "/o.dvkc", "--err", dir + "/e.err"},
                  &err),
              5);
    EXPECT_EQ(Slurp(dir + "/e.err"), "font: no visible characters");
  }
}

// The release program, not only the library: each damaged font ends the run
// with the text mode's failure and no contour file, never a crash or status 0.
TEST(Tvximport, DamagedFontsFailWithTheirMessage) {
  const std::string dir = test::MakeTempDir("damaged");
  test::WriteText(dir + "/t.txt", test::kDamagedFontText);
  const std::vector<test::DamagedFont> cases = test::DamagedFonts();
  // With an empty or shortened list the loop would pass while testing little, so the number of
  // fonts has a lower limit.
  EXPECT_GE(cases.size(), 29u);
  for (const test::DamagedFont& c : cases) {
    test::WriteText(dir + "/f.ttf", std::string(c.bytes.begin(), c.bytes.end()));
    // A failed run leaves an existing output alone, so a contour file from an earlier font would
    // be blamed on this one.
    RemoveFile(dir + "/o.dvkc");
    RemoveFile(dir + "/e.err");
    std::string err;
    EXPECT_EQ(RunTool({"--font", dir + "/f.ttf", "--textfile", dir + "/t.txt", "--out",
                       dir + "/o.dvkc", "--err", dir + "/e.err"},
                      &err),
              5)
        << c.name << ": " << err;
    EXPECT_EQ(Slurp(dir + "/e.err"), "font: font cannot be read") << c.name;
    EXPECT_FALSE(FileExists(dir + "/o.dvkc")) << c.name;
  }
}

// Glyphs that kept the program busy for minutes, or made it write vertices
// through the null block of a refused allocation, end the run within seconds
// with the font's message; their modest twins are laid out.
TEST(Tvximport, CostlyGlyphsEndTheRunInTime) {
  const std::string dir = test::MakeTempDir("costly");
  for (const test::HostileFont& c : test::HostileFonts()) {
    test::WriteText(dir + "/t.txt", c.text);
    // Accepted and refused fonts share these two paths. A contour file left by an accepted font
    // would fail the next refused one, and an old error message would fail the next accepted one.
    RemoveFile(dir + "/o.dvkc");
    RemoveFile(dir + "/e.err");
    std::string err;
    // The steady clock does not jump when the system time is set. The span covers the whole run of
    // the program, including its start.
    const auto start = std::chrono::steady_clock::now();
    const int status = RunTool({"--font", c.path, "--textfile", dir + "/t.txt", "--out",
                                dir + "/o.dvkc", "--err", dir + "/e.err"},
                               &err);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refused font must end with status 5 exactly, so a run that ends in some other way fails
    // here even if it left no contour file.
    EXPECT_EQ(status, c.accepted ? 0 : 5) << c.path << ": " << err;
    EXPECT_EQ(Slurp(dir + "/e.err"), c.accepted ? "" : "font: font cannot be read") << c.path;
    EXPECT_EQ(FileExists(dir + "/o.dvkc"), c.accepted) << c.path;
    EXPECT_LT(seconds, 5.0 * test::kSlowBuildFactor) << c.path;
  }
}

// 400 glyphs of a heavy but sound outline were 39 million vertices: the run
// ends within seconds with the font's message instead of at the memory cap.
TEST(Tvximport, HeavyGlyphsEndALongTextInTime) {
  const std::string dir = test::MakeTempDir("heavy");
  // The cost lies in the sum over the text: 39 million vertices over 400 glyphs are about 97,500
  // each. A limit on single glyphs alone could let this text through.
  test::WriteText(dir + "/t.txt", std::string(400, 'A'));
  std::string err;
  const auto start = std::chrono::steady_clock::now();
  const int status = RunTool(
      {"--font", test::SourcePath("tests/core/data/hostile-fonts/cff-heavy-glyph.otf"), "--textfile",
       dir + "/t.txt", "--out", dir + "/o.dvkc", "--err", dir + "/e.err"},
      &err);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 5) << err;
  EXPECT_EQ(Slurp(dir + "/e.err"), "font: font cannot be read");
  EXPECT_FALSE(FileExists(dir + "/o.dvkc"));
  EXPECT_LT(seconds, 5.0 * test::kSlowBuildFactor);
}

TEST(Tvximport, ListFontsAnywhereOnTheLine) {
  // The lists go outside the scanned folder, whose stamp would change otherwise.
  const std::string dir = test::MakeTempDir("lf"), out = test::MakeTempDir("lf-out");
  EXPECT_EQ(RunTool({"--out", out + "/a.txt", "--fontdir", dir, "--listfonts"}), 0);
  EXPECT_EQ(RunTool({"--listfonts", "--fontdir", dir, "--out", out + "/b.txt"}), 0);
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix. It also keeps two empty files from passing the comparison below.
  EXPECT_EQ(Slurp(out + "/a.txt").rfind("DVKFONTS 1\n#", 0), 0u);
  EXPECT_EQ(Slurp(out + "/a.txt"), Slurp(out + "/b.txt"));
}

}  // namespace
}  // namespace dvk
