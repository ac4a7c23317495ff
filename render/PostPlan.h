// The per-frame plan of the post-effect chain and the glint style table: which
// bloom levels a frame needs, at which level its star streaks are drawn and with
// how many samples, and whether the bloom levels are summed before the composite.
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

constexpr int kGlintStyleCount = 7;

// One glint style. Each arm is a line through the highlight drawn both ways.
struct GlintStyle {
  int32_t arms;       // 1..4
  float angle[4];     // degrees
  float len[4];       // arm length relative to the style's full length
  float bri[4];       // arm brightness
  float lenMul;       // style length factor
  float falloff;      // brightness falloff exponent along an arm
  int32_t levelBias;  // extra streak levels (softer, cheaper)
  int32_t spectral;   // 1: arms fade through the hues
  int32_t peaks;      // 0 all sources, 1 peaks only, 2 peaks plus 30 % of the rest
  float center;       // weight of the highlight itself
  float gain;
};

extern const GlintStyle kGlintStyleTable[kGlintStyleCount];
extern const char* const kGlintStyles[kGlintStyleCount];

// The row of a style index, clamped to 0..6.
const GlintStyle& GlintStyleRow(int32_t glintStyle);

// Bloom levels summed for a bloom size (0..1): 3 to 6.
int32_t BloomLevelCount(float bloomSize);

// How far past what the scene pass drew the bloom of a bloom size reaches, in
// render pixels. The down-sample and reconstruction filters of n levels carry
// nothing beyond 3.5 * 2^n pixels; 4 * 2^n leaves room for the filtering of
// the output pass.
float BloomReachPx(float bloomSize);

// The plan of one frame rendered at rw x rh (both >= 1). lo and hi are the
// clamped output region; they only place the ray centre.
PostPlan MakePostPlan(const RenderParams& params, int32_t rw, int32_t rh, const float lo[2],
                      const float hi[2]);

// Composite taps above which the bloom levels are summed in a pass of their own.
constexpr double kBloomSumCostLimit = 10200000.0;

// True when summing the bloom levels once is cheaper than letting the composite
// sum them per pixel. compositePixels: the pixel count the composite draws.
bool WantBloomSum(const PostPlan& plan, const RenderParams& params, double compositePixels);

}  // namespace dvk
