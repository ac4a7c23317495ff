// The text job on its own: built-in fonts in process, other fonts through the
// import helper and its contour file, and every way a helper run can fail.
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "plugin/Jobs.h"
#include "plugin/TextJob.h"
#include "plugin/Visibility.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// A contour file written point by point.
struct ContourBytes {
  // Nothing checks that the counts written match the data that follows; the damaged cases are made
  // by letting them disagree.
  std::vector<uint8_t> bytes;
  // Lowest byte first, so 1 is written as 01 00 00 00. Returning the object lets calls be chained
  // in file order.
  ContourBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // Copies the bit pattern instead of converting the value, so NaN and every last digit reach the
  // reader unchanged. Lowest byte first, like U32.
  ContourBytes& F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // A point count followed by x and y of each point, 16 bytes a point. The square takes 4 + 64
  // bytes, and the ring count in front of it makes a file of 72.
  ContourBytes& Ring(const std::vector<V2>& points) {
    U32(uint32_t(points.size()));
    for (const V2& p : points) F64(p.x).F64(p.y);
    return *this;
  }
};

const std::vector<V2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Two kinds of trouble are kept apart. Counts that are too large or run past the end condemn the
// whole file as damaged. A ring with fewer than three points, a NaN, or a coordinate at plus or
// minus a million is only dropped, and the file fails just when no ring is left.
TEST(ReadContourRings, BoundsAndDroppedRings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t rings;       // kept rings on success
    const char* error;  // null: success
  };
  // One byte short of the eight that the "no rings" case has, which gets as far as the message
  // about visible characters.
  std::vector<uint8_t> sevenBytes = ContourBytes().U32(1).bytes;
  sevenBytes.resize(7);
  std::vector<uint8_t> trailing = ContourBytes().U32(1).Ring(kSquare).bytes;
  trailing.insert(trailing.end(), {1, 2, 3});
  // Promises four points, which need 64 bytes, but holds 16.
  std::vector<uint8_t> shortRing = ContourBytes().U32(1).U32(4).F64(0).F64(0).bytes;
  // The highest ring count that is accepted: 200,000 zero counts are read through and end as "no
  // visible characters", while 200,001 is refused as damaged.
  std::vector<uint8_t> maxRings = ContourBytes().U32(200000).bytes;
  maxRings.resize(4 + 200000 * 4, 0);  // every ring empty
  const Case cases[] = {
      {"seven bytes", sevenBytes, 0, "font outlines could not be read"},
      {"no rings", ContourBytes().U32(0).U32(0).bytes, 0, "no visible characters in this font"},
      {"one square", ContourBytes().U32(1).Ring(kSquare).bytes, 1, nullptr},
      {"bytes after the last ring", trailing, 1, nullptr},
      {"200,000 rings read", maxRings, 0, "no visible characters in this font"},
      {"200,001 rings", ContourBytes().U32(200001).U32(0).bytes, 0, "font outlines are damaged"},
      {"ring count past the end", ContourBytes().U32(2).Ring(kSquare).bytes, 0,
       "font outlines are damaged"},
      {"points past the end", shortRing, 0, "font outlines are damaged"},
      {"over a million points", ContourBytes().U32(1).U32(1000001).U32(0).bytes, 0,
       "font outlines are damaged"},
      {"two-point rings", ContourBytes().U32(2).Ring({{0, 0}, {1, 1}}).Ring({{0, 0}, {2, 2}}).bytes,
       0, "no visible characters in this font"},
      {"NaN", ContourBytes().U32(1).Ring({{0, 0}, {1, nan}, {1, 1}}).bytes, 0,
       "no visible characters in this font"},
      {"a million", ContourBytes().U32(1).Ring({{0, 0}, {1e6, 0}, {1, 1}}).bytes, 0,
       "no visible characters in this font"},
      {"minus a million", ContourBytes().U32(1).Ring({{0, 0}, {1, -1e6}, {1, 1}}).bytes, 0,
       "no visible characters in this font"},
      {"empty and bad rings dropped, good kept",
       ContourBytes().U32(3).U32(0).Ring({{0, 0}, {1, 1}}).Ring(kSquare).bytes, 1, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<Ring> rings;
    std::string error;
    const bool ok = ReadContourRings(c.bytes, rings, error);
    EXPECT_EQ(ok, c.error == nullptr) << c.what;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.what;
    } else {
      EXPECT_EQ(rings.size(), c.rings) << c.what;
    }
  }
}

// A full-size ring, with its points really present, has to come through whole and in order.
TEST(ReadContourRings, ReadsARingOfAMillionPoints) {
  ContourBytes file;
  file.U32(1).U32(1000000);
  // Two counts of four bytes, then 16 bytes for each point.
  file.bytes.reserve(8 + 16000000);
  for (int i = 0; i < 1000000; ++i) {
    const double a = 2 * M_PI * i / 1000000;
    file.F64(std::cos(a)).F64(std::sin(a));
  }
  std::vector<Ring> rings;
  std::string error;
  ASSERT_TRUE(ReadContourRings(file.bytes, rings, error)) << error;
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].size(), 1000000u);
  // Point 250,000 lies a quarter of the way round the unit circle, where the sine is 1. A shifted
  // or swapped coordinate would show here.
  EXPECT_DOUBLE_EQ(rings[0][250000].y, 1.0);
}

// The same input has to give the same key again, while a change of the last argument or of the
// letter spacing has to give another. The check of the characters allows lowercase digits only.
TEST(TextCacheKey, SixteenHexDigitsThatFollowEveryItem) {
  TextJobTask task;
  task.fontPath = "/fonts/a.ttf";
  task.text = "Hi";
  const std::string key = TextCacheKey(task, 100, 5);
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(TextCacheKey(task, 100, 5), key);
  EXPECT_NE(TextCacheKey(task, 100, 6), key);
  TextJobTask spaced = task;
  spaced.letterSpacing = 0.1f;
  EXPECT_NE(TextCacheKey(spaced, 100, 5), key);
}

// Runs jobs against the built helper unless a test puts another in its place. The check in
// TearDown makes each test of this fixture a test for leftover files as well.
class TextJobTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHelperOverride(test::BuiltHelper()); }
  void TearDown() override {
    // The override and the time-out outlast a single test, so both are put back; otherwise the
    // next test could run a fake helper or give up after half a second.
    SetHelperOverride("");
    SetTextHelperTimeout(kTextHelperSeconds);
    EXPECT_TRUE(test::TextJobFiles().empty()) << "the job left files in the cache folder";
  }

  // Gives each task a slot of its own, through which RunTextJob returns the mesh, the error and
  // the done flag, and through which a test asks for a cancel. The path matters for tasks that use
  // kFontFileChoice.
  static TextJobTask Task(const std::string& text, int32_t font, const std::string& path = "") {
    TextJobTask task;
    task.slot = std::make_shared<JobSlot>();
    task.text = text;
    task.fontIndex = font;
    task.fontPath = path;
    return task;
  }
};

TEST_F(TextJobTest, BuiltInFontNeedsNoHelper) {
  // With no program at this path, a job that tried to start the helper would end in an error
  // instead of a mesh.
  SetHelperOverride("/nonexistent/tvximport");
  TextJobTask task = Task("Olvane", 3);
  RunTextJob(task);
  ASSERT_TRUE(task.slot->done);
  ASSERT_TRUE(task.slot->mesh) << task.slot->error;
  // More than 300 indices means more than 100 triangles, so a stray shape or two would not pass.
  EXPECT_GT(task.slot->mesh->indices.size(), 300u);
  EXPECT_EQ(task.slot->error, "");
}

// Line breaks alone give no outline. The job still has to finish and say why there is no mesh; the
// wording is left open.
TEST_F(TextJobTest, BuiltInFontWithNothingVisible) {
  TextJobTask task = Task("\n\n", 0);
  RunTextJob(task);
  ASSERT_TRUE(task.slot->done);
  EXPECT_FALSE(task.slot->mesh);
  EXPECT_FALSE(task.slot->error.empty());
}

TEST_F(TextJobTest, FontFileThroughTheHelperTwiceLeavesNoFiles) {
  size_t triangles = 0;
  for (int run = 0; run < 2; ++run) {
    TextJobTask task = Task("Olvane", kFontFileChoice, test::kUrwFont);
    RunTextJob(task);
    ASSERT_TRUE(task.slot->mesh) << task.slot->error;
    // The first run has nothing to compare with. The variable holds the index count, not the
    // number of triangles.
    if (run == 1) {
      EXPECT_EQ(task.slot->mesh->indices.size(), triangles);
    }
    triangles = task.slot->mesh->indices.size();
    // Checked inside the loop, so the second run cannot live on files left by the first.
    EXPECT_TRUE(test::TextJobFiles().empty());
  }
  EXPECT_GT(triangles, 300u);
}

// The rows also fix the order of the checks: with both font path and helper missing, the message
// is about the font file. Next comes the missing helper, and after that whatever the helper run
// itself brings up.
TEST_F(TextJobTest, FailuresOfTheHelperRoad) {
  const std::string dir = test::MakeTempDir("textjob_fail");
  const std::string tiny = dir + "/tiny.ttf";
  ASSERT_TRUE(test::WriteText(tiny, "not a font"));
  std::vector<uint8_t> dejavu;
  ASSERT_TRUE(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejavu, 1 << 24));
  const std::string garbled = dir + "/garbled.ttf";
  // The first 12 bytes, the header of the font file, stay whole, so the damage lies deeper than in
  // the "not a font" case. The changed bytes are the same on each run.
  for (size_t i = 12; i < dejavu.size(); i += 7) dejavu[i] ^= 0x5a;
  ASSERT_TRUE(WriteFileAtomic(garbled, dejavu.data(), dejavu.size()));

  struct Case {
    const char* what;
    std::string helper;
    std::string fontPath;
    std::string error;
  };
  const Case cases[] = {
      {"no font file chosen, no helper needed", "/nonexistent/tvximport", "",
       "choose a .ttf/.otf file in Font File"},
      {"no helper", "/nonexistent/tvximport", test::kUrwFont,
       "the import helper is missing - reinstall Olvane Dravik"},
      {"missing font file", test::BuiltHelper(), dir + "/none.ttf", "cannot read the font file"},
      {"not a font", test::BuiltHelper(), tiny, "cannot read the font file"},
      {"damaged font", test::BuiltHelper(), garbled, ""},  // the helper's own reason
      {"helper fails without a reason", test::FakeHelper("silent", "exit 9"), test::kUrwFont,
       "this file could not be read (code 9)"},
      {"helper writes nothing", test::FakeHelper("nothing", "exit 0"), test::kUrwFont,
       "font outlines could not be read"},
  };
  for (const Case& c : cases) {
    // Set again for each row, since the previous row's helper would otherwise stay in force.
    SetHelperOverride(c.helper);
    TextJobTask task = Task("Hi", kFontFileChoice, c.fontPath);
    RunTextJob(task);
    ASSERT_TRUE(task.slot->done) << c.what;
    EXPECT_FALSE(task.slot->mesh) << c.what;
    if (c.error.empty()) {
      EXPECT_FALSE(task.slot->error.empty()) << c.what;
    } else {
      EXPECT_EQ(task.slot->error, c.error) << c.what;
    }
  }
}

// A helper that hangs is killed at its time-out together with everything it
// started: nothing of its process group survives.
TEST_F(TextJobTest, HangingHelperIsKilledWithItsProcessGroup) {
  const std::string dir = test::MakeTempDir("textjob_hang");
  // The script starts a sleep in the background, notes its process id and waits. Ending the script
  // alone would leave that sleep running, which is what the test looks for.
  SetHelperOverride(test::FakeHelper("hang", "sleep 60 &\necho $! > " + dir + "/child\nwait"));
  SetTextHelperTimeout(0.5);
  TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
  const auto start = std::chrono::steady_clock::now();
  RunTextJob(task);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The message speaks in whole seconds, so the half second set above appears as 1.
  EXPECT_EQ(task.slot->error, "reading the file took too long (over 1 second)");
  std::ifstream childFile(dir + "/child");
  int child = 0;
  // Without a process id there is nothing to look for, so the test stops here.
  ASSERT_TRUE(childFile >> child);
  bool gone = false;
  // Looks up to 100 times at 20 ms intervals, about two seconds, because a killed process can stay
  // listed for a moment until it is reaped.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = test::ProcessGone(child);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "the helper's child " << child << " outlived it";
}

TEST_F(TextJobTest, CancelDuringTheRunKillsTheHelper) {
  SetHelperOverride(test::FakeHelper("slow", "sleep 60"));
  TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
  std::thread worker([&task] { RunTextJob(task); });
  // Leaves time for the helper to start, so that the cancel falls into its run.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  task.slot->cancel = true;
  // Returns when RunTextJob does. If the cancel were ignored, this would wait for the helper's
  // sleep of a minute.
  worker.join();
  EXPECT_FALSE(task.slot->mesh);
  EXPECT_EQ(task.slot->error, "cancelled");
}

// A fake helper that answers every text run with a ready-made contour file.
std::string ContourHelper(const std::string& name, const std::vector<uint8_t>& contours) {
  // The data sits in a temporary folder made for it, and the helper copies it from there to the
  // path the job asked for.
  const std::string file = test::MakeTempDir(name + "_data") + "/rings.dvkc";
  EXPECT_TRUE(WriteFileAtomic(file, contours.data(), contours.size()));
  // Shifts through the arguments until the value after --out is found. The loop ends with one
  // argument left, so a second one is there whenever it is read.
  return test::FakeHelper(name, "while [ $# -gt 1 ]; do [ \"$1\" = --out ] && out=$2; shift; "
                                "done\ncp '" + file + "' \"$out\"");
}

// A damaged font's outline can be millions of points: refused before any work.
TEST_F(TextJobTest, OutlineOverThePointBudgetIsRefusedAtOnce) {
  // Two rings of 600,000 points each stay below a million apiece, so the reader takes them. Only
  // their sum of 1,200,000 goes over the budget that is tested here.
  std::vector<V2> ring(600000);
  for (size_t i = 0; i < ring.size(); ++i) {
    const double a = 6.283185307179586 * double(i) / double(ring.size());
    // The fast sine moves x in and out by up to a tenth, which makes the outline ragged instead of
    // a smooth circle.
    ring[i] = {std::cos(a) * (1 + 0.1 * std::sin(997 * a)), std::sin(a)};
  }
  ContourBytes contours;
  contours.U32(2).Ring(ring).Ring(ring);
  SetHelperOverride(ContourHelper("points", contours.bytes));
  TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
  const auto start = std::chrono::steady_clock::now();
  RunTextJob(task);
  // The limit covers the helper run and the reading of about 19 MB of points as well as the
  // refusal.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(task.slot->mesh);
  EXPECT_EQ(task.slot->error, "shape is too detailed (too many outline points)");
}

// Nineteen such glyphs, overlapping: their union alone would take a minute.
TEST_F(TextJobTest, HugeGlyphsOverTheBudgetAreRefusedAtOnce) {
  // Nineteen times 20,000 points is 380,000, over the budget, while the three glyphs of the cancel
  // test below come to 60,000 and are built.
  TextJobTask task = Task(std::string(19, 'A'), kFontFileChoice,
                          test::SourcePath("tests/plugin/data/huge_glyph.ttf"));
  const auto start = std::chrono::steady_clock::now();
  RunTextJob(task);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(task.slot->mesh);
  EXPECT_EQ(task.slot->error, "shape is too detailed (too many outline points)");
}

// One glyph of 20,000 points, three times: a long build that a cancel (an
// edit of the text) stops within a second of its own work, with no mesh and
// no message. The work is the CPU time of the build's thread: a loaded
// machine (every test at once) stretches wall time several times over, not
// that.
TEST_F(TextJobTest, HugeGlyphBuildStopsSoonAfterCancel) {
  TextJobTask task =
      Task("AAA", kFontFileChoice, test::SourcePath("tests/plugin/data/huge_glyph.ttf"));
  // Atomic because this thread reads it while the worker may be writing. The plain cpuAtEnd needs
  // no such care, being read only after the join.
  std::atomic<bool> finished{false};
  double cpuAtEnd = 0.0;
  auto cpuSeconds = [](clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
  };
  std::thread worker([&] {
    RunTextJob(task);
    // Taken by the worker itself as its last work, since its CPU clock cannot be read from outside
    // once the thread is gone.
    cpuAtEnd = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    finished = true;
  });
  // Past the helper run (a few milliseconds for three glyphs), into the build.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Remembered before the cancel, because after the join the flag is true in either case.
  const bool early = finished;
  clockid_t workerClock;
  // Gives this thread access to the worker's CPU clock, so the work done up to the cancel can be
  // subtracted from the total.
  ASSERT_EQ(pthread_getcpuclockid(worker.native_handle(), &workerClock), 0);
  const double cpuAtCancel = cpuSeconds(workerClock);
  task.slot->cancel = true;
  const auto cancelled = std::chrono::steady_clock::now();
  worker.join();
  EXPECT_LT(cpuAtEnd - cpuAtCancel, 1.0 * test::kSlowBuildFactor);
  // However loaded the machine, a build that ignored the cancel would run on.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count(),
            10.0 * test::kSlowBuildFactor);
  EXPECT_FALSE(early) << "the build ended before the cancel";
  EXPECT_FALSE(task.slot->mesh);
  // A cancel during the build leaves the message empty, unlike one during the helper run, which
  // reports "cancelled".
  EXPECT_EQ(task.slot->error, "");
}

// The fake helper's output path, from its arguments.
const char* const kFindOut = "while [ $# -gt 1 ]; do [ \"$1\" = --out ] && out=$2; shift; done\n";

// A helper killed inside its atomic write leaves a temporary named after its
// pid (and may already have renamed a complete file): after a cancel or a
// time-out the job removes both, so nothing stays in the cache folder (the
// fixture checks that).
TEST_F(TextJobTest, KilledHelperLeavesNoFile) {
  // The script leaves one temporary before the finished file and one after it, both with its
  // process id in the name. A clean-up that stopped at the first match would leave the second
  // behind.
  SetHelperOverride(test::FakeHelper(
      "killed", std::string(kFindOut) + "echo x > \"$out.tmp$$_0x7ffd1234\"\necho x > \"$out\"\n"
                                        "echo x > \"$out.tmp$$_0x7ffd5678\"\nsleep 60"));
  for (const bool cancel : {true, false}) {
    // Thirty seconds keep the time-out out of the cancel round; in the other round half a second
    // lets it end the helper.
    SetTextHelperTimeout(cancel ? 30 : 0.5);
    TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
    std::thread worker([&task] { RunTextJob(task); });
    if (cancel) {
      // Gives the script time to write its three files before it is stopped.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      task.slot->cancel = true;
    }
    worker.join();
    EXPECT_EQ(task.slot->error,
              cancel ? "cancelled" : "reading the file took too long (over 1 second)");
    // Checked in each round, because the fixture's check at the end could not tell which of the
    // two left a file.
    EXPECT_TRUE(test::TextJobFiles().empty()) << (cancel ? "cancel" : "time-out");
  }
}

// Global because the log sink is a plain function that takes only the line and so has no other
// place to put it. The test that uses it empties it first.
std::vector<std::string> gLogLines;
void CaptureLog(const char* line) { gLogLines.push_back(line); }

// A crash inside the helper reads as the font's own failure; the signal goes
// to the log.
TEST_F(TextJobTest, CrashedHelperGivesTheFontsOwnMessage) {
  // The shell sends the signal to itself, so the job sees a process ended by a signal and not an
  // exit code.
  SetHelperOverride(test::FakeHelper("crash", "kill -SEGV $$"));
  gLogLines.clear();
  SetLogSink(&CaptureLog);
  TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
  RunTextJob(task);
  // Taken out before the checks, so that later log lines no longer land in the list.
  SetLogSink(nullptr);
  EXPECT_FALSE(task.slot->mesh);
  EXPECT_EQ(task.slot->error, "font: font cannot be read");
  // Exactly one line is expected, and the next check reads it by index.
  ASSERT_EQ(gLogLines.size(), 1u);
  EXPECT_NE(gLogLines[0].find("ended by signal 11"), std::string::npos) << gLogLines[0];
}

TEST_F(TextJobTest, HelperCommandLineIsTheSameUnderADecimalComma) {
  const std::string dir = test::MakeTempDir("textjob_args");
  // Writes one argument per line and then exits with 3, so the job ends as soon as the command
  // line is on record.
  SetHelperOverride(test::FakeHelper("args", "printf '%s\\n' \"$@\" > " + dir + "/args\nexit 3"));
  TextJobTask task = Task("Hi", kFontFileChoice, test::kUrwFont);
  task.faceIndex = 2;
  task.letterSpacing = 0.25f;
  task.lineSpacing = 0.5f;
  // Under such a locale, locale-aware formatting would turn 0.25 into "0,250000". Where the switch
  // is not possible, the test still checks the arguments under the current locale.
  const bool comma = test::UseDecimalComma();
  RunTextJob(task);
  // Put back before the assertions, since a failing ASSERT leaves the test at once.
  if (comma) test::RestoreNumericLocale();
  std::vector<std::string> args;
  std::ifstream in(dir + "/args");
  for (std::string line; std::getline(in, line);) args.push_back(line);
  // Seven options with a value each. The checks below index the list directly, so a different
  // count has to stop the test.
  ASSERT_EQ(args.size(), 14u);
  EXPECT_EQ(args[0], "--font");
  EXPECT_EQ(args[1], test::kUrwFont);
  EXPECT_EQ(args[2], "--face");
  EXPECT_EQ(args[3], "2");
  EXPECT_EQ(args[4], "--textfile");
  // The text file and the error file are named after the output path with a suffix added, which
  // ties the files of one run together.
  EXPECT_EQ(args[5], args[11] + ".txt");
  EXPECT_EQ(args[6], "--spacing");
  EXPECT_EQ(args[7], "0.250000");
  EXPECT_EQ(args[8], "--line");
  EXPECT_EQ(args[9], "0.500000");
  EXPECT_EQ(args[10], "--out");
  EXPECT_EQ(args[12], "--err");
  EXPECT_EQ(args[13], args[11] + ".err");
  // Searching backwards from position 0 can only match at the very start, so this tests the prefix
  // and leaves the rest of the name open.
  EXPECT_EQ(args[11].rfind(CacheDir() + "/font_", 0), 0u) << args[11];
  EXPECT_EQ(task.slot->error, "this file could not be read (code 3)");
}

}  // namespace
}  // namespace dvk
