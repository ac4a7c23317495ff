// The mesh vertex stage raising flat caps into the bevel, captured with
// transform feedback: positions and normals against the profile formulas.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/MeshData.h"
#include "render/MeshShading.h"
#include "render/Program.h"
#include "render/ShaderSources.h"
#include "tests/render/GlTestUtil.h"
#include "tests/render/ShadingReference.h"

namespace dvk {
namespace {

constexpr float kBevelW = 0.08f;
constexpr float kDepth = 0.5f;
// x and y are the point the front cap is drawn towards as it rises; z is how strongly.
constexpr float kLift[3] = {0.1f, -0.05f, 0.4f};
// Unit length (0.36 + 0.64 = 1), so the expected normals can be normalised by sqrt(s * s + 1)
// alone.
constexpr float kDir[2] = {0.6f, 0.8f};
constexpr int kSteps = 24;  // inset distances from 0 to 1.25 bevel widths

const char* const kEmptyFs = "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0); }\n";

// For caps, tan carries bevel data: the inset distance first, then the inset direction. The back
// cap starts at z = -1, which the depth scales to -0.5. Fields not set here stay zero.
Vertex CapVertex(int region, float dist, float x) {
  Vertex v{};
  v.pos[0] = x;
  v.pos[1] = -0.2f;
  v.pos[2] = region == 0 ? 0.0f : -1.0f;
  v.nrm[2] = region == 0 ? 1.0f : -1.0f;
  v.tan[0] = dist;
  v.tan[1] = kDir[0];
  v.tan[2] = kDir[1];
  v.tan[3] = 1.0f;
  v.region = float(region);
  return v;
}

// Must match the interleaved varyings in order and size: vObj then vObjN, six tightly packed
// floats for each vertex.
struct Captured {
  float obj[3];
  float objN[3];
};

class BevelCapture : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be tested before any
    // GL call here.
    if (IsSkipped()) return;
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, FindShaderSource("mesh.vert.glsl"), "bevel");
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kEmptyFs, "bevel");
    ASSERT_TRUE(vs && fs);
    prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    const char* varyings[2] = {"vObj", "vObjN"};
    // The varyings to capture take effect at the next link, so this has to come before
    // glLinkProgram.
    glTransformFeedbackVaryings(prog, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    ASSERT_TRUE(ok);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &tfb);
  }
  void TearDown() override {
    glDeleteProgram(prog);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &tfb);
    test::GlTest::TearDown();
  }

  // Draws each vertex as one point, so result i belongs to verts[i].
  std::vector<Captured> Run(const std::vector<Vertex>& verts, float bevelW, int profile) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex)), verts.data(),
                 GL_STATIC_DRAW);
    const GLint sizes[6] = {3, 3, 2, 4, 4, 1};
    const size_t offsets[6] = {offsetof(Vertex, pos), offsetof(Vertex, nrm), offsetof(Vertex, uv),
                               offsetof(Vertex, tan), offsetof(Vertex, col),
                               offsetof(Vertex, region)};
    // Attribute i reads sizes[i] components at offsets[i]. Only the colour, index 4, is bytes,
    // normalised to 0..1.
    for (GLuint i = 0; i < 6; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, sizes[i], i == 4 ? GL_UNSIGNED_BYTE : GL_FLOAT, i == 4,
                            sizeof(Vertex), reinterpret_cast<const void*>(offsets[i]));
    }
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, tfb);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(verts.size() * sizeof(Captured)),
                 nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, tfb);
    glUseProgram(prog);
    // With identity matrices the expected values can be written directly in object space.
    const float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(prog, "uModel"), 1, GL_FALSE, identity4);
    glUniformMatrix4fv(glGetUniformLocation(prog, "uViewProj"), 1, GL_FALSE, identity4);
    glUniformMatrix3fv(glGetUniformLocation(prog, "uNormalMat"), 1, GL_FALSE, identity3);
    glUniform1f(glGetUniformLocation(prog, "uDepth"), kDepth);
    glUniform1f(glGetUniformLocation(prog, "uBevelW"), bevelW);
    glUniform1i(glGetUniformLocation(prog, "uBevelProfile"), profile);
    glUniform3fv(glGetUniformLocation(prog, "uLiftAxis"), 1, kLift);
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);  // draws need a complete target, even discarded
    // Feedback captures the vertex outputs before rasterization, so no pixel has to be drawn.
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, GLsizei(verts.size()));
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<Captured> out(verts.size());
    // Reads through the general feedback binding, which glBindBufferBase also set; the unbinding
    // must therefore wait until after this.
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(out.size() * sizeof(Captured)),
                       out.data());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    return out;
  }

  GLuint prog = 0, vao = 0, vbo = 0, tfb = 0;
};

// 25 front vertices, then 25 back ones: step k is at index k or 25 + k. Distances run from 0 to
// 0.1, so k = 19 (0.079) is still on the bevel and k = 20 (0.083) is past it. x varies too, which
// tests the pull at several distances from the lift point.
std::vector<Vertex> CapRows() {
  std::vector<Vertex> v;
  for (int region = 0; region < 2; ++region)
    for (int k = 0; k <= kSteps; ++k)
      v.push_back(CapVertex(region, kBevelW * 1.25f * float(k) / kSteps, 0.3f + 0.01f * k));
  return v;
}

TEST_F(BevelCapture, CapsFollowTheProfileHeightsOfEveryProfile) {
  const std::vector<Vertex> verts = CapRows();
  for (int profile = 0; profile < kBevelProfileCount; ++profile) {
    const std::vector<Captured> got = Run(verts, kBevelW, profile);
    for (size_t i = 0; i < verts.size(); ++i) {
      const Vertex& v = verts[i];
      const bool front = v.region == 0.0f;
      const float fz = front ? 1.0f : -1.0f;
      // Past the bevel width t stays 1, so the cap is level there at its full height.
      const float t = std::fmin(v.tan[0] / kBevelW, 1.0f);
      const float h = kBevelW * ref::ProfileHeight(profile, t);
      const float s = ref::ProfileSlope(profile, t);
      // Only the front cap is pulled in. At h = 0.08 the factor is 1 - 0.08 * 0.4 = 0.968, which
      // moves x = 0.3 to 0.1 + 0.2 * 0.968 = 0.2936.
      const float pull = front ? 1.0f - h * kLift[2] : 1.0f;
      const float want[3] = {kLift[0] + (v.pos[0] - kLift[0]) * pull,
                             kLift[1] + (v.pos[1] - kLift[1]) * pull,
                             (front ? 0.0f : -kDepth) + fz * h};
      const float nl = std::sqrt(s * s + 1.0f);
      // The slope tilts the normal along the inset direction; a slope of 1 on the front gives
      // about (0.424, 0.566, 0.707).
      const float wantN[3] = {kDir[0] * s / nl, kDir[1] * s / nl, fz / nl};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[i].obj[c], want[c], 1e-5f) << "profile " << profile << " vertex " << i;
        EXPECT_NEAR(got[i].objN[c], wantN[c], 1e-4f) << "profile " << profile << " vertex " << i;
      }
    }
    // Past the bevel both caps sit at the profile's full rise, as the plug-in's table says.
    EXPECT_NEAR(got[kSteps].obj[2], kBevelW * kBevelRise[profile], 1e-6f);
    // Index 49 is the last back vertex, at 1.25 bevel widths.
    EXPECT_NEAR(got[2 * kSteps + 1].obj[2], -kDepth - kBevelW * kBevelRise[profile], 1e-6f);
  }
}

// Zero width also covers the division of distance by width: a NaN from 0 / 0 at the first step
// would fail the comparisons.
TEST_F(BevelCapture, ZeroBevelWidthLeavesFlatCapsAndOtherRegionsUnraised) {
  std::vector<Vertex> verts = CapRows();
  Vertex wall = CapVertex(2, 0.0f, 0.5f);
  wall.nrm[0] = 1.0f;
  wall.nrm[2] = 0.0f;
  wall.tan[0] = wall.tan[1] = wall.tan[2] = 0.0f;
  Vertex model = wall;
  model.region = 3.0f;
  // Neither 0 nor -1, so scaling by the depth would show, as -0.35.
  model.pos[2] = -0.7f;
  verts.push_back(wall);
  verts.push_back(model);
  const std::vector<Captured> flat = Run(verts, 0.0f, 0);
  // Stops before the last two vertices, the wall and the model, which are checked below.
  for (size_t i = 0; i + 2 < verts.size(); ++i) {
    const bool front = verts[i].region == 0.0f;
    EXPECT_FLOAT_EQ(flat[i].obj[0], verts[i].pos[0]);
    EXPECT_FLOAT_EQ(flat[i].obj[2], front ? 0.0f : -kDepth);
    EXPECT_FLOAT_EQ(flat[i].objN[2], front ? 1.0f : -1.0f);
  }
  const std::vector<Captured> raised = Run(verts, kBevelW, 0);
  const size_t w = verts.size() - 2, m = verts.size() - 1;
  // Both runs must agree for these two, since the bevel width may not affect regions other than
  // the caps.
  for (const auto* got : {&flat, &raised}) {
    EXPECT_FLOAT_EQ((*got)[w].obj[2], -kDepth) << "walls take the depth, no bevel";
    EXPECT_FLOAT_EQ((*got)[w].objN[0], 1.0f);
    EXPECT_FLOAT_EQ((*got)[m].obj[2], -0.7f) << "models keep their own z";
  }
}

}  // namespace
}  // namespace dvk
