// The multisample scene target of a context and its single-sample resolve
// texture. Grow-only; freed with the context's shared record.
#pragma once
#include <cstdint>

namespace dvk {

struct Targets {
  int32_t w = 0, h = 0;  // allocated size, multiples of 64
  uint32_t msFbo = 0;
  uint32_t msColor = 0;  // multisample RGBA16F renderbuffer
  uint32_t msDepth = 0;  // multisample DEPTH_COMPONENT24 renderbuffer
  uint32_t resolveFbo = 0;
  uint32_t resolveTex = 0;  // RGBA16F, linear, clamp to edge
  int32_t samples = 4;
};

// Deletes the five GL objects, zeroes the record and resets samples to 4.
void DestroyTargets(Targets& targets);

}  // namespace dvk
