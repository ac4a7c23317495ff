/*
 * Expands the style table from a shared definition list and turns the material parameters into
 * three resolved layers. ChooseMaterials settles the style first, then a material row for face,
 * bevel and side; ResolveLayers takes those rows with the style's tints and fills the layers. It
 * then corrects layers that ask for a picture when the shape source has none.
 */
#include "plugin/Styles.h"

#include <algorithm>

#include "plugin/LookParams.h"
#include "plugin/Materials.h"
#include "plugin/ParamTable.h"
#include "plugin/Visibility.h"

namespace dvk {

#define DVK_RGB(r, g, b) {r, g, b}
#define DVK_ONE {1, 1, 1}
#define DVK_STYLE(name, ...) {name, __VA_ARGS__},
// Expands to nothing, so material rows in the shared list add no entries to the style table.
#define DVK_MATERIAL(name, ...)
const StyleEntry kStyles[kNumStyles] = {
#include "plugin/Looks.def"
};
#undef DVK_MATERIAL
#undef DVK_STYLE
#undef DVK_ONE
#undef DVK_RGB

// Face, bevel and side are settled in that order because a later layer may copy an earlier one's
// row.
MaterialChoice ChooseMaterials(const float* params) {
  MaterialChoice c;
  c.style = OptionParam(params, kParamStyle, 0, kNumStyles - 1);
  const StyleEntry& s = kStyles[c.style];

  const int32_t face = OptionParam(params, kParamFaceMaterial, 0, kNumMaterials);
  c.rows[0] = face >= 1 ? face - 1 : s.faceMat;

  const int32_t bevel = OptionParam(params, kParamBevelMaterial, 0, kNumMaterials + 1);
  if (bevel == kMatAuto) {
    // Tests the face option, not the resolved row: option 37 gives 36 and matches, while Auto
    // gives -1, so a style's own face keeps the style's bevel.
    c.rows[1] = face - 1 == kMatBlackColorEdge ? kMatNeonGlow : s.bevelMat;
  } else if (bevel == kMatSameAsFace) {
    c.rows[1] = c.rows[0];
  } else {
    c.rows[1] = bevel - 2;
  }

  const int32_t side = OptionParam(params, kParamSideMaterial, 0, kNumMaterials + 2);
  if (side == kMatAuto) {
    c.rows[2] = s.sideMat;
  } else if (side == kMatSameAsFace) {
    c.rows[2] = c.rows[0];
  } else if (side == kMatSameAsBevel) {
    c.rows[2] = c.rows[1];
  } else {
    // Three fixed entries precede the names here, so option 3 is row 0.
    c.rows[2] = side - 3;
  }
  return c;
}

LayerFlags ResolveLayers(const float* params, int32_t mode, bool meshHasPicture, LayerMat layers[3]) {
  const MaterialChoice choice = ChooseMaterials(params);
  const StyleEntry& s = kStyles[choice.style];
  const int32_t colourParams[3] = {kParamFaceColor, kParamBevelColor, kParamSideColor};
  const float* tints[3] = {s.faceTint, s.bevelTint, s.sideTint};

  LayerFlags flags;
  for (int32_t i = 0; i < 3; ++i) {
    float colour[3];
    for (int32_t k = 0; k < 3; ++k) colour[k] = UnitParam(params, colourParams[i] + k);
    ResolveLayer(params, choice.rows[i], colour, tints[i], layers[i], flags.usesInputColour,
                 flags.animated);
  }

  const bool hasPicture = mode == kSourceClip || (mode == kSourceLogo && meshHasPicture);
  if (!hasPicture) {
    // Without a picture the layer keeps its own colour, a little below white.
    flags.usesInputColour = false;
    for (int32_t i = 0; i < 3; ++i) {
      // A fourth matC component above 0.5 marks a layer that takes picture colours.
      if (layers[i].matC[3] <= 0.5f) continue;
      layers[i].matC[3] = 0;
      LinearColourParam(params, colourParams[i], layers[i].albedo);
      for (float& a : layers[i].albedo) a *= 0.9f;
    }
  }
  return flags;
}

}  // namespace dvk
