// The material table and the resolution of one material layer: a material row,
// the layer's colour parameter and the style's tint become one LayerMat.
#pragma once
#include <cstdint>

#include "plugin/OptionLists.h"
#include "render/RenderTypes.h"

namespace dvk {

// A complete set of layered-material values for the mesh shader. Colours are
// linear RGB.
struct MaterialEntry {
  const char* name;
  float color[3];
  float metallic;
  float roughness;
  float clearcoat;
  float iridescence;
  int32_t pattern;  // pattern id of the mesh shader, 0 none
  float patternScale;
  float detail;
  float transmission;
  float emissive[3];
  int32_t useOriginal;  // 1: the layer takes the colours of the picture
  float secondary[3];   // the pattern's second colour
  float anisotropy;
  int32_t tintMode;  // 0 user's hue at the material's brightness, 1 user's colour, 2 as emission
  float tint[3];     // tint modes 1 and 2 when neither user nor style gives a colour
  float dispersion;
  float thinFilm;
  float flakes;
  float ior;  // 0 means 1.5
};

// Rows in the order of the material option lists (after their fixed entries).
extern const MaterialEntry kMaterials[kNumMaterials];

// Pattern ids that move by themselves.
constexpr int32_t kPatternLiquidMetal = 11;
constexpr int32_t kPatternLava = 14;

// Resolves material row (clamped to the table) under the layer's colour
// parameter `color` (0..1, not linearised) and the style's tint (linear) into
// out. Reads Roughness, Texture Scale and Detail from params. Sets the two
// flags only to true: usesInputColour when the layer shows the picture's
// colours, animated when its pattern moves.
void ResolveLayer(const float* params, int32_t row, const float color[3], const float styleTint[3],
                  LayerMat& out, bool& usesInputColour, bool& animated);

}  // namespace dvk
