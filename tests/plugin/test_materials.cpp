// Material rows and the resolution of one layer: colour, tint and the three
// material sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/Materials.h"
#include "plugin/ParamTable.h"

namespace dvk {
namespace {

// Checks ResolveLayer and the kMaterials table it reads, without GL or a plug-in object. Each test
// takes the default parameters, moves a slider or two, and resolves a named row with a user colour
// and a style tint into a LayerMat and two flags. The table tests read kMaterials directly and
// guard ranges and fixed row positions. The expected numbers are linear colours, while the colours
// passed in are display values, so Lin stands between the two.
std::vector<float> DefaultParams() {
  std::vector<float> p(kNumParams, 0.0f);
  for (const ParamDef& def : kParams) p[def.index] = IsTextKind(def.kind) ? 0.0f : def.value;
  return p;
}

// Looks a row up by name so that most tests don't depend on the table's order. An unknown name
// marks the test as failed but still returns 0, a valid row, so the caller can run on without an
// index out of range.
int32_t Row(const char* name) {
  for (int32_t i = 0; i < kNumMaterials; ++i) {
    if (std::strcmp(kMaterials[i].name, name) == 0) return i;
  }
  ADD_FAILURE() << "no material " << name;
  return 0;
}

// Display value to linear with a plain 2.2 power: 0.2 becomes about 0.029 and 0.9 about 0.793.
float Lin(float c) { return std::pow(c, 2.2f); }

// White is the neutral value for both inputs: as the user's colour it leaves a material its own
// colour, and as the tint it changes nothing.
const float kWhite[3] = {1, 1, 1};

// The flags start false and the layer zeroed for each call. ResolveLayer only raises flags, so a
// reused object would carry them over from the row before.
struct Resolved {
  LayerMat layer{};
  bool usesInput = false;
  bool animated = false;
};

Resolved Resolve(const std::vector<float>& params, const char* material, const float colour[3],
                 const float tint[3] = kWhite) {
  Resolved r;
  ResolveLayer(params.data(), Row(material), colour, tint, r.layer, r.usesInput, r.animated);
  return r;
}

// Compares three components only; a fourth value in the same array needs its own check. A
// tolerance of 0 asks for exact equality.
void ExpectRgb(const float* got, float r, float g, float b, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], r, tol);
  EXPECT_NEAR(got[1], g, tol);
  EXPECT_NEAR(got[2], b, tol);
}

TEST(Materials, RowsAreWellFormed) {
  for (const MaterialEntry& m : kMaterials) {
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(m.pattern >= 0 && m.pattern <= 15);
    EXPECT_TRUE(m.tintMode >= 0 && m.tintMode <= 2);
    EXPECT_TRUE(m.useOriginal == 0 || m.useOriginal == 1);
    // Zero is allowed beside real indices of refraction, which start at 1; values between the two
    // are not.
    EXPECT_TRUE(m.ior == 0 || m.ior >= 1);
    EXPECT_GT(m.patternScale, 0);
    EXPECT_TRUE(m.roughness > 0 && m.roughness <= 1);
    for (float v : {m.metallic, m.clearcoat, m.iridescence, m.transmission, m.anisotropy,
                    m.dispersion, m.thinFilm, m.flakes}) {
      EXPECT_TRUE(v >= 0 && v <= 1);
    }
    // The glow of a neon material can't come from this column, which is black in every row; the
    // resolution has to produce it.
    ExpectRgb(m.emissive, 0, 0, 0, 0);
    // Patterns with a second colour carry one; the others leave it black.
    if (m.pattern == 0) ExpectRgb(m.secondary, 0, 0, 0, 0);
  }
}

// A few rows field by field, the ones with the most columns set.
TEST(Materials, RowsCarryTheirColumns) {
  // The rows are addressed by number on purpose. The name is compared first, so a row inserted
  // above shows up as a wrong name and not just as puzzling values.
  const MaterialEntry& diamond = kMaterials[23];
  EXPECT_STREQ(diamond.name, "Diamond");
  EXPECT_EQ(diamond.pattern, 12);
  EXPECT_FLOAT_EQ(diamond.patternScale, 1.6f);
  EXPECT_FLOAT_EQ(diamond.detail, 0.55f);
  EXPECT_FLOAT_EQ(diamond.transmission, 0.92f);
  EXPECT_FLOAT_EQ(diamond.dispersion, 1);
  EXPECT_FLOAT_EQ(diamond.ior, 2.42f);

  const MaterialEntry& paint = kMaterials[41];
  EXPECT_STREQ(paint.name, "Car Paint");
  EXPECT_EQ(paint.tintMode, 1);
  ExpectRgb(paint.tint, 0.5f, 0.015f, 0.025f, 0);
  EXPECT_FLOAT_EQ(paint.flakes, 1);
  EXPECT_FLOAT_EQ(paint.clearcoat, 1);

  const MaterialEntry& opal = kMaterials[49];
  EXPECT_STREQ(opal.name, "Opal");
  EXPECT_FLOAT_EQ(opal.transmission, 0.35f);
  EXPECT_FLOAT_EQ(opal.dispersion, 0.3f);
  EXPECT_FLOAT_EQ(opal.thinFilm, 0.8f);
  EXPECT_FLOAT_EQ(opal.ior, 1.45f);

  const MaterialEntry& aged = kMaterials[7];
  EXPECT_STREQ(aged.name, "Aged Metal");
  EXPECT_FLOAT_EQ(aged.patternScale, 1.2f);
  ExpectRgb(aged.secondary, 0.08f, 0.07f, 0.06f, 0);

  int originals = 0;
  // The flag is 0 or 1, so the sum counts the rows that have it.
  for (const MaterialEntry& m : kMaterials) originals += m.useOriginal;
  EXPECT_EQ(originals, 4);  // Original, Original Metallic, Glossy Original, Chrome Original
}

TEST(Materials, CandyRedShowsItsTintOrTheUsersColour) {
  const std::vector<float> params = DefaultParams();
  ExpectRgb(Resolve(params, "Candy Red", kWhite).layer.albedo, 0.8f, 0.02f, 0.03f);
  const float blue[3] = {0.2f, 0.4f, 0.9f};
  // Any colour other than white replaces the tint instead of multiplying it; a product with the
  // red 0.8, 0.02, 0.03 would leave almost no blue.
  ExpectRgb(Resolve(params, "Candy Red", blue).layer.albedo, Lin(0.2f), Lin(0.4f), Lin(0.9f));
}

TEST(Materials, StyleTintTakesTheHueAtTheMaterialsBrightness) {
  // Chrome under Vice Blue's face tint with a white Face Color.
  const float viceBlue[3] = {0.05f, 0.45f, 1};
  const Resolved r = Resolve(DefaultParams(), "Chrome", kWhite, viceBlue);
  // The tint is scaled up to the material's brightness, not multiplied in: red goes from 0.05 to
  // 0.112, a gain of about 2.24. The same gain would take green from 0.45 to just over 1, so green
  // and blue end at the cap.
  ExpectRgb(r.layer.albedo, 0.112f, 1, 1, 1e-3f);
  // Neutral: the material's own colour.
  ExpectRgb(Resolve(DefaultParams(), "Chrome", kWhite).layer.albedo, 0.95f, 0.95f, 0.96f);
}

TEST(Materials, DarkColoursKeepABrightnessFloor) {
  // Near-black colour: the luminance floor keeps the gain finite.
  const float nearBlack[3] = {0.01f, 0.01f, 0.01f};
  const Resolved r = Resolve(DefaultParams(), "Gold", nearBlack);
  for (float a : r.layer.albedo) EXPECT_TRUE(std::isfinite(a) && a >= 0 && a <= 1);
}

TEST(Materials, NeonGlowEmitsTheColour) {
  const std::vector<float> params = DefaultParams();
  const Resolved white = Resolve(params, "Neon Glow", kWhite);
  ExpectRgb(white.layer.matC, 3.0f, 0.4f, 4.0f);
  EXPECT_EQ(white.layer.matC[3], 0);
  ExpectRgb(white.layer.albedo, 0.05f, 0.05f, 0.05f);
  const float red[3] = {0.9f, 0.1f, 0.05f};
  // With a user colour the emission is four times its linear value, so red 0.9 gives about 3.17.
  // Emission may exceed 1, unlike albedo.
  ExpectRgb(Resolve(params, "Neon Glow", red).layer.matC, 4 * Lin(0.9f), 4 * Lin(0.1f), 4 * Lin(0.05f));
}

TEST(Materials, RoughnessMapsAroundTheTableValue) {
  std::vector<float> params = DefaultParams();
  struct Case {
    float slider;
    float expected;
  };
  // The middle of the slider keeps Chrome's 0.035. The upper end adds 0.4 to it, and the lower end
  // stops at 0.02 and not at zero.
  for (const Case& c : {Case{0, 0.02f}, Case{0.5f, 0.035f}, Case{1, 0.435f}}) {
    params[kParamRoughness] = c.slider;
    EXPECT_NEAR(Resolve(params, "Chrome", kWhite).layer.matA[1], c.expected, 1e-6f) << c.slider;
  }
  params[kParamRoughness] = 1;
  EXPECT_FLOAT_EQ(Resolve(params, "Rubber Matte", kWhite).layer.matA[1], 1);  // capped
}

TEST(Materials, TextureScaleAndDetail) {
  std::vector<float> params = DefaultParams();
  struct Case {
    float scale;
    float factor;
  };
  // The scale is a factor with 1 in the middle and two octaves to each side: Diamond's 1.6 becomes
  // 0.4, 1.6 or 6.4.
  for (const Case& c : {Case{0, 0.25f}, Case{0.5f, 1}, Case{1, 4}}) {
    params[kParamTextureScale] = c.scale;
    EXPECT_FLOAT_EQ(Resolve(params, "Diamond", kWhite).layer.matB[1], 1.6f * c.factor);
  }
  params[kParamDetail] = 0.5f;
  EXPECT_FLOAT_EQ(Resolve(params, "Aged Bronze", kWhite).layer.matB[2], 0.8f);
  params[kParamDetail] = 1;
  // Detail is linear and 0.5 is neutral, so the full slider doubles the table's 0.8.
  EXPECT_FLOAT_EQ(Resolve(params, "Aged Bronze", kWhite).layer.matB[2], 1.6f);
  // A host may send any float: the sliders stay within their range.
  params[kParamTextureScale] = 1e30f;
  EXPECT_FLOAT_EQ(Resolve(params, "Diamond", kWhite).layer.matB[1], 1.6f * 4);
}

TEST(Materials, OriginalColoursAndMovingPatternsRaiseTheirFlags) {
  const std::vector<float> params = DefaultParams();
  const Resolved original = Resolve(params, "Original", kWhite);
  EXPECT_TRUE(original.usesInput);
  // The fourth component of matC marks a layer that shows the input's colours; it is 0 for a
  // material such as Neon Glow.
  EXPECT_EQ(original.layer.matC[3], 1);
  ExpectRgb(original.layer.albedo, 1, 1, 1);
  const float green[3] = {0.2f, 0.8f, 0.3f};
  ExpectRgb(Resolve(params, "Glossy Original", green).layer.albedo, Lin(0.2f), Lin(0.8f), Lin(0.3f));

  EXPECT_TRUE(Resolve(params, "Liquid Metal", kWhite).animated);
  EXPECT_TRUE(Resolve(params, "Lava", kWhite).animated);
  const Resolved chrome = Resolve(params, "Chrome", kWhite);
  EXPECT_FALSE(chrome.animated);
  EXPECT_FALSE(chrome.usesInput);

  // The flags are collected over the layers: never cleared here.
  LayerMat layer{};
  bool usesInput = true, animated = true;
  ResolveLayer(params.data(), Row("Chrome"), kWhite, kWhite, layer, usesInput, animated);
  EXPECT_TRUE(usesInput);
  EXPECT_TRUE(animated);
}

TEST(Materials, RowsOutsideTheTableAreClamped) {
  const std::vector<float> params = DefaultParams();
  LayerMat layer{};
  bool usesInput = false, animated = false;
  // A number past the end gives the last row and a negative one the first, so a bad index never
  // reads outside the table.
  ResolveLayer(params.data(), 999, kWhite, kWhite, layer, usesInput, animated);
  ExpectRgb(layer.albedo, 0.9f, 0.92f, 0.95f);  // Opal
  ResolveLayer(params.data(), -4, kWhite, kWhite, layer, usesInput, animated);
  EXPECT_TRUE(usesInput);  // Original
}

TEST(Materials, LayerCarriesEveryColumn) {
  std::vector<float> params = DefaultParams();
  const Resolved r = Resolve(params, "Crystal Ice", kWhite);
  EXPECT_FLOAT_EQ(r.layer.matA[0], 0);
  EXPECT_FLOAT_EQ(r.layer.matB[0], 12);
  EXPECT_FLOAT_EQ(r.layer.matB[2], 0.35f);
  EXPECT_FLOAT_EQ(r.layer.matB[3], 0.9f);
  EXPECT_FLOAT_EQ(r.layer.matE[0], 0.35f);
  EXPECT_FLOAT_EQ(r.layer.matE[3], 1.31f);
  const Resolved titanium = Resolve(params, "Titanium", kWhite);
  // matD carries two things, a colour in its first three components and a separate value in the
  // fourth, so two different rows are used to check it.
  EXPECT_FLOAT_EQ(titanium.layer.matD[3], 0.5f);
  const Resolved rust = Resolve(params, "Rusted Metal", kWhite);
  ExpectRgb(rust.layer.matD, 0.4f, 0.14f, 0.05f, 0);
}

}  // namespace
}  // namespace dvk
