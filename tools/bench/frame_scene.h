// The headless context and the text mesh that the frame benchmarks draw.
#pragma once
#include <EGL/egl.h>

#include <map>
#include <memory>
#include <string>

#include "core/MeshData.h"
#include "shape/ShapeText.h"
#include "tools/common/EglContext.h"

namespace dvk::bench {

// A context of its own for each benchmark file (file names it), so that
// programs one file built never shorten another's first frames; its host
// framebuffer is width x height. Other files' contexts may have been current
// meanwhile, so it is made current on every use. Null when none can be made.
inline EglContext* FrameContext(const std::string& file, int width, int height) {
  static std::map<std::string, std::unique_ptr<EglContext>> contexts;
  std::unique_ptr<EglContext>& ctx = contexts[file];
  if (!ctx) {
    auto made = std::make_unique<EglContext>();
    std::string err;
    if (!CreateEglContext(*made, width, height, err)) return nullptr;
    ctx = std::move(made);
  }
  eglMakeCurrent(EGLDisplay(ctx->display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                 EGLContext(ctx->context));
  return ctx.get();
}

// "Olvane" in the first built-in font at default shape options.
inline std::shared_ptr<const MeshData> OlvaneText() {
  static const std::shared_ptr<const MeshData> mesh = [] {
    auto m = std::make_shared<MeshData>();
    BuildBuiltinTextShape("Olvane", 0, ShapeOptions(), *m);
    return m;
  }();
  return mesh;
}

}  // namespace dvk::bench
