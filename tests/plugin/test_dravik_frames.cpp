// Frames of the plug-in on a headless context: what the host gets back before
// any mesh exists, per edition and shape source, and the clocks of a frame.
#include <EGL/egl.h>
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/Dravik.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

constexpr int kW = 160, kH = 90;  // the picture and the host framebuffer
// Larger than the picture on both sides, so a frame matches only if texture coordinates are scaled
// to the used part: 160/256 = 0.625 across and 90/128 = 0.703 up.
constexpr int kTexW = 256, kTexH = 128;

// Holds the input texture and the bytes it was filled from. Without a GL context ctx is null and
// the constructor stops early, so each test checks ctx before it uses anything else. The context
// is shared between tests and is not released here.
struct GlFixture {
  EglContext* ctx = test::SharedGlContext();
  GLuint texture = 0;
  std::vector<uint8_t> picture;

  GlFixture() {
    if (!ctx) return;
    // A picture in the lower-left corner of a larger texture, as hosts allocate them.
    picture.resize(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = &picture[(size_t(y) * kW + x) * 4];
        // Red rises from 0 at x = 0 to 255 at x = 159 and green does the same from the bottom row
        // to the top, so a mirrored or shifted copy cannot equal the picture. Blue adds detail
        // that changes from pixel to pixel.
        p[0] = uint8_t(x * 255 / (kW - 1));
        p[1] = uint8_t(y * 255 / (kH - 1));
        p[2] = uint8_t((x ^ y) & 0xff);
        p[3] = 255;
      }
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Allocates storage without data: the texels outside the picture are undefined, and only the
    // corner written next may be sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexW, kTexH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    // The default minifying filter expects mipmaps, which this texture lacks, and would leave it
    // incomplete. Nearest sampling also returns exact texel values, which a byte-for-byte
    // comparison needs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~GlFixture() {
    // The id stays 0 when there was no context, so no GL call is made in that case.
    if (texture) glDeleteTextures(1, &texture);
  }

  // Runs one frame into the host framebuffer, cleared to opaque grey first,
  // and reads it back with row 0 at the bottom, as GL stores it.
  FFResult Frame(Dravik& plugin, ProcessOpenGLStruct& frame, std::vector<uint8_t>& out) {
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
    glViewport(0, 0, kW, kH);
    // Grey reads back as non-zero bytes, so a plug-in that draws nothing cannot pass for one that
    // wrote transparent pixels.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    frame.HostFBO = ctx->fbo;
    const FFResult result = plugin.ProcessOpenGL(&frame);
    out.assign(size_t(kW) * kH * 4, 0);
    // Bound again so that the read does not depend on which framebuffer the plug-in left bound. A
    // row is 160 * 4 = 640 bytes, a multiple of the default pack alignment of 4, so the rows
    // arrive without padding.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx->fbo);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // GL keeps an error until it is asked for, so this also catches errors raised inside
    // ProcessOpenGL.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return result;
  }
};

FFGLViewportStruct Viewport() { return {0, 0, kW, kH}; }

// Colour counts as well as alpha: a pixel with alpha 0 but a non-zero red fails.
bool AllTransparent(const std::vector<uint8_t>& px) {
  for (uint8_t b : px) {
    if (b != 0) return false;
  }
  return true;
}

TEST(DravikFrames, ClipSourceWithoutMeshShowsTheInputUnchanged) {
  GlFixture gl;
  if (!gl.ctx) GTEST_SKIP() << "no GL";
  Dravik plugin(false);
  const FFGLViewportStruct vp = Viewport();
  ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
  ASSERT_TRUE(plugin.glReady);
  FFGLTextureStruct texture{kW, kH, kTexW, kTexH, gl.texture};
  FFGLTextureStruct* inputs[1] = {&texture};
  ProcessOpenGLStruct frame{1, inputs, 0};
  std::vector<uint8_t> out;
  EXPECT_EQ(gl.Frame(plugin, frame, out), FF_SUCCESS);
  // Both buffers hold 160 * 90 RGBA pixels with the bottom row first, so they compare directly,
  // with no tolerance for rounding.
  if (out != gl.picture) {
    ADD_FAILURE() << "output differs from the input: "
                  << test::SaveFailure("clip_passthrough", kW, kH, out.data());
  }
  plugin.DeInitGL();
}

TEST(DravikFrames, OtherSourcesBeforeTheFirstMeshAreTransparent) {
  GlFixture gl;
  if (!gl.ctx) GTEST_SKIP() << "no GL";
  // A new plug-in for each value keeps one source from leaving state for the next. The background
  // is set to the clip on purpose: even then the input must not show before a mesh exists.
  for (float source : {1.0f, 2.0f, 3.0f}) {
    SCOPED_TRACE(source);
    Dravik plugin(false);
    plugin.SetFloatParameter(kParamShapeSource, source);
    plugin.SetFloatParameter(kParamBackground, 1);  // Clip
    const FFGLViewportStruct vp = Viewport();
    ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
    FFGLTextureStruct texture{kW, kH, kTexW, kTexH, gl.texture};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{1, inputs, 0};
    std::vector<uint8_t> out;
    EXPECT_EQ(gl.Frame(plugin, frame, out), FF_SUCCESS);
    EXPECT_TRUE(AllTransparent(out)) << test::SaveFailure("text_transparent", kW, kH, out.data());
    plugin.DeInitGL();
  }
}

TEST(DravikFrames, SourceEditionNeverReadsItsInput) {
  GlFixture gl;
  if (!gl.ctx) GTEST_SKIP() << "no GL";
  Dravik plugin(true);
  const FFGLViewportStruct vp = Viewport();
  ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
  // Any read of the texture list would fault.
  ProcessOpenGLStruct frame{1, reinterpret_cast<FFGLTextureStruct**>(uintptr_t{8}), 0};
  std::vector<uint8_t> out;
  // One instance goes through all three sources here, so switching between frames is covered too.
  for (float source : {0.0f, 1.0f, 2.0f}) {
    plugin.SetFloatParameter(kParamShapeSource, source);
    EXPECT_EQ(gl.Frame(plugin, frame, out), FF_SUCCESS);
    EXPECT_TRUE(AllTransparent(out));
  }
  plugin.DeInitGL();
}

TEST(DravikFrames, FrameLoopClocksAndEvents) {
  GlFixture gl;
  if (!gl.ctx) GTEST_SKIP() << "no GL";
  Dravik plugin(true);
  const FFGLViewportStruct vp = Viewport();
  ASSERT_EQ(plugin.InitGL(&vp), FF_SUCCESS);
  // A null frame is refused before it is counted, which is why the counter reads 3 at the end and
  // not 4.
  EXPECT_EQ(plugin.ProcessOpenGL(nullptr), FF_FAIL);
  EXPECT_EQ(plugin.frameCounter, 0);

  ProcessOpenGLStruct frame{0, nullptr, 0};
  std::vector<uint8_t> out;
  plugin.SetFloatParameter(kParamSpeed, 0);  // 16 s free-running cycle
  plugin.SetTime(100.0);
  gl.Frame(plugin, frame, out);
  // The first frame only sets the reference time: the animation clock starts at 0, not at the
  // host's 100 seconds.
  EXPECT_EQ(plugin.clock.animTime, 0.0);
  plugin.SetTime(101.0);  // a gap: one fallback step only
  gl.Frame(plugin, frame, out);
  EXPECT_NEAR(plugin.clock.animTime, 1.0 / 60.0, 1e-12);
  EXPECT_NEAR(plugin.clock.motionPhase, 1.0 / 60.0 / 16.0, 1e-12);

  // Cleared so that the flags checked below can only come from the button press.
  plugin.textDirty = plugin.fileDirty = plugin.logoDirty = false;
  plugin.SetFloatParameter(kParamUpdateShape, 1);
  plugin.SetFloatParameter(kParamRestart, 1);
  // A step of 0.25 s is taken as it is, unlike the 1 s gap before, which counted as 1/60 s. The
  // restart zeroes the phase before this step is added, so the result is 0.25 / 16 = 0.015625
  // without the earlier 1/960.
  plugin.SetTime(101.25);
  gl.Frame(plugin, frame, out);
  // Both buttons fall back to 0 within the frame that handles them, so one press acts once.
  EXPECT_EQ(plugin.GetFloatParameter(kParamUpdateShape), 0.0f);
  EXPECT_EQ(plugin.GetFloatParameter(kParamRestart), 0.0f);
  EXPECT_TRUE(plugin.forceReimport);
  EXPECT_TRUE(plugin.fileDirty && plugin.logoDirty);
  EXPECT_NEAR(plugin.clock.motionPhase, 0.25 / 16.0, 1e-12);  // restarted this frame
  EXPECT_EQ(plugin.frameCounter, 3);
  plugin.DeInitGL();
}

TEST(DravikFrames, FailedGlSetupFailsEveryFrameButKeepsValues) {
  GlFixture gl;
  if (!gl.ctx) GTEST_SKIP() << "no GL";
  Dravik plugin(false);
  // Set up without a usable context.
  eglMakeCurrent(gl.ctx->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  const FFGLViewportStruct vp = Viewport();
  const FFResult init = plugin.InitGL(&vp);
  // The context has to be current again before the checks go on, because Frame and the fixture's
  // destructor make GL calls.
  eglMakeCurrent(gl.ctx->display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.ctx->context);
  EXPECT_EQ(init, FF_SUCCESS);  // the host keeps the instance
  EXPECT_FALSE(plugin.glReady);
  EXPECT_STREQ(plugin.GetTextParameter(kParamInfo), "OpenGL setup failed (needs OpenGL 4.1)");

  ProcessOpenGLStruct frame{0, nullptr, 0};
  std::vector<uint8_t> out;
  for (int f = 0; f < 3; ++f) {
    // The frames run at 0, 0.02 and 0.04 s. Each fails, yet each still moves the clocks on.
    plugin.SetTime(f * 0.02);
    EXPECT_EQ(gl.Frame(plugin, frame, out), FF_FAIL);
  }
  EXPECT_EQ(plugin.SetFloatParameter(kParamBloom, 0.9f), FF_SUCCESS);
  EXPECT_EQ(plugin.GetFloatParameter(kParamBloom), 0.9f);
  EXPECT_EQ(plugin.SetTextParameter(kParamText, "Still here"), FF_SUCCESS);
  EXPECT_STREQ(plugin.GetTextParameter(kParamText), "Still here");
  // Events and clocks stay current.
  plugin.SetFloatParameter(kParamUpdateShape, 1);
  plugin.SetTime(0.1);
  EXPECT_EQ(gl.Frame(plugin, frame, out), FF_FAIL);
  EXPECT_EQ(plugin.GetFloatParameter(kParamUpdateShape), 0.0f);
  // The steps add up across failed frames: 0.02 + 0.02 + 0.06 = 0.1 s.
  EXPECT_NEAR(plugin.clock.animTime, 0.1, 1e-12);
  EXPECT_GT(plugin.clock.motionPhase, 0.0);
  EXPECT_EQ(plugin.DeInitGL(), FF_SUCCESS);
}

}  // namespace
}  // namespace dvk
