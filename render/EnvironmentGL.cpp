/*
 * Builds the environment textures on the GPU and supplies the GL calls that SelectEnvironment
 * works with. A procedural row is drawn into a temporary source texture, an HDR picture is
 * uploaded into one; both get a full mip chain, from which FilterEnvLevel renders the levels of a
 * separate destination. Procedural rows run all their levels in one call, while HDR rows get one
 * level per call through GlEnvOps. The functions change GL bindings and fixed state without
 * restoring most of it, and need the context of the SharedGL record current.
 */
#include "render/EnvironmentGL.h"

#include <GL/glcorearb.h>

#include <cmath>

#include "render/SharedGL.h"

namespace dvk {

namespace {

// Acts on the texture bound to the active unit. Repeating in s lets filtering run across the seam
// where the azimuth wraps round; the maximum level keeps sampling within the allocated levels.
void SetEnvSampling(int levels) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
}

// Counts halvings of the longer side down to 1: 512 x 256 gives 10 levels, 0 to 9.
int FullMipLevels(int width, int height) {
  int levels = 1;
  for (int s = width > height ? width : height; s > 1; s >>= 1) ++levels;
  return levels;
}

int FloorLog2(int v) {
  int l = -1;
  for (; v > 0; v >>= 1) ++l;
  return l;
}

// Texture with storage for all levels and sampling set; left bound to unit 0.
uint32_t MakeEnvTexture(int width, int height, int levels) {
  uint32_t tex = 0;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA16F, width, height);
  SetEnvSampling(levels);
  return tex;
}

// Blending, tests, culling, scissoring or a colour mask left on by earlier drawing would alter or
// cut the values written by a pass.
void PlainPassState() {
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void SetEntryUniforms(Program& p, const EnvEntry& e) {
  // All 16 elements of each array are uploaded, zeros beyond n, so no light of a previously drawn
  // entry stays in the uniforms.
  float a[16][4] = {}, b[16][4] = {}, c[16][4] = {};
  const int n = e.numRects < 0 ? 0 : (e.numRects > kMaxEnvLights ? kMaxEnvLights : e.numRects);
  for (int i = 0; i < n; ++i) {
    const EnvLight& l = e.lights[i];
    const float ai[4] = {l.azimuth, l.elevation, l.halfWidth, l.halfHeight};
    const float bi[4] = {l.color[0], l.color[1], l.color[2], l.softness};
    for (int k = 0; k < 4; ++k) {
      a[i][k] = ai[k];
      b[i][k] = bi[k];
    }
    c[i][0] = l.shape;
    c[i][1] = l.gradient;
  }
  glUniform3fv(p.U("uSkyTop"), 1, e.skyTop);
  glUniform3fv(p.U("uSkyHorizon"), 1, e.skyHorizon);
  glUniform3fv(p.U("uGround"), 1, e.ground);
  glUniform1f(p.U("uHorizonWidth"), e.horizonWidth);
  glUniform1i(p.U("uNumRects"), n);
  glUniform4fv(p.U("uRectA"), 16, &a[0][0]);
  glUniform4fv(p.U("uRectB"), 16, &b[0][0]);
  glUniform4fv(p.U("uRectC"), 16, &c[0][0]);
}

}  // namespace

uint32_t MakeEnvDst(int width, int height, int levels) {
  const uint32_t tex = MakeEnvTexture(width, height, levels);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

void FilterEnvLevel(SharedGL& s, uint32_t src, int srcWidth, uint32_t dst, int dstWidth, int dstHeight,
                    int level, int levels, uint32_t fbo) {
  // Same size rule as GL's mip levels, never below 1: a 512 x 256 texture has a 16 x 8 level 5,
  // and a height of 4 stays at 1 from level 2 on.
  const int w = dstWidth >> level > 1 ? dstWidth >> level : 1;
  const int h = dstHeight >> level > 1 ? dstHeight >> level : 1;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, level);
  glViewport(0, 0, w, h);
  PlainPassState();
  Program& p = s.envfilterProg;
  glUseProgram(p.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src);
  glUniform1i(p.U("uSrc"), 0);
  glUniform1f(p.U("uSrcSize"), static_cast<float>(srcWidth));
  // Last level of the source's full chain when the width is its longer side: 512 gives 9.
  glUniform1f(p.U("uSrcMaxLod"), static_cast<float>(FloorLog2(srcWidth)));
  // Level 2 of 6 gives 2 / 5 = 0.4 and the last level gives 1; the test on levels keeps the
  // divisor from being zero.
  glUniform1f(p.U("uRough"), level == 0 || levels < 2 ? 0.0f : float(level) / float(levels - 1));
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Detached while fbo is still bound, so the caller's framebuffer keeps no reference to dst.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++s.counters.filterPasses;
}

uint32_t UploadEnvSource(int width, int height, const uint16_t* pixels) {
  const uint32_t tex = MakeEnvTexture(width, height, FullMipLevels(width, height));
  // Read from client memory, tightly packed, whatever the host left set.
  GLint unpackBuffer = 0;
  // With an unpack buffer bound, GL would take the pixels pointer as an offset into that buffer.
  // The binding is put back after the upload; the pixel store settings below are not.
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // A half-float RGBA texel has 8 bytes, so an alignment of 4 never adds padding between rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_HALF_FLOAT, pixels);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

uint32_t MakeEnvFromEntry(SharedGL& s, const EnvEntry& entry) {
  const int w = kBuiltinEnvWidth, h = kBuiltinEnvHeight;
  const uint32_t src = MakeEnvTexture(w, h, FullMipLevels(w, h));
  // Unbound from the unit before it becomes the render target, so that the draw can't sample the
  // texture it writes.
  glBindTexture(GL_TEXTURE_2D, 0);
  uint32_t fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src, 0);
  glViewport(0, 0, w, h);
  PlainPassState();
  glUseProgram(s.envgenProg.id);
  SetEntryUniforms(s.envgenProg, entry);
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src);
  // Must follow the draw, since the chain is made from level 0; the filter passes read the lower
  // levels.
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);

  const uint32_t dst = MakeEnvDst(w, h, kBuiltinEnvLevels);
  // The first pass replaces src by dst as the attachment of fbo, so src is free to be sampled.
  for (int level = 0; level < kBuiltinEnvLevels; ++level)
    FilterEnvLevel(s, src, w, dst, w, h, level, kBuiltinEnvLevels, fbo);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &src);
  return dst;
}

uint32_t MakeBuiltinEnv(SharedGL& s, int index) {
  if (index < 0) index = 0;
  if (index >= kBuiltinEnvCount) index = kBuiltinEnvCount - 1;
  return MakeEnvFromEntry(s, kEnvs[index]);
}

// The lambdas hold s by reference, so the returned operations must not outlive the record.
EnvOps GlEnvOps(SharedGL& s) {
  EnvOps ops;
  ops.makeBuiltin = [&s](int index) { return MakeBuiltinEnv(s, index); };
  ops.startLoad = [](int row) { return StartHdriLoad(row); };
  ops.uploadSource = [](int w, int h, const uint16_t* pixels) { return UploadEnvSource(w, h, pixels); };
  ops.makeDst = [](int w, int h, int levels) { return MakeEnvDst(w, h, levels); };
  ops.filterLevel = [&s](uint32_t src, int srcWidth, uint32_t dst, int w, int h, int level, int levels) {
    // HDR levels are filtered in separate calls, so each one makes and deletes its own framebuffer
    // instead of keeping one between frames.
    uint32_t fbo = 0;
    glGenFramebuffers(1, &fbo);
    FilterEnvLevel(s, src, srcWidth, dst, w, h, level, levels, fbo);
    glDeleteFramebuffers(1, &fbo);
  };
  ops.deleteTexture = [](uint32_t tex) { glDeleteTextures(1, &tex); };
  return ops;
}

EnvChoice SelectFrameEnvironment(SharedGL& s, int envIndex) {
  return SelectEnvironment(s.env, envIndex, GlEnvOps(s));
}

}  // namespace dvk
