/*
 * Opens a surfaceless EGL display, makes an OpenGL core context current on it and gives it an
 * offscreen framebuffer to draw into. The EglContext record owns the context and the three GL
 * objects, and DestroyEglContext releases them and zeroes the record. Reading and releasing both
 * work through GL calls, so the context must be current on the calling thread.
 */
#include "tools/common/EglContext.h"

#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstring>
#include <vector>

namespace dvk {

bool CreateEglContext(EglContext& out, int width, int height, std::string& error, int major,
                      int minor) {
  // Clears the record without releasing what it held, so a record in use has to go through
  // DestroyEglContext first.
  out = EglContext{};
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay dpy = EGL_NO_DISPLAY;
  if (getPlatformDisplay)
    dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) {
    error = "no surfaceless EGL display";
    return false;
  }
  EGLint vmaj = 0, vmin = 0;
  if (!eglInitialize(dpy, &vmaj, &vmin)) {
    error = "eglInitialize failed";
    return false;
  }
  // EGL creates contexts for the API bound to the thread, which is OpenGL ES until this call.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "eglBindAPI(OpenGL) failed";
    return false;
  }
  const EGLint cfgAttr[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  // With no matching config the context is asked for without one, which EGL accepts only where
  // config-less contexts are supported.
  if (!eglChooseConfig(dpy, cfgAttr, &cfg, 1, &n) || n < 1) cfg = nullptr;
  const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, ctxAttr);
  if (ctx == EGL_NO_CONTEXT) {
    error = "cannot create an OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
            " core context";
    return false;
  }
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(dpy, ctx);
    error = "eglMakeCurrent failed";
    return false;
  }
  // Filled in before the GL objects are made, so that DestroyEglContext can release everything if
  // the framebuffer turns out incomplete.
  out.display = dpy;
  out.context = ctx;
  out.width = width;
  out.height = height;
  glGenRenderbuffers(1, &out.color);
  glBindRenderbuffer(GL_RENDERBUFFER, out.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &out.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, out.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &out.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, out.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            out.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "host framebuffer incomplete";
    DestroyEglContext(out);
    return false;
  }
  // A context first made current without a surface starts with an empty viewport.
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

void ReadPixelsTopDown(const EglContext& ctx, unsigned fbo, unsigned char* rgba) {
  GLint prevRead = 0, prevPack = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &prevPack);
  // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const size_t row = size_t(ctx.width) * 4;
  std::vector<unsigned char> tmp(row * ctx.height);
  glReadPixels(0, 0, ctx.width, ctx.height, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
  // GL returns the bottom row first; with a height of 3, output row 0 comes from row 2 of tmp.
  for (int y = 0; y < ctx.height; ++y)
    std::memcpy(rgba + row * y, tmp.data() + row * (ctx.height - 1 - y), row);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, prevRead);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, prevPack);
}

void DestroyEglContext(EglContext& ctx) {
  if (ctx.context) {
    if (ctx.fbo) glDeleteFramebuffers(1, &ctx.fbo);
    if (ctx.color) glDeleteRenderbuffers(1, &ctx.color);
    if (ctx.depth) glDeleteRenderbuffers(1, &ctx.depth);
    // Comes after the GL deletes, which need a current context, and before eglDestroyContext,
    // which would put off destroying one that is still current.
    eglMakeCurrent(ctx.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(ctx.display, ctx.context);
  }
  ctx = EglContext{};
}

}  // namespace dvk
