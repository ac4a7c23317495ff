// The finished output picture of a still frame. A frame shown from the render
// cache repeats the same output pass; over the environment that pass is a
// full-screen shading job, so its result is kept and copied while nothing it
// reads has changed.
#pragma once
#include <cstdint>

namespace dvk {

// Everything the output pass reads, except the host input picture (a frame
// whose background samples it never uses this cache). Compared bytewise, so
// every member is 4 bytes wide and the record has no padding.
struct OutputInputs {
  uint32_t cacheGen[2] = {};  // generation of the shown render-cache picture
  uint32_t cacheTex = 0;
  int32_t cacheW = 0, cacheH = 0, cacheAllocW = 0, cacheAllocH = 0;
  float cacheRect[4] = {};
  int32_t bgMode = 0;  // after the no-input fallback
  int32_t viewport[4] = {};
  uint32_t envTex = 0;
  int32_t envIndex = 0;
  float envMaxLod = 0, envRot = 0, envIntensity = 0;
  float envTint[3] = {};
  float viewRotInv[9] = {};
  float tanHalf[2] = {};
  float lensShift[2] = {};
};

// The picture is drawn at the viewport's own place (rasterisation depends on
// it), so it is as large as the viewport's far corner.
struct OutputCache {
  uint32_t tex = 0, fbo = 0;  // RGBA8, exactly w x h
  int32_t w = 0, h = 0;
  bool valid = false;
  OutputInputs inputs;
};

static_assert(sizeof(OutputInputs) == 37 * 4, "OutputInputs must have no padding");

bool SameOutputInputs(const OutputInputs& a, const OutputInputs& b);

// True when a copy of an RGBA8 picture into the framebuffer gives the bytes the
// output pass would write: a framebuffer object whose first draw buffer is a
// single-sample, linear, 8-bit unsigned normalized RGBA colour buffer.
// Leaves framebuffer bound.
bool FramebufferTakesOutputCopy(uint32_t framebuffer);

// Makes the picture w x h (its contents undefined and the cache invalid after
// a reallocation); false when its framebuffer is incomplete.
bool EnsureOutputCache(OutputCache& c, int32_t w, int32_t h);
void FreeOutputCache(OutputCache& c);

// Copies the viewport's part of the kept picture to the same place in the framebuffer.
void CopyOutputCache(const OutputCache& c, uint32_t framebuffer, const int32_t viewport[4]);

}  // namespace dvk
