// Renderer::Render: one host frame of the drawable mesh.
#include <GL/glcorearb.h>

#include "render/Renderer.h"

namespace dvk {

bool Renderer::Render(const RenderParams& params, const HostInput& input, uint32_t framebuffer,
                      const int32_t viewport[4]) {
  return RenderImpl(params, input, framebuffer, viewport);
}

bool Renderer::RenderImpl(const RenderParams& /*params*/, const HostInput& /*input*/,
                          uint32_t framebuffer, const int32_t viewport[4]) {
  if (!shared || !shared->ok) return false;
  Update();
  // Scene, post and composite passes are not in place yet: the caller shows
  // the passthrough picture.
  RestoreState(framebuffer, viewport);
  return false;
}

}  // namespace dvk
