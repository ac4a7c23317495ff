/*
 * Checks what the renderer does to a host's framebuffer and GL state when it has no mesh to draw.
 * The pixel tests clear the target to a known colour, call Passthrough and read the result back.
 * The state test soils the context with DirtyState, calls one entry, and compares a ReadState
 * snapshot with the fixed state in ExpectRestored. Objects made in SetUp serve as the unwanted
 * bindings, so DirtyState needs a successful InitGL first.
 */
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/Renderer.h"
#include "tests/render/FrameTestUtil.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

// The GL state every renderer entry must leave behind, read back with glGet.
struct GlState {
  GLint fbo, readFbo, viewport[4], program, vao, activeTex, textures[9];
  GLboolean depthTest, depthMask, cull, blend, scissor;
  GLint arrayBuf, copyWrite, pack, unpack, packAlign, unpackAlign;
};

GlState ReadState() {
  GlState s{};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.fbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFbo);
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vao);
  // Saved before the loop below, which switches units to read them.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTex);
  // GL_TEXTURE_BINDING_2D answers for the active unit alone, so each unit is selected in turn; the
  // saved one is selected again afterwards.
  for (int i = 0; i < 9; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[i]);
  }
  glActiveTexture(GLenum(s.activeTex));
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
  s.cull = glIsEnabled(GL_CULL_FACE);
  s.blend = glIsEnabled(GL_BLEND);
  s.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuf);
  glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &s.copyWrite);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &s.pack);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpack);
  glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlign);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlign);
  return s;
}

// The expected state is not what was set before the call. The framebuffer and viewport are the
// ones passed to the entry, and the rest are the GL defaults, such as unbound objects and an
// alignment of 4.
void ExpectRestored(const GlState& s, GLuint fbo, const int32_t vp[4]) {
  EXPECT_EQ(GLuint(s.fbo), fbo);
  EXPECT_EQ(GLuint(s.readFbo), fbo);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.viewport[i], vp[i]);
  EXPECT_EQ(s.program, 0);
  EXPECT_EQ(s.vao, 0);
  EXPECT_EQ(s.activeTex, GL_TEXTURE0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.textures[i], 0) << "unit " << i;
  EXPECT_FALSE(s.depthTest);
  EXPECT_TRUE(s.depthMask);
  EXPECT_FALSE(s.cull);
  EXPECT_FALSE(s.blend);
  EXPECT_FALSE(s.scissor);
  EXPECT_EQ(s.arrayBuf, 0);
  EXPECT_EQ(s.copyWrite, 0);
  EXPECT_EQ(s.pack, 0);
  EXPECT_EQ(s.unpack, 0);
  EXPECT_EQ(s.packAlign, 4);
  EXPECT_EQ(s.unpackAlign, 4);
}

class PassthroughTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(r.InitGL());
    glGenTextures(1, &junkTex);
    glGenBuffers(1, &junkBuf);
    glGenVertexArrays(1, &junkVao);
    glBindTexture(GL_TEXTURE_2D, junkTex);
    // glGenTextures only reserves a name; binding it and giving it one texel makes a complete
    // texture to leave on the units.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    r.DeInitGL();
    // The names are still 0 when SetUp stopped early, and then no delete call is made.
    if (junkTex) glDeleteTextures(1, &junkTex);
    if (junkBuf) glDeleteBuffers(1, &junkBuf);
    if (junkVao) glDeleteVertexArrays(1, &junkVao);
    test::GlTest::TearDown();
  }
  // Leaves every piece of the listed state in a non-default form.
  void DirtyState() {
    // Framebuffer 0 differs from ctx->fbo, so an entry that forgets to bind its target is noticed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(1, 2, 3, 4);
    glUseProgram(r.shared->maskProg.id);
    glBindVertexArray(junkVao);
    for (int i = 0; i < 9; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, junkTex);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    // With the test enabled, a one-pixel box would cut off nearly all output of an entry that does
    // not switch it off.
    glScissor(0, 0, 1, 1);
    glBindBuffer(GL_ARRAY_BUFFER, junkBuf);
    glBindBuffer(GL_COPY_WRITE_BUFFER, junkBuf);
    // While a pixel buffer is bound, GL takes pixel pointers as offsets into it, so a pixel
    // transfer must not follow DirtyState before the state is restored.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, junkBuf);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, junkBuf);
    // 8 and 2 are legal alignments other than the default 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  }
  void CleanState() {
    const int32_t vp[4] = {0, 0, ctx->width, ctx->height};
    r.RestoreState(ctx->fbo, vp);
  }
  Renderer r;
  GLuint junkTex = 0, junkBuf = 0, junkVao = 0;
};

TEST_F(PassthroughTest, ReproducesAnInputNarrowerThanItsTexture) {
  // Picture 40 x 16 in the left part of a 64 x 16 texture; the rest is noise
  // that must never show.
  const int tw = 64, th = 16, pw = 40;
  std::vector<uint8_t> tex(size_t(tw) * th * 4);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      // Inside the picture red reaches 39 * 6 = 234 and green 15 * 15 = 225 without wrapping, so
      // neighbouring texels differ. Alpha runs from 128 to 167, which would expose blending with
      // the old contents.
      uint8_t* p = &tex[(size_t(y) * tw + x) * 4];
      p[0] = uint8_t(x * 6);
      p[1] = uint8_t(y * 15);
      p[2] = x < pw ? uint8_t(x * y) : 255;
      p[3] = x < pw ? uint8_t(128 + x) : 7;
    }
  const GLuint input = test::MakeRgbaTexture(tw, th, tex);
  HostInput in;
  in.texture = input;
  in.width = pw;
  in.height = th;
  // 40 / 64 = 0.625. The viewport has the picture's size, so pixel centres fall on texel centres:
  // pixel 39 samples at 39.5 / 40 * 0.625 * 64 = 39.5. That is why the comparison can be exact.
  in.maxU = float(pw) / tw;
  in.maxV = 1.0f;
  const int32_t vp[4] = {0, 0, pw, th};
  CleanState();
  r.Passthrough(in, ctx->fbo, vp);
  const auto out = test::ReadRgba(ctx->fbo, pw, th);
  // The two images have different row strides, pw and tw. Rows are compared in the same order, so
  // a vertical flip would count as mismatches.
  int mismatches = 0;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < pw; ++x)
      for (int c = 0; c < 4; ++c)
        mismatches += out[(size_t(y) * pw + x) * 4 + c] != tex[(size_t(y) * tw + x) * 4 + c];
  if (mismatches) test::SaveFailure("passthrough_input", pw, th, out.data());
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(r.counters.outputPasses, 1u);
  glDeleteTextures(1, &input);
}

TEST_F(PassthroughTest, NoInputGivesATransparentFrame) {
  glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
  // A colour with no zero channel, so an all-zero result can come only from the call itself.
  glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour is context state that later clears would pick up, so it goes back to zero.
  glClearColor(0, 0, 0, 0);
  const int32_t vp[4] = {0, 0, ctx->width, ctx->height};
  r.Passthrough(HostInput{}, ctx->fbo, vp);
  const auto out = test::ReadRgba(ctx->fbo, ctx->width, ctx->height);
  size_t nonZero = 0;
  for (uint8_t v : out) nonZero += v != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST_F(PassthroughTest, EveryEntryLeavesTheFixedState) {
  // Off the origin and unlike the viewport in DirtyState, so neither a default nor a leftover
  // viewport can pass.
  const int32_t vp[4] = {3, 5, 100, 60};
  std::vector<uint8_t> px(16 * 16 * 4, 200);
  const GLuint input = test::MakeRgbaTexture(16, 16, px);
  HostInput in{input, 16, 16, 1.0f, 1.0f};
  RenderParams params;

  struct Entry {
    const char* name;
    std::function<void()> call;
  };
  const Entry entries[] = {
      {"Passthrough", [&] { r.Passthrough(in, ctx->fbo, vp); }},
      {"Passthrough without input", [&] { r.Passthrough(HostInput{}, ctx->fbo, vp); }},
      {"Render without mesh", [&] { r.Render(params, in, ctx->fbo, vp); }},
      {"RestoreState", [&] { r.RestoreState(ctx->fbo, vp); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    // Soiled again for each entry, or the one before would already have cleaned up for it.
    DirtyState();
    e.call();
    ExpectRestored(ReadState(), ctx->fbo, vp);
  }
  glDeleteTextures(1, &input);
}

// A layer in a larger host framebuffer: only its viewport changes, with and
// without a host picture.
TEST_F(PassthroughTest, LeavesHostPixelsOutsideTheViewport) {
  test::HostTarget host;
  host.Create(400, 240);
  // Covers x 40 to 359 and y 30 to 209: 57600 pixels inside and 38400 outside.
  const int32_t vp[4] = {40, 30, 320, 180};
  std::vector<uint8_t> px(16 * 16 * 4, 200);
  const GLuint input = test::MakeRgbaTexture(16, 16, px);
  for (const HostInput& in : {HostInput{}, HostInput{input, 16, 16, 1.0f, 1.0f}}) {
    SCOPED_TRACE(in.texture ? "host picture" : "no picture");
    glBindFramebuffer(GL_FRAMEBUFFER, host.fbo);
    // Opaque green matches neither expected result inside, 200 in each channel or transparent.
    // glClear ignores the viewport, so an unlimited clear in the call would wipe the green border
    // and lower kept.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    r.Passthrough(in, host.fbo, vp);
    const std::vector<uint8_t> out = host.Read();
    int outside = 0, kept = 0, inside = 0, wanted = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 400; ++x) {
        const uint8_t* p = &out[(size_t(y) * 400 + x) * 4];
        if (x >= vp[0] && x < vp[0] + vp[2] && y >= vp[1] && y < vp[1] + vp[3]) {
          ++inside;
          wanted += in.texture ? p[0] == 200 && p[3] == 200 : p[0] == 0 && p[1] == 0 && p[3] == 0;
        } else {
          ++outside;
          kept += p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255;
        }
      }
    // The picture is saved once per case, before the two checks report the counts.
    if (kept != outside || wanted != inside)
      ADD_FAILURE() << test::SaveFailure(in.texture ? "passthrough_layer_input" : "passthrough_layer",
                                         400, 240, out.data());
    EXPECT_EQ(kept, outside);
    EXPECT_EQ(wanted, inside);
  }
  glDeleteTextures(1, &input);
  host.Destroy();
}

TEST_F(PassthroughTest, KeepsTheHostScissorBox) {
  const int32_t vp[4] = {3, 5, 100, 60};
  for (bool withInput : {false, true}) {
    std::vector<uint8_t> px(4 * 4 * 4, 90);
    const GLuint input = test::MakeRgbaTexture(4, 4, px);
    // Sets the box without enabling the test. The renderer may use the scissor itself, but has to
    // hand the host's box back.
    glScissor(7, 9, 11, 13);
    r.Passthrough(withInput ? HostInput{input, 4, 4, 1.0f, 1.0f} : HostInput{}, ctx->fbo, vp);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 7);
    EXPECT_EQ(box[1], 9);
    EXPECT_EQ(box[2], 11);
    EXPECT_EQ(box[3], 13);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glDeleteTextures(1, &input);
  }
}

TEST_F(PassthroughTest, FailedOrDetachedRendererDrawsNothing) {
  // Never had InitGL, so both calls must return without drawing and leave the red clear in place.
  Renderer detached;
  glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  const int32_t vp[4] = {0, 0, 4, 4};
  detached.Passthrough(HostInput{}, ctx->fbo, vp);
  RenderParams params;
  EXPECT_FALSE(detached.Render(params, HostInput{}, ctx->fbo, vp));
  const auto out = test::ReadRgba(ctx->fbo, 4, 4);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(detached.counters.outputPasses, 0u);
}

}  // namespace
}  // namespace dvk
