/*
 * Bevel profiles, hashes, value noise, a cell pattern and specular terms are computed here in
 * single-precision floats. RoundH and RoundSlope supply the arcs from which ProfileHeight and
 * ProfileSlope build their curves. Hash13 feeds the lattice corners of VNoise, which Fbm sums in
 * octaves, while Voronoi places its points with Hash33 and names its cells with Hash13. The
 * functions keep no state, so they can be called in any order.
 */
#include "tests/render/ShadingReference.h"

#include <algorithm>
#include <cmath>

namespace dvk::ref {

namespace {

constexpr float kPi = 3.14159265358979f;

float Fract(float x) { return x - std::floor(x); }
float Sat(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The length is not guarded: a zero vector divides by 0, so GgxSpec needs V and L that do not
// cancel out.
V3 Norm(V3 a) {
  const float l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

}  // namespace

// This is the derivative of RoundH, (1 - t) / sqrt(t * (2 - t)), written with u = 1 - t. It is
// infinite at t = 0, so t stops at 0.003, which limits the slope to about 12.9.
float RoundSlope(float t) {
  const float u = 1.0f - std::clamp(t, 0.003f, 1.0f);
  return u / std::sqrt(std::max(1e-5f, 1.0f - u * u));
}

float RoundH(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return std::sqrt(std::max(0.0f, t * (2.0f - t)));
}

// Each case is the derivative of the same id in ProfileHeight, capped where the arcs turn steep.
// For id 3, 0.5 * RoundH(2 * t) gives RoundSlope(2 * t). A changed height curve needs its slope
// changed too.
float ProfileSlope(int id, float t) {
  if (t >= 1.0f) return 0.0f;
  switch (id) {
    case 1:
      return 1.0f;
    case 2:
      return std::min(3.0f, 0.45f * RoundSlope(t));
    case 3:
      return std::min(6.0f, t < 0.5f ? RoundSlope(2 * t) : 0.6f * RoundSlope(2 * t - 1));
    case 4:
      if (t < 0.45f) return std::min(8.0f, RoundSlope(t / 0.45f));
      if (t < 0.62f) return -1.2f;
      if (t < 0.8f) return 1.2f;
      return 0.0f;
    default:
      return std::min(6.0f, RoundSlope(t));
  }
}

float ProfileHeight(int id, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (id) {
    case 1:
      return t;
    case 2:
      return 0.45f * RoundH(t);
    case 3:
      return t < 0.5f ? 0.5f * RoundH(2 * t) : 0.5f + 0.3f * RoundH(2 * t - 1);
    case 4:
      if (t < 0.45f) return 0.45f * RoundH(t / 0.45f);
      // The pieces of id 4 meet: 0.45 falls by 1.2 * 0.17 to 0.246 at t = 0.62, then rises by 1.2
      // * 0.18 to 0.462 at t = 0.8.
      if (t < 0.62f) return 0.45f - 1.2f * (t - 0.45f);
      if (t < 0.8f) return 0.246f + 1.2f * (t - 0.62f);
      return 0.462f;
    default:
      return RoundH(t);
  }
}

V3 Hash33(V3 p) {
  p = {Fract(p.x * 443.897f), Fract(p.y * 441.423f), Fract(p.z * 437.195f)};
  const float d = Dot(p, {p.y + 19.19f, p.x + 19.19f, p.z + 19.19f});
  p = {p.x + d, p.y + d, p.z + d};
  return {Fract((p.x + p.y) * p.z), Fract((p.x + p.x) * p.y), Fract((p.y + p.x) * p.x)};
}

float Hash13(V3 p) {
  p = {Fract(p.x * 0.1031f), Fract(p.y * 0.1031f), Fract(p.z * 0.1031f)};
  const float d = Dot(p, {p.z + 31.32f, p.y + 31.32f, p.x + 31.32f});
  p = {p.x + d, p.y + d, p.z + d};
  return Fract((p.x + p.y) * p.z);
}

float VNoise(V3 p) {
  const V3 i = {std::floor(p.x), std::floor(p.y), std::floor(p.z)};
  const V3 f = {p.x - i.x, p.y - i.y, p.z - i.z};
  // These smoothstep weights have zero slope at 0 and 1, so the noise shows no creases where
  // lattice cells meet.
  const V3 u = {f.x * f.x * (3 - 2 * f.x), f.y * f.y * (3 - 2 * f.y), f.z * f.z * (3 - 2 * f.z)};
  auto h = [&](float x, float y, float z) { return Hash13(Add(i, {x, y, z})); };
  const float lo = Mix(Mix(h(0, 0, 0), h(1, 0, 0), u.x), Mix(h(0, 1, 0), h(1, 1, 0), u.x), u.y);
  const float hi = Mix(Mix(h(0, 0, 1), h(1, 0, 1), u.x), Mix(h(0, 1, 1), h(1, 1, 1), u.x), u.y);
  return Mix(lo, hi, u.z);
}

// The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, which bounds the sum.
float Fbm(V3 p) {
  float s = 0, a = 0.5f;
  for (int i = 0; i < 4; ++i) {
    s += a * VNoise(p);
    p = {2.03f * p.x + 1.7f, 2.03f * p.y + 9.2f, 2.03f * p.z + 3.1f};
    a *= 0.5f;
  }
  return s;
}

V3 Voronoi(float x, float y) {
  const float nx = std::floor(x), ny = std::floor(y);
  const float fx = x - nx, fy = y - ny;
  float md = 8, mrx = 0, mry = 0, mgx = 0, mgy = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const V3 h = Hash33({nx + i, ny + j, 7});
      const float rx = i + h.x - fx, ry = j + h.y - fy;
      const float d = rx * rx + ry * ry;
      if (d < md) {
        md = d;
        mrx = rx;
        mry = ry;
        mgx = float(i);
        mgy = float(j);
      }
    }
  const float id = Hash13({nx + mgx, ny + mgy, 3});
  float ed = 8;
  // The second search is centred on the cell of the nearest point, not on the cell of the sample,
  // and reaches two cells out for the neighbours that bound it.
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      const float gx = mgx + i, gy = mgy + j;
      const V3 h = Hash33({nx + gx, ny + gy, 7});
      const float rx = gx + h.x - fx, ry = gy + h.y - fy;
      const float dx = mrx - rx, dy = mry - ry;
      // Skips the nearest point itself, for which l would be 0.
      if (dx * dx + dy * dy > 1e-5f) {
        const float l = std::sqrt((rx - mrx) * (rx - mrx) + (ry - mry) * (ry - mry));
        // Distance to the bisector of the two points: with the nearest at (0.1, 0) and another at
        // (0.5, 0), 0.5 * 0.6 * 0.4 / 0.4 = 0.3.
        ed = std::min(ed, 0.5f * (mrx + rx) * (rx - mrx) / l + 0.5f * (mry + ry) * (ry - mry) / l);
      }
    }
  return {std::sqrt(md), ed, id};
}

void EnvBrdf(float rough, float NoV, float& a, float& b) {
  const float r[4] = {rough * -1.0f + 1.0f, rough * -0.0275f + 0.0425f, rough * -0.572f + 1.04f,
                      rough * 0.022f - 0.04f};
  const float t = std::min(r[0] * r[0], std::exp2(-9.28f * NoV)) * r[0] + r[1];
  // At rough = 1, r[0] is 0 and t is 0.015, so a = 0.4524 and b = -0.0024: b can fall slightly
  // below 0.
  a = -1.04f * t + r[2];
  b = 1.04f * t + r[3];
}

float GgxSpec(V3 N, V3 V, V3 L, float rough) {
  const float NoL = Sat(Dot(N, L));
  if (NoL <= 0) return 0;
  const V3 H = Norm(Add(V, L));
  const float NoH = Sat(Dot(N, H));
  const float NoV = std::max(1e-3f, Dot(N, V));
  // Roughness below 0.06 counts as 0.06. With a2 = 0 and NoH = 1, q would be 0 and D would be 0 /
  // 0.
  const float a = std::max(0.0036f, rough * rough);
  const float a2 = a * a;
  const float q = NoH * NoH * (a2 - 1) + 1;
  const float D = a2 / (kPi * q * q);
  const float k = a * 0.5f;
  const float G = NoL / (NoL * (1 - k) + k) * NoV / (NoV * (1 - k) + k);
  // The NoL of the usual 4 * NoL * NoV divisor is left out, so the result already includes the
  // cosine of the light. No Fresnel term is applied.
  return D * G / std::max(1e-4f, 4 * NoV);
}

}  // namespace dvk::ref
