// Style presets: the tables against the option lists, the choice of the three
// materials and the layers' pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugin/Materials.h"
#include "plugin/ParamTable.h"
#include "plugin/Styles.h"
#include "plugin/Visibility.h"
#include "render/EnvironmentTables.h"

namespace dvk {
namespace {

// Checks the style, material and environment tables against the option lists, and then how
// parameter values become material rows and layer values. Tests of the second kind start from the
// array built here, where text parameters hold 0, change a few entries and pass it to
// ChooseMaterials or ResolveLayers. Expected rows and tints are written out as numbers, so
// reordering a table or retuning a style used here means updating them too.
std::vector<float> DefaultParams() {
  std::vector<float> p(kNumParams, 0.0f);
  for (const ParamDef& def : kParams) p[def.index] = IsTextKind(def.kind) ? 0.0f : def.value;
  return p;
}

// Puts the material names after the fixed choices, so an option value is the row plus the number
// of fixed choices: one for the face, two for the bevel, three for the side.
std::vector<std::string> WithMaterials(std::vector<std::string> fixed) {
  for (const MaterialEntry& m : kMaterials) fixed.emplace_back(m.name);
  return fixed;
}

TEST(Styles, TablesMatchTheOptionLists) {
  // Both editions have to offer identical lists, since the expected values do not depend on the
  // flag.
  for (bool sourceEdition : {false, true}) {
    SCOPED_TRACE(sourceEdition ? "source" : "effect");
    std::vector<std::string> styles;
    for (const StyleEntry& s : kStyles) styles.emplace_back(s.name);
    EXPECT_EQ(ParamElements(kParamStyle, sourceEdition), styles);
    EXPECT_EQ(ParamElements(kParamFaceMaterial, sourceEdition), WithMaterials({"Auto (Style)"}));
    EXPECT_EQ(ParamElements(kParamBevelMaterial, sourceEdition),
              WithMaterials({"Auto (Style)", "Same as Face"}));
    EXPECT_EQ(ParamElements(kParamSideMaterial, sourceEdition),
              WithMaterials({"Auto (Style)", "Same as Face", "Same as Bevel"}));
    // Environment option v >= 1 is environment index v - 1.
    const std::vector<std::string> envs = ParamElements(kParamEnvironment, sourceEdition);
    // Has to stop the test on a mismatch, because the loop below reads up to envs[kEnvCount].
    ASSERT_EQ(envs.size(), size_t(kEnvCount + 1));
    for (int i = 0; i < kEnvCount; ++i) EXPECT_EQ(envs[i + 1], EnvName(i));
  }
}

TEST(Styles, RowsPointIntoTheOtherTables) {
  for (const StyleEntry& s : kStyles) {
    SCOPED_TRACE(s.name);
    // The rows are plain indices into the material table, so a row outside this range would point
    // past it.
    for (int32_t row : {s.faceMat, s.bevelMat, s.sideMat}) EXPECT_TRUE(row >= 0 && row < kNumMaterials);
    EXPECT_TRUE(s.env >= 0 && s.env < kEnvCount);
    for (const float* tint : {s.keyTint, s.rimTint, s.faceTint, s.bevelTint, s.sideTint, s.envTint}) {
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(tint[k] > 0 && tint[k] <= 1);
    }
  }
  // Index 4 is also the Style value used in LayersTakeTheStylesTints; moving the row breaks both
  // tests.
  const StyleEntry& red = kStyles[4];
  EXPECT_STREQ(red.name, "Red Inferno");
  EXPECT_EQ(red.faceMat, 17);
  EXPECT_EQ(red.sideMat, 17);
  EXPECT_FLOAT_EQ(red.envTint[1], 0.42f);
  EXPECT_FLOAT_EQ(red.sideTint[0], 0.5f);
  EXPECT_EQ(kStyles[30].env, 20);  // Night Neon: HDRI Night
}

// Option values of Style, Face, Bevel and Side Material, and the rows chosen.
struct ChoiceCase {
  const char* what;
  // Option values are floats, as in the parameter array, which is why a case such as style 1.4 can
  // occur.
  float style, face, bevel, side;
  // Expected material rows in the order face, bevel, side.
  int32_t rows[3];
};

// Follows options to rows: face option 37 is row 36, bevel option 4 is row 2 and side option 15 is
// row 12. Face row 36 replaces an automatic bevel with row 20, and a side set to "Same as Bevel"
// takes that replaced row, not the style's own. Values beyond a list end on its last entry, so 500
// gives row 49 for each of the three layers.
TEST(Styles, MaterialChoice) {
  constexpr float kBlackEdge = 20;  // style
  constexpr float kFaceBlackEdge = 37, kFaceChrome = 2;
  constexpr float kBevelGold = 4, kSideGunmetal = 15;
  const ChoiceCase cases[] = {
      {"style on auto", kBlackEdge, 0, 0, 0, {36, 20, 11}},
      {"face chosen", 2, kFaceChrome, 0, 0, {1, 2, 2}},
      {"black edge face turns the auto bevel to neon", 1, kFaceBlackEdge, 0, 0, {36, 20, 12}},
      {"an explicit bevel is kept", 1, kFaceBlackEdge, kBevelGold, 0, {36, 2, 12}},
      {"bevel same as face", 1, kFaceBlackEdge, 1, 0, {36, 36, 12}},
      {"side same as bevel follows neon", 1, kFaceBlackEdge, 0, 2, {36, 20, 20}},
      {"side same as face", 2, kFaceChrome, 0, 1, {1, 2, 1}},
      {"side chosen", 2, 0, 0, kSideGunmetal, {2, 2, 12}},
      {"style rounds", 1.4f, 0, 0, 0, {1, 1, 12}},
      {"style above the list", 99, 0, 0, 0, {23, 23, 23}},
      {"style below the list", -3, 0, 0, 0, {1, 1, 12}},
      {"materials above the lists", 1, 500, 500, 500, {49, 49, 49}},
  };
  for (const ChoiceCase& c : cases) {
    // Built afresh for each case, so no choice carries over from the one before.
    std::vector<float> params = DefaultParams();
    params[kParamStyle] = c.style;
    params[kParamFaceMaterial] = c.face;
    params[kParamBevelMaterial] = c.bevel;
    params[kParamSideMaterial] = c.side;
    const MaterialChoice choice = ChooseMaterials(params.data());
    EXPECT_EQ(choice.rows[0], c.rows[0]) << c.what;
    EXPECT_EQ(choice.rows[1], c.rows[1]) << c.what;
    EXPECT_EQ(choice.rows[2], c.rows[2]) << c.what;
  }
}

TEST(Styles, LayersTakeTheStylesTints) {
  std::vector<float> params = DefaultParams();
  params[kParamStyle] = 4;  // Red Inferno: Candy Red face, Chrome bevel, Candy Red side
  LayerMat layers[3];
  // Fills the array in the order face, bevel, side.
  ResolveLayers(params.data(), kSourceText, false, layers);
  EXPECT_NEAR(layers[0].albedo[0], 0.85f, 1e-6f);  // face tint as is (tint mode 1)
  EXPECT_NEAR(layers[2].albedo[0], 0.5f, 1e-6f);   // side tint
  // Chrome under the bevel tint (1, 0.35, 0.3): its hue at chrome's brightness.
  EXPECT_NEAR(layers[1].albedo[0], 1.0f, 1e-6f);
  // The tolerance is wider here because the expected numbers are rounded to four decimals.
  EXPECT_NEAR(layers[1].albedo[1], 0.6524f, 1e-3f);
  EXPECT_NEAR(layers[1].albedo[2], 0.5592f, 1e-3f);

  // A colour parameter that is not white wins over the tint.
  params[kParamFaceColor + 0] = 0;
  params[kParamFaceColor + 1] = 0.5f;
  params[kParamFaceColor + 2] = 0;
  ResolveLayers(params.data(), kSourceText, false, layers);
  // The parameter is linearised with the power 2.2, so 0.5 becomes about 0.218.
  EXPECT_NEAR(layers[0].albedo[1], std::pow(0.5f, 2.2f), 1e-6f);
  EXPECT_EQ(layers[0].albedo[0], 0);
}

// A clip brings its own picture, while a logo has one only when its mesh does; text and file modes
// have none here. Without a picture the layer falls back to the colour parameter.
TEST(Styles, OriginalColoursNeedAPicture) {
  std::vector<float> params = DefaultParams();
  params[kParamStyle] = 15;  // Original Pop: Original face and side, Chrome bevel
  // Only the face's green is lowered, which lets the fallback checks tell the face (about 0.196)
  // from the side, still white at 0.9.
  params[kParamFaceColor + 1] = 0.5f;
  struct Case {
    int32_t mode;
    bool meshPicture;
    bool usesPicture;
  };
  const Case cases[] = {{kSourceClip, false, true}, {kSourceText, false, false},
                        {kSourceFile, false, false}, {kSourceLogo, false, false},
                        {kSourceLogo, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LayerMat layers[3];
    const LayerFlags flags = ResolveLayers(params.data(), c.mode, c.meshPicture, layers);
    EXPECT_EQ(flags.usesInputColour, c.usesPicture);
    EXPECT_EQ(layers[0].matC[3], c.usesPicture ? 1.0f : 0.0f);
    // The Chrome bevel does not take the picture's colours, even when the layers beside it do.
    EXPECT_EQ(layers[1].matC[3], 0);
    if (!c.usesPicture) {
      // 0.9 times the linearised colour parameter; white gives a 0.9 grey.
      EXPECT_NEAR(layers[0].albedo[0], 0.9f, 1e-6f);
      EXPECT_NEAR(layers[0].albedo[1], 0.9f * std::pow(0.5f, 2.2f), 1e-6f);
      EXPECT_NEAR(layers[2].albedo[1], 0.9f, 1e-6f);
    }
  }
}

TEST(Styles, MovingPatternsAnimateWhateverTheLayer) {
  std::vector<float> params = DefaultParams();
  LayerMat layers[3];
  // The baseline: with default parameters nothing moves, so the later results come from the
  // changed entries.
  EXPECT_FALSE(ResolveLayers(params.data(), kSourceText, false, layers).animated);
  // Row 31 behind the side list's three fixed choices.
  params[kParamSideMaterial] = 3 + 31;  // Lava on the side only
  EXPECT_TRUE(ResolveLayers(params.data(), kSourceText, false, layers).animated);
  // Back to automatic, so that only the style can be the reason for the animation below.
  params[kParamSideMaterial] = 0;
  params[kParamStyle] = 7;  // Liquid Metal
  EXPECT_TRUE(ResolveLayers(params.data(), kSourceText, false, layers).animated);
}

}  // namespace
}  // namespace dvk
