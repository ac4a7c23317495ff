/*
 * Manages the lazily made buffers of the post effects: GrowPostTargets only settles sizes, and
 * MakePostTex creates each texture with its framebuffer when it is first asked for.
 */
#include "render/PostTargets.h"

#include <GL/glcorearb.h>

#include <algorithm>

#include "render/GlObjects.h"

namespace dvk {

namespace {
int32_t RoundUp64(int32_t v) { return (v + 63) / 64 * 64; }
}  // namespace

void FreePostTargets(PostTargets& p) {
  FreeTexFbos(p.levelTex, p.levelFbo, kPostLevels);
  FreeTexFbos(p.glintTex, p.glintFbo, 2);
  FreeTexFbo(p.halfTex, p.halfFbo);
  FreeTexFbos(p.raysTex, p.raysFbo, 2);
  p = PostTargets{};
}

void GrowPostTargets(PostTargets& p, int32_t width, int32_t height) {
  if (p.width >= width && p.height >= height && p.width > 0 && p.height > 0) return;
  // Each side keeps the larger of old and new, so alternating shapes stop regrowing: a 640x1024
  // record asked for 1000x100 becomes 1024x1024.
  const int32_t w = RoundUp64(std::max({p.width, width, 1}));
  const int32_t h = RoundUp64(std::max({p.height, height, 1}));
  FreePostTargets(p);
  p.width = w;
  p.height = h;
  p.levelW[0] = std::max(w / 2, 1);
  p.levelH[0] = std::max(h / 2, 1);
  for (int i = 0; i + 1 < 7; ++i) {
    // Odd sizes round up, so no level reaches zero: width 192 gives 96, 48, 24, 12, 6, 3, 2.
    p.levelW[i + 1] = (p.levelW[i] + 1) / 2;
    p.levelH[i + 1] = (p.levelH[i] + 1) / 2;
  }
}

uint32_t MakePostTex(uint32_t& tex, uint32_t& fbo, int32_t width, int32_t height) {
  if (fbo) return fbo;
  // With a host's unpack buffer bound the null data would read from it.
  GLint unpack = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
  if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  tex = MakeTex(GL_RGBA16F, std::max(width, 1), std::max(height, 1), GL_RGBA, GL_HALF_FLOAT,
                nullptr, GL_LINEAR, GL_CLAMP_TO_EDGE);
  if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack));
  fbo = MakeFbo(tex);
  return fbo;
}

}  // namespace dvk
