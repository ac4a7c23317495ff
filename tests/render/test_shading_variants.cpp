// Mesh programs specialised for a frame's materials draw exactly what the
// generic program draws.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "render/GpuMesh.h"
#include "render/MeshShading.h"
#include "tests/render/FrameTestUtil.h"

namespace dvk {
namespace {

using test::FrameTest;
using test::kHostH;
using test::kHostW;

LayerMat Patterned(int pattern, float coat, float trans, float flakes, float film) {
  LayerMat l = MakeLayer(0.7f, 0.5f, 0.3f, 0.5f, 0.3f);
  l.matB[0] = float(pattern);
  l.matB[1] = 3.0f;
  l.matB[2] = 1.0f;
  l.matA[2] = coat;
  l.matB[3] = trans;
  l.matE[2] = flakes;
  l.matE[1] = film;
  l.matD[0] = 0.1f;
  l.matD[1] = 0.3f;
  l.matD[2] = 0.8f;
  return l;
}

TEST_F(FrameTest, SpecialisedMeshProgramsMatchTheGenericOne) {
  struct Case {
    const char* name;
    LayerMat face, bevel, side;
  };
  // One frame with patterns and features on every layer: the generic program
  // is slow to prepare on a software rasteriser, so it is drawn once.
  const Case cases[] = {
      {"patterns and features", Patterned(2, 1, 0, 0, 0), Patterned(10, 0, 1, 1, 0),
       Patterned(7, 0, 0, 0, 1)},
  };
  PreviewSetup setup;
  setup.turnY = 0.4f;
  setup.turnX = -0.3f;
  for (const Case& c : cases) {
    RenderParams p = Params(setup);
    p.layers[0] = c.face;
    p.layers[1] = c.bevel;
    p.layers[2] = c.side;
    FinishPreviewParams(r.info, test::kHostW, test::kHostH, p);
    const uint32_t key = ShadingKey(*r.mesh, p);
    // As on a driver that builds programs in the background: the first frame
    // of the look draws with the generic program and starts the build, a
    // later one with the specialised program.
    r.shared->builds.background = true;
    std::vector<uint8_t> special, generic;
    ASSERT_TRUE(Draw(r, p, generic));
    ASSERT_EQ(r.shared->meshVariants.byKey.count(key), 1u) << c.name;
    const ProgramVariant& variant = r.shared->meshVariants.byKey[key];
    for (int i = 0; i < 200 && (i == 0 || variant.job.program); ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      r.cacheKey = 0;
      ASSERT_TRUE(Draw(r, p, special));
    }
    ASSERT_EQ(variant.job.program, 0u) << c.name << " still building";
    ASSERT_NE(variant.program.id, 0u) << c.name << " did not link";

    int worst = 0;
    for (size_t i = 0; i < special.size(); ++i)
      worst = std::max(worst, std::abs(int(special[i]) - int(generic[i])));
    EXPECT_LE(worst, 1) << c.name << " "
                        << test::SaveFailure(std::string("variant_") + c.name, test::kHostW,
                                             test::kHostH, special.data());
  }
}

// The output programs of the four backgrounds, where the driver builds them,
// draw what the generic output program draws.
TEST_F(FrameTest, SpecialisedOutputProgramsMatchTheGenericOne) {
  std::vector<uint8_t> picture(size_t(kHostW) * kHostH * 4);
  for (size_t k = 0; k < picture.size(); ++k) picture[k] = uint8_t(k * 7 / 3);
  const uint32_t tex = test::MakeRgbaTexture(test::kHostW, test::kHostH, picture);
  const HostInput input{tex, test::kHostW, test::kHostH, 1.0f, 1.0f};
  for (int32_t mode = 0; mode < 4; ++mode) {
    PreviewSetup setup;
    setup.bgMode = mode;
    setup.envIndex = 4;
    const RenderParams p = Params(setup);
    std::vector<uint8_t> generic, special;
    r.shared->builds.background = false;
    r.cacheKey = 0;
    ASSERT_TRUE(Draw(r, p, generic, input));
    r.shared->builds.background = true;
    const uint32_t key = uint32_t(mode);
    for (int i = 0; i < 200; ++i) {
      r.cacheKey = 0;
      ASSERT_TRUE(Draw(r, p, special, input));
      const auto found = r.shared->outputVariants.byKey.find(key);
      if (found != r.shared->outputVariants.byKey.end() && found->second.program.id) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(r.shared->outputVariants.byKey[key].program.id, 0u) << "mode " << mode;
    r.cacheKey = 0;
    ASSERT_TRUE(Draw(r, p, special, input));  // drawn with the built program
    int worst = 0;
    for (size_t k = 0; k < special.size(); ++k)
      worst = std::max(worst, std::abs(int(special[k]) - int(generic[k])));
    EXPECT_LE(worst, 1) << "mode " << mode << " "
                        << test::SaveFailure("output_variant_" + std::to_string(mode),
                                             test::kHostW, test::kHostH, special.data());
  }
  glDeleteTextures(1, &tex);
}

TEST(ShadingKey, NamesThePatternsAndFeaturesInUse) {
  GpuMesh shape;
  RenderParams p;
  for (LayerMat& l : p.layers) l = MakeLayer(1, 1, 1, 0, 0.5f);
  EXPECT_EQ(ShadingKey(shape, p), 0u);
  p.layers[1].matB[0] = 5.0f;  // scratched
  p.layers[2].matA[2] = 0.5f;  // clear coat
  p.layers[0].matC[3] = 1.0f;  // input colour
  EXPECT_EQ(ShadingKey(shape, p), (1u << 5) | ((1u | 128u) << 16));
  GpuMesh model;
  model.isModel = true;
  EXPECT_EQ(ShadingKey(model, p) >> 16, 1u | 64u | 128u);
}

}  // namespace
}  // namespace dvk
