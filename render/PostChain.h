// The direct run of the post-effect chain: one frame's bloom pyramid, glint
// streaks and light rays in the context's own post textures.
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

struct SharedGL;

// How the composite reads the bloom.
enum BloomMode : int32_t {
  kBloomNone = 0,       // no post effects this frame
  kBloomSummed = 1,     // the layout's level-0 texture holds the summed bloom
  kBloomComposite = 2,  // the composite sums the levels itself
};

struct PostResult {
  PostLayout layout;  // where the frame's effect buffers lie
  int32_t bloomMode = kBloomNone;
};

// The layout of a direct run: the post textures' names and sizes, corners 0.
PostLayout DirectPostLayout(const PostTargets& targets, const PostPlan& plan);

// Runs the chain on the resolved scene (sceneW x sceneH, picture plan.rw x
// plan.rh at its corner). compositePixels: the pixels the composite will draw,
// which decides whether the bloom levels are summed here. Without plan.post
// nothing is drawn and the mode is kBloomNone. Binds SharedGL::emptyVao; leaves
// the last framebuffer, program and source textures bound.
PostResult RunPostDirect(SharedGL& shared, const RenderParams& params, const PostPlan& plan,
                         uint32_t sceneTex, int32_t sceneW, int32_t sceneH,
                         double compositePixels);

}  // namespace dvk
