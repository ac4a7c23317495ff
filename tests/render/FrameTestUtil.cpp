/*
 * Builds the scene the frame tests share and tears it down again. SetUp makes the host
 * framebuffer, starts the renderer and uploads the plate; Params then turns preview settings into
 * render parameters, and Draw renders with them and reads the host back. The GL objects live for
 * one test, while the plate is built once and shared.
 */
#include "tests/render/FrameTestUtil.h"

#include <GL/glcorearb.h>

#include "shape/ShapeBuilder.h"

namespace dvk::test {

std::shared_ptr<const MeshData> SquarePlate() {
  static std::shared_ptr<const MeshData> plate = [] {
    auto m = std::make_shared<MeshData>();
    const std::vector<std::vector<V2>> rings = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    ShapeOptions options;
    BuildShapeFromPolys(rings, options, *m);
    return m;
  }();
  return plate;
}

void HostTarget::Create(int width, int height) {
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  viewport[2] = width;
  viewport[3] = height;
}

// Zeroing the ids makes a second call harmless, as does a call with nothing created.
void HostTarget::Destroy() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) glDeleteRenderbuffers(1, &color);
  fbo = color = 0;
}

std::vector<uint8_t> HostTarget::Read() const { return ReadRgba(fbo, viewport[2], viewport[3]); }

void FrameTest::SetUp() {
  GlTest::SetUp();
  // A skip in the base SetUp returns only from that function, so it must be asked for here before
  // any GL call.
  if (IsSkipped()) return;
  host.Create(kHostW, kHostH);
  plate = SquarePlate();
  ASSERT_FALSE(plate->vertices.empty()) << plate->error;
  ASSERT_TRUE(r.InitGL());
  Upload(r);
  layer = MakeLayer(0.8f, 0.3f, 0.1f, 0.0f, 0.5f);
}

void FrameTest::TearDown() {
  r.DeInitGL();
  host.Destroy();
  // Checked after the clean-up, so errors raised by the deletes count too.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GlTest::TearDown();
}

void FrameTest::Upload(Renderer& renderer) {
  renderer.SetMesh(plate);
  // The mesh becomes drawable through Update calls; 50 is the limit before the test fails.
  for (int i = 0; i < 50 && !renderer.DrawableMeshInfo(); ++i) renderer.Update();
  ASSERT_NE(renderer.DrawableMeshInfo(), nullptr);
}

RenderParams FrameTest::Params(const PreviewSetup& setup) const {
  RenderParams p;
  MakePreviewParams(r.info, kHostW, kHostH, setup, layer, p);
  return p;
}

bool FrameTest::Draw(Renderer& renderer, const RenderParams& params, std::vector<uint8_t>& pixels,
                     const HostInput& input) {
  // The host is not cleared first and is read back even when nothing was drawn, so pixels may hold
  // an earlier picture.
  const bool drawn = renderer.Render(params, input, host.fbo, host.viewport);
  pixels = host.Read();
  return drawn;
}

}  // namespace dvk::test
