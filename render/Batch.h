// Batching across the renderers of one context: each renderer's slot and the
// shared atlas its post effects run in.
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

struct BatchSlot {
  bool queued = false;  // on SharedGL::batchQueue
  RenderParams params;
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

// Deletes the atlas's textures and framebuffers and zeroes it.
void FreeBatchAtlas(BatchAtlas& atlas);

// Deletes the slot's scene texture and framebuffer, zeroes names and size and
// clears resultValid.
void FreeBatchSlotTex(BatchSlot& slot);

}  // namespace dvk
