/*
 * Makes and frees textures and framebuffers and clears a part of a shared target. The makers
 * change the bindings: MakeTex ends with no texture bound on the active unit, while MakeFbo leaves
 * its framebuffer bound for the caller.
 */
#include "render/GlObjects.h"

#include <GL/glcorearb.h>

namespace dvk {

uint32_t MakeTex(int32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                 uint32_t type, const void* pixels, int32_t filter, int32_t wrap) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // With level 0 as the only level the texture is complete even under a mipmap filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

uint32_t MakeFbo(uint32_t texture) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  return fbo;
}

void FreeTexFbo(uint32_t& tex, uint32_t& fbo) {
  // The framebuffer goes first, because an attached texture's storage can outlive its deletion
  // until it is detached.
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (tex) glDeleteTextures(1, &tex);
  tex = fbo = 0;
}

void FreeTexFbos(uint32_t* tex, uint32_t* fbo, int n) {
  for (int i = 0; i < n; ++i) FreeTexFbo(tex[i], fbo[i]);
}

void ClearViewport(const int32_t vp[4]) {
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // glClear ignores the viewport but obeys the scissor box, so the box limits the clear.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp[0], vp[1], vp[2], vp[3]);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(box[0], box[1], box[2], box[3]);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace dvk
