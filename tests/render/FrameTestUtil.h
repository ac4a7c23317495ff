// Fixture for frame tests: a renderer with a real shape (a square plate from
// the shape builder) uploaded, a small host framebuffer, and preview settings.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MeshData.h"
#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "tests/render/GlTestUtil.h"

namespace dvk::test {

constexpr int kHostW = 160, kHostH = 90;

// A square plate, side 2, bevel-ready, with its distance field.
std::shared_ptr<const MeshData> SquarePlate();

// An RGBA8 framebuffer of width x height.
struct HostTarget {
  uint32_t fbo = 0, color = 0;
  int32_t viewport[4] = {0, 0, 0, 0};
  void Create(int width, int height);
  void Destroy();
  std::vector<uint8_t> Read() const;  // bottom row first
};

class FrameTest : public GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Uploads the plate into r (call after InitGL).
  void Upload(Renderer& renderer);
  // Preview settings for the plate facing the camera.
  RenderParams Params(const PreviewSetup& setup = PreviewSetup()) const;
  // Renders into host and reads it back; false when Render reported nothing drawn.
  bool Draw(Renderer& renderer, const RenderParams& params, std::vector<uint8_t>& pixels,
            const HostInput& input = HostInput());

  Renderer r;
  HostTarget host;
  std::shared_ptr<const MeshData> plate;
  LayerMat layer;
};

}  // namespace dvk::test
