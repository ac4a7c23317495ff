// Frame settings that show a mesh without the plug-in: the plug-in's default
// framing (fit, perspective camera, key and rim light) with a chosen turn,
// bevel and materials. Used by the picture tools, benchmarks and tests.
#pragma once
#include <cstdint>

#include "render/RenderTypes.h"

namespace dvk {

struct PreviewSetup {
  float turnX = 0.0f, turnY = 0.0f;  // object rotation in radians
  float thickness = 0.25f;           // 0..1 as the Thickness setting
  float bevel = 0.6f;                // 0..1 as the Bevel setting
  int32_t bevelProfile = 0;
  int32_t envIndex = 0;
  float envIntensity = 1.0f;
  float keyLight = 0.5f, rimLight = 0.4f;  // 0..1 as the light settings
  float keyAngle = 0.15f;
  float bloom = 0.0f, glow = 0.0f, glints = 0.0f;  // effect amounts as RenderParams has them
  int32_t bgMode = 0;
  int32_t quality = 1;
};

// A layer material: linear albedo, metallic, roughness; the rest zero (IOR 1.5).
LayerMat MakeLayer(float r, float g, float b, float metal, float rough);

// Fills params for the mesh summary info on a vw x vh output (every field,
// the region and the settings hash included); all three layers get layer.
void MakePreviewParams(const MeshInfo& info, int32_t vw, int32_t vh, const PreviewSetup& setup,
                       const LayerMat& layer, RenderParams& params);

// The region and settings hash again, after the caller changed fields.
void FinishPreviewParams(const MeshInfo& info, int32_t vw, int32_t vh, RenderParams& params);

}  // namespace dvk
