// The pieces of a frame that are plain arithmetic: render size, frame key and
// the region crop of the projection. Renderer::Render uses them; tests and
// tools may too.
#pragma once
#include <cstdint>

#include "render/Targets.h"

namespace dvk {

// Largest render size (longer side) by quality 0..3.
constexpr int32_t kQualityCaps[4] = {1280, 1920, 2560, 3840};
constexpr int32_t kMinRenderSide = 16;

struct RenderSize {
  float lo[2] = {0, 0}, hi[2] = {1, 1};  // the region, clamped to the output
  float pw = 1, ph = 1;                  // the region in output pixels
  int32_t rw = kMinRenderSide, rh = kMinRenderSide;  // the render size
};

// The render size of a region (x0, y0, x1, y1 in output uv) on a viewport of
// vw x vh pixels. A region under 0.001 of the output on an axis is the whole output.
RenderSize ComputeRenderSize(const float region[4], int32_t vw, int32_t vh, int32_t quality);

// The bloom's reach (BloomReachPx) in output pixels, for a region whose longer
// side is regionPx output pixels without it. Beyond the quality's cap the region
// is rendered smaller, and every render pixel covers more of the output: the
// reach r is then solved from r = R * (regionPx + 2 r) / cap; kNoRegionLimit
// when the bloom would outgrow any region.
constexpr float kNoRegionLimit = 1e9f;
float BloomReachOnScreen(float bloomSize, float regionPx, int32_t quality);

// The key of the picture a frame would draw; never 0.
uint64_t FrameKey(int32_t envUsed, int32_t rw, int32_t rh, uint64_t paramsHash,
                  uint64_t meshHash);

// viewProj (column-major) changed so that the region lo..hi of the output
// fills the render target.
void CropViewProj(const float viewProj[16], const float lo[2], const float hi[2], float out[16]);

// Makes the scene targets at least rw x rh (grown in steps of 64). False after
// logging "render targets %dx%d incomplete".
bool EnsureTargets(Targets& targets, int32_t rw, int32_t rh);

}  // namespace dvk
