/*
 * Checks the environment tables and the per-frame selection logic without a GL context. A fake set
 * of operations hands out numbered textures and records the calls it gets, while the test decides
 * when a load finishes and with what result. One call to SelectEnvironment stands for one frame,
 * so the tests step through fallback, upload, filtering and switch by counting calls. A load must
 * have been started by such a call before Finish can complete it. Log lines are captured in a
 * global list that the fixture clears before each of its tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Log.h"
#include "render/Environment.h"

namespace dvk {
namespace {

std::vector<std::string> gLines;
// The sink is a plain function that cannot carry a pointer to a test, so the captured lines live
// in a global.
void CaptureLine(const char* line) { gLines.push_back(line); }

// Stand-ins for the GL work: textures are counted names, loads are completed by the test.
struct FakeGpu {
  // Starting above 0 keeps fake names distinct from 0, which means no texture, and makes nextTex -
  // 100 the number of textures handed out.
  uint32_t nextTex = 100;
  std::map<int, int> builtinsMade;  // index -> count
  std::map<int, int> loadsStarted;  // row -> count
  std::map<int, std::shared_ptr<HdriLoad>> loads;
  int uploads = 0;
  std::vector<int> dstLevels;
  std::vector<int> filtered;  // level of each filter pass, in order
  std::vector<uint32_t> deleted;
  // The functions in ops hold a pointer to this object, so a FakeGpu must stay in place and
  // outlive each use of its ops; a copy would still record into the original.
  EnvOps ops;

  FakeGpu() {
    ops.makeBuiltin = [this](int index) {
      ++builtinsMade[index];
      return nextTex++;
    };
    ops.startLoad = [this](int row) {
      ++loadsStarted[row];
      auto load = std::make_shared<HdriLoad>();
      // The test keeps a second reference to the load it returns, so it can complete the load
      // later or look at it after the state has let go.
      loads[row] = load;
      return load;
    };
    ops.uploadSource = [this](int, int, const uint16_t*) {
      ++uploads;
      return nextTex++;
    };
    ops.makeDst = [this](int, int, int levels) {
      dstLevels.push_back(levels);
      return nextTex++;
    };
    ops.filterLevel = [this](uint32_t, int, uint32_t, int, int, int level, int) { filtered.push_back(level); };
    ops.deleteTexture = [this](uint32_t t) { deleted.push_back(t); };
  }

  // Plays the loader's part: all results are set under the load's mutex, so a reader holding it
  // sees them together. The row must have been started, otherwise the map lookup yields a null
  // pointer. The count is in half values, four per pixel, and separate from w and h so that a
  // mismatch can be produced.
  void Finish(int row, bool ok, int w, int h, size_t pixelCount) {
    std::lock_guard<std::mutex> lock(loads[row]->mutex);
    loads[row]->done = true;
    loads[row]->ok = ok;
    loads[row]->width = w;
    loads[row]->height = h;
    loads[row]->pixels.assign(pixelCount, 0);
  }
};

constexpr int kSunsetHdri = 17;  // "HDRI Sunset", row 6, falls back to 5 "Sunset"
constexpr int kSunsetRow = 6;

class EnvSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    SetLogSink(CaptureLine);
  }
  // Takes the sink out again so that later tests do not write into gLines.
  void TearDown() override { SetLogSink(nullptr); }
};

TEST(EnvTables, RowsFollowTheScheme) {
  const int lights[kBuiltinEnvCount] = {8, 6, 5, 6, 6, 3, 3, 5, 7, 1, 7};
  for (int i = 0; i < kBuiltinEnvCount; ++i) {
    const EnvEntry& e = kEnvs[i];
    EXPECT_EQ(e.numRects, lights[i]) << e.name;
    for (int k = 0; k < kMaxEnvLights; ++k) {
      const EnvLight& l = e.lights[k];
      if (k >= e.numRects) {
        // Rows past the light count must be blank. The test adds sizes and colours together, so
        // one leftover positive number is enough to fail.
        EXPECT_EQ(l.halfWidth + l.halfHeight + l.color[0] + l.color[1] + l.color[2], 0.0f) << e.name << " " << k;
        continue;
      }
      EXPECT_GT(l.halfWidth, 0.0f) << e.name << " " << k;
      EXPECT_GT(l.halfHeight, 0.0f) << e.name << " " << k;
      EXPECT_TRUE(l.softness >= 0 && l.softness <= 1 && l.gradient >= 0 && l.gradient <= 1) << e.name;
      EXPECT_TRUE(l.shape == 0.0f || l.shape == 1.0f) << e.name;
    }
  }
  for (const HdriEntry& h : kHdris) {
    EXPECT_GE(h.fallbackEnv, 0) << h.name;
    EXPECT_LT(h.fallbackEnv, kBuiltinEnvCount) << h.name;
  }
  EXPECT_STREQ(EnvName(0), "Studio Strips");
  // Names run on from the 11 built-in rows into the HDR rows: 11 is HDR row 0, 20 is row 9, and 21
  // is past the end.
  EXPECT_STREQ(EnvName(11), "HDRI Studio");
  EXPECT_STREQ(EnvName(20), "HDRI Night");
  EXPECT_EQ(EnvName(21), nullptr);
}

TEST(HdriLevelCount, ByWidth) {
  // Between the limits the last level is 16 to 31 wide: 1024 >> 6, 512 >> 5 and 256 >> 4 are all
  // 16. One texel less, as in 1023 or 127, costs a level. The count stays within 3..7, so 4096
  // gets no more than 1024 and 8 no fewer than 64.
  const struct {
    int width, levels;
  } cases[] = {{4096, 7}, {2048, 7}, {1024, 7}, {1023, 6}, {512, 6}, {256, 5},
               {128, 4},  {127, 3},  {64, 3},   {8, 3}};
  for (const auto& c : cases) EXPECT_EQ(HdriLevelCount(c.width), c.levels) << c.width;
}

TEST_F(EnvSelect, BuiltinMadeOnceAndIndexClamped) {
  FakeGpu gpu;
  EnvState st;
  const EnvChoice a = SelectEnvironment(st, 3, gpu.ops);
  const EnvChoice b = SelectEnvironment(st, 3, gpu.ops);
  EXPECT_EQ(a.index, 3);
  EXPECT_EQ(a.texture, b.texture);
  EXPECT_FLOAT_EQ(a.maxLod, 5.0f);
  EXPECT_EQ(gpu.builtinsMade[3], 1);
  EXPECT_EQ(SelectEnvironment(st, -4, gpu.ops).index, 0);
  // Above the range is the last HDR row: its fallback (Night City) is shown meanwhile.
  EXPECT_EQ(SelectEnvironment(st, 99, gpu.ops).index, 3);
  // 99 is clamped to 20, which is HDR row 9, so its load has started even though only the fallback
  // is shown.
  EXPECT_EQ(gpu.loadsStarted[9], 1);
  EXPECT_TRUE(gpu.filtered.empty());  // the fakes stand for whole builtin passes
}

TEST_F(EnvSelect, HdriShowsFallbackThenOneLevelPerFrameThenSwitches) {
  FakeGpu gpu;
  EnvState st;
  // Fallback at once, load started once and never waited for.
  for (int frame = 0; frame < 3; ++frame) {
    const EnvChoice c = SelectEnvironment(st, kSunsetHdri, gpu.ops);
    EXPECT_EQ(c.index, 5);
    EXPECT_FLOAT_EQ(c.maxLod, 5.0f);
  }
  EXPECT_EQ(gpu.loadsStarted[kSunsetRow], 1);
  EXPECT_EQ(gpu.builtinsMade[5], 1);

  // The frame that finds the load done uploads it, still shows the fallback.
  gpu.Finish(kSunsetRow, true, 64, 32, 64 * 32 * 4);
  EXPECT_EQ(SelectEnvironment(st, kSunsetHdri, gpu.ops).index, 5);
  EXPECT_EQ(gpu.uploads, 1);
  // The destination is made in the same frame as the upload, with three levels for a width of 64.
  ASSERT_EQ(gpu.dstLevels, std::vector<int>{3});
  EXPECT_TRUE(gpu.filtered.empty());
  // Already set to levels - 1 = 2 here, although the fallback with its own 5 is still what the
  // caller gets.
  EXPECT_FLOAT_EQ(st.envMaxLod[kSunsetHdri], 2.0f);

  // One filter pass per frame; the frame that filters the last level shows the photograph.
  EXPECT_EQ(SelectEnvironment(st, kSunsetHdri, gpu.ops).index, 5);
  EXPECT_EQ(gpu.filtered, (std::vector<int>{0}));
  EXPECT_EQ(SelectEnvironment(st, kSunsetHdri, gpu.ops).index, 5);
  EXPECT_EQ(gpu.filtered, (std::vector<int>{0, 1}));
  // Read before the last pass, because that call sets both fields back to 0.
  const uint32_t src = st.hdriSrc[kSunsetRow], dst = st.hdriDst[kSunsetRow];
  const EnvChoice last = SelectEnvironment(st, kSunsetHdri, gpu.ops);
  EXPECT_EQ(gpu.filtered, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(last.index, kSunsetHdri);
  EXPECT_EQ(last.texture, dst);
  EXPECT_FLOAT_EQ(last.maxLod, 2.0f);
  // The source is no longer needed once the last level is filtered. The destination is not
  // deleted: it becomes the environment's texture, and its old field is cleared so it has one
  // owner.
  EXPECT_EQ(gpu.deleted, std::vector<uint32_t>{src});
  EXPECT_EQ(st.hdriSrc[kSunsetRow], 0u);
  EXPECT_EQ(st.hdriDst[kSunsetRow], 0u);

  // Ready: no more work.
  EXPECT_EQ(SelectEnvironment(st, kSunsetHdri, gpu.ops).texture, dst);
  EXPECT_EQ(gpu.filtered.size(), 3u);
  EXPECT_EQ(gpu.loadsStarted[kSunsetRow], 1);
  EXPECT_TRUE(gLines.empty());
}

TEST_F(EnvSelect, FilteringAdvancesOnlyWhileTheRowIsChosen) {
  FakeGpu gpu;
  EnvState st;
  SelectEnvironment(st, kSunsetHdri, gpu.ops);
  gpu.Finish(kSunsetRow, true, 1024, 512, 1024 * 512 * 4);
  SelectEnvironment(st, kSunsetHdri, gpu.ops);
  SelectEnvironment(st, kSunsetHdri, gpu.ops);
  // Four frames on another environment: the half-finished row keeps its textures and its place but
  // gets no pass.
  for (int i = 0; i < 4; ++i) SelectEnvironment(st, 0, gpu.ops);
  EXPECT_EQ(gpu.filtered.size(), 1u);
  // Counts the frames that still show the fallback: levels 1 to 5 take five, and the sixth call
  // filters level 6, switches and ends the loop uncounted.
  int frames = 0;
  while (SelectEnvironment(st, kSunsetHdri, gpu.ops).index != kSunsetHdri) ++frames;
  EXPECT_EQ(frames, 5);  // 7 levels: one was filtered before, the last frame switched
  EXPECT_EQ(gpu.filtered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(EnvSelect, FailedLoadLogsOnceAndIsNeverRetried) {
  // Each row breaks one condition and keeps the others: 8 by 2 has the right count but too few
  // rows, and the last has 127 values where 8 * 4 * 4 = 128 are needed.
  const struct {
    const char* what;
    bool ok;
    int w, h;
    size_t pixels;
  } cases[] = {
      {"load failed", false, 0, 0, 0},
      {"too narrow", true, 4, 4, 4 * 4 * 4},
      {"too low", true, 8, 2, 8 * 2 * 4},
      {"pixel count differs", true, 8, 4, 8 * 4 * 4 - 1},
  };
  for (const auto& c : cases) {
    gLines.clear();
    // A fresh fake and state per case, since a failed row stays failed and would hide the next
    // case.
    FakeGpu gpu;
    EnvState st;
    SelectEnvironment(st, kSunsetHdri, gpu.ops);
    gpu.Finish(kSunsetRow, c.ok, c.w, c.h, c.pixels);
    // The first of these frames finds the bad result; the other four would reveal a second load or
    // a second log line.
    for (int frame = 0; frame < 5; ++frame) {
      const EnvChoice ch = SelectEnvironment(st, kSunsetHdri, gpu.ops);
      EXPECT_EQ(ch.index, 5) << c.what;
    }
    EXPECT_TRUE(st.hdriFailed[kSunsetRow]) << c.what;
    EXPECT_EQ(gpu.loadsStarted[kSunsetRow], 1) << c.what;
    EXPECT_EQ(gpu.uploads, 0) << c.what;
    EXPECT_TRUE(gpu.filtered.empty()) << c.what;
    ASSERT_EQ(gLines.size(), 1u) << c.what;
    EXPECT_EQ(gLines[0], "[Olvane Dravik] HDRI sunset.hdr not found or damaged - using the built-in light");
  }
}

TEST_F(EnvSelect, ReleaseDeletesEverythingAndCancelsLoads) {
  FakeGpu gpu;
  EnvState st;
  SelectEnvironment(st, 2, gpu.ops);                     // builtin
  SelectEnvironment(st, kSunsetHdri, gpu.ops);           // fallback 5 and a load
  gpu.Finish(kSunsetRow, true, 64, 32, 64 * 32 * 4);
  SelectEnvironment(st, kSunsetHdri, gpu.ops);           // source and destination
  SelectEnvironment(st, 11, gpu.ops);                    // HDRI Studio: a running load
  // Held by the test so that the cancel flag can still be read after the state drops its own
  // reference.
  const std::shared_ptr<HdriLoad> running = gpu.loads[0];
  // Derived from the names handed out, so it also counts a fallback made along the way. The check
  // below compares numbers of textures, not which ones.
  const size_t made = gpu.nextTex - 100;
  ReleaseEnvironments(st, gpu.ops.deleteTexture);
  EXPECT_EQ(gpu.deleted.size(), made);  // 2, 5, source, destination
  EXPECT_TRUE(running->cancel.load());
  EXPECT_EQ(st.hdriLoad[0], nullptr);
  for (uint32_t t : st.envTex) EXPECT_EQ(t, 0u);
}

}  // namespace
}  // namespace dvk
