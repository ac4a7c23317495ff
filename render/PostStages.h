// The stages of the post-effect chain. They see only a PostLayout, so the same
// functions serve a frame's own buffers and a tile of a shared atlas.
//
// Every stage expects the caller to have bound the destination framebuffer and
// SharedGL::emptyVao. It sets the viewport to the destination tile, uses its
// program, binds its source on texture unit 0 and draws one full-screen
// triangle, which the viewport clips to the tile. Every sample is clamped to the
// source tile, so neighbouring tiles never bleed into each other.
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderTypes.h"

namespace dvk {

struct SharedGL;

// One down-sample level into level i's tile. Level 0 reads the scene texture
// (sceneW x sceneH, picture rw x rh at its corner) and keeps only what is
// brighter than bloomThreshold (colour only: alpha carries the blurred
// coverage); deeper levels read the level above.
void StageDown(SharedGL& shared, const RenderParams& params, const PostPlan& plan,
               const PostLayout& layout, int level, uint32_t sceneTex, int32_t sceneW,
               int32_t sceneH);

// Point-like highlights of level glintLevel into glint buffer 0's tile.
void StageGlintSrc(SharedGL& shared, const RenderParams& params, const PostPlan& plan,
                   const PostLayout& layout);

// Reduction step >= 1: glint buffer (step AND 1) gets a 2 x 2 reduction of the
// other glint buffer, at level glintLevel + step.
void StageBox(SharedGL& shared, const PostPlan& plan, const PostLayout& layout, int step);

// Star streaks of the reduced glint sources into the streak buffer's tile
// (level-1 size whatever the streak level).
void StageStreak(SharedGL& shared, const RenderParams& params, const PostPlan& plan,
                 const PostLayout& layout);

// Light rays into the bound ray buffer's tile: pass -1 takes the bright parts of
// the scene; passes 0, 1, 2 blur ray buffer (pass AND 1) toward the ray centre
// with growing steps.
void StageRays(SharedGL& shared, const RenderParams& params, const PostPlan& plan,
               const PostLayout& layout, int pass, uint32_t sceneTex, int32_t sceneW,
               int32_t sceneH);

// Sums the bloom levels of a direct run into glint buffer 1 (made here when
// missing) and makes it the layout's level-0 texture. Binds its own
// framebuffer; uses texture units 0..5.
void StageSum(SharedGL& shared, const PostPlan& plan, PostLayout& layout);

}  // namespace dvk
