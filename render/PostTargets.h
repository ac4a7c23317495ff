// Records of the post-effect chain: the per-frame plan, where a frame's effect
// buffers lie, and the grow-only post textures a context shares.
#pragma once
#include <cstdint>

namespace dvk {

constexpr int kPostLevels = 6;  // bloom levels with textures

struct PostPlan {
  int32_t rw = 0, rh = 0;             // render size
  int32_t lw[7] = {}, lh[7] = {};     // used size of levels 0..6
  int32_t bloomLevels = 0;            // 3..6
  int32_t levels = 0;                 // down-sample levels made, 0..6
  bool post = false, glints = false, rays = false;
  int32_t streakLevel = 0;
  int32_t glintLevel = 0;
  int32_t steps = 3;       // samples per arm at full length
  float stepLen = 1.0f;    // texels of the streak level
  float raysCenter[2] = {0.5f, 0.5f};  // region uv
};

struct PostLayout {
  uint32_t levelTex[kPostLevels] = {}, levelFbo[kPostLevels] = {};
  int32_t levelW[kPostLevels] = {}, levelH[kPostLevels] = {};
  int32_t levelX[kPostLevels] = {}, levelY[kPostLevels] = {};
  uint32_t glintTex[2] = {}, glintFbo[2] = {};
  int32_t glintW = 0, glintH = 0, glintX = 0, glintY = 0;
  uint32_t halfTex = 0, halfFbo = 0;
  uint32_t raysTex[2] = {}, raysFbo[2] = {};
  int32_t halfW = 0, halfH = 0, halfX = 0, halfY = 0;
  uint8_t glintParity = 0;
};

// RGBA16F textures with a framebuffer each, made lazily.
struct PostTargets {
  int32_t width = 0, height = 0;  // multiples of 64
  int32_t levelW[7] = {}, levelH[7] = {};
  uint32_t levelTex[kPostLevels] = {}, levelFbo[kPostLevels] = {};
  uint32_t glintTex[2] = {}, glintFbo[2] = {};  // level-0 size
  uint32_t halfTex = 0, halfFbo = 0;            // streak buffer, level-1 size
  uint32_t raysTex[2] = {}, raysFbo[2] = {};    // level-1 size
};

// Deletes every texture and framebuffer and zeroes the record.
void FreePostTargets(PostTargets& post);

// Makes the targets at least width x height: a smaller record is freed and
// regrown to the larger of its old size and the request, in multiples of 64,
// with the level sizes recomputed. Textures are made later, on first use.
void GrowPostTargets(PostTargets& post, int32_t width, int32_t height);

// Returns fbo when it is already made (nothing is checked). Otherwise makes an
// RGBA16F texture (no data, linear, clamp to edge) with a framebuffer, stores
// both names and leaves the framebuffer bound.
uint32_t MakePostTex(uint32_t& tex, uint32_t& fbo, int32_t width, int32_t height);

}  // namespace dvk
