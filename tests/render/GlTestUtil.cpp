/*
 * Gives GL tests a current context, a record of log lines, and texture and pixel transfers. SetUp
 * empties the record and installs the sink before it asks for the shared context; from then on
 * each logged line lands in one list, which CountLog searches. TearDown removes the sink but
 * leaves the lines until the next SetUp.
 */
#include "tests/render/GlTestUtil.h"

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include "core/Log.h"

namespace dvk::test {

std::vector<std::string>& CapturedLog() {
  static std::vector<std::string> lines;
  return lines;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
int CountLog(const std::string& needle) {
  int n = 0;
  for (const std::string& line : CapturedLog())
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

namespace {
void CaptureLine(const char* line) { CapturedLog().push_back(line); }
}  // namespace

void GlTest::SetUp() {
  CapturedLog().clear();
  SetLogSink(CaptureLine);
  ctx = SharedGlContext();
  if (!ctx) GTEST_SKIP() << "no headless GL context";
  MakeCurrent(ctx);
}

void GlTest::TearDown() { SetLogSink(nullptr); }

// Null releases the current context; with no display current there is nothing to release, which
// counts as success. Otherwise the context is bound without surfaces, so drawing needs a
// framebuffer object.
bool MakeCurrent(const EglContext* c) {
  if (!c) {
    EGLDisplay dpy = eglGetCurrentDisplay();
    if (dpy == EGL_NO_DISPLAY) return true;
    return eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  return eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->context);
}

uint32_t MakeRgbaTexture(int width, int height, const std::vector<uint8_t>& rgba) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

std::vector<uint8_t> ReadRgba(uint32_t fbo, int width, int height) {
  std::vector<uint8_t> px(size_t(width) * height * 4);
  GLint prev = 0;
  // The caller's read binding is put back afterwards.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, prev);
  return px;
}

std::vector<uint8_t> ReadTexture(uint32_t tex, uint32_t format, uint32_t type, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Rows are packed without padding. At the default alignment of 4, a 3-byte row would take 4
  // bytes and could overrun a buffer sized for tight rows. The caller's byte count must cover all
  // of level 0.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, format, type, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

}  // namespace dvk::test
