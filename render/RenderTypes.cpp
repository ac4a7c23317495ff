/*
 * Sets the defaults of a frame's settings and hashes them together with the viewport size. The
 * hash covers raw bytes, so it depends on the constructor clearing the pad fields too.
 */
#include "render/RenderTypes.h"

#include <cstring>

#include "core/Hash.h"

namespace dvk {

namespace {
void Set3(float* d, float a, float b, float c) {
  d[0] = a;
  d[1] = b;
  d[2] = c;
}
}  // namespace

RenderParams::RenderParams() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  depth = 0.2f;
  objScale = 1.0f;
  envIntensity = 1.0f;
  Set3(envTint, 1, 1, 1);
  Set3(keyDir, 0, 0, 1);
  Set3(rimDir, 0, 0, -1);
  Set3(sweepN, 1, 0, 0);
  sweepWidth = 0.05f;
  shine[0] = 0.7f;
  shine[1] = 0.7f;
  shine[2] = 10.0f;
  cullBack = true;
  bloomAmt = 0.3f;
  bloomSize = 0.5f;
  bloomThreshold = 1.0f;
  glintAngle = 0.785f;
  glintSize = 0.5f;
  glintSoftness = 0.3f;
  glintThreshold = 1.6f;
  glintLength = 0.1f;
  Set3(glintColor, 1, 1, 1);
  exposure = 1.0f;
  contrast = 1.0f;
  saturation = 1.0f;
  Set3(glowColor, 1, 1, 1);
  shadowOffset[0] = 0.01f;
  shadowOffset[1] = -0.015f;
  raysLength = 0.4f;
  raysCenter[0] = 0.5f;
  raysCenter[1] = 0.5f;
  quality = 1;
  hostTime = -1.0;
  region[2] = 1.0f;
  region[3] = 1.0f;
}

uint64_t HashRenderParams(const RenderParams& params, int32_t viewportW, int32_t viewportH) {
  // The hash works on a copy, so the caller's paramsHash and hostTime stay as they are and cannot
  // influence the result.
  RenderParams copy = params;
  copy.paramsHash = 0;
  copy.hostTime = 0.0;
  uint64_t h = Hash64(&copy, sizeof(copy), kHashSeed);
  // A 1920 x 1080 viewport contributes 1920 * 1000003 + 1080 = 1920006840.
  h ^= uint64_t(int64_t(viewportW) * 1000003 + int64_t(viewportH));
  return h ? h : 1;
}

}  // namespace dvk
