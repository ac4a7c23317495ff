// The GPU side of the environments: prefiltered textures, the generator and
// filter passes, HDR uploads, and the per-frame choice on a context's record.
#pragma once
#include <cstdint>

#include "render/Environment.h"

namespace dvk {

struct SharedGL;

// An RGBA16F texture with levels 0..levels-1, level i sized
// max(1, width >> i) x max(1, height >> i); trilinear, repeating across,
// clamped at the poles. Left unbound.
uint32_t MakeEnvDst(int width, int height, int levels);

// Draws one level of dst with the filter program: level 0 copies the source,
// higher levels blur it for roughness level / (levels - 1). Uses fbo (bound
// here); unbinds texture and framebuffer afterwards.
void FilterEnvLevel(SharedGL& shared, uint32_t src, int srcWidth, uint32_t dst, int dstWidth,
                    int dstHeight, int level, int levels, uint32_t fbo);

// Uploads a half-float RGBA picture (bottom row first) with its full mip chain.
uint32_t UploadEnvSource(int width, int height, const uint16_t* pixels);

// Draws procedural environment index (0..10) and prefilters all its levels.
uint32_t MakeBuiltinEnv(SharedGL& shared, int index);
// The same for any row, e.g. one made up by a test or a tool.
uint32_t MakeEnvFromEntry(SharedGL& shared, const EnvEntry& entry);

// The GL work behind SelectEnvironment on this record.
EnvOps GlEnvOps(SharedGL& shared);

// The frame's environment: texture for unit 0, its highest level and the index
// shown. May draw (a new procedural environment, one HDR filter level): it
// leaves framebuffer 0, texture unit 0 active and its own viewport behind, so
// call it before setting up the frame's passes.
EnvChoice SelectFrameEnvironment(SharedGL& shared, int envIndex);

}  // namespace dvk
