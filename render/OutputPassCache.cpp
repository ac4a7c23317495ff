/*
 * Keeps a finished output picture in a texture and copies it to the target framebuffer in place of
 * drawing it again. The helpers tell whether the target takes a plain copy and whether the
 * recorded inputs still match, then size the picture or blit it. The valid flag is cleared here
 * but never set, so the code that draws the picture must set it together with the inputs.
 */
#include "render/OutputPassCache.h"

#include <GL/glcorearb.h>

#include <cstring>

namespace dvk {

// Byte equality is stricter than float equality: 0.0 and -0.0 differ, which costs one redraw,
// while a NaN with the same bits still matches.
bool SameOutputInputs(const OutputInputs& a, const OutputInputs& b) {
  return std::memcmp(&a, &b, sizeof(OutputInputs)) == 0;
}

bool FramebufferTakesOutputCopy(uint32_t framebuffer) {
  // The default framebuffer's format cannot be asked the same way; it always
  // gets the output pass.
  if (framebuffer == 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The starting values all lead to a refusal, so a query that fails and writes nothing cannot
  // pass for a match.
  GLint sampleBuffers = 1, drawBuffer = GL_NONE;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
  if (sampleBuffers != 0 || drawBuffer < GL_COLOR_ATTACHMENT0 ||
      drawBuffer > GL_COLOR_ATTACHMENT0 + 15)
    return false;
  const GLenum at = GLenum(drawBuffer);
  GLint type = GL_NONE, component = GL_NONE, encoding = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return false;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at,
                                        GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &component);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  if (component != GL_UNSIGNED_NORMALIZED || encoding != GL_LINEAR) return false;
  const GLenum sizes[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
  for (GLenum s : sizes) {
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at, s, &bits);
    // RGB10_A2 fails here with 10 red bits, and a format without alpha fails with 0 alpha bits.
    if (bits != 8) return false;
  }
  return true;
}

bool EnsureOutputCache(OutputCache& c, int32_t w, int32_t h) {
  // A hit changes no bindings, while a successful rebuild leaves the picture's own framebuffer
  // bound, so bind the target afterwards.
  if (c.fbo && c.w == w && c.h == h) return true;
  FreeOutputCache(c);
  glGenTextures(1, &c.tex);
  glBindTexture(GL_TEXTURE_2D, c.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &c.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.tex, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  c.w = w;
  c.h = h;
  // Freeing also resets the size, so the next call tries again instead of taking a broken
  // framebuffer for a hit.
  if (!ok) FreeOutputCache(c);
  return ok;
}

void FreeOutputCache(OutputCache& c) {
  if (c.fbo) glDeleteFramebuffers(1, &c.fbo);
  if (c.tex) glDeleteTextures(1, &c.tex);
  c.fbo = c.tex = 0;
  c.w = c.h = 0;
  c.valid = false;
}

void CopyOutputCache(const OutputCache& c, uint32_t framebuffer, const int32_t viewport[4]) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // The output pass clears without scissor; the copy obeys it.
  glDisable(GL_SCISSOR_TEST);
  const int32_t x0 = viewport[0], y0 = viewport[1];
  const int32_t x1 = x0 + viewport[2], y1 = y0 + viewport[3];
  glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

}  // namespace dvk
