// The environment tables: eleven procedural environments drawn on the GPU and
// ten HDR photographs, each HDR row with the procedural row shown in its place
// until the photograph is ready (or for good when it cannot be read).
#pragma once
#include <cstdint>

namespace dvk {

// One light panel of a procedural environment. Angles in radians: azimuth 0
// is +z, growing toward +x; elevation 0 is the horizon. An unused light is zero.
struct EnvLight {
  float azimuth;
  float elevation;
  float halfWidth;
  float halfHeight;
  float color[3];  // linear RGB intensity
  float softness;  // 0..1, width of the edge fall-off
  float shape;     // 0 rectangle, 1 ellipse
  float gradient;  // 0..1, how much darker the panel's lower half is
};

constexpr int kMaxEnvLights = 12;

struct EnvEntry {
  const char* name;
  float skyTop[3];
  float skyHorizon[3];
  float ground[3];
  float horizonWidth;  // radians
  int32_t numRects;    // 0..kMaxEnvLights
  EnvLight lights[kMaxEnvLights];
};

struct HdriEntry {
  const char* name;
  const char* file;     // file name inside the hdri folder
  int32_t fallbackEnv;  // kEnvs row shown while the photograph is not ready
  float bloomScale;
};

constexpr int kBuiltinEnvCount = 11;                    // procedural: indices 0..10
constexpr int kHdriCount = 10;                   // HDR: indices 11..20
constexpr int kEnvCount = kBuiltinEnvCount + kHdriCount;  // every environment index

extern const EnvEntry kEnvs[kBuiltinEnvCount];
extern const HdriEntry kHdris[kHdriCount];

// Display name of environment index 0..20; null outside.
const char* EnvName(int index);

}  // namespace dvk
