/*
 * Turns the render parameters and size into the numbers the post stages run on: halved level
 * sizes, level counts, streak sampling and ray centre. It is plain arithmetic without GL calls.
 * The glint level is settled before the number of levels, because the glint source is read from
 * the pyramid.
 */
#include "render/PostPlan.h"

#include <algorithm>
#include <cmath>

namespace dvk {

// A row's index is also its name's index in kGlintStyles, and the streak stage treats index 5
// specially, so reordering rows means changing all of these. Arm entries beyond the arm count are
// not drawn.
const GlintStyle kGlintStyleTable[kGlintStyleCount] = {
    // arms, angle, len, bri, lenMul, falloff, levelBias, spectral, peaks, center, gain
    {2, {0, 90, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, 1.0f, 1.32f, 0, 0, 2, 1.3f, 1.6f},
    {2, {0, 90, 0, 0}, {1, 1, 0, 0}, {0.9f, 0.9f, 0, 0}, 1.25f, 1.3f, 1, 0, 2, 1.3f, 1.3f},
    {3, {0, 60, 120, 0}, {1, 1, 1, 0}, {0.85f, 0.85f, 0.85f, 0}, 1.0f, 2.2f, 0, 0, 1, 1.0f, 1.2f},
    {4, {0, 90, 45, 135}, {1, 1, 0.55f, 0.55f}, {1, 1, 0.75f, 0.75f}, 1.0f, 2.2f, 0, 0, 1, 1.0f,
     1.2f},
    {4, {0, 90, 45, 135}, {1, 1, 0.3f, 0.3f}, {1.2f, 1.2f, 0.8f, 0.8f}, 0.8f, 3.0f, 0, 0, 1, 1.2f,
     1.2f},
    {1, {0, 0, 0, 0}, {1, 0, 0, 0}, {1.5f, 0, 0, 0}, 3.0f, 1.1f, 0, 0, 1, 0.8f, 1.0f},
    {2, {0, 90, 0, 0}, {1, 1, 0, 0}, {1.25f, 1.25f, 0, 0}, 1.2f, 1.7f, 0, 1, 1, 1.0f, 1.2f},
};

const char* const kGlintStyles[kGlintStyleCount] = {
    "Classic Star", "Soft Cross", "Star 6", "Star 8", "Sparkle", "Anamorphic", "Spectral Star"};

const GlintStyle& GlintStyleRow(int32_t glintStyle) {
  return kGlintStyleTable[std::clamp(glintStyle, 0, kGlintStyleCount - 1)];
}

namespace {

// std::clamp would pass a NaN through, so it is turned into 0 first.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

int BaseSteps(int32_t quality) {
  if (quality <= 0) return 8;
  if (quality == 1) return 12;
  if (quality == 2) return 18;
  return 26;
}

float ArmFactor(int32_t arms) {
  if (arms <= 1) return 2.0f;
  if (arms == 2) return 1.0f;
  if (arms == 3) return 0.8f;
  return 0.7f;
}

float MaxStep(int32_t quality) {
  if (quality <= 0) return 2.0f;
  if (quality == 1) return 1.5f;
  return 1.25f;
}

// Glint source level, streak level and the sampling of the arms. The streak
// level rises from the softness start until the arm fits the sample budget; a
// coarser level halves the arm in texels, so the same samples reach as far.
void PlanGlints(PostPlan& plan, const RenderParams& p) {
  const GlintStyle& row = GlintStyleRow(p.glintStyle);
  const float soft = Clamp01(p.glintSoftness);
  const int32_t q = p.quality;

  // A height of 1080 gives log2(8) = 3 and glint level 2; 2160 gives 4 and level 3; 135 gives 0
  // and level 0.
  const long x = lroundf(log2f(float(std::max(plan.rh, 1)) / 135.0f));
  const int g = x < 4 ? int(x) - 1 : 3;
  plan.glintLevel = std::max(g, 0);
  const int highest = g > 0 ? 4 : 3;

  int base = soft > 0.66f ? 2 : soft > 0.33f ? 1 : 0;
  base = std::min(base + row.levelBias, 2);
  // Tall and 4K renders would otherwise start above the highest streak level.
  int level = std::min(base + plan.glintLevel, highest);

  const int maxSteps = std::max(int(float(BaseSteps(q)) * ArmFactor(row.arms)), 4);
  const float maxStep = MaxStep(q);
  const float armLen = fmaxf(float(plan.rh) * p.glintLength * row.lenMul, 4.0f);
  auto lenAt = [armLen](int l) { return armLen / float(1 << (l + 1)); };
  auto needFor = [maxStep](float len) { return int(std::ceil(len / maxStep)); };

  float len = lenAt(level);
  int need = needFor(len);
  bool accepted = false;
  // Example with 18 steps of at most 1.25 texels and a 270-pixel arm: at level 2 it is 33.75
  // texels long and needs 27 steps. Stretched steps reach 27 texels, which is too short, so level
  // 3 is taken with 16.875 texels in 14 steps.
  while (need > maxSteps && level < highest) {
    // An arm up to 20 % too long keeps the finer level and stretches its steps.
    if (float(maxSteps) * maxStep * 1.2f >= len) {
      need = maxSteps;
      accepted = true;
      break;
    }
    ++level;
    len = lenAt(level);
    need = needFor(len);
  }
  // At the highest level the arm is cut short instead, with steps at most 1.35 times the limit.
  if (!accepted && need > maxSteps) len = std::min(maxStep * float(maxSteps) * 1.35f, len);

  plan.streakLevel = level;
  plan.steps = std::max(std::min(need, maxSteps), 3);
  plan.stepLen = len / float(plan.steps);
}

}  // namespace

int32_t BloomLevelCount(float bloomSize) {
  return int32_t(lroundf(3.0f * Clamp01(bloomSize))) + 3;
}

float BloomReachPx(float bloomSize) { return 4.0f * float(1 << BloomLevelCount(bloomSize)); }

PostPlan MakePostPlan(const RenderParams& p, int32_t rw, int32_t rh, const float lo[2],
                      const float hi[2]) {
  PostPlan plan;
  plan.rw = rw;
  plan.rh = rh;
  plan.lw[0] = std::max((rw + 1) / 2, 1);
  plan.lh[0] = std::max((rh + 1) / 2, 1);
  for (int i = 0; i + 1 < 7; ++i) {
    plan.lw[i + 1] = (plan.lw[i] + 1) / 2;
    plan.lh[i + 1] = (plan.lh[i] + 1) / 2;
  }
  plan.bloomLevels = BloomLevelCount(p.bloomSize);

  plan.glints = p.glintAmt > 0.001f;
  plan.rays = p.raysAmt > 0.001f;
  plan.post = plan.rays || plan.glints || p.shadowAmt > 0.001f || p.bloomAmt > 0.001f ||
              p.glowAmt > 0.001f;

  if (plan.glints) PlanGlints(plan, p);
  // Three bloom levels with glint level 3 still need four levels.
  plan.levels = std::min(std::max(plan.bloomLevels, plan.glints ? plan.glintLevel + 1 : 0), 6);

  // The centre may land outside 0..1; the floor keeps an empty region from dividing by zero.
  for (int a = 0; a < 2; ++a)
    plan.raysCenter[a] = (p.raysCenter[a] - lo[a]) / std::max(hi[a] - lo[a], 1e-4f);
  return plan;
}

bool WantBloomSum(const PostPlan& plan, const RenderParams& p, double compositePixels) {
  // 1280 x 720 with 3 levels costs 921600 * 9, about 8.3 million, which stays below the limit;
  // shadows double it and tip it over.
  double cost = compositePixels * double(4 * std::min(plan.bloomLevels, 6) - 3);
  if (p.shadowAmt > 0.001f) cost *= 2.0;
  return cost > kBloomSumCostLimit;
}

}  // namespace dvk
