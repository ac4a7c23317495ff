// A headless OpenGL context (EGL, surfaceless Mesa) with an offscreen
// framebuffer standing in for a host's. Used by the test host and GL tests.
#pragma once
#include <string>

namespace dvk {

struct EglContext {
  void* display = nullptr;  // EGLDisplay
  void* context = nullptr;  // EGLContext
  unsigned fbo = 0;         // the "host" framebuffer
  unsigned color = 0;       // its RGBA8 colour renderbuffer
  unsigned depth = 0;       // its depth-stencil renderbuffer
  int width = 0;
  int height = 0;
};

// Creates a core-profile context of at least major.minor and makes it current,
// with an RGBA8 framebuffer of width x height bound as the draw and read
// target. Returns false with a reason in error.
bool CreateEglContext(EglContext& out, int width, int height, std::string& error,
                      int major = 4, int minor = 1);

// Reads the framebuffer fbo (0 for the context's own) as top-row-first RGBA8.
void ReadPixelsTopDown(const EglContext& ctx, unsigned fbo, unsigned char* rgba);

// Releases the framebuffer and the context; safe on a zeroed record.
void DestroyEglContext(EglContext& ctx);

}  // namespace dvk
