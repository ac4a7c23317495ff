/*
 * Checks how ParseImportArgs turns an argument list into ImportArgs and which mode SelectMode then
 * picks. A table runs both calls in turn and compares the mode and four parsed fields. A second
 * test covers number parsing, both through the arguments and through the prefix parsers directly.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "helper/CommandLine.h"

namespace dvk {
namespace {

// Rows are filled by position, so the order of these fields must match the table, with out before
// in.
struct Case {
  const char* name;
  std::vector<std::string> args;
  ImportMode mode;
  std::string out, in;
  int face;
  int64_t maxTris;
};

// A name takes the next argument as its value whatever it looks like: in "--in --out file", in
// becomes "--out" and file is left without a partner, so out stays empty and the mode is Usage.
// Out-of-range numbers are clamped, face to 0..63 and max-tris to 1000..50000000. Text reads as 0,
// which gives face 0 but max-tris 1000.
TEST(CommandLine, Table) {
  const Case cases[] = {
      {"no arguments", {}, ImportMode::Usage, "", "", 0, 3000000},
      {"no --out", {"--in", "a.obj"}, ImportMode::Usage, "", "a.obj", 0, 3000000},
      {"listfonts without --out", {"--listfonts"}, ImportMode::Usage, "", "", 0, 3000000},
      {"listfonts first", {"--listfonts", "--out", "f.txt"}, ImportMode::ListFonts, "f.txt", "", 0, 3000000},
      {"listfonts between pairs", {"--out", "f.txt", "--listfonts", "--in", "x"}, ImportMode::ListFonts, "f.txt", "x", 0, 3000000},
      {"listfonts last", {"--out", "f.txt", "--listfonts"}, ImportMode::ListFonts, "f.txt", "", 0, 3000000},
      {"listfonts as a value", {"--out", "--listfonts"}, ImportMode::Model, "--listfonts", "", 0, 3000000},
      {"value that looks like a name", {"--in", "--out", "file"}, ImportMode::Usage, "", "--out", 0, 3000000},
      {"unknown name skipped with its value", {"--bogus", "--out", "--out", "o"}, ImportMode::Model, "o", "", 0, 3000000},
      {"later pair wins", {"--out", "a", "--out", "b"}, ImportMode::Model, "b", "", 0, 3000000},
      {"face 99", {"--out", "o", "--face", "99"}, ImportMode::Model, "o", "", 63, 3000000},
      {"face -3", {"--out", "o", "--face", "-3"}, ImportMode::Model, "o", "", 0, 3000000},
      {"face text", {"--out", "o", "--face", "abc"}, ImportMode::Model, "o", "", 0, 3000000},
      {"max-tris 5", {"--out", "o", "--max-tris", "5"}, ImportMode::Model, "o", "", 0, 1000},
      {"max-tris text", {"--out", "o", "--max-tris", "many"}, ImportMode::Model, "o", "", 0, 1000},
      {"max-tris huge", {"--out", "o", "--max-tris", "999999999"}, ImportMode::Model, "o", "", 0, 50000000},
      {"max-tris overflow", {"--out", "o", "--max-tris", "99999999999999999999999"}, ImportMode::Model, "o", "", 0, 50000000},
      {"logo and font: picture", {"--out", "o", "--logo", "l.png", "--font", "f.ttf"}, ImportMode::Picture, "o", "", 0, 3000000},
      {"font: text", {"--font", "f.ttf", "--out", "o"}, ImportMode::Text, "o", "", 0, 3000000},
      {"missing last value ignored", {"--out", "o", "--face"}, ImportMode::Model, "o", "", 0, 3000000},
  };
  for (const Case& c : cases) {
    const ImportArgs a = ParseImportArgs(c.args);
    EXPECT_EQ(SelectMode(a), c.mode) << c.name;
    EXPECT_EQ(a.out, c.out) << c.name;
    EXPECT_EQ(a.in, c.in) << c.name;
    EXPECT_EQ(a.face, c.face) << c.name;
    EXPECT_EQ(a.maxTris, c.maxTris) << c.name;
  }
}

TEST(CommandLine, NumbersIgnoreTheLocale) {
  // A host with a decimal comma must not change how "0.25" reads.
  const char* prev = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the string that prev points to.
  const std::string saved = prev ? prev : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const ImportArgs a = ParseImportArgs({"--out", "o", "--spacing", "0.25", "--line", " -1.5x"});
  // Restored straight after parsing, as the locale is shared by the whole process.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(a.spacing, 0.25f);
  EXPECT_FLOAT_EQ(a.line, -1.5f);
  // Without --line the value is 0.5, so the -1.5 above must come from the argument.
  EXPECT_FLOAT_EQ(ParseImportArgs({"--out", "o"}).line, 0.5f);
  // Leading spaces and a sign are accepted and reading stops at the first character that doesn't
  // fit; with no digits the result is 0.
  EXPECT_EQ(ParseIntPrefix("  +42abc"), 42);
  EXPECT_EQ(ParseIntPrefix("-"), 0);
  EXPECT_DOUBLE_EQ(ParseFloatPrefix("1e2"), 100.0);
  EXPECT_DOUBLE_EQ(ParseFloatPrefix("x1"), 0.0);
}

}  // namespace
}  // namespace dvk
