// The composite pass: one rendered frame's HDR scene plus the post effects,
// tone-mapped into premultiplied 8-bit colour in the bound target.
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

struct SharedGL;

// Where the frame's pictures lie.
struct CompositeInput {
  uint32_t sceneTex = 0;               // resolved scene (or a batch slot's texture)
  int32_t sceneW = 0, sceneH = 0;      // its texture size
  int32_t rw = 0, rh = 0;              // used corner: the render size
  PostPlan plan;                       // plan.post false: no effects
  PostLayout layout;                   // the effect buffers of the plan
  float postXf[4] = {1, 1, 0, 0};      // region uv to post uv (batches map into their tile)
  int32_t bloomMode = 0;               // 0 none, 1 summed level 0, 2 summed here
  float rect[4] = {0, 0, 1, 1};        // drawn rectangle in viewport uv, also the region
};

// Draws the composite over in.rect of the bound framebuffer and viewport with
// SharedGL::emptyVao; leaves the composite program and units 0..8 bound.
void DrawComposite(SharedGL& shared, const RenderParams& params, const CompositeInput& in);

}  // namespace dvk
