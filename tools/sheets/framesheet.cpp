// Renders a text mesh through the whole frame path, one PNG per look: every
// bevel profile, a few materials and environments.
// usage: framesheet [out folder] [text] [width] [height] [crop]
// With "crop" ("cropright") only a 640 x 360 piece near the left (right) end
// of each picture is written: at twice the size it shows the bevels up close.
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderFramePreview.h"
#include "render/Renderer.h"
#include "shape/ShapeText.h"
#include "tools/common/EglContext.h"
#include "tools/common/PngIO.h"

namespace {

using namespace dvk;

// One output picture. The three materials end up in layers 0, 1 and 2 of the render parameters,
// and the name becomes the file name, so it must be unique and valid in a path.
struct Look {
  const char* name;
  int32_t profile;
  LayerMat face, bevel, side;
  int32_t env;
  int32_t bgMode;
  float turnY, turnX;
};

LayerMat Gold() { return MakeLayer(1.0f, 0.71f, 0.29f, 1.0f, 0.18f); }
LayerMat Chrome() { return MakeLayer(0.95f, 0.95f, 0.95f, 1.0f, 0.05f); }
// This and the materials below start from MakeLayer and then overwrite single slots, so any slot
// not named here keeps MakeLayer's value.
LayerMat RedPaint() {
  LayerMat l = MakeLayer(0.6f, 0.02f, 0.03f, 0.0f, 0.35f);
  l.matA[2] = 1.0f;  // clear coat
  return l;
}
LayerMat Glass() {
  LayerMat l = MakeLayer(0.85f, 0.93f, 1.0f, 0.0f, 0.03f);
  l.matB[3] = 1.0f;
  l.matE[0] = 0.5f;
  return l;
}
LayerMat Marble() {
  LayerMat l = MakeLayer(0.85f, 0.85f, 0.82f, 0.0f, 0.2f);
  l.matB[0] = 2.0f;
  l.matB[1] = 2.0f;
  l.matB[2] = 1.0f;
  l.matD[0] = 0.08f;
  l.matD[1] = 0.08f;
  l.matD[2] = 0.09f;
  return l;
}
LayerMat Neon() {
  LayerMat l = MakeLayer(0.05f, 0.05f, 0.06f, 0.0f, 0.4f);
  l.matC[0] = 0.2f;
  l.matC[1] = 2.0f;
  l.matC[2] = 3.0f;
  return l;
}
// Uses the same three matB slots as Marble, with 6 in the first where Marble has 2, and leaves
// matD as MakeLayer set it.
LayerMat Brushed() {
  LayerMat l = MakeLayer(0.9f, 0.9f, 0.92f, 1.0f, 0.3f);
  l.matB[0] = 6.0f;
  l.matB[1] = 2.0f;
  l.matB[2] = 1.0f;
  return l;
}

// Builds the shape with default options. On failure it prints the mesh's own error and returns
// null, which the caller must check before using the mesh.
std::shared_ptr<MeshData> TextMesh(const std::string& text) {
  auto mesh = std::make_shared<MeshData>();
  if (!BuildBuiltinTextShape(text, 0, ShapeOptions(), *mesh)) {
    std::fprintf(stderr, "%s: %s\n", "framesheet", mesh->error.c_str());
    return nullptr;
  }
  return mesh;
}

}  // namespace

// The mesh is built and uploaded once, and each look then changes only the parameters. A look that
// cannot be drawn or written is reported on stderr, and the run goes on and still returns 0.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const std::string text = argc > 2 ? argv[2] : "Olvane";
  const int w = argc > 3 ? std::atoi(argv[3]) : 640;
  const int h = argc > 4 ? std::atoi(argv[4]) : 360;
  const std::string cropArg = argc > 5 ? argv[5] : "";
  // Cropping needs one of the two words and a picture of at least 640 x 360; otherwise the whole
  // picture is written, without the suffix.
  const bool crop = (cropArg == "crop" || cropArg == "cropright") && w >= 640 && h >= 360;
  const bool cropRight = cropArg == "cropright";
  EglContext ctx;
  std::string error;
  if (!CreateEglContext(ctx, w, h, error)) {
    std::fprintf(stderr, "framesheet: %s\n", error.c_str());
    return 1;
  }
  std::shared_ptr<MeshData> mesh = TextMesh(text);
  if (!mesh) return 1;
  std::printf("mesh: %zu vertices, %zu triangles, bevel steps %d\n", mesh->vertices.size(),
              mesh->indices.size() / 3, mesh->bevelSteps);

  const Look looks[] = {
      {"profile0_round_gold", 0, Gold(), Gold(), Gold(), 0, 2, 0.35f, -0.2f},
      {"profile1_chamfer_chrome", 1, Chrome(), Chrome(), Chrome(), 0, 2, 0.35f, -0.2f},
      {"profile2_soft_red", 2, RedPaint(), RedPaint(), RedPaint(), 1, 2, 0.35f, -0.2f},
      {"profile3_double_gold", 3, Gold(), Chrome(), Gold(), 8, 2, -0.35f, 0.2f},
      {"profile4_groove_brushed", 4, Brushed(), Chrome(), Brushed(), 0, 2, 0.3f, 0.1f},
      {"mat_marble_overcast", 0, Marble(), Gold(), Marble(), 9, 2, 0.3f, -0.15f},
      {"mat_glass_studio", 0, Glass(), Glass(), Glass(), 0, 2, 0.3f, -0.15f},
      {"mat_neon_night", 0, Neon(), Chrome(), Neon(), 3, 3, 0.2f, -0.1f},
      {"env_sunset_chrome", 0, Chrome(), Chrome(), Chrome(), 5, 2, 0.45f, -0.25f},
      {"env_inferno_gold", 1, Gold(), Gold(), Gold(), 7, 2, -0.3f, -0.2f},
      {"transparent_gold", 0, Gold(), Gold(), Gold(), 0, 0, 0.35f, -0.2f},
  };

  Renderer r;
  if (!r.InitGL()) {
    std::fprintf(stderr, "framesheet: renderer setup failed\n");
    return 1;
  }
  r.SetMesh(mesh);
  // The mesh becomes drawable only after some calls to Update. The limit of 100 turns a mesh that
  // never gets there into an error instead of an endless loop.
  for (int i = 0; i < 100 && !r.DrawableMeshInfo(); ++i) r.Update();
  const MeshInfo* info = r.DrawableMeshInfo();
  if (!info) {
    std::fprintf(stderr, "framesheet: mesh not uploaded\n");
    return 1;
  }
  const int32_t viewport[4] = {0, 0, w, h};
  // Holds one full picture of 4 bytes per pixel and is reused for every look.
  std::vector<unsigned char> px(size_t(w) * h * 4);
  for (const Look& look : looks) {
    PreviewSetup setup;
    setup.bevelProfile = look.profile;
    setup.envIndex = look.env;
    setup.bgMode = look.bgMode;
    setup.turnY = look.turnY;
    setup.turnX = look.turnX;
    setup.bloom = 0.35f;
    RenderParams p;
    MakePreviewParams(*info, w, h, setup, look.face, p);
    // MakePreviewParams takes only the face material, so bevel and side go in afterwards, and
    // before FinishPreviewParams so that it works on the complete set of layers.
    p.layers[1] = look.bevel;
    p.layers[2] = look.side;
    FinishPreviewParams(*info, w, h, p);
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    // All looks share one framebuffer; clearing it to transparent keeps the previous picture out
    // of this one, which matters for the look with background mode 0.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!r.Render(p, HostInput(), ctx.fbo, viewport)) {
      std::fprintf(stderr, "framesheet: %s not drawn\n", look.name);
      continue;
    }
    ReadPixelsTopDown(ctx, ctx.fbo, px.data());
    const std::string path = dir + "/" + look.name + (crop ? "_crop" : "") + ".png";
    int ow = w, oh = h;
    if (crop) {
      // For 1280 x 720 the piece starts at row 180 and at column 160, or at 1280 - 640 - 80 = 560
      // for the right end.
      const int x0 = cropRight ? w - 640 - w / 16 : w / 8, y0 = (h - 360) / 2;
      // Packs the piece to the front of the same buffer. Going from the top row down, each row
      // moves towards the start, so it does not overwrite rows still to be copied.
      for (int y = 0; y < 360; ++y)
        std::copy_n(&px[(size_t(y0 + y) * w + x0) * 4], 640 * 4, &px[size_t(y) * 640 * 4]);
      // The packed rows are now 640 pixels long, so the writer must get the piece's size and not
      // the picture's.
      ow = 640;
      oh = 360;
    }
    if (!WritePng(path, ow, oh, px.data())) std::fprintf(stderr, "framesheet: cannot write %s\n", path.c_str());
    else std::printf("%s\n", path.c_str());
  }
  // GL objects can be deleted only while their context exists, so this comes before
  // DestroyEglContext.
  r.DeInitGL();
  DestroyEglContext(ctx);
  return 0;
}
