/*
 * Checks how the folder of environment pictures is found and how one picture is loaded from it,
 * using throwaway folders on disk. The search tests need only a file of the right name, so
 * one-byte files will do. The load test needs bytes that decode, so it builds a tiny picture in
 * memory and writes it out whole and cut short.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/Paths.h"
#include "render/HdrLoad.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

void Mkdirs(const std::string& path) { ASSERT_TRUE(MakeDirs(path)) << path; }

// The content "x" is not a valid picture: the search must accept the folder by file name alone,
// without decoding.
void PutStudio(const std::string& dir) {
  Mkdirs(dir);
  ASSERT_TRUE(test::WriteText(dir + "/studio.hdr", "x"));
}

// Cases with several filled folders fix the order: own Resources beats both others, and the other
// bundle's Resources beats the folder next to the binary.
TEST(FindHdriDir, CandidatesInOrder) {
  // D is the folder of the plug-in binary, macOS bundle style: <base>/<Name>.bundle/Contents/MacOS.
  struct Case {
    const char* what;
    std::vector<std::string> withStudio;  // folders (relative to base) holding studio.hdr
    std::vector<std::string> without;     // hdri folders without it
    std::string expect;                   // relative to base, "" for none
  } cases[] = {
      {"nothing", {}, {}, ""},
      {"next to the binary", {"TarvexOlvane.bundle/Contents/MacOS/hdri"}, {}, "TarvexOlvane.bundle/Contents/MacOS/hdri"},
      {"own resources first",
       {"TarvexOlvane.bundle/Contents/Resources/hdri", "DravikOlvane.bundle/Contents/Resources/hdri",
        "TarvexOlvane.bundle/Contents/MacOS/hdri"},
       {},
       "TarvexOlvane.bundle/Contents/Resources/hdri"},
      {"the effect edition's bundle",
       {"DravikOlvane.bundle/Contents/Resources/hdri", "TarvexOlvane.bundle/Contents/MacOS/hdri"},
       {},
       "DravikOlvane.bundle/Contents/Resources/hdri"},
      {"folder without studio.hdr is skipped",
       {"TarvexOlvane.bundle/Contents/MacOS/hdri"},
       {"TarvexOlvane.bundle/Contents/Resources/hdri"},
       "TarvexOlvane.bundle/Contents/MacOS/hdri"},
      {"hdri folders without studio.hdr", {}, {"TarvexOlvane.bundle/Contents/MacOS/hdri"}, ""},
  };
  for (const Case& c : cases) {
    // A new base for each case, or folders left by an earlier one could be found.
    const std::string base = test::MakeTempDir("hdridir");
    const std::string moduleDir = base + "/TarvexOlvane.bundle/Contents/MacOS";
    Mkdirs(moduleDir);
    for (const std::string& d : c.withStudio) PutStudio(base + "/" + d);
    for (const std::string& d : c.without) {
      Mkdirs(base + "/" + d);
      // Another picture keeps the folder from being empty, so a search that took any .hdr file
      // would fail here.
      ASSERT_TRUE(test::WriteText(base + "/" + d + "/park.hdr", "x"));
    }
    // No match must give an empty string, not the base folder with a slash.
    const std::string want = c.expect.empty() ? "" : base + "/" + c.expect;
    EXPECT_EQ(FindHdriDirFrom(moduleDir), want) << c.what;
  }
}

TEST(FindHdriDir, LinuxLayoutAndFilesOnly) {
  const std::string base = test::MakeTempDir("hdrilinux");
  PutStudio(base + "/plugins/hdri");
  EXPECT_EQ(FindHdriDirFrom(base + "/plugins"), base + "/plugins/hdri");
  // A studio.hdr folder itself is not a match: only <dir>/studio.hdr as a file is.
  const std::string odd = test::MakeTempDir("hdriodd");
  Mkdirs(odd + "/bin/hdri/studio.hdr");
  EXPECT_EQ(FindHdriDirFrom(odd + "/bin"), "");
}

// 45 header bytes, then 32 pixels of 4 bytes. A row starts with 0x80, not 2, 2, so it is read as
// plain pixels; 8 is the smallest width the decoder takes.
std::string TinyHdr() {
  std::string s = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n";
  for (int i = 0; i < 8 * 4; ++i) s += std::string("\x80\x40\x20\x81", 4);
  return s;
}

TEST(RunHdriLoad, PublishesResultOrFailure) {
  const std::string dir = test::MakeTempDir("hdriload");
  ASSERT_TRUE(test::WriteText(dir + "/tiny.hdr", TinyHdr()));
  // 60 bytes keep the full header but only 15 of the 128 pixel bytes, so the failure comes from
  // the first row.
  ASSERT_TRUE(test::WriteText(dir + "/bad.hdr", TinyHdr().substr(0, 60)));
  {
    HdriLoad load;
    RunHdriLoad(load, dir, "tiny.hdr");
    EXPECT_TRUE(load.done);
    EXPECT_TRUE(load.ok);
    EXPECT_EQ(load.width, 8);
    EXPECT_EQ(load.height, 4);
    EXPECT_EQ(load.pixels.size(), 8u * 4 * 4);
  }
  const struct {
    const char* what;
    std::string dir, file;
    bool cancel;
  } fails[] = {
      {"no folder", "", "tiny.hdr", false},
      {"missing file", dir, "nothere.hdr", false},
      {"damaged file", dir, "bad.hdr", false},
      {"cancelled", dir, "tiny.hdr", true},
  };
  for (const auto& f : fails) {
    HdriLoad load;
    // Set before the load starts; the cancelled case names the good file, so only this flag can
    // make it fail.
    load.cancel = f.cancel;
    RunHdriLoad(load, f.dir, f.file);
    // A failed load is done as well; ok alone tells it from a good one.
    EXPECT_TRUE(load.done) << f.what;
    EXPECT_FALSE(load.ok) << f.what;
    EXPECT_EQ(load.width, 0) << f.what;
    EXPECT_EQ(load.height, 0) << f.what;
    EXPECT_TRUE(load.pixels.empty()) << f.what;
  }
}

}  // namespace
}  // namespace dvk
