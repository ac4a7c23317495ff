// Renders a text mesh through the whole frame path with the post effects: the
// bloom alone, each glint style, and light rays; one PNG each.
// usage: postsheet [out folder] [text] [width] [height]
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/PostPlan.h"
#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "shape/ShapeText.h"
#include "tools/common/EglContext.h"
#include "tools/common/PngIO.h"

namespace {

using namespace dvk;

std::shared_ptr<MeshData> TextMesh(const std::string& text) {
  auto mesh = std::make_shared<MeshData>();
  if (!BuildBuiltinTextShape(text, 0, ShapeOptions(), *mesh)) {
    std::fprintf(stderr, "%s: %s\n", "postsheet", mesh->error.c_str());
    return nullptr;
  }
  return mesh;
}

// Works on its own copy of the name, so the style table stays unchanged; only spaces are replaced,
// as in "a b" to "a_b".
std::string FileName(std::string name) {
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

}  // namespace

// Draws the same mesh, material and pose for every look, so the pictures differ only in the
// effect. A failed look is reported and skipped without changing the exit code.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const std::string text = argc > 2 ? argv[2] : "Olvane";
  const int w = argc > 3 ? std::atoi(argv[3]) : 640;
  const int h = argc > 4 ? std::atoi(argv[4]) : 360;
  EglContext ctx;
  std::string error;
  if (!CreateEglContext(ctx, w, h, error)) {
    std::fprintf(stderr, "postsheet: %s\n", error.c_str());
    return 1;
  }
  std::shared_ptr<MeshData> mesh = TextMesh(text);
  if (!mesh) return 1;
  Renderer r;
  if (!r.InitGL()) {
    std::fprintf(stderr, "postsheet: renderer setup failed\n");
    return 1;
  }
  r.SetMesh(mesh);
  // Update is repeated until the mesh can be drawn, at most 100 times, so a failed upload ends in
  // the error below.
  for (int i = 0; i < 100 && !r.DrawableMeshInfo(); ++i) r.Update();
  const MeshInfo* info = r.DrawableMeshInfo();
  if (!info) {
    std::fprintf(stderr, "postsheet: mesh not uploaded\n");
    return 1;
  }

  const int32_t viewport[4] = {0, 0, w, h};
  std::vector<unsigned char> px(size_t(w) * h * 4);
  // -1: bloom only; 0..6 the glint styles; 7 light rays.
  for (int look = -1; look <= kGlintStyleCount; ++look) {
    // Setup and parameters are made anew for each look, so the rays or glints of one cannot carry
    // over into the next.
    PreviewSetup setup;
    setup.envIndex = 0;
    setup.bgMode = 3;
    setup.turnY = 0.35f;
    setup.turnX = -0.2f;
    setup.bloom = 0.35f;
    // Only the real styles get glints. For bloom and rays the amount is 0, while glintStyle below
    // still receives -1 or kGlintStyleCount.
    setup.glints = look >= 0 && look < kGlintStyleCount ? 1.0f : 0.0f;
    RenderParams p;
    MakePreviewParams(*info, w, h, setup, MakeLayer(0.95f, 0.95f, 0.95f, 1.0f, 0.08f), p);
    p.glintStyle = look;
    p.glintThreshold = 3.0f;
    p.glintLength = 0.08f;
    // The value one past the last style stands for the rays picture, which is why the loop runs up
    // to and including kGlintStyleCount.
    if (look == kGlintStyleCount) {
      p.raysAmt = 0.8f;
      p.raysCenter[0] = 0.35f;
      p.raysCenter[1] = 0.7f;
    }
    // Stars and rays reach past the object: the whole output is the region.
    p.region[0] = p.region[1] = 0.0f;
    p.region[2] = p.region[3] = 1.0f;
    // The hash must follow the last change to p, or it would describe other settings than those
    // drawn. Clearing the field first keeps an earlier hash from feeding into the new one.
    p.paramsHash = 0;
    p.paramsHash = HashRenderParams(p, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    if (!r.Render(p, HostInput(), ctx.fbo, viewport)) {
      std::fprintf(stderr, "postsheet: look %d not drawn\n", look);
      continue;
    }
    ReadPixelsTopDown(ctx, ctx.fbo, px.data());
    // The order of the tests matters: both ends of the range are handled first, so kGlintStyles is
    // indexed only from 0 to kGlintStyleCount - 1.
    const std::string name = look < 0                    ? "bloom"
                             : look == kGlintStyleCount ? "rays"
                                                         : FileName(kGlintStyles[look]);
    const std::string path = dir + "/post_" + name + ".png";
    if (!WritePng(path, w, h, px.data()))
      std::fprintf(stderr, "postsheet: cannot write %s\n", path.c_str());
    else
      std::printf("%s\n", path.c_str());
  }
  // Releases the renderer's GL objects while the context they belong to is still there.
  r.DeInitGL();
  DestroyEglContext(ctx);
  return 0;
}
