// The plain records the renderer and the plug-in exchange every frame. They
// carry no behaviour, hold no pointers and are copied by value.
#pragma once
#include <cstdint>
#include <type_traits>

namespace dvk {

// The host's input picture of one frame. Without an input: texture 0, size
// 0 x 0, maxU = maxV = 1.
struct HostInput {
  uint32_t texture = 0;  // GL texture name; 0 = no input
  int32_t width = 0;     // picture size in pixels
  int32_t height = 0;
  float maxU = 1.0f;  // largest valid texture coordinates (picture / hardware size)
  float maxV = 1.0f;
};

// Summary of the mesh the renderer can draw.
struct MeshInfo {
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  float aspect = 1.0f;
  float strokeHalfWidth = 0.0f;  // 0 = unknown
  bool isModel = false;
  bool hasSdf = false;
  bool hasPicture = false;  // a shape that carries its own picture
  uint64_t hash = 0;
  uint64_t triangles = 0;
};

// One resolved material layer (0 face, 1 bevel, 2 side).
struct LayerMat {
  float albedo[3];  // base colour, linear
  float matA[4];    // metallic, roughness, clear coat, iridescence
  float matB[4];    // pattern id, pattern scale, detail, transmission
  float matC[4];    // emissive rgb, use-input-colour flag
  float matD[4];    // secondary colour rgb, anisotropy
  float matE[4];    // dispersion, thin film, flakes, IOR (0 means 1.5)
};

// Every setting of one frame; mat4 and mat3 are column-major. The settings hash
// is taken over the raw bytes, so the record has no implicit padding (every
// spare byte is a named pad field) and the constructor zero-fills all of it
// before it sets the member defaults.
struct RenderParams {
  float model[16];
  float viewProj[16];
  float normalMat[9];
  float objToWorldDir[9];
  float viewRotInv[9];
  float camPos[3];
  float tanHalf[2];
  float lensShift[2];
  float depth;
  float objScale;
  float time;
  int32_t envIndex;
  float envRot;
  float envIntensity;
  float envTint[3];
  float keyDir[3];
  float keyColor[3];
  float rimDir[3];
  float rimColor[3];
  float sweepN[3];
  float sweepColor[3];
  float sweepWidth;
  float shine[4];
  float shineColor[3];
  LayerMat layers[3];
  float bevelW;
  int32_t bevelProfile;
  int32_t modelOverride;
  bool cullBack;
  uint8_t pad0[3];
  float bloomAmt;
  float bloomSize;
  float bloomThreshold;
  float glintAmt;
  float glintAngle;
  int32_t glintStyle;
  float glintSize;
  float glintSoftness;
  float twinkle;
  float glintThreshold;
  float glintLength;
  float glintColor[3];
  float exposure;
  float contrast;
  float saturation;
  float glowAmt;
  float glowColor[3];
  float shadowAmt;
  float shadowOffset[2];
  float liftAxis[3];
  float raysAmt;
  float raysLength;
  float raysCenter[2];
  int32_t bgMode;  // 0 transparent, 1 host picture, 2 environment, 3 black
  int32_t quality;
  bool inputDependent;
  uint8_t pad1[3];
  int32_t useMeshPicture;
  bool animating;
  uint8_t pad2[3];
  uint64_t paramsHash;
  double hostTime;  // not part of the hash
  float region[4];  // x0, y0, x1, y1 in output uv, y up

  RenderParams();
};
static_assert(std::is_trivially_copyable<RenderParams>::value,
              "RenderParams is copied and hashed as raw bytes");
static_assert(sizeof(RenderParams) == 872, "RenderParams must have no implicit padding");

// The settings hash: Hash64 of the record with paramsHash and hostTime zero,
// XOR (viewportW * 1000003 + viewportH); never 0.
uint64_t HashRenderParams(const RenderParams& params, int32_t viewportW, int32_t viewportH);

}  // namespace dvk
