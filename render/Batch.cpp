/*
 * Runs the post effects of many renderers in one shared atlas, so each stage binds its framebuffer
 * once instead of once per renderer. RunBatch takes over the queue, packs one tile per usable
 * slot, resizes the atlas if needed, gives each placed slot a layout, draws the stages and stamps
 * the result with the current batch generation. BatchedPost compares that stamp, so the generation
 * must advance before results are marked. The remaining functions are the sizing, hashing and
 * mapping rules that this path and the frame code rely on.
 */
#include "render/Batch.h"

#include "render/GlObjects.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>

#include "render/PostStages.h"
#include "render/Renderer.h"
#include "render/SharedGL.h"

namespace dvk {

namespace {

constexpr int32_t kAtlasShrinkRuns = 600;  // oversized runs tolerated before the atlas shrinks
constexpr int32_t kSlotShrinkFrames = 240;

// For v of zero or more: 33 with step 32 gives 64, and 64 stays 64.
int32_t RoundUp(int32_t v, int32_t step) { return (v + step - 1) / step * step; }

// One queued renderer during a run.
struct RunTile {
  Renderer* renderer;
  BatchSlot* slot;
};

// What the placed tiles need together.
struct RunNeeds {
  bool glints = false, rays = false;
  int32_t boxSteps = 0;  // most reduction steps of a glint tile
  int32_t levels = 0;    // most down-sample levels
};

RunNeeds NeedsOf(const std::vector<RunTile>& tiles) {
  RunNeeds n;
  for (const RunTile& t : tiles) {
    const PostPlan& p = t.slot->plan;
    if (p.glints) {
      n.glints = true;
      // Tiles differ in their step count, so the largest one sets the number of box passes;
      // RunStages drops the other tiles as they finish.
      n.boxSteps = std::max(n.boxSteps, p.streakLevel - p.glintLevel);
    }
    n.rays = n.rays || p.rays;
    n.levels = std::max(n.levels, p.levels);
  }
  // The atlas arrays hold kPostLevels entries, and this value bounds the loops over them.
  n.levels = std::min(n.levels, kPostLevels);
  return n;
}

void MakeAtlasTextures(BatchAtlas& a, const RunNeeds& n) {
  for (int j = 0; j < n.levels; ++j)
    MakePostTex(a.levelTex[j], a.levelFbo[j], std::max(a.w >> j, 1), std::max(a.h >> j, 1));
  if (n.glints) {
    MakePostTex(a.glintTex[0], a.glintFbo[0], a.w, a.h);
    // The second glint buffer is a target of box steps alone, so a run without them does without
    // it.
    if (n.boxSteps > 0) MakePostTex(a.glintTex[1], a.glintFbo[1], a.w, a.h);
    MakePostTex(a.halfTex, a.halfFbo, a.w / 2, a.h / 2);
  }
  if (n.rays)
    for (int i = 0; i < 2; ++i) MakePostTex(a.raysTex[i], a.raysFbo[i], a.w / 2, a.h / 2);
}

PostLayout TileLayout(const BatchAtlas& a, const BatchTile& t, const PostPlan& plan) {
  PostLayout l;
  for (int j = 0; j < kPostLevels; ++j) {
    l.levelTex[j] = a.levelTex[j];
    l.levelFbo[j] = a.levelFbo[j];
    l.levelW[j] = std::max(a.w >> j, 1);
    l.levelH[j] = std::max(a.h >> j, 1);
    // Tile sizes are multiples of 32, so packed corners are too: x = 96 becomes 48, 24, 12, 6 and
    // 3 with no remainder.
    l.levelX[j] = t.x >> j;
    l.levelY[j] = t.y >> j;
  }
  for (int i = 0; i < 2; ++i) {
    l.glintTex[i] = a.glintTex[i];
    l.glintFbo[i] = a.glintFbo[i];
    l.raysTex[i] = a.raysTex[i];
    l.raysFbo[i] = a.raysFbo[i];
  }
  l.glintW = a.w;
  l.glintH = a.h;
  l.glintX = t.x;
  l.glintY = t.y;
  l.halfTex = a.halfTex;
  l.halfFbo = a.halfFbo;
  l.halfW = a.w >> 1;
  l.halfH = a.h >> 1;
  l.halfX = t.x >> 1;
  l.halfY = t.y >> 1;
  // Box step i writes buffer i & 1, so this names the buffer holding the tile's last step. With
  // streakLevel 4 and glintLevel 1 the three steps write 1, 0, 1, and the parity is 1; with no
  // steps it is 0, the source buffer.
  l.glintParity = uint8_t((plan.streakLevel - plan.glintLevel) & 1);
  return l;
}

// Every stage once over all tiles, one framebuffer bind per stage.
void RunStages(SharedGL& s, const std::vector<RunTile>& tiles, const RunNeeds& n) {
  const BatchAtlas& a = s.atlas;
  glBindVertexArray(s.emptyVao);
  for (int j = 0; j < n.levels; ++j) {
    glBindFramebuffer(GL_FRAMEBUFFER, a.levelFbo[j]);
    for (const RunTile& t : tiles)
      if (j < t.slot->plan.levels)
        StageDown(s, t.slot->params, t.slot->plan, t.slot->resultLayout, j, t.slot->tex,
                  t.slot->w, t.slot->h);
  }
  if (n.glints) {
    glBindFramebuffer(GL_FRAMEBUFFER, a.glintFbo[0]);
    for (const RunTile& t : tiles)
      if (t.slot->plan.glints) StageGlintSrc(s, t.slot->params, t.slot->plan, t.slot->resultLayout);
    // The source went into buffer 0, so step 1 starts with buffer 1 and the targets alternate from
    // there.
    for (int i = 1; i <= n.boxSteps; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, a.glintFbo[i & 1]);
      for (const RunTile& t : tiles) {
        const PostPlan& p = t.slot->plan;
        // A tile leaves after its own number of steps, which leaves its result in the buffer its
        // glintParity names.
        if (p.glints && p.streakLevel >= p.glintLevel + i)
          StageBox(s, p, t.slot->resultLayout, i);
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, a.halfFbo);
    for (const RunTile& t : tiles)
      if (t.slot->plan.glints) StageStreak(s, t.slot->params, t.slot->plan, t.slot->resultLayout);
  }
  if (n.rays) {
    // Source pass into buffer 0, then three blur passes alternating; the
    // result ends in buffer 1.
    for (int pass = -1; pass < 3; ++pass) {
      // Passes -1, 0, 1, 2 write buffers 0, 1, 0, 1.
      glBindFramebuffer(GL_FRAMEBUFFER, a.raysFbo[pass < 0 ? 0 : (pass & 1) ^ 1]);
      for (const RunTile& t : tiles)
        if (t.slot->plan.rays)
          StageRays(s, t.slot->params, t.slot->plan, t.slot->resultLayout, pass, t.slot->tex,
                    t.slot->w, t.slot->h);
    }
  }
}

}  // namespace

void FreeBatchAtlas(BatchAtlas& a) {
  FreeTexFbos(a.levelTex, a.levelFbo, kPostLevels);
  FreeTexFbos(a.glintTex, a.glintFbo, 2);
  FreeTexFbo(a.halfTex, a.halfFbo);
  FreeTexFbos(a.raysTex, a.raysFbo, 2);
  // The size is zeroed as well, so a caller that wants a new atlas must set w and h after this
  // call.
  a = BatchAtlas{};
}

void FreeBatchSlotTex(BatchSlot& slot) {
  FreeTexFbo(slot.tex, slot.fbo);
  slot.w = slot.h = 0;
  slot.resultValid = false;
}

// Tile sizes and the region are left out on purpose of matching: a result stays usable when the
// object moves or changes size, since BatchPostXf maps between the two regions.
uint64_t PlanSignature(const PostPlan& plan, const RenderParams& params) {
  constexpr uint64_t kPrime = 0x100000001B3ull;
  // The shift keeps small negative values small: -1 becomes 6 instead of a huge unsigned number.
  auto v = [](int64_t x) { return uint64_t(x + 7); };
  uint64_t h = (v(plan.bloomLevels) ^ 0x51ED27F1ull) * kPrime;
  const int64_t values[9] = {plan.levels,    plan.glints ? 1 : 0, plan.streakLevel,
                             plan.glintLevel, plan.steps,         plan.rays ? 1 : 0,
                             plan.post ? 1 : 0, params.glintStyle, params.quality};
  for (int64_t x : values) h = (h ^ v(x)) * kPrime;
  return h;
}

BatchPacking PackBatchTiles(std::vector<BatchTile>& tiles) {
  BatchPacking r;
  // With the tallest first, the first tile of a shelf sets its height and later ones fit beneath
  // it. The order of tiles changes here, so callers must go through BatchTile::index to find their
  // own data.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const BatchTile& a, const BatchTile& b) { return a.h > b.h; });
  double area = 0.0;
  int32_t widest = 64;
  for (const BatchTile& t : tiles) {
    area += double(t.w) * double(t.h);
    widest = std::max(widest, t.w);
  }
  // The extra 15 percent leaves room for gaps on the shelves. Two tiles of 640 x 352 give a side
  // of 772, rounded up to 832; the second does not fit beside the first, so the used area is 640 x
  // 704.
  const double side = std::ceil(std::sqrt(area) * 1.15);
  int32_t A = RoundUp(int32_t(std::min(side, double(kBatchAtlasMax))), 64);
  // One long tile can be wider than the side taken from the area: 1024 x 64 alone gives 320, which
  // is raised to 1024.
  A = std::min(std::max(A, widest), kBatchAtlasMax);

  int32_t x = 0, y = 0, shelf = 0;
  for (BatchTile& t : tiles) {
    if (x + t.w > A) {
      y += shelf;
      x = 0;
      shelf = 0;
    }
    // Stopping at the first misfit keeps the placed tiles a gapless prefix of the vector, which
    // RunBatch relies on when it reads the first placed entries.
    if (y + t.h > kBatchAtlasMax || t.w > A) break;
    t.x = x;
    t.y = y;
    x += t.w;
    shelf = std::max(shelf, t.h);
    r.usedW = std::max(r.usedW, x);
    r.usedH = y + shelf;
    ++r.placed;
  }
  return r;
}

bool NextAtlasSize(int32_t& w, int32_t& h, int32_t& shrink, int32_t needW, int32_t needH) {
  // Each axis grows by itself and keeps its old size where that is enough, so alternating wide and
  // tall runs do not reallocate every time.
  if (needW > w || needH > h) {
    w = std::max(w, needW);
    h = std::max(h, needH);
  } else if (double(w) * 0.25 * double(h) > double(needW) * double(needH)) {
    // An atlas counts as oversized when a quarter of its area still exceeds the need. For 1024 x
    // 1024 that is 262144 pixels: a need of 512 x 448 counts, 512 x 512 does not and resets the
    // counter.
    if (shrink < kAtlasShrinkRuns) {
      ++shrink;
      return false;
    }
    w = needW;
    h = needH;
  } else {
    shrink = 0;
    return false;
  }
  shrink = 0;
  return true;
}

bool NextSlotSize(int32_t& w, int32_t& h, int32_t& shrink, bool haveTex, int32_t rw,
                  int32_t rh) {
  // A first frame of 1280 x 720 asks for 1440 x 810 and gets 1440 x 832 after rounding.
  const int32_t gw = rw + rw / 8, gh = rh + rh / 8;
  int32_t nw = gw, nh = gh;
  if (haveTex && w >= rw && h >= rh) {
    if (double(w) * 0.3 * double(h) <= double(rw) * double(rh)) {
      shrink = 0;
      return false;
    }
    if (shrink < kSlotShrinkFrames) {
      ++shrink;
      return false;
    }
  } else {
    // When one side is too small, the other keeps at least its present size.
    nw = std::max(gw, haveTex ? w : 0);
    nh = std::max(gh, haveTex ? h : 0);
  }
  w = RoundUp(std::max(nw, 1), 32);
  h = RoundUp(std::max(nh, 1), 32);
  shrink = 0;
  return true;
}

void BatchPostXf(const float lo[2], const float hi[2], const float r[4], float xf[4]) {
  for (int a = 0; a < 2; ++a) {
    // The lower bound prevents a division by zero for an empty result region. For a frame region
    // from 0.25 to 0.75 and a result region from 0 to 1, the scale is 0.5 and the offset 0.25.
    const float d = std::max(r[a + 2] - r[a], 1e-4f);
    xf[a] = (hi[a] - lo[a]) / d;
    xf[a + 2] = (lo[a] - r[a]) / d;
  }
}

void Renderer::RunBatch(SharedGL& s) {
  std::vector<Renderer*> queue;
  // The swap empties the shared queue at once, so early returns below leave no renderer listed
  // twice.
  queue.swap(s.batchQueue);
  // This outdates every earlier result, also when nothing gets drawn; a renderer left out of this
  // run falls back to a direct run in BatchedPost.
  ++s.batchGen;
  if (queue.empty()) return;

  std::vector<RunTile> queued;
  std::vector<BatchTile> tiles;
  for (Renderer* r : queue) {
    BatchSlot* slot = r->slot;
    if (!slot) continue;
    // Cleared before the checks below, so that a skipped renderer can queue again.
    slot->queued = false;
    // A scene texture dropped while queued leaves nothing to work on.
    if (!slot->tex || !slot->plan.post) continue;
    BatchTile t;
    t.index = int32_t(queued.size());
    t.w = RoundUp(slot->plan.lw[0], 32);
    t.h = RoundUp(slot->plan.lh[0], 32);
    tiles.push_back(t);
    queued.push_back({r, slot});
  }
  const BatchPacking pack = PackBatchTiles(tiles);
  if (pack.placed == 0) return;

  int32_t w = s.atlas.w, h = s.atlas.h;
  if (NextAtlasSize(w, h, s.atlasShrink, RoundUp(pack.usedW, 64), RoundUp(pack.usedH, 64))) {
    // The old textures have the old size and must go before MakeAtlasTextures builds the new ones.
    FreeBatchAtlas(s.atlas);
    s.atlas.w = w;
    s.atlas.h = h;
  }

  std::vector<RunTile> placed;
  // Packing sorted the tiles, so the index leads back to the slot; placed[i] and tiles[i] then
  // describe the same renderer.
  for (int32_t i = 0; i < pack.placed; ++i) placed.push_back(queued[size_t(tiles[size_t(i)].index)]);
  const RunNeeds needs = NeedsOf(placed);
  MakeAtlasTextures(s.atlas, needs);
  for (int32_t i = 0; i < pack.placed; ++i) {
    BatchSlot& slot = *placed[size_t(i)].slot;
    slot.resultLayout = TileLayout(s.atlas, tiles[size_t(i)], slot.plan);
  }
  RunStages(s, placed, needs);

  for (const RunTile& t : placed) {
    BatchSlot& slot = *t.slot;
    // The result keeps its own copy of plan, region and signature, because BatchedPost overwrites
    // the slot's fields with those of the next queued frame.
    slot.resultValid = true;
    slot.resultGen = s.batchGen;
    slot.resultPlan = slot.plan;
    std::copy(slot.region, slot.region + 4, slot.resultRegion);
    slot.resultSig = slot.planSig;
  }
  ++counters.batchRuns;
  ++s.counters.batchRuns;
}

}  // namespace dvk
