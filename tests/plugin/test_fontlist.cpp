// The installed font list: the list file, name matching, element values,
// folder stamps, the first scan and the background rescan, and the plug-in's
// copy of the list in Computer Font and Font Name.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/Files.h"
#include "core/Hash.h"
#include "core/Paths.h"
#include "plugin/Dravik.h"
#include "plugin/FontList.h"
#include "plugin/Jobs.h"
#include "plugin/ParamDisplay.h"
#include "plugin/Visibility.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ParseFontList, HeaderDecidesAndBadLinesAreSkipped) {
  std::vector<SysFont> fonts;
  FolderStamps stamps;
  EXPECT_FALSE(ParseFontList(Bytes(""), fonts, stamps));
  EXPECT_FALSE(ParseFontList(Bytes("DVKFONTS 1"), fonts, stamps));  // no line feed
  EXPECT_FALSE(ParseFontList(Bytes("DVKFONTS 2\nA\tA\tR\t/a.ttf\t0\n"), fonts, stamps));
  ASSERT_TRUE(ParseFontList(Bytes("DVKFONTS 1\n"), fonts, stamps));
  EXPECT_TRUE(fonts.empty());

  const std::string file =
      "DVKFONTS 1\n"
      "#/usr/share/fonts\t1700000000\n"
      "#/opt/fonts\t12\textra\n"             // three fields: ignored
      "\n"
      "Alpha Bold\tAlpha\tBold\t/f/a.ttf\t0\n"
      "\tNoName\tBold\t/f/b.ttf\t0\n"        // empty name
      "No Path\tX\tY\t\t0\n"                 // empty path
      "Four\tFields\tOnly\t/f/c.ttf\n"
      "Coll\tColl\tRegular\t/f/d.ttc\t99\n"  // face clamped
      "Neg\tNeg\tRegular\t/f/e.ttc\t-3\n"
      "Cr\tCr\tRegular\t/f/g.ttf\t1\r\n"     // carriage return kept in the last field
      "Last\tLast\tRegular\t/f/h.ttf\t2";    // no final line feed
  ASSERT_TRUE(ParseFontList(Bytes(file), fonts, stamps));
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].first, "/usr/share/fonts");
  EXPECT_EQ(stamps[0].second, 1700000000);
  ASSERT_EQ(fonts.size(), 5u);
  EXPECT_EQ(fonts[0].name, "Alpha Bold");
  EXPECT_EQ(fonts[0].family, "Alpha");
  EXPECT_EQ(fonts[0].style, "Bold");
  EXPECT_EQ(fonts[0].path, "/f/a.ttf");
  EXPECT_EQ(fonts[1].faceIndex, 63);
  EXPECT_EQ(fonts[2].faceIndex, 0);
  EXPECT_EQ(fonts[3].faceIndex, 1);
  EXPECT_EQ(fonts[4].name, "Last");
  EXPECT_EQ(fonts[4].faceIndex, 2);
}

TEST(ParseFontList, StopsAtFiveThousandFonts) {
  std::string file = "DVKFONTS 1\n";
  for (int i = 0; i < 5003; ++i) file += "F" + std::to_string(i) + "\tF\tR\t/f.ttf\t0\n";
  std::vector<SysFont> fonts;
  FolderStamps stamps;
  ASSERT_TRUE(ParseFontList(Bytes(file), fonts, stamps));
  EXPECT_EQ(fonts.size(), 5000u);
}

SysFont Font(const char* name, const char* family, const char* style) {
  return SysFont{name, family, style, std::string("/f/") + name + ".ttf", 0};
}

TEST(FindSystemFont, MatchOrder) {
  struct Case {
    const char* what;
    std::vector<SysFont> fonts;
    const char* query;
    int32_t expected;
  };
  const std::vector<SysFont> arial = {Font("Arial Black", "Arial Black", "Regular"),
                                      Font("Arial Bold", "Arial", "Bold"),
                                      Font("Arial Regular", "Arial", "Regular")};
  const std::vector<SysFont> split = {Font("Arial Black", "Arial Black", "Regular"),
                                      Font("Arial Bold", "Arial", "Bold"),
                                      Font("Courier", "Courier", "Regular"),
                                      Font("Arial Regular", "Arial", "Regular")};
  const Case cases[] = {
      {"family walks to the regular style", arial, "Arial", 2},
      {"case and outer blanks ignored", arial, "  aRIAL bOLD ", 1},
      {"another family ends the walk", split, "arial", 1},
      {"family and style", {Font("Xy Heavy", "Xy", "Bold")}, "xy bold", 0},
      {"part of a full name", arial, "rial Bl", 0},
      {"full name beats an earlier substring", arial, "Arial Regular", 2},
      {"earlier family + style beats a later full name",
       {Font("Foo Heavy", "Foo", "Bold"), Font("Foo Bold", "Foo", "Heavy")}, "Foo Bold", 0},
      {"family beats an earlier substring",
       {Font("Sans Pro", "Sans Pro", "Regular"), Font("Sans Book", "Sans", "Book")}, "sans", 1},
      {"no match", arial, "Helvetica", -1},
      {"blank query", arial, "   ", -1},
      {"tab is not trimmed", arial, "\tArial", -1},
  };
  for (const Case& c : cases) {
    FontListState state;
    state.fonts = c.fonts;
    std::lock_guard<std::mutex> lock(state.mutex);
    EXPECT_EQ(FindSystemFontLocked(state, c.query), c.expected) << c.what;
  }
}

uint32_t Candidate(const std::string& name) {
  return static_cast<uint32_t>(Hash64(name.data(), name.size(), kHashSeed)) % (1u << 23) + 1000u;
}

TEST(FontElementValues, StableDistinctAndMovedOnCollision) {
  // Names until two share a candidate (the birthday bound makes this a few thousand).
  std::vector<std::string> names;
  std::unordered_map<uint32_t, size_t> seen;
  size_t first = 0;
  for (int i = 0;; ++i) {
    const std::string name = "Font " + std::to_string(i);
    names.push_back(name);
    auto it = seen.emplace(Candidate(name), names.size() - 1);
    if (!it.second) {
      first = it.first->second;
      break;
    }
  }
  const std::vector<float> values = FontElementValues(names);
  ASSERT_EQ(values.size(), names.size());
  std::set<float> distinct(values.begin(), values.end());
  EXPECT_EQ(distinct.size(), values.size());
  for (float v : values) {
    EXPECT_GE(v, 1000.0f);
    EXPECT_LE(v, 8389607.0f);
    EXPECT_EQ(v, static_cast<float>(static_cast<uint32_t>(v)));
  }
  EXPECT_EQ(values[first], static_cast<float>(Candidate(names[first])));
  EXPECT_EQ(values.back(), static_cast<float>(Candidate(names.back()) + 1));
  // A font keeps its value when the list around it changes.
  const std::vector<float> alone = FontElementValues({names[first + 1]});
  EXPECT_EQ(alone[0], values[first + 1]);
}

TEST(StampCurrent, FollowsTheExistingFolders) {
  FolderStamps now;
  for (const std::string& dir : FontDirs()) {
    int64_t t = 0;
    if (DirMTime(dir, t)) now.emplace_back(dir, t);
  }
  EXPECT_TRUE(StampCurrent(now));
  FolderStamps changed = now;
  changed[0].second += 1;
  EXPECT_FALSE(StampCurrent(changed));
  FolderStamps extra = now;
  extra.emplace_back("/nonexistent/fonts", 5);  // a folder that has gone
  EXPECT_FALSE(StampCurrent(extra));
  FolderStamps missing(now.begin() + 1, now.end());
  EXPECT_FALSE(StampCurrent(missing));
  EXPECT_EQ(StampCurrent({}), now.empty());
}

// Each test starts from a process that has not loaded the list yet, with no
// list file and the helper of this build.
class FontListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFontListForTest();
    RemoveFile(FontListPath());
    SetHelperOverride(test::BuiltHelper());
  }
  void TearDown() override {
    ResetFontListForTest();
    SetHelperOverride("");
  }

  static int32_t Generation() {
    std::lock_guard<std::mutex> lock(FL().mutex);
    return FL().generation;
  }
  static bool HasFontUnder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(FL().mutex);
    for (const SysFont& f : FL().fonts) {
      if (f.path.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
  }
  static bool HasFont(const std::string& name) {
    std::lock_guard<std::mutex> lock(FL().mutex);
    return FindSystemFontLocked(FL(), name) >= 0;
  }
};

TEST_F(FontListTest, FirstUseScansAndWritesTheListFile) {
  const auto start = std::chrono::steady_clock::now();
  EnsureFontList();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(FileExists(FontListPath()));
  EXPECT_TRUE(HasFont("DejaVu Sans Bold"));
  std::vector<std::string> names;
  std::vector<float> values;
  int32_t generation = -1;
  SystemFontList(names, values, generation);
  EXPECT_EQ(generation, Generation());
  EXPECT_GT(names.size(), 10u);
  EXPECT_EQ(names.size(), values.size());

  // The next process reads the file instead of scanning.
  ResetFontListForTest();
  SetHelperOverride("/nonexistent/tvximport");
  EnsureFontList();
  EXPECT_TRUE(HasFont("DejaVu Sans Bold"));
}

TEST_F(FontListTest, FirstScanWaitsAtMostFiveSeconds) {
  // Hangs the first time only, so the background retry ends at once. It has
  // begun its list file's temporary, which the killed scan cannot remove.
  const std::string dir = test::MakeTempDir("scan_hang");
  ASSERT_TRUE(MakeDirs(SupportDir()));
  const std::string temporary = FontListPath() + ".tmp$$_0x1";
  SetHelperOverride(test::FakeHelper(
      "scan_hang", "if [ -e " + dir + "/once ]; then exit 1; fi\ntouch " + dir + "/once\ntouch \"" +
                       temporary + "\"\nsleep 60",
      false));
  const auto start = std::chrono::steady_clock::now();
  EnsureFontList();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 4.5);
  EXPECT_LT(waited, 6.5);
  DIR* support = opendir(SupportDir().c_str());
  ASSERT_NE(support, nullptr);
  while (const dirent* e = readdir(support))
    EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << e->d_name;
  closedir(support);
  std::vector<std::string> names;
  std::vector<float> values;
  int32_t generation = -1;
  SystemFontList(names, values, generation);
  EXPECT_EQ(names, std::vector<std::string>{kNoFontsName});
}

TEST_F(FontListTest, MissingHelperLeavesAnEmptyList) {
  SetHelperOverride("/nonexistent/tvximport");
  EnsureFontList();
  std::vector<std::string> names;
  std::vector<float> values;
  int32_t generation = -1;
  SystemFontList(names, values, generation);
  EXPECT_EQ(names, std::vector<std::string>{kNoFontsName});
  ASSERT_EQ(values.size(), 1u);
  EXPECT_GE(values[0], 1000.0f);
}

TEST_F(FontListTest, RescanNoticesAFontInstalledIntoTheHomeFolder) {
  Dravik plugin(true);  // loads the list
  const int32_t before = Generation();
  ASSERT_EQ(plugin.fontListGen, before);
  const std::string fonts = JoinPath(HomeDir(), ".local/share/fonts");
  EXPECT_FALSE(HasFontUnder(fonts));

  // Nothing changed: a check starts no rescan.
  {
    std::lock_guard<std::mutex> lock(FL().mutex);
    FL().nextCheck = 0;
  }
  plugin.SyncFontList();
  ResetFontListForTest();  // waits for a rescan, if one had started
  EnsureFontList();
  const int32_t reloaded = Generation();
  plugin.SyncFontList();
  ASSERT_EQ(plugin.fontListGen, reloaded);

  // Install a font the way a user does, under HOME.
  ASSERT_TRUE(MakeDirs(fonts));
  std::vector<uint8_t> font;
  ASSERT_TRUE(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", font, 1 << 24));
  ASSERT_TRUE(WriteFileAtomic(fonts + "/MySerif.ttf", font.data(), font.size()));

  {
    std::lock_guard<std::mutex> lock(FL().mutex);
    FL().nextCheck = 0;
  }
  plugin.textDirty = false;
  plugin.params[kParamFont] = static_cast<float>(kComputerFontChoice);
  plugin.SyncFontList();
  for (int i = 0; i < 250 && Generation() == reloaded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(Generation(), reloaded) << "no rescan";
  EXPECT_TRUE(HasFontUnder(fonts));

  plugin.SyncFontList();  // the host gets the new elements
  EXPECT_EQ(plugin.fontListGen, Generation());
  EXPECT_TRUE(plugin.textDirty);  // the text in a computer font is built again

  RemoveFile(fonts + "/MySerif.ttf");
  rmdir(fonts.c_str());
}

TEST_F(FontListTest, ComputerFontAndFontNameFollowEachOther) {
  Dravik plugin(true);
  ASSERT_GT(plugin.fontNames.size(), 3u);
  // Choosing Computer Font with no Font Name takes the first fallback font found.
  plugin.SetFloatParameter(kParamFont, static_cast<float>(kComputerFontChoice));
  EXPECT_EQ(plugin.texts[kParamFontName], "DejaVu Sans Bold");
  const auto at = std::find(plugin.fontNames.begin(), plugin.fontNames.end(), "DejaVu Sans Bold");
  ASSERT_NE(at, plugin.fontNames.end());
  EXPECT_EQ(plugin.params[kParamComputerFont], plugin.fontValues[at - plugin.fontNames.begin()]);

  // A typed family finds its regular face and moves the picker there.
  plugin.SetTextParameter(kParamFontName, "  dejavu sans ");
  const auto regular = std::find(plugin.fontNames.begin(), plugin.fontNames.end(), "DejaVu Sans");
  ASSERT_NE(regular, plugin.fontNames.end());
  EXPECT_EQ(plugin.params[kParamComputerFont],
            plugin.fontValues[regular - plugin.fontNames.begin()]);

  // A small value picks the element at that position.
  plugin.SetFloatParameter(kParamComputerFont, 2.0f);
  EXPECT_EQ(plugin.texts[kParamFontName], plugin.fontNames[2]);

  // Font set again while Font Name holds a name: nothing is looked up.
  plugin.SetFloatParameter(kParamFont, 0.0f);
  plugin.SetFloatParameter(kParamFont, static_cast<float>(kComputerFontChoice));
  EXPECT_EQ(plugin.texts[kParamFontName], plugin.fontNames[2]);
}

}  // namespace
}  // namespace dvk
