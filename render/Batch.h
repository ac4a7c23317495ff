// Batching across the renderers of one context: each renderer's slot, the
// shared atlas its post effects run in, and the sizing and packing rules of a
// batch run. A batched renderer composites with the effects the previous run
// made from its previous frame; the run itself (Renderer::RunBatch) draws
// every stage once over all tiles.
#pragma once
#include <cstdint>
#include <vector>

#include "render/GlObjects.h"
#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

// Limits of a batch: render pixels of a candidate frame, animating renderers
// needed on the context, and the largest atlas side.
constexpr double kBatchMaxPixels = 2600000.0;
constexpr int kBatchMinActive = 3;
constexpr int32_t kBatchAtlasMax = 4096;

struct BatchSlot {
  bool queued = false;  // on SharedGL::batchQueue
  RenderParams params;  // settings of the queued frame (hostTime names its host frame)
  PostPlan plan;
  float region[4] = {0, 0, 1, 1};
  uint64_t planSig = 0;
  uint32_t tex = 0, fbo = 0;  // RGBA16F scene texture of the slot
  int32_t w = 0, h = 0;
  int32_t shrink = 0;
  int32_t resultGen = 0;
  bool resultValid = false;
  PostLayout resultLayout;
  PostPlan resultPlan;
  float resultRegion[4] = {0, 0, 1, 1};
  uint64_t resultSig = 0;
  int32_t idleFrames = 0;
  int32_t maxArea = 0;
  double maxAreaTime = -1.0;
};

// Level j is (w >> j) x (h >> j); glint buffers w x h; streak and rays w/2 x h/2.
struct BatchAtlas {
  int32_t w = 0, h = 0;  // level-0 size, multiples of 64; 0 when freed
  uint32_t levelTex[kPostLevels] = {}, levelFbo[kPostLevels] = {};
  uint32_t glintTex[2] = {}, glintFbo[2] = {};
  uint32_t halfTex = 0, halfFbo = 0;
  uint32_t raysTex[2] = {}, raysFbo[2] = {};
};

// One renderer's tile in a run: index into the run's queue, size (level 0,
// multiples of 32 so that its corner stays exact down to level 5) and corner.
struct BatchTile {
  int32_t index = 0;
  int32_t w = 0, h = 0;
  int32_t x = 0, y = 0;
};

// Result of packing: tiles[0, placed) have corners; the rest were left out.
struct BatchPacking {
  int32_t placed = 0;
  int32_t usedW = 0, usedH = 0;
};

// Deletes the atlas's textures and framebuffers and zeroes it.
void FreeBatchAtlas(BatchAtlas& atlas);

// Deletes the slot's scene texture and framebuffer, zeroes names and size and
// clears resultValid.
void FreeBatchSlotTex(BatchSlot& slot);

// Hash of the plan values that decide which post buffers and passes a frame
// needs; equal signatures can share one kind of result.
uint64_t PlanSignature(const PostPlan& plan, const RenderParams& params);

// Sorts tiles tallest first (stable) and packs them on shelves in an atlas
// whose width follows from their total area; a tile that would reach past
// kBatchAtlasMax ends the packing, it and all later tiles are left out.
BatchPacking PackBatchTiles(std::vector<BatchTile>& tiles);

// The atlas size after a run that needs needW x needH (multiples of 64): grown
// when too small, shrunk to the need only after more than 600 oversized runs
// in a row (counted in shrink). True when the atlas must be reallocated at
// the new w x h.
bool NextAtlasSize(int32_t& w, int32_t& h, int32_t& shrink, int32_t needW, int32_t needH);

// The slot texture size for a batched frame of rw x rh: kept while it holds
// the frame, grown with 1/8 headroom, shrunk only after more than 240 frames in
// a row that found it over three times too large (counted in shrink). Sizes
// are multiples of 32. True when the texture must be reallocated at w x h.
bool NextSlotSize(int32_t& w, int32_t& h, int32_t& shrink, bool haveTex, int32_t rw, int32_t rh);

// Maps the region uv of a frame (lo, hi) into the region uv of the result's
// region r (x0, y0, x1, y1): scale xy, offset zw.
void BatchPostXf(const float lo[2], const float hi[2], const float resultRegion[4],
                 float postXf[4]);

}  // namespace dvk
