// Style presets and the choice of the three material layers: a style names a
// material for face, bevel and side, an environment and six colour tints; the
// material parameters may override each layer.
#pragma once
#include <cstdint>

#include "plugin/OptionLists.h"
#include "render/RenderTypes.h"

namespace dvk {

struct StyleEntry {
  const char* name;
  int32_t faceMat;  // kMaterials rows
  int32_t bevelMat;
  int32_t sideMat;
  int32_t env;         // environment index 0..20
  float keyTint[3];    // multiplies the key light colour
  float rimTint[3];    // multiplies the rim light colour
  float faceTint[3];   // colour a layer takes while its colour parameter is white
  float bevelTint[3];
  float sideTint[3];
  float envTint[3];  // multiplies the environment colour
};

// Rows in the order of the Style option list.
extern const StyleEntry kStyles[kNumStyles];

// Fixed entries in front of the material names in the material option lists.
constexpr int32_t kMatAuto = 0;         // "Auto (Style)"
constexpr int32_t kMatSameAsFace = 1;   // "Same as Face" (bevel and side)
constexpr int32_t kMatSameAsBevel = 2;  // "Same as Bevel" (side)

// The material rows that pair up: a face of "Black / Color Edge" chosen by the
// user gets a "Neon Glow" bevel unless the bevel is chosen too.
constexpr int32_t kMatBlackColorEdge = 36;
constexpr int32_t kMatNeonGlow = 20;

// The style and the kMaterials rows of face, bevel and side chosen by the
// Style, Face Material, Bevel Material and Side Material parameters.
struct MaterialChoice {
  int32_t style;
  int32_t rows[3];  // 0 face, 1 bevel, 2 side
};
MaterialChoice ChooseMaterials(const float* params);

// What the resolved layers need from the rest of the frame.
struct LayerFlags {
  bool usesInputColour = false;  // a layer shows the host picture's colours
  bool animated = false;         // a layer's pattern moves
};

// Resolves the three layers of the chosen materials with the colour parameters
// and the style's tints. A layer with the picture's colours gets one only from
// the layer picture (mode 0) or from a logo file shape that carries its own
// (mode 3 with meshHasPicture); otherwise it shows 0.9 times its linearised
// colour parameter and the flag stays clear.
LayerFlags ResolveLayers(const float* params, int32_t mode, bool meshHasPicture, LayerMat layers[3]);

}  // namespace dvk
