/*
 * Builds a RenderParams for a mesh from a few preview settings. MakePreviewParams centres, scales
 * and turns the mesh in front of a fixed camera, sets lights, materials and effects, and ends with
 * FinishPreviewParams. That step projects the mesh's box through the stored matrices, widens it
 * for glow, shadow and bloom, and stores the region and the hash. It reads fields set earlier, so
 * it has to run last. Matrices are column-major and act on column vectors.
 */
#include "render/RenderFramePreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/RenderFrame.h"

namespace dvk {

namespace {

struct M4 {
  float m[16];  // column-major
};

M4 Identity() {
  M4 r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

// The product applies b first and then a.
M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

M4 Translate(float x, float y, float z) {
  M4 r = Identity();
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

M4 Scale(float s) {
  M4 r = Identity();
  r.m[0] = r.m[5] = r.m[10] = s;
  return r;
}

M4 RotX(float a) {
  M4 r = Identity();
  r.m[5] = std::cos(a);
  r.m[6] = std::sin(a);
  r.m[9] = -std::sin(a);
  r.m[10] = std::cos(a);
  return r;
}

M4 RotY(float a) {
  M4 r = Identity();
  r.m[0] = std::cos(a);
  r.m[2] = -std::sin(a);
  r.m[8] = std::sin(a);
  r.m[10] = std::cos(a);
  return r;
}

void Upper3(const M4& a, float scale, float out[9]) {
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) out[c * 3 + row] = a.m[c * 4 + row] * scale;
}

void Normalize3(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= l > 0 ? l : 1.0f;
}

void Set3(float* d, float a, float b, float c) {
  d[0] = a;
  d[1] = b;
  d[2] = c;
}

}  // namespace

LayerMat MakeLayer(float r, float g, float b, float metal, float rough) {
  LayerMat l;
  // LayerMat has no member defaults, so every value not set below must be cleared here.
  std::memset(&l, 0, sizeof(l));
  Set3(l.albedo, r, g, b);
  l.matA[0] = metal;
  l.matA[1] = rough;
  l.matB[1] = 1.0f;  // pattern scale
  l.matE[3] = 1.5f;
  return l;
}

void MakePreviewParams(const MeshInfo& info, int32_t vw, int32_t vh, const PreviewSetup& setup,
                       const LayerMat& layer, RenderParams& p) {
  p = RenderParams();
  const float A = float(vw) / float(std::max(vh, 1));
  const float w = std::max(info.boundsMax[0] - info.boundsMin[0], 1e-4f);
  const float h = std::max(info.boundsMax[1] - info.boundsMin[1], 1e-4f);
  const float cx = 0.5f * (info.boundsMin[0] + info.boundsMax[0]);
  const float cy = 0.5f * (info.boundsMin[1] + info.boundsMax[1]);
  p.objScale = h;
  p.depth = std::max(0.8f * setup.thickness, 0.002f) * h;
  // At z = 0 one world unit is the output height, so the mesh takes at most 0.8 of the width and
  // 0.62 of the height. With A = 2, w = 4 and h = 1 the limits are 0.4 and 0.62, and fit is 0.4.
  const float fit = std::min(0.8f * A / w, 0.62f / h);
  const M4 rot = Mul(RotY(setup.turnY), RotX(setup.turnX));
  // Read from the right: the bounds centre and the middle of the depth (-depth..0) move to the
  // origin first, so the mesh scales and turns about its own middle.
  const M4 model = Mul(Mul(rot, Scale(fit)), Translate(-cx, -cy, p.depth * 0.5f));
  std::memcpy(p.model, model.m, sizeof(p.model));
  Upper3(rot, 1.0f, p.objToWorldDir);
  // For a rotation with uniform scale, the inverse transpose is the rotation divided by that
  // scale.
  Upper3(rot, 1.0f / fit, p.normalMat);

  const float fov = (72.0f * 0.3f + 8.0f) * 3.14159265f / 180.0f;
  const float th = std::tan(fov * 0.5f);
  // From this distance the view is 2 * D * th = 1 unit high at z = 0, which fit relies on.
  const float D = 0.5f / th;
  p.tanHalf[0] = th * A;
  p.tanHalf[1] = th;
  Set3(p.camPos, 0.0f, 0.0f, D);
  const float viewRot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(p.viewRotInv, viewRot, sizeof(viewRot));
  const float nearZ = std::max(0.02f * D, 0.005f), farZ = 30.0f * D + 10.0f;
  M4 proj{};
  proj.m[0] = 1.0f / p.tanHalf[0];
  proj.m[5] = 1.0f / p.tanHalf[1];
  proj.m[10] = (farZ + nearZ) / (nearZ - farZ);
  proj.m[11] = -1.0f;
  proj.m[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
  const M4 vp = Mul(proj, Translate(0.0f, 0.0f, -D));
  std::memcpy(p.viewProj, vp.m, sizeof(p.viewProj));

  p.envIndex = setup.envIndex;
  p.envIntensity = setup.envIntensity;
  // keyAngle counts full turns: 0.15 becomes 54 degrees.
  const float a = 2.0f * 3.14159265f * setup.keyAngle;
  Set3(p.keyDir, -0.75f * std::cos(a), 0.75f * std::sin(a) + 0.25f, 0.65f);
  Normalize3(p.keyDir);
  const float k = 4.0f * setup.keyLight, r = 5.0f * setup.rimLight;
  Set3(p.keyColor, k, k, k);
  Set3(p.rimDir, 0.6f * std::cos(a), 0.55f, -0.8f);
  Normalize3(p.rimDir);
  Set3(p.rimColor, r, r, r);
  Set3(p.sweepN, 0.0f, 0.0f, 0.0f);
  std::memset(p.shine, 0, sizeof(p.shine));
  for (LayerMat& l : p.layers) l = layer;

  // An unknown stroke width falls back to 5% of the mesh height.
  p.bevelW = (info.strokeHalfWidth > 0 ? info.strokeHalfWidth : 0.05f * h) * setup.bevel;
  p.bevelProfile = setup.bevelProfile;
  p.cullBack = !info.isModel;
  const float fx = model.m[0] * cx + model.m[4] * cy + model.m[12];
  const float fy = model.m[1] * cx + model.m[5] * cy + model.m[13];
  const float fz = model.m[2] * cx + model.m[6] * cy + model.m[14];
  const float dist = std::sqrt(fx * fx + fy * fy + (D - fz) * (D - fz));
  Set3(p.liftAxis, cx, cy, info.isModel ? 0.0f : fit / std::max(dist, 0.001f));
  p.bloomAmt = setup.bloom;
  p.bloomThreshold = 2.0f;
  p.glowAmt = setup.glow;
  p.glintAmt = setup.glints;
  p.bgMode = setup.bgMode;
  p.quality = setup.quality;
  FinishPreviewParams(info, vw, vh, p);
}

void FinishPreviewParams(const MeshInfo& info, int32_t vw, int32_t vh, RenderParams& p) {
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  bool whole = false;
  const float rise = p.bevelW;
  for (int i = 0; i < 8; ++i) {
    const float x = (i & 1) ? info.boundsMax[0] : info.boundsMin[0];
    const float y = (i & 2) ? info.boundsMax[1] : info.boundsMin[1];
    // The bits of i pick one of the eight box corners. The bevel extends the depth range by rise
    // at both ends.
    const float z = (i & 4) ? rise : -(p.depth + rise);
    float clip[4];
    for (int row = 0; row < 4; ++row) {
      float world[4];
      for (int r = 0; r < 4; ++r)
        world[r] = p.model[r] * x + p.model[4 + r] * y + p.model[8 + r] * z + p.model[12 + r];
      clip[row] = p.viewProj[row] * world[0] + p.viewProj[4 + row] * world[1] +
                  p.viewProj[8 + row] * world[2] + p.viewProj[12 + row] * world[3];
    }
    // A corner at or behind the camera has no usable projection, so the region becomes the whole
    // output.
    if (clip[3] <= 1e-4f) {
      whole = true;
      break;
    }
    for (int a = 0; a < 2; ++a) {
      const float uv = (clip[a] / clip[3] + 1.0f) * 0.5f;
      lo[a] = std::min(lo[a], uv);
      hi[a] = std::max(hi[a], uv);
    }
  }
  const float A = float(vw) / float(std::max(vh, 1));
  // The plug-in's margin: room for the glow and shadow, and the bloom's reach.
  float m = 0.04f * p.shadowAmt + 0.06f * p.glowAmt + 0.05f;
  if (!whole && (p.bloomAmt > 0.001f || p.glowAmt > 0.001f || p.shadowAmt > 0.001f)) {
    const float vhf = float(std::max(vh, 1));
    // Width in uv times A is in output heights, like the height itself. A box of 0.5 x 0.5 on 1920
    // x 1080 with m = 0.05 gives 960 pixels plus 108 of margin, 1068 in all.
    const float longer = std::max((hi[0] - lo[0]) * A, hi[1] - lo[1]) * vhf + 2.0f * m * vhf;
    // The reach is in pixels, m in output heights. kNoRegionLimit makes m so large that the clamps
    // below yield the whole output.
    m += BloomReachOnScreen(p.bloomSize, longer, p.quality) / vhf;
  }
  if (whole) {
    p.region[0] = p.region[1] = 0.0f;
    p.region[2] = p.region[3] = 1.0f;
  } else {
    // One unit of uv spans A output heights across, so the margin is divided by A on x only.
    p.region[0] = std::clamp(lo[0] - m / A, 0.0f, 1.0f);
    p.region[1] = std::clamp(lo[1] - m, 0.0f, 1.0f);
    p.region[2] = std::clamp(hi[0] + m / A, 0.0f, 1.0f);
    p.region[3] = std::clamp(hi[1] + m, 0.0f, 1.0f);
  }
  p.paramsHash = 0;
  p.paramsHash = HashRenderParams(p, vw, vh);
}

}  // namespace dvk
