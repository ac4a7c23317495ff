/*
 * Sets a known GL state before a plug-in draws and reports afterwards what differs from it.
 * PrepareHostState binds the given framebuffer, resets the other items and drains the error flags;
 * CheckHostState reads the items back and collects each difference as text. Both walk the same two
 * target tables, so a target added there is covered on both sides. The fixed-function values are
 * written out in both places and have to be kept in step by hand. The two calls need the same
 * context current and the same framebuffer and size.
 */
#include "tools/ffhost/HostGlState.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>

namespace dvk {

namespace {

struct TextureTarget {
  GLenum target;
  GLenum binding;
  const char* name;
};

// Every target a texture can be bound to in a 4.1 core context.
constexpr TextureTarget kTextureTargets[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, "1d"},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "2d"},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, "3d"},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, "rectangle"},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, "cube map"},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY, "1d array"},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, "2d array"},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "cube map array"},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE, "2d multisample"},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY,
     "2d multisample array"},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER, "buffer"},
};

struct BufferTarget {
  GLenum target;
  GLenum binding;
  const char* name;
};

// The element array binding belongs to the vertex array, so it is checked and
// cleared with vertex array 0 bound.
constexpr BufferTarget kBufferTargets[] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, "array buffer"},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, "element buffer"},
    {GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING, "uniform buffer"},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
     "transform feedback buffer"},
    {GL_DRAW_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER_BINDING, "draw indirect buffer"},
    {GL_DISPATCH_INDIRECT_BUFFER, GL_DISPATCH_INDIRECT_BUFFER_BINDING, "dispatch indirect buffer"},
    {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING, "copy read buffer"},
    {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING, "copy write buffer"},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, "pixel pack buffer"},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, "pixel unpack buffer"},
};

// v starts at 0 because a query that raises an error writes nothing, so an unsupported item reads
// as 0.
GLint GetInt(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

// The units a plug-in's fragment shaders can sample from; plug-ins built
// with the SDK check these in their debug builds.
int TextureUnits() {
  const GLint n = GetInt(GL_MAX_TEXTURE_IMAGE_UNITS);
  // 16 is the least a 4.1 context must offer, used when the query gives nothing.
  return n > 0 ? n : 16;
}

// Appends one entry per mismatch and nothing on a match, so an empty detail means a pass. Enums
// show as decimal numbers: GL_LEQUAL in place of GL_LESS reads "depth function 515 (want 513)".
void Expect(std::string& detail, const std::string& item, GLint got, GLint want) {
  if (got == want) return;
  if (!detail.empty()) detail += ", ";
  detail += item + " " + std::to_string(got) + " (want " + std::to_string(want) + ")";
}

// The indirect dispatch target exists from 4.3 on; querying or binding it in
// an older context only raises an error.
bool HasComputeTargets() {
  // 4.1 gives 41 and fails the test, 4.3 gives 43 and passes.
  return GetInt(GL_MAJOR_VERSION) * 10 + GetInt(GL_MINOR_VERSION) >= 43;
}

void CheckTextures(std::string& d) {
  // Read before the loop, which moves the active unit; it is put back at the end as found, even
  // when it was wrong.
  const GLint active = GetInt(GL_ACTIVE_TEXTURE);
  Expect(d, "active texture unit", active - GL_TEXTURE0, 0);
  const int units = TextureUnits();
  for (const TextureTarget& t : kTextureTargets) {
    for (int u = 0; u < units; ++u) {
      // Each unit has its own binding per target, and the binding queries answer for the active
      // unit only.
      glActiveTexture(GL_TEXTURE0 + u);
      Expect(d, std::string(t.name) + " texture on unit " + std::to_string(u), GetInt(t.binding),
             0);
    }
  }
  glActiveTexture(active);
}

void CheckBuffers(std::string& d) {
  const bool compute = HasComputeTargets();
  for (const BufferTarget& b : kBufferTargets) {
    if (b.target == GL_DISPATCH_INDIRECT_BUFFER && !compute) continue;
    // The element buffer read is the one of the bound vertex array, so a plug-in that leaves its
    // own array bound can get an entry for both.
    Expect(d, b.name, GetInt(b.binding), 0);
  }
}

void CheckFixedFunctions(std::string& d) {
  Expect(d, "blending", glIsEnabled(GL_BLEND), GL_FALSE);
  Expect(d, "blend equation rgb", GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
  Expect(d, "blend equation alpha", GetInt(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
  Expect(d, "blend source rgb", GetInt(GL_BLEND_SRC_RGB), GL_ONE);
  Expect(d, "blend source alpha", GetInt(GL_BLEND_SRC_ALPHA), GL_ONE);
  Expect(d, "blend destination rgb", GetInt(GL_BLEND_DST_RGB), GL_ZERO);
  Expect(d, "blend destination alpha", GetInt(GL_BLEND_DST_ALPHA), GL_ZERO);
  Expect(d, "depth test", glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  Expect(d, "depth writes", GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
  Expect(d, "depth function", GetInt(GL_DEPTH_FUNC), GL_LESS);
  Expect(d, "face culling", glIsEnabled(GL_CULL_FACE), GL_FALSE);
  Expect(d, "front face", GetInt(GL_FRONT_FACE), GL_CCW);
  // Room for two values, since some contexts return a front and a back mode; only the first is
  // compared.
  GLint polygon[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygon);
  Expect(d, "polygon mode", polygon[0], GL_FILL);
  Expect(d, "scissor test", glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // One channel switched off is enough to make this 0, and the entry does not say which.
  Expect(d, "colour writes", mask[0] && mask[1] && mask[2] && mask[3], GL_TRUE);
  Expect(d, "pack alignment", GetInt(GL_PACK_ALIGNMENT), 4);
  Expect(d, "unpack alignment", GetInt(GL_UNPACK_ALIGNMENT), 4);
}

}  // namespace

void PrepareHostState(unsigned int fbo, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glUseProgram(0);
  // Unbound before the buffers, since clearing the element buffer binding with an array bound
  // would strip that array of its indices.
  glBindVertexArray(0);
  const int units = TextureUnits();
  // Counts down so that unit 0 is the last one selected and stays active, as CheckTextures
  // expects.
  for (int u = units - 1; u >= 0; --u) {
    glActiveTexture(GL_TEXTURE0 + u);
    for (const TextureTarget& t : kTextureTargets) glBindTexture(t.target, 0);
  }
  const bool compute = HasComputeTargets();
  for (const BufferTarget& b : kBufferTargets)
    if (b.target != GL_DISPATCH_INDIRECT_BUFFER || compute) glBindBuffer(b.target, 0);
  glDisable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // glGetError hands back one flag per call, so it is repeated until none is left; otherwise
  // CheckHostState would also report errors raised before this point.
  while (glGetError() != GL_NO_ERROR) {
  }
}

std::vector<StateCheck> CheckHostState(unsigned int fbo, int width, int height) {
  std::vector<StateCheck> out(4);

  // Errors first, before the queries below could add any of their own.
  out[3].name = "glerror";
  // Stops after 16 codes, so the loop also ends if glGetError keeps returning errors.
  for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 16; e = glGetError(), ++n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x", e);
    out[3].detail += (out[3].detail.empty() ? "" : ", ") + std::string(hex);
  }

  out[0].name = "framebuffer";
  // The draw and read bindings are separate, so a change to just one of them has to be looked for
  // on its own.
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
  CheckTextures(d);
  CheckBuffers(d);
  CheckFixedFunctions(d);

  for (StateCheck& c : out) c.ok = c.detail.empty();
  return out;
}

}  // namespace dvk
