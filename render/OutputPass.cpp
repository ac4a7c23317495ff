// The fallback picture and the fixed GL state every renderer entry leaves behind.
#include <GL/glcorearb.h>

#include "render/GlObjects.h"
#include "render/Renderer.h"

namespace dvk {

void Renderer::Passthrough(const HostInput& input, uint32_t framebuffer,
                           const int32_t viewport[4]) {
  if (!shared || !shared->ok) return;
  SharedGL& s = *shared;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  ClearViewport(viewport);
  Program& p = s.outputProg;
  glUseProgram(p.id);
  glUniform4f(p.U("uRect"), 0, 0, 1, 1);
  glUniform1i(p.U("uShowCache"), 0);
  glUniform1i(p.U("uBgMode"), input.texture ? 1 : 0);
  glUniform1i(p.U("uInput"), 1);
  glUniform2f(p.U("uInputMaxUV"), input.maxU, input.maxV);
  glUniform1i(p.U("uCache"), 0);
  glUniform1i(p.U("uEnv"), 2);
  glUniform2f(p.U("uCacheScale"), 1, 1);
  glUniform2f(p.U("uCacheMax"), 1, 1);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, s.whiteTex);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, input.texture ? input.texture : s.whiteTex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.whiteTex);
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++counters.outputPasses;
  ++s.counters.outputPasses;
  RestoreState(framebuffer, viewport);
}

void Renderer::RestoreState(uint32_t framebuffer, const int32_t viewport[4]) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glUseProgram(0);
  glBindVertexArray(0);
  // Unit 8 too: the composite pass binds the ray buffer there.
  for (int unit = 8; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // The scissor box is never left changed: ClearViewport puts the host's back.
  glDisable(GL_SCISSOR_TEST);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The index upload binds the copy-write target; the host must not inherit it.
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace dvk
