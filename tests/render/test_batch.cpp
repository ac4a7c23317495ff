// Batching through whole frames: several renderers on one context whose post
// effects are made in one run over the shared atlas, each composited from its
// tile, compared with the same renderers drawn alone.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/Batch.h"
#include "render/RenderClock.h"
#include "render/RenderFramePreview.h"
#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using Pixels = std::vector<uint8_t>;

// Smaller than the frame tests' output: these tests draw many frames.
constexpr int kW = 96, kH = 54;

double gNow = 100.0;
double FakeNow() { return gNow; }

constexpr double kFrame = 1.0 / 60.0;
constexpr double kApart = 5.0;  // long enough for every renderer to count as idle

enum Look { kBloomGlow, kGlints, kRays, kBloomTurned, kPlain };

int MaxDiff(const Pixels& a, const Pixels& b) {
  int d = a.size() == b.size() ? 0 : 255;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// The same over the columns x0 .. x1 - 1 of kW x kH pictures.
int MaxDiffColumns(const Pixels& a, const Pixels& b, int x0, int x1) {
  if (a.size() != b.size()) return 255;
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int x = int(i / 4 % kW);
    if (x >= x0 && x < x1) d = std::max(d, std::abs(a[i] - b[i]));
  }
  return d;
}

class BatchTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gNow = 100.0;
    SetRenderClock(&FakeNow);
    out.Create(kW, kH);
  }

  void TearDown() override {
    for (auto& o : others) o->DeInitGL();
    others.clear();
    out.Destroy();
    SetRenderClock(nullptr);
    FrameTest::TearDown();
  }

  // A renderer with the plate (the fixture's r counts as the first).
  Renderer* Add() {
    others.push_back(std::make_unique<Renderer>());
    Renderer* n = others.back().get();
    EXPECT_TRUE(n->InitGL());
    Upload(*n);
    return n;
  }

  RenderParams LookParams(Look look) const {
    PreviewSetup setup;
    setup.turnY = look == kGlints ? -0.3f : look == kRays ? 0.15f : look == kPlain ? -0.5f : 0.4f;
    setup.turnX = look == kGlints ? 0.2f : look == kBloomTurned ? -0.35f : 0.0f;
    RenderParams p;
    MakePreviewParams(r.info, kW, kH, setup, layer, p);
    p.layers[0] = p.layers[1] = MakeLayer(1.0f, 0.95f, 0.9f, 1.0f, 0.05f);
    p.exposure = 2.0f;
    p.animating = true;
    p.bloomAmt = p.glowAmt = p.glintAmt = p.raysAmt = p.shadowAmt = 0.0f;
    p.bloomThreshold = 0.5f;
    switch (look) {
      case kBloomGlow:
        p.bloomAmt = 0.8f;
        p.glowAmt = 0.5f;
        break;
      case kGlints:
        p.glintAmt = 2.0f;
        p.glintThreshold = 0.2f;
        p.glintLength = 0.3f;
        p.glintStyle = 5;
        p.bloomAmt = 0.3f;
        break;
      case kRays:
        p.raysAmt = 1.0f;
        p.shadowAmt = 0.6f;
        break;
      case kBloomTurned:
        p.bloomAmt = 1.0f;
        p.bloomSize = 1.0f;
        break;
      case kPlain:
        break;
    }
    // Effects reach past the object: draw over the whole output.
    p.region[0] = p.region[1] = 0.0f;
    p.region[2] = p.region[3] = 1.0f;
    return Rehash(p);
  }

  static RenderParams Rehash(RenderParams p) {
    p.paramsHash = 0;
    p.paramsHash = HashRenderParams(p, kW, kH);
    return p;
  }

  bool DrawOut(Renderer& x, const RenderParams& p, Pixels& px) {
    const bool drawn = x.Render(p, HostInput(), out.fbo, out.viewport);
    px = out.Read();
    return drawn;
  }

  // Each renderer drawn alone (the others idle), after a warm-up frame.
  std::vector<Pixels> Alone(const std::vector<Renderer*>& rs,
                            const std::vector<RenderParams>& ps) {
    std::vector<Pixels> out(rs.size());
    for (size_t i = 0; i < rs.size(); ++i) {
      gNow += kApart;
      for (int k = 0; k < 2; ++k) EXPECT_TRUE(DrawOut(*rs[i], ps[i], out[i]));
      EXPECT_EQ(rs[i]->slot, nullptr) << "alone: never batched";
    }
    gNow += kApart;
    return out;
  }

  // One host frame: every renderer drawn once, in order.
  std::vector<Pixels> HostFrame(const std::vector<Renderer*>& rs,
                                const std::vector<RenderParams>& ps) {
    gNow += kFrame;
    hostTime += 1.0;
    std::vector<Pixels> out(rs.size());
    for (size_t i = 0; i < rs.size(); ++i) {
      RenderParams p = ps[i];
      p.hostTime = hostTime;
      EXPECT_TRUE(DrawOut(*rs[i], p, out[i]));
    }
    return out;
  }

  void ExpectSame(const std::vector<Pixels>& got, const std::vector<Pixels>& want,
                  const std::string& what) {
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = MaxDiff(got[i], want[i]);
      EXPECT_LE(d, 2) << what << ", renderer " << i << ": "
                      << test::SaveFailure("batch_" + what + "_" + std::to_string(i), kW, kH, got[i].data())
                      << " vs "
                      << test::SaveFailure("batch_" + what + "_" + std::to_string(i) + "_alone",
                                           kW, kH, want[i].data());
    }
  }

  SharedGL& Shared() { return *r.shared; }

  bool Queued(const Renderer* x) {
    const auto& q = Shared().batchQueue;
    return std::find(q.begin(), q.end(), x) != q.end();
  }

  std::vector<std::unique_ptr<Renderer>> others;
  test::HostTarget out;
  double hostTime = 0.0;
};

TEST_F(BatchTest, ThreeRenderersShareOnePostRunAndMatchTheirPicturesAlone) {
  const std::vector<Renderer*> rs = {&r, Add(), Add()};
  const std::vector<RenderParams> ps = {LookParams(kBloomGlow), LookParams(kGlints),
                                        LookParams(kRays)};
  const std::vector<Pixels> alone = Alone(rs, ps);
  // The effects are really in the pictures.
  for (size_t i = 0; i < rs.size(); ++i) {
    RenderParams off = ps[i];
    off.bloomAmt = off.glowAmt = off.glintAmt = off.raysAmt = off.shadowAmt = 0.0f;
    Pixels plain;
    ASSERT_TRUE(DrawOut(*rs[i], Rehash(off), plain));
    EXPECT_GT(MaxDiff(plain, alone[i]), 20) << "look " << i;
  }
  gNow += kApart;

  HostFrame(rs, ps);
  EXPECT_EQ(rs[0]->slot, nullptr) << "one animating renderer so far";
  EXPECT_EQ(rs[1]->slot, nullptr) << "two animating renderers never batch";
  ASSERT_NE(rs[2]->slot, nullptr) << "the third starts batching";
  EXPECT_TRUE(Queued(rs[2]));
  EXPECT_EQ(Shared().counters.batchRuns, 0u);

  ExpectSame(HostFrame(rs, ps), alone, "first");
  EXPECT_EQ(Shared().counters.batchRuns, 1u);

  const RenderCounters before = Shared().counters;
  const int frames = 3;
  for (int f = 0; f < frames; ++f) ExpectSame(HostFrame(rs, ps), alone, "batched");
  const RenderCounters& after = Shared().counters;
  EXPECT_EQ(after.postRuns, before.postRuns) << "no renderer ran its own effects";
  EXPECT_EQ(after.batchRuns, before.batchRuns + frames) << "one run per host frame";
  EXPECT_EQ(after.batchResults, before.batchResults + 3 * frames);
  EXPECT_EQ(after.scenePasses, before.scenePasses + 3 * frames);
}

TEST_F(BatchTest, TwoWithEffectsBatchOnceAThirdAnimatesWithoutEffects) {
  std::vector<Renderer*> rs = {&r, Add()};
  std::vector<RenderParams> ps = {LookParams(kGlints), LookParams(kBloomTurned)};
  const std::vector<Pixels> alone = Alone(rs, ps);
  for (int f = 0; f < 3; ++f) ExpectSame(HostFrame(rs, ps), alone, "pair");
  EXPECT_EQ(rs[0]->slot, nullptr);
  EXPECT_EQ(rs[1]->slot, nullptr);
  EXPECT_EQ(Shared().counters.batchRuns, 0u);

  Renderer* plain = Add();
  rs.push_back(plain);
  ps.push_back(LookParams(kPlain));
  for (int f = 0; f < 2; ++f) HostFrame(rs, ps);
  const RenderCounters before = Shared().counters;
  for (int f = 0; f < 3; ++f) {
    std::vector<Pixels> got = HostFrame(rs, ps);
    got.pop_back();
    ExpectSame(got, alone, "pair_batched");
  }
  EXPECT_EQ(Shared().counters.postRuns, before.postRuns);
  EXPECT_EQ(Shared().counters.batchRuns, before.batchRuns + 3);
  EXPECT_EQ(Shared().counters.batchResults, before.batchResults + 6);
  EXPECT_EQ(plain->slot, nullptr) << "no effects: bypasses the batch";
  EXPECT_EQ(plain->counters.batchResults, 0u);
  EXPECT_EQ(plain->counters.postRuns, 0u);
  EXPECT_EQ(plain->counters.scenePasses, 5u);
}

TEST_F(BatchTest, ARendererLeavingFreesItsSlotAndTheOthersKeepRendering) {
  std::vector<Renderer*> rs = {&r, Add(), Add(), Add()};
  std::vector<RenderParams> ps = {LookParams(kBloomGlow), LookParams(kGlints), LookParams(kRays),
                                  LookParams(kBloomTurned)};
  std::vector<Pixels> alone = Alone(rs, ps);
  for (int f = 0; f < 3; ++f) HostFrame(rs, ps);
  ExpectSame(HostFrame(rs, ps), alone, "four");

  // Leaves the batch only: a queued renderer is taken off the queue.
  ASSERT_NE(rs[3]->slot, nullptr);
  ASSERT_TRUE(Queued(rs[3]));
  rs[3]->FreeBatch();
  EXPECT_EQ(rs[3]->slot, nullptr);
  EXPECT_FALSE(Queued(rs[3]));
  for (int f = 0; f < 3; ++f) ExpectSame(HostFrame(rs, ps), alone, "after_free");
  EXPECT_NE(rs[3]->slot, nullptr) << "still animating with effects: batched again";

  // Leaves the context: the remaining three go on batching.
  Renderer* gone = rs[2];
  ASSERT_TRUE(Queued(gone));
  gone->DeInitGL();
  EXPECT_EQ(gone->slot, nullptr);
  EXPECT_FALSE(Queued(gone));
  rs.erase(rs.begin() + 2);
  ps.erase(ps.begin() + 2);
  alone.erase(alone.begin() + 2);
  HostFrame(rs, ps);
  const RenderCounters before = Shared().counters;
  for (int f = 0; f < 3; ++f) ExpectSame(HostFrame(rs, ps), alone, "after_deinit");
  EXPECT_EQ(Shared().counters.batchRuns, before.batchRuns + 3);
  EXPECT_EQ(Shared().counters.batchResults, before.batchResults + 9);
  EXPECT_EQ(Shared().counters.postRuns, before.postRuns);
}

// Tiles of every placed slot, from their result layouts, at level 0.
struct Rect {
  int32_t x, y, w, h;
};

TEST_F(BatchTest, TheAtlasPacksTheTilesAndGrowsWithThem) {
  const std::vector<Renderer*> rs = {&r, Add(), Add()};
  const std::vector<RenderParams> ps = {LookParams(kBloomGlow), LookParams(kGlints),
                                        LookParams(kRays)};
  for (int f = 0; f < 3; ++f) HostFrame(rs, ps);
  // 96 x 54 renders: level 0 is 48 x 27, tiles 64 x 32, three in an atlas
  // ceil(sqrt(3 * 64 * 32) * 1.15) -> 128 wide: two on the first shelf.
  EXPECT_EQ(Shared().atlas.w, 128);
  EXPECT_EQ(Shared().atlas.h, 64);
  std::vector<Rect> tiles;
  for (Renderer* x : rs) {
    ASSERT_NE(x->slot, nullptr);
    ASSERT_TRUE(x->slot->resultValid);
    const PostLayout& l = x->slot->resultLayout;
    EXPECT_EQ(l.levelW[0], 128);
    EXPECT_EQ(l.levelW[3], 16);
    EXPECT_EQ(l.levelX[3] * 8, l.levelX[0]) << "corners stay exact down the levels";
    EXPECT_EQ(l.halfX * 2, l.levelX[0]);
    tiles.push_back({l.levelX[0], l.levelY[0], 64, 32});
  }
  for (size_t i = 0; i < tiles.size(); ++i)
    for (size_t j = i + 1; j < tiles.size(); ++j) {
      const Rect& a = tiles[i];
      const Rect& b = tiles[j];
      EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)
          << "tiles " << i << " and " << j << " overlap";
    }

  // The first renderer moves to a 192 x 108 output: its slot texture grows
  // (effects made directly that frame), and the next run grows the atlas for
  // a 96 x 64 tile above two 64 x 32 ones.
  test::HostTarget big;
  big.Create(192, 108);
  RenderParams p0 = ps[0];
  p0.paramsHash = 0;
  p0.paramsHash = HashRenderParams(p0, 192, 108);
  for (int f = 0; f < 2; ++f) {
    gNow += kFrame;
    hostTime += 1.0;
    p0.hostTime = hostTime;
    EXPECT_TRUE(r.Render(p0, HostInput(), big.fbo, big.viewport));
    for (size_t i = 1; i < rs.size(); ++i) {
      RenderParams p = ps[i];
      p.hostTime = hostTime;
      Pixels px;
      EXPECT_TRUE(DrawOut(*rs[i], p, px));
    }
  }
  EXPECT_GE(r.slot->w, 192);
  EXPECT_EQ(Shared().atlas.w, 128);
  EXPECT_EQ(Shared().atlas.h, 128);
  big.Destroy();
}

TEST_F(BatchTest, RepeatedDrawsAndChangedPlansTakeTheirEffectsDirectly) {
  const std::vector<Renderer*> rs = {&r, Add(), Add()};
  std::vector<RenderParams> ps = {LookParams(kBloomGlow), LookParams(kGlints),
                                  LookParams(kRays)};
  const std::vector<Pixels> alone = Alone(rs, ps);
  for (int f = 0; f < 3; ++f) HostFrame(rs, ps);

  // The last renderer drawn starts each run and queues again: a second draw
  // within the same host frame is not batched.
  Renderer& last = *rs[2];
  ASSERT_TRUE(Queued(&last));
  const uint64_t runs = last.counters.postRuns;
  const uint64_t batchRuns = Shared().counters.batchRuns;
  RenderParams again = ps[2];
  again.hostTime = hostTime;
  Pixels px;
  ASSERT_TRUE(DrawOut(last, again, px));
  EXPECT_EQ(last.counters.postRuns, runs + 1);
  EXPECT_EQ(Shared().counters.batchRuns, batchRuns);
  EXPECT_LE(MaxDiff(px, alone[2]), 2);
  // With an unknown host time every draw that finds the slot queued runs the batch.
  again.hostTime = -1.0;
  ASSERT_TRUE(DrawOut(last, again, px));
  EXPECT_EQ(Shared().counters.batchRuns, batchRuns + 1);
  ASSERT_TRUE(DrawOut(last, again, px));
  EXPECT_EQ(Shared().counters.batchRuns, batchRuns + 2);
  EXPECT_EQ(last.counters.postRuns, runs + 1);
  EXPECT_LE(MaxDiff(px, alone[2]), 2);

  // A new glint style changes the plan signature: that frame's effects are
  // made directly, the next frames use the batch again.
  for (int f = 0; f < 2; ++f) HostFrame(rs, ps);
  ps[1].glintStyle = 2;
  ps[1] = Rehash(ps[1]);
  const uint64_t direct = rs[1]->counters.postRuns;
  const uint64_t results = rs[1]->counters.batchResults;
  HostFrame(rs, ps);
  EXPECT_EQ(rs[1]->counters.postRuns, direct + 1);
  for (int f = 0; f < 2; ++f) HostFrame(rs, ps);
  EXPECT_EQ(rs[1]->counters.postRuns, direct + 1);
  EXPECT_EQ(rs[1]->counters.batchResults, results + 2);
}

TEST_F(BatchTest, EffectsStayInPlaceWhenTheRegionMoves) {
  const std::vector<Renderer*> rs = {&r, Add(), Add()};
  std::vector<RenderParams> ps = {LookParams(kBloomGlow), LookParams(kGlints), LookParams(kRays)};
  // A small object with its glow well inside two regions 6 pixels apart.
  RenderParams small = ps[0];
  small.glowAmt = 1.0f;
  for (int i = 0; i < 12; ++i) small.model[i] *= 0.35f;
  auto at = [&](float x0) {
    RenderParams p = small;
    p.region[0] = x0;
    p.region[1] = 0.0f;
    p.region[2] = x0 + 0.75f;
    p.region[3] = 1.0f;
    return Rehash(p);
  };
  const RenderParams left = at(0.0f), right = at(0.0625f);
  const std::vector<Pixels> alone = Alone(rs, {right, ps[1], ps[2]});
  // Frames alternate: each batched frame of the first renderer composites
  // with the effects made for the other region.
  for (int f = 0; f < 4; ++f) {
    ps[0] = f % 2 ? left : right;
    HostFrame(rs, ps);
  }
  const uint64_t results = r.counters.batchResults;
  gNow += kFrame;
  RenderParams p = right;
  p.hostTime = hostTime + 1.0;
  Pixels moved;
  ASSERT_TRUE(DrawOut(r, p, moved));
  ASSERT_EQ(r.counters.batchResults, results + 1);
  ASSERT_EQ(r.slot->resultRegion[0], 0.0f) << "made for the other region";
  // Compared away from both regions' edges, where each clamps its effects.
  const int d = MaxDiffColumns(moved, alone[0], 20, 58);
  EXPECT_LE(d, 8) << test::SaveFailure("batch_moved", kW, kH, moved.data()) << " vs "
                   << test::SaveFailure("batch_moved_alone", kW, kH, alone[0].data());
}

}  // namespace
}  // namespace dvk
