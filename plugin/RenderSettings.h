// The settings of one frame: parameter values, clocks, the drawable mesh and
// the host picture become a complete RenderParams (object transform and fit,
// camera and lens shift, motion, environment, lights, material layers, bevel,
// post effects, background, the region the object can touch and the hash).
#pragma once
#include <cstdint>

#include "render/PostPlan.h"
#include "render/RenderTypes.h"

namespace dvk {

// How far the stars of each glint style reach, relative to the base length
// (the post-effect chain draws them with the same factors).
extern const float kGlintLenMul[kGlintStyleCount];

// Glints count as on above this strength: it decides both the star length and
// the room the region keeps for the stars.
constexpr float kGlintOnLevel = 0.001f;
// Bloom, edge glow or shadow amount above which the bloom levels show.
constexpr float kPostOnLevel = 0.001f;

// Everything besides the parameter values a frame's settings are made from.
struct FrameInputs {
  double motionPhase = 0;  // motion cycles since the last Restart
  double animTime = 0;     // animation clock, seconds
  bool sourceEdition = false;
  int32_t viewportW = 0;  // pixels
  int32_t viewportH = 0;
};

// Fills out from params (kNumParams values). The record is reset first and
// every field set; hostTime stays for the caller. Same inputs, same record.
void ComputeRenderParams(const float* params, const FrameInputs& frame, const MeshInfo& mesh,
                         const HostInput& input, RenderParams& out);

}  // namespace dvk
