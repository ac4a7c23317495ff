/*
 * Builds small font files in temporary folders, lets ListFontsMode write its list of them, and
 * reads the list back to see which faces are kept and under which names. FontLines splits the list
 * at its tabs, and the tests pick fields by position: full name, family, style, path, face index.
 * Further tests cover exit statuses, the built program and UTF-8 output. The last one compares the
 * list for the installed fonts with what fc-list reports, and skips itself where fc-list gives
 * nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/Paths.h"
#include "helper/FontList.h"
#include "tests/helper/FontFixture.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

using test::Collection;
using test::Face;
using test::NameRec;
using test::WinNames;

using test::Slurp;

// Returns the fields of each font line, leaving out blank lines, the header and lines starting
// with '#'. Empty fields are kept, so a face without a style still has its path at position 3.
std::vector<std::vector<std::string>> FontLines(const std::string& file) {
  std::vector<std::vector<std::string>> out;
  std::stringstream ss(Slurp(file));
  std::string line;
  while (std::getline(ss, line)) {
    if (line.empty() || line[0] == '#' || line == "DVKFONTS 1") continue;
    std::vector<std::string> f;
    size_t a = 0, b;
    while ((b = line.find('\t', a)) != std::string::npos) {
      f.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    // The text after the last tab has no tab to end it, so the loop leaves it over for this line.
    f.push_back(line.substr(a));
    out.push_back(f);
  }
  return out;
}

std::vector<std::vector<std::string>> Scan(const std::string& dir) {
  // The list lies beside the scanned folder, not in it, so the scan never meets its own output.
  const std::string out = dir + ".list";
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(ListFontsMode(out, dir), 0);
  return FontLines(out);
}

// The full name is expected to be family plus style, with "Regular" left out: "Fam" and "Bold"
// give "Fam Bold", "Fam" and "Regular" just "Fam". A stored full name shorter than the family,
// like "Lf", gives way to that built name. Name ids 16 and 17 outrank 1 and 2.
TEST(FontList, NamesFromNamingTable) {
  struct Case {
    const char* what;
    std::vector<NameRec> names;
    std::string full, family, style;
  } cases[] = {
      {"mac only, bold", {{1, 0, 0, 1, "Fam"}, {1, 0, 0, 2, "Bold"}}, "Fam Bold", "Fam", "Bold"},
      {"mac only, regular", {{1, 0, 0, 1, "Fam"}, {1, 0, 0, 2, "Regular"}}, "Fam", "Fam", "Regular"},
      {"short full name", WinNames("Longfamily", "Italic", "Lf"), "Longfamily Italic", "Longfamily", "Italic"},
      {"typographic names win", {{3, 1, 0x409, 1, "A"}, {3, 1, 0x409, 16, "Big"}, {3, 1, 0x409, 17, "Heavy"}, {3, 1, 0x409, 2, "Bold"}}, "Big Heavy", "Big", "Heavy"},
      {"windows english beats mac", {{1, 0, 0, 1, "MacName"}, {3, 1, 0x409, 1, "WinName"}, {3, 1, 0x409, 2, "Bold"}}, "WinName Bold", "WinName", "Bold"},
      {"first of equal priority", {{3, 1, 0x809, 1, "First"}, {3, 1, 0xC09, 1, "Second"}}, "First", "First", ""},
      {"spaces trimmed", {{3, 1, 0x409, 1, "  Pad  "}}, "Pad", "Pad", ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string dir = test::MakeTempDir("names");
    test::WriteText(dir + "/f" + std::to_string(i++) + ".ttf", Face(c.names, 0));
    const auto lines = Scan(dir);
    // One line is expected per scan, so the folder must hold no font left by an earlier case. The
    // check is fatal because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << c.what;
    ASSERT_EQ(lines[0].size(), 5u) << c.what;
    EXPECT_EQ(lines[0][0], c.full) << c.what;
    EXPECT_EQ(lines[0][1], c.family) << c.what;
    EXPECT_EQ(lines[0][2], c.style) << c.what;
    EXPECT_EQ(lines[0][4], "0") << c.what;
  }
}

TEST(FontList, FilesFacesAndFolders) {
  const std::string dir = test::MakeTempDir("files");
  // Case duplicates: the path that sorts first wins.
  test::WriteText(dir + "/a.ttf", Face(WinNames("Same", "Bold", "Same Bold"), 0));
  test::WriteText(dir + "/b.TTF", Face(WinNames("SAME", "Bold", "SAME BOLD"), 0));
  // Bitmap-only face: no outlines.
  test::WriteText(dir + "/bitmap.ttf", Face(WinNames("Bitmap", "Regular", ""), 0, false));
  // Hidden face names and LastResort are dropped.
  test::WriteText(dir + "/dot.otf", Face(WinNames(".Hidden", "Regular", ""), 0));
  test::WriteText(dir + "/last.ttf", Face(WinNames("LastResort", "Regular", ""), 0));
  // Collections: 2 faces listed, 65 faces none.
  test::WriteText(dir + "/two.ttc", Collection(2, [](uint32_t i, uint32_t base) {
                    // The base is handed on because table offsets in a collection count from the
                    // start of the file, not from the start of the face.
                    return Face(WinNames("Coll", i ? "Bold" : "Regular", ""), base);
                  }));
  test::WriteText(dir + "/many.ttc", Collection(65, [](uint32_t i, uint32_t base) {
                    return Face(WinNames("Many" + std::to_string(i), "Regular", ""), base);
                  }));
  // Not a font extension; damaged files are skipped.
  test::WriteText(dir + "/readme.txt", Face(WinNames("Text", "Regular", ""), 0));
  test::WriteText(dir + "/short.ttf", "0123");
  test::WriteText(dir + "/junk.ttf", std::string(200, 'x'));
  // Depth: two folders down is scanned, three is not.
  mkdir((dir + "/d1").c_str(), 0755);
  // mkdir makes one level at a time, so the parents have to come first.
  mkdir((dir + "/d1/d2").c_str(), 0755);
  mkdir((dir + "/d1/d2/d3").c_str(), 0755);
  test::WriteText(dir + "/d1/d2/deep.ttf", Face(WinNames("Deep", "Regular", ""), 0));
  test::WriteText(dir + "/d1/d2/d3/deeper.ttf", Face(WinNames("Deeper", "Regular", ""), 0));
  // A path holding a TAB would write a false line: skipped.
  test::WriteText(dir + "/tab\tname.ttf", Face(WinNames("Tabbed", "Regular", ""), 0));

  const auto lines = Scan(dir);
  std::vector<std::string> got;
  // Cuts the temporary folder off by its length, which leaves paths that can be written down in
  // the expected list.
  for (const auto& l : lines) got.push_back(l[0] + "|" + l[3].substr(dir.size()) + "|" + l[4]);
  // The order is part of the comparison: names ascend although the files lie in different folders,
  // and the face index tells the two faces of two.ttc apart.
  const std::vector<std::string> want = {
      "Coll|/two.ttc|0",
      "Coll Bold|/two.ttc|1",
      "Deep|/d1/d2/deep.ttf|0",
      "Same Bold|/a.ttf|0",
  };
  EXPECT_EQ(got, want);

  const std::string text = Slurp(dir + ".list");
  EXPECT_EQ(text.rfind("DVKFONTS 1\n#" + dir + "\t", 0), 0u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

// A FIFO named like a font used to block the scan for good; a device named
// like one was opened and read. Both are skipped, the real font is listed.
TEST(FontList, FifoAndDeviceAmongFontsAreSkipped) {
  const std::string dir = test::MakeTempDir("fifo");
  test::WriteText(dir + "/real.ttf", Face(WinNames("Real", "Regular", ""), 0));
  ASSERT_EQ(mkfifo((dir + "/x.ttf").c_str(), 0644), 0);
  // A link, so the file type has to be judged by the target: the link itself is not a device.
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.otf").c_str()), 0);
  const std::string out = dir + ".list";
  // Runs in a child so that a scan stuck on the FIFO does not block the test program itself. The
  // result comes back through the file, since the child's memory is its own.
  EXPECT_EQ(test::RunInChild(20.0, [&] { return ListFontsMode(out, dir); }), 0);
  const auto lines = FontLines(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Real");
  // The built program, as the plug-in runs it.
  EXPECT_EQ(test::RunInChild(20.0, [&] {
              return test::RunTool({"--listfonts", "--fontdir", dir, "--out", out + "2"});
            }), 0);
  EXPECT_EQ(FontLines(out + "2").size(), 1u);
}

// A missing folder is no error: the status is 0 and the list holds the header alone. Only an
// output that cannot be written gives status 6.
TEST(FontList, MissingFolderAndUnwritableOutput) {
  const std::string dir = test::MakeTempDir("missing");
  EXPECT_EQ(ListFontsMode(dir + "/out.txt", dir + "/nope"), 0);
  EXPECT_EQ(Slurp(dir + "/out.txt"), "DVKFONTS 1\n");
  EXPECT_EQ(ListFontsMode(dir + "/no/such/dir/out.txt", dir), 6);
}

// One code point for each UTF-8 length from 1 to 4 bytes, all appended to the same string. 0xE9
// splits into 3 and 0x29, giving C3 A9.
TEST(FontList, PutU8Lengths) {
  std::string s;
  PutU8(s, 0x41);
  PutU8(s, 0xE9);
  PutU8(s, 0x20AC);
  PutU8(s, 0x1F600);
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// Every outline face that fontconfig reports under the machine's font folders
// (to depth 2) is in our list once, with one of fontconfig's full names.
TEST(FontList, MatchesFontconfigOnInstalledFonts) {
  // The doubled backslashes pass \t and \n on to fc-list, which expands them itself. popen
  // succeeds even without fc-list, since the shell still starts; the empty output is then caught
  // below.
  FILE* p = popen("fc-list --format '%{file}\\t%{index}\\t%{outline}\\t%{fullname}\\n' 2>/dev/null", "r");
  if (!p) GTEST_SKIP() << "fc-list not available";
  std::string fc;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) fc.append(buf, n);
  pclose(p);
  if (fc.empty()) GTEST_SKIP() << "fc-list printed nothing";

  const std::string out = test::TempHome() + "/system-fonts.txt";
  ASSERT_EQ(ListFontsMode(out, ""), 0);
  std::map<std::string, std::string> ours;  // "path|index" -> full name
  std::set<std::string> names;
  for (const auto& l : FontLines(out)) {
    ASSERT_EQ(l.size(), 5u);
    // emplace reports false for a key already present, so a face listed twice under the same path
    // and index fails here.
    EXPECT_TRUE(ours.emplace(l[3] + "|" + l[4], l[0]).second) << "listed twice: " << l[3];
    std::string low = l[0];
    for (char& c : low) c = char(std::tolower(uint8_t(c)));
    names.insert(low);
  }
  const std::vector<std::string> dirs = FontDirs();
  int checked = 0;
  std::stringstream ss(fc);
  std::string line;
  while (std::getline(ss, line)) {
    std::vector<std::string> f;
    size_t a = 0, b;
    while ((b = line.find('\t', a)) != std::string::npos) {
      f.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    f.push_back(line.substr(a));
    if (f.size() < 4 || f[2] != "True") continue;
    // Outline fonts in other formats are left out of the comparison.
    const std::string ext = FileExt(f[0]);
    if (ext != "ttf" && ext != "otf" && ext != "ttc" && ext != "otc") continue;
    bool inDepth = false;
    for (const std::string& d : dirs) {
      if (f[0].rfind(d + "/", 0) != 0) continue;
      const std::string rel = f[0].substr(d.size() + 1);
      // Counts the folders below d: "d1/d2/deep.ttf" has two slashes and is in reach, one folder
      // deeper has three and is not. The loop goes on because font folders may be nested, and
      // being in reach of one is enough.
      if (std::count(rel.begin(), rel.end(), '/') <= 2) inDepth = true;
    }
    if (!inDepth) continue;
    const auto it = ours.find(f[0] + "|" + f[1]);
    // Fatal, because the next check reads through the iterator.
    ASSERT_NE(it, ours.end()) << "missing " << f[0] << " face " << f[1];
    // fontconfig lists every language's full name, comma-separated.
    EXPECT_NE(("," + f[3] + ",").find("," + it->second + ","), std::string::npos)
        << it->second << " not among " << f[3];
    ++checked;
  }
  // Guards against passing with nothing compared, as when the filters above drop every line.
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace dvk
