#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/ShapeBuilder.h"
#include "tests/shape/test_shape_check.h"

namespace dvk {
namespace {

const char kPangram[] =
    "Sphinx of black quartz, judge my vow\n"
    "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t c\xC3\xB3 d\xE1\xBA\xA5u: \xC4\x90\xC6\xB0\xE1\xBB\x9Dng "
    "ph\xE1\xBB\x91 \xC6\xA1\xCC\x89";

TEST(ShapeText, PangramInEveryBuiltInFontIsClosed) {
  for (int row = 0; row < kNumFonts; ++row) {
    std::vector<Ring> rings;
    std::string error;
    ASSERT_TRUE(BuildTextContours(kFonts[row].data, kFonts[row].size, kFonts[0].data,
                                  kFonts[0].size, kPangram, 0.0f, 0.0f, 0, rings, error))
        << error;
    MeshData mesh;
    ASSERT_TRUE(BuildShapeFromPolys(rings, ShapeOptions(), mesh)) << kFonts[row].name << ": " << mesh.error;
    test::ExpectClosedMesh(mesh, kFonts[row].name);
    EXPECT_GT(mesh.bevelSteps, 1);
  }
}

}  // namespace
}  // namespace dvk
