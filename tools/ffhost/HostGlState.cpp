#include "tools/ffhost/HostGlState.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>

namespace dvk {

namespace {

constexpr int kCheckedUnits = 8;

GLint GetInt(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

void Expect(std::string& detail, const char* item, GLint got, GLint want) {
  if (got == want) return;
  if (!detail.empty()) detail += ", ";
  detail += std::string(item) + " " + std::to_string(got) + " (want " + std::to_string(want) + ")";
}

}  // namespace

void PrepareHostState(unsigned int fbo, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glUseProgram(0);
  glBindVertexArray(0);
  for (int u = kCheckedUnits - 1; u >= 0; --u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  while (glGetError() != GL_NO_ERROR) {
  }
}

std::vector<StateCheck> CheckHostState(unsigned int fbo, int width, int height) {
  std::vector<StateCheck> out(4);

  // Errors first, before the queries below could add any of their own.
  out[3].name = "glerror";
  for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 16; e = glGetError(), ++n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x", e);
    out[3].detail += (out[3].detail.empty() ? "" : ", ") + std::string(hex);
  }

  out[0].name = "framebuffer";
  Expect(out[0].detail, "draw framebuffer", GetInt(GL_DRAW_FRAMEBUFFER_BINDING), GLint(fbo));
  Expect(out[0].detail, "read framebuffer", GetInt(GL_READ_FRAMEBUFFER_BINDING), GLint(fbo));

  out[1].name = "viewport";
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  const GLint want[4] = {0, 0, width, height};
  const char* names[4] = {"viewport x", "viewport y", "viewport width", "viewport height"};
  for (int i = 0; i < 4; ++i) Expect(out[1].detail, names[i], vp[i], want[i]);

  out[2].name = "state";
  std::string& d = out[2].detail;
  Expect(d, "program", GetInt(GL_CURRENT_PROGRAM), 0);
  Expect(d, "vertex array", GetInt(GL_VERTEX_ARRAY_BINDING), 0);
  Expect(d, "active texture unit", GetInt(GL_ACTIVE_TEXTURE) - GL_TEXTURE0, 0);
  const GLint active = GetInt(GL_ACTIVE_TEXTURE);
  for (int u = 0; u < kCheckedUnits; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    const std::string item = "texture on unit " + std::to_string(u);
    Expect(d, item.c_str(), GetInt(GL_TEXTURE_BINDING_2D), 0);
  }
  glActiveTexture(active);
  Expect(d, "depth test", glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  Expect(d, "depth writes", GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
  Expect(d, "face culling", glIsEnabled(GL_CULL_FACE), GL_FALSE);
  Expect(d, "blending", glIsEnabled(GL_BLEND), GL_FALSE);
  Expect(d, "scissor test", glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  Expect(d, "colour writes", mask[0] && mask[1] && mask[2] && mask[3], GL_TRUE);
  Expect(d, "array buffer", GetInt(GL_ARRAY_BUFFER_BINDING), 0);
  Expect(d, "pixel pack buffer", GetInt(GL_PIXEL_PACK_BUFFER_BINDING), 0);
  Expect(d, "pixel unpack buffer", GetInt(GL_PIXEL_UNPACK_BUFFER_BINDING), 0);
  Expect(d, "pack alignment", GetInt(GL_PACK_ALIGNMENT), 4);
  Expect(d, "unpack alignment", GetInt(GL_UNPACK_ALIGNMENT), 4);

  for (StateCheck& c : out) c.ok = c.detail.empty();
  return out;
}

}  // namespace dvk
