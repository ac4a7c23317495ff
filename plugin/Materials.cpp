/*
 * Builds the material table from Looks.def and turns one row of it into shader values for a layer.
 * ResolveLayer first settles one linear colour and whether that colour is neutral, then lets the
 * row's mode place it in albedo or emission, and last copies the remaining fields with three
 * sliders applied. It keeps no state of its own, and it only ever raises the two flags, so the
 * caller sets their starting values.
 */
#include "plugin/Materials.h"

#include <algorithm>
#include <cmath>

#include "plugin/LookParams.h"
#include "plugin/ParamTable.h"

namespace dvk {

#define DVK_RGB(r, g, b) {r, g, b}
#define DVK_ONE {1, 1, 1}
#define DVK_ZERO {0, 0, 0}
// Expands to nothing, so only the material rows of Looks.def reach the table.
#define DVK_STYLE(name, ...)
#define DVK_MATERIAL(name, ...) {name, __VA_ARGS__},
const MaterialEntry kMaterials[kNumMaterials] = {
#include "plugin/Looks.def"
};
#undef DVK_MATERIAL
#undef DVK_STYLE
#undef DVK_ZERO
#undef DVK_ONE
#undef DVK_RGB

namespace {

// A colour parameter this close to white counts as left alone by the user.
constexpr float kWhiteLimit = 0.985f;

bool AllAbove(const float c[3], float limit) {
  return c[0] > limit && c[1] > limit && c[2] > limit;
}

float Luminance(const float c[3]) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

void Copy3(const float* from, float* to) { std::copy(from, from + 3, to); }

}  // namespace

void ResolveLayer(const float* params, int32_t row, const float color[3], const float styleTint[3],
                  LayerMat& out, bool& usesInputColour, bool& animated) {
  const MaterialEntry& m = kMaterials[std::clamp(row, 0, kNumMaterials - 1)];

  // A white colour parameter hands the layer to the style's tint.
  float colour[3];
  bool neutral = false;
  if (AllAbove(color, kWhiteLimit)) {
    Copy3(styleTint, colour);
    neutral = AllAbove(styleTint, kWhiteLimit);
  } else {
    for (int k = 0; k < 3; ++k) colour[k] = LineariseComponent(color[k]);
  }

  Copy3(m.emissive, out.matC);
  out.matC[3] = 0;
  if (m.useOriginal) {
    for (int k = 0; k < 3; ++k) out.albedo[k] = neutral ? 1.0f : colour[k];
    out.matC[3] = 1;
    usesInputColour = true;
  } else if (m.tintMode == 0) {
    if (neutral) {
      Copy3(m.color, out.albedo);
    } else {
      // The user's hue at the material's brightness.
      const float gain = Luminance(m.color) / std::max(Luminance(colour), 0.05f) * 0.95f;
      // A dark hue gets a large gain: pure blue has luminance 0.0722, so a material of luminance
      // 0.5 gives about 6.6, and the min holds blue at 1. The 0.05 floor keeps black from dividing
      // by zero.
      for (int k = 0; k < 3; ++k) out.albedo[k] = std::min(colour[k] * gain, 1.0f);
    }
  } else if (m.tintMode == 1) {
    for (int k = 0; k < 3; ++k) out.albedo[k] = neutral ? m.tint[k] : std::min(colour[k], 1.0f);
  } else {
    Copy3(m.color, out.albedo);
    for (int k = 0; k < 3; ++k) out.matC[k] = 4.0f * (neutral ? m.tint[k] : colour[k]);
  }

  const float roughness = UnitParam(params, kParamRoughness);
  out.matA[0] = m.metallic;
  // A roughness parameter of 0.5 keeps the table's value, 0 takes off 0.4 and 1 adds 0.4, before
  // the clamp.
  out.matA[1] = std::clamp((roughness - 0.5f) * 0.8f + m.roughness, 0.02f, 1.0f);
  out.matA[2] = m.clearcoat;
  out.matA[3] = m.iridescence;

  out.matB[0] = static_cast<float>(m.pattern);
  // Exponential, so 0, 0.5 and 1 give a quarter, one and four times the table's scale.
  out.matB[1] = m.patternScale * std::exp2(4.0f * UnitParam(params, kParamTextureScale) - 2.0f);
  out.matB[2] = 2.0f * UnitParam(params, kParamDetail) * m.detail;
  out.matB[3] = m.transmission;

  Copy3(m.secondary, out.matD);
  out.matD[3] = m.anisotropy;
  out.matE[0] = m.dispersion;
  out.matE[1] = m.thinFilm;
  out.matE[2] = m.flakes;
  out.matE[3] = m.ior;

  if (m.pattern == kPatternLiquidMetal || m.pattern == kPatternLava) animated = true;
}

}  // namespace dvk
