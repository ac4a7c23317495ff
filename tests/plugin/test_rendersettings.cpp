// The settings of one frame: fit, camera, lens shift, environment, colours,
// effects, region, flags and hash, and the beat lock of the motion clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/Dravik.h"
#include "plugin/FrameClock.h"
#include "plugin/Motion.h"
#include "plugin/ParamTable.h"
#include "plugin/RenderSettings.h"
#include "plugin/Visibility.h"
#include "render/EnvironmentTables.h"

namespace dvk {
namespace {

// Checks how ComputeRenderParams turns parameters, clock values, mesh bounds and host input into
// the record of one frame. Frame holds those inputs with a known baseline; a test changes some of
// them and calls Build, which computes a new record from the current state, so changes add up
// within a test. Results are compared with hand-worked figures, with object points projected
// through the matrices, or with a second record. Near the end, the inputs also come from
// FrameClock and from the plug-in object, which must lead to the same results.
constexpr double kPi = 3.14159265358979323846;

struct Frame {
  std::vector<float> params;
  FrameInputs inputs;
  MeshInfo mesh;
  HostInput host;

  // Defaults, Static motion, a text shape 3 x 1 units, 1920 x 1080.
  Frame() : params(kNumParams, 0.0f) {
    // Text parameters keep their default as a string, so their slot is 0. Writing through
    // def.index makes the result independent of the table's order.
    for (const ParamDef& def : kParams) params[def.index] = IsTextKind(def.kind) ? 0.0f : def.value;
    params[kParamShapeSource] = kSourceText;
    params[kParamMotion] = kMotionStatic;
    inputs.viewportW = 1920;
    inputs.viewportH = 1080;
    SetBounds(-1.5f, -0.5f, -1, 1.5f, 0.5f, 0);
  }
  void SetBounds(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    std::memcpy(mesh.boundsMin, lo, sizeof lo);
    std::memcpy(mesh.boundsMax, hi, sizeof hi);
  }
  RenderParams Build() const {
    RenderParams out;
    ComputeRenderParams(params.data(), inputs, mesh, host, out);
    return out;
  }
};

// m (column-major 4 x 4) times (x, y, z, 1).
void Apply(const float* m, const float p[3], float out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// Where an object point lands in NDC.
void ToNdc(const RenderParams& rp, const float p[3], float& x, float& y) {
  float world[4], clip[4];
  Apply(rp.model, p, world);
  Apply(rp.viewProj, world, clip);
  // Dividing by w turns clip coordinates into NDC, which holds only for points in front of the
  // camera.
  x = clip[0] / clip[3];
  y = clip[1] / clip[3];
}

// A rotation keeps a column's length, so this gives the model's uniform scale whichever way the
// object is turned.
float Column0Length(const float* m) { return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]); }

TEST(RenderSettings, FitsAShapeToTheFrame) {
  const Frame f;
  const RenderParams rp = f.Build();
  const double aspect = 1920.0 / 1080.0;
  // The width limits this shape: 0.8 x 1.778 / 3 = 0.474, which is less than 0.62 over the height
  // of 1.
  const double fit = std::min(0.8 * aspect / 3, 0.62);
  EXPECT_NEAR(fit, 0.474, 1e-3);
  EXPECT_NEAR(Column0Length(rp.model), fit, 1e-5);
  // Perspective 0.3: a field of view of 29.6 degrees.
  EXPECT_NEAR(rp.tanHalf[1], std::tan(14.8 * kPi / 180), 1e-6);
  EXPECT_NEAR(rp.tanHalf[0], rp.tanHalf[1] * aspect, 1e-5);
  EXPECT_NEAR(rp.camPos[0], 0, 1e-6);
  EXPECT_NEAR(rp.camPos[1], 0, 1e-6);
  // 1.892 x tan(14.8 degrees) = 0.5, so in the plane through the origin the frame is one world
  // unit high. Later figures in these tests rely on that.
  EXPECT_NEAR(rp.camPos[2], 1.892, 1e-3);
  EXPECT_EQ(rp.lensShift[0], 0);
  EXPECT_EQ(rp.lensShift[1], 0);
  EXPECT_FALSE(rp.animating);
  EXPECT_EQ(rp.time, 0);
  EXPECT_FLOAT_EQ(rp.objScale, 1);
  EXPECT_NEAR(rp.depth, 0.24f, 1e-6f);  // 0.8 x Thickness 0.3 x height 1

  // In the pivot's plane the object's height covers 0.474 of the frame's.
  const float top[3] = {0, 0.5f, -0.12f};
  float x, y;
  ToNdc(rp, top, x, y);
  // The top edge is 0.5 x 0.474 = 0.237 units up and half the frame is 0.5, so its NDC y equals
  // the fit factor itself.
  EXPECT_NEAR(y, fit, 1e-3);
  const float centre[3] = {0, 0, 0};
  ToNdc(rp, centre, x, y);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, 0, 1e-5);
}

TEST(RenderSettings, TallShapesFitByHeightAndModelsByTheirLargestSide) {
  Frame f;
  f.SetBounds(0, 0, -1, 1, 4, 0);  // 1 x 4
  // Here the height limits: 0.62 / 4 = 0.155, while the width would allow 0.8 x 1.778 / 1 = 1.42.
  EXPECT_NEAR(Column0Length(f.Build().model), 0.62 / 4, 1e-6);

  f.mesh.isModel = true;
  f.SetBounds(-1, -1, -5, 1, 1, 5);  // depth 10 wins: 0.6 x 10
  const RenderParams model = f.Build();
  // The weighted depth of 6 exceeds the width and height of 2, giving a scale of 0.78 / 6 = 0.13.
  EXPECT_NEAR(Column0Length(model.model), 0.78 / 6, 1e-6);
  // A model brings its own depth, so the factor is a neutral 1, with no bevel and no lift. Its
  // back faces are not culled.
  EXPECT_EQ(model.depth, 1);
  EXPECT_EQ(model.bevelW, 0);
  EXPECT_FALSE(model.cullBack);
  EXPECT_EQ(model.liftAxis[2], 0);
  // Models turn about the centre of their bounds.
  const float centre[3] = {0, 0, 0};
  float x, y;
  ToNdc(model, centre, x, y);
  EXPECT_NEAR(x, 0, 1e-5);
}

TEST(RenderSettings, PositionMovesObjectAndCameraAndShiftsTheLens) {
  Frame f;
  f.params[kParamPositionX] = 0.75f;
  const RenderParams rp = f.Build();
  // 0.75 means half of the way from the centre to the frame's edge. Half the width is 1.778 / 2 =
  // 0.889 units, so object and camera both move by 0.444.
  EXPECT_NEAR(rp.camPos[0], 0.444, 1e-3);
  EXPECT_NEAR(rp.model[12], 0.444, 1e-3);
  EXPECT_NEAR(rp.lensShift[0], 0.5, 1e-6);
  EXPECT_NEAR(rp.lensShift[1], 0, 1e-6);
  // A quarter frame to the right, without turning: the camera still looks down -z.
  const float centre[3] = {0, 0, 0};
  float x, y;
  ToNdc(rp, centre, x, y);
  EXPECT_NEAR(x, 0.5, 1e-5);
  EXPECT_NEAR(y, 0, 1e-5);
  // Elements 0 and 8 lie on the diagonal of the 3 x 3 rotation; both being 1 means that the camera
  // has not turned.
  EXPECT_NEAR(rp.viewRotInv[0], 1, 1e-6);
  EXPECT_NEAR(rp.viewRotInv[8], 1, 1e-6);
  // The object must not turn either, so its directions are compared with those of an unmoved
  // frame.
  const RenderParams centred = Frame().Build();
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(rp.objToWorldDir[k], centred.objToWorldDir[k], 1e-7);
}

TEST(RenderSettings, RotationTurnsXFirst) {
  Frame f;
  f.params[kParamRotationX] = 0.75f;  // +90 degrees about x
  f.params[kParamRotationY] = 0.75f;  // then +90 about y
  // Elements 3 to 5 of objToWorldDir are the column that object +y maps to. With the turns in the
  // other order, +y would end on +z and element 5 would be 1 instead of element 3.
  const RenderParams rp = f.Build();
  // Object +y: to +z by the x turn, then to +x by the y turn.
  EXPECT_NEAR(rp.objToWorldDir[3], 1, 1e-6);
  EXPECT_NEAR(rp.objToWorldDir[4], 0, 1e-6);
  EXPECT_NEAR(rp.objToWorldDir[5], 0, 1e-6);
  // The normal matrix is the rotation over the scale.
  const float s = Column0Length(rp.model);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(rp.normalMat[k] * s, rp.objToWorldDir[k], 1e-6);
}

TEST(RenderSettings, CompositionKeepsTheLayerPicturesPlace) {
  Frame f;
  f.params[kParamPlacement] = 1;
  f.SetBounds(0.2f, 0.1f, -1, 0.6f, 0.3f, 0);
  const RenderParams text = f.Build();
  f.params[kParamPlacement] = 0;
  // Equal hashes show that Placement leaves no trace in the record of a text source.
  EXPECT_EQ(f.Build().paramsHash, text.paramsHash);  // a text source behaves as Fit

  f.params[kParamShapeSource] = kSourceClip;
  f.params[kParamPlacement] = 1;
  const RenderParams clip = f.Build();
  // Fitting this 0.4 x 0.2 shape by its height would scale it by 0.62 / 0.2 = 3.1. Composition
  // must leave it at 1.
  EXPECT_NEAR(Column0Length(clip.model), 1, 1e-6);
  // Points of the shape stay put: a picture 1 unit high fills the frame.
  const float corner[3] = {0.6f, 0.3f, 0};
  float x, y;
  ToNdc(clip, corner, x, y);
  // Half the frame is 0.5 units high and 0.889 wide, so the corner (0.6, 0.3) lands at NDC (0.675,
  // 0.6).
  EXPECT_NEAR(y, 0.6, 1e-4);
  EXPECT_NEAR(x, 0.6 / (1920.0 / 1080.0) * 2, 1e-4);
}

TEST(RenderSettings, EnvironmentChoice) {
  Frame f;
  struct Case {
    float style, environment;
    int32_t index;
  };
  // Environment 0 takes the index that belongs to the style, so style 2 gives 8. Any other value
  // overrides the style and counts from 1, so 12 gives 11, and 99 is held at the last index, 20.
  const Case cases[] = {{1, 0, 0}, {2, 0, 8}, {21, 0, 11}, {30, 0, 20}, {1, 12, 11}, {21, 1, 0}, {1, 99, 20}};
  for (const Case& c : cases) {
    f.params[kParamStyle] = c.style;
    f.params[kParamEnvironment] = c.environment;
    EXPECT_EQ(f.Build().envIndex, c.index) << c.style << " " << c.environment;
  }
}

TEST(RenderSettings, StudioPhotographTurnsItsBackdropToTheFaces) {
  Frame f;
  f.params[kParamEnvRotation] = 0.1f;
  EXPECT_NEAR(f.Build().envRot, 2 * kPi * 0.1, 1e-6);  // procedural: as set
  f.params[kParamEnvironment] = 12;                     // HDRI Studio
  // A tenth of a turn plus the quarter turn is 0.628 + 1.571 = 2.199, still below pi, so wrapping
  // the angle does not change the expected figure.
  EXPECT_NEAR(f.Build().envRot, 2 * kPi * 0.1 + kPi / 2, 1e-6);
  f.params[kParamEnvironment] = 21;  // HDRI Night
  EXPECT_NEAR(f.Build().envRot, 2 * kPi * 0.1, 1e-6);
}

TEST(RenderSettings, HdrEnvironmentsScaleBloomAndGlints) {
  Frame f;
  f.params[kParamEnvironment] = 12;  // HDRI Studio
  const RenderParams studio = f.Build();
  // This photograph scales both effects by 0.45: bloom drops from 0.245 to 0.110 and glints from
  // 0.225 to 0.101.
  EXPECT_NEAR(studio.bloomAmt, 0.7f * 0.35f * 0.45f, 1e-6f);
  EXPECT_NEAR(studio.glintAmt, 1.5f * 0.15f * 0.45f, 1e-6f);
  f.params[kParamEnvironment] = 21;  // HDRI Night
  const RenderParams night = f.Build();
  EXPECT_NEAR(night.bloomAmt, 0.7f * 0.35f, 1e-6f);
  EXPECT_NEAR(night.glintAmt, 1.5f * 0.15f, 1e-6f);
  f.params[kParamEnvironment] = 1;  // procedural
  EXPECT_NEAR(f.Build().bloomAmt, 0.7f * 0.35f, 1e-6f);
}

TEST(RenderSettings, ColoursAreLinearised) {
  Frame f;
  f.params[kParamStyle] = 4;  // Red Inferno: key tint (1, 0.6, 0.5), env tint (1, 0.42, 0.38)
  for (int k = 0; k < 3; ++k) f.params[kParamKeyColor + k] = 0.5f;
  // Clamping has to come before the power of 2.2, because a negative base with a fractional
  // exponent gives NaN.
  f.params[kParamEnvColor + 0] = -2;  // below the range: black
  f.params[kParamGlowColor + 2] = 7;  // above: white
  const RenderParams rp = f.Build();
  const float half = std::pow(0.5f, 2.2f);
  EXPECT_NEAR(rp.keyColor[0], half * 4 * 0.5f, 1e-6f);
  // The style's tint multiplies the colour after linearising and is not raised to 2.2 itself:
  // 0.218 x 0.6 x 4 x 0.5 = 0.261.
  EXPECT_NEAR(rp.keyColor[1], half * 0.6f * 4 * 0.5f, 1e-6f);
  EXPECT_EQ(rp.envTint[0], 0);
  EXPECT_NEAR(rp.envTint[1], 0.42f, 1e-6f);
  EXPECT_NEAR(rp.envTint[2], 0.38f, 1e-6f);
  EXPECT_NEAR(rp.glowColor[0], 2 * std::pow(0.25f, 2.2f), 1e-6f);
  // 7 is clamped to 1 and then takes the glow factor of 2.
  EXPECT_NEAR(rp.glowColor[2], 2, 1e-6f);
  EXPECT_NEAR(rp.rimColor[0], 5 * 0.4f, 1e-6f);
  EXPECT_NEAR(rp.rimColor[1], 5 * 0.4f * 0.3f, 1e-6f);
}

TEST(RenderSettings, LightsFollowTheCamera) {
  Frame f;
  f.params[kParamKeyAngle] = 0;
  const RenderParams rp = f.Build();
  const double n = std::hypot(0.75, 0.25, 0.65);
  // The resting camera's axes are the world's, so the light's camera-space direction (-0.75, 0.25,
  // 0.65) appears unchanged apart from being normalised.
  EXPECT_NEAR(rp.keyDir[0], -0.75 / n, 1e-6);
  EXPECT_NEAR(rp.keyDir[1], 0.25 / n, 1e-6);
  EXPECT_NEAR(rp.keyDir[2], 0.65 / n, 1e-6);
  // Orbiting a quarter turn puts the camera's back axis on +x, and the key
  // light with it.
  f.params[kParamMotion] = kMotionOrbitCamera;
  f.inputs.motionPhase = 0.25;
  f.params[kParamIntensity] = 0;
  const RenderParams orbit = f.Build();
  // Elements 6 to 8 are the camera's back axis in world space. Once it points along +x, the
  // light's back component, 0.65 / n = 0.635, becomes its world x.
  EXPECT_NEAR(orbit.viewRotInv[6], 1, 1e-6);
  EXPECT_NEAR(orbit.keyDir[0], 0.65 / n, 1e-6);
}

TEST(RenderSettings, SweepCrossesTheFaceThenParks) {
  Frame f;
  RenderParams rp = f.Build();
  // With the sweep off, colour and band width are zero, yet sweepWidth keeps its value of 0.05.
  EXPECT_EQ(rp.sweepColor[0], 0);
  EXPECT_EQ(rp.shine[3], 0);
  EXPECT_EQ(rp.sweepWidth, 0.05f);

  f.params[kParamLightSweep] = 0.5f;
  f.params[kParamSweepSpeed] = 0;  // period 8 s
  // The band moves along (0.857, 0.514). The lower left and upper right corners of the face
  // project onto that direction at -1.5425 and 1.5425, and the band starts and ends two widths
  // beyond them.
  const double lo = 0.857 * -1.5 + 0.514 * -0.5, hi = -lo, w = 0.07;
  // Three whole periods put the sweep at the start of its cycle, where the band's centre is
  // -1.5425 - 0.14 = -1.6825.
  f.inputs.animTime = 8 * 3;  // u = 0
  rp = f.Build();
  EXPECT_TRUE(rp.animating);
  EXPECT_NEAR(rp.shine[2], lo - 2 * w, 1e-4);
  EXPECT_NEAR(rp.shine[3], w, 1e-6);
  EXPECT_NEAR(rp.sweepColor[0], 3, 1e-6);
  EXPECT_NEAR(rp.shineColor[0], 0.55f * 3, 1e-6);
  // At 0.649 of the period the crossing is all but complete; the wider tolerance covers the short
  // way still to go.
  f.inputs.animTime = 8 * 3 + 0.649 * 8;
  EXPECT_NEAR(f.Build().shine[2], hi + 2 * w, 2e-2);
  f.inputs.animTime = 8 * 3 + 0.7 * 8;
  // For the rest of the cycle the band is parked at 10000, so far off that no point of the face
  // can meet it.
  EXPECT_EQ(f.Build().shine[2], 10000);
}

TEST(RenderSettings, BevelFromStrokeWidthOrHeight) {
  Frame f;
  f.params[kParamBevel] = 0.5f;
  // Without a stroke width the bevel comes from the height: 0.5 x 0.05 x 1 = 0.025. With a half
  // width of 0.08 it becomes 0.5 x 0.08 = 0.04.
  EXPECT_NEAR(f.Build().bevelW, 0.025f, 1e-7f);
  f.mesh.strokeHalfWidth = 0.08f;
  f.params[kParamBevelShape] = 9;
  const RenderParams rp = f.Build();
  EXPECT_NEAR(rp.bevelW, 0.04f, 1e-7f);
  // The out-of-range shape 9 is held at the last profile, 4.
  EXPECT_EQ(rp.bevelProfile, 4);
  EXPECT_TRUE(rp.cullBack);
  // The lift factor is the scale over the distance to the face centre, which
  // stands half the depth in front of the pivot.
  const float s = Column0Length(rp.model);
  EXPECT_NEAR(rp.liftAxis[2], s / (rp.camPos[2] - s * rp.depth / 2), 1e-5);
}

TEST(RenderSettings, GlintsOffDropsTheStarRoom) {
  Frame f;
  const RenderParams on = f.Build();
  EXPECT_GT(on.glintLength, 0);
  f.params[kParamGlints] = 0;
  const RenderParams off = f.Build();
  EXPECT_EQ(off.glintLength, 0);
  EXPECT_EQ(off.twinkle, 0);
  // Stars need room around the object, so without them the region becomes lower.
  EXPECT_LT(off.region[3] - off.region[1], on.region[3] - on.region[1]);
  // Barely above zero but below the on level: off for the margin as well.
  f.params[kParamGlints] = 0.0005f;
  const RenderParams faint = f.Build();
  // The faint amount is passed on as it is; just the star length and the margin made for it are
  // dropped.
  EXPECT_GT(faint.glintAmt, 0);
  EXPECT_EQ(faint.glintLength, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(faint.region[k], off.region[k]);
}

TEST(RenderSettings, StarRoomMatchesTheStarsDrawn) {
  // One table sizes the margin and the other the stars themselves. If they drifted apart, long
  // stars could be cut off at the region's edge.
  for (int i = 0; i < kGlintStyleCount; ++i) EXPECT_EQ(kGlintLenMul[i], kGlintStyleTable[i].lenMul) << i;
}

TEST(RenderSettings, RegionHoldsTheObjectAndItsMargin) {
  Frame f;
  // With glints off, the margin comes from bloom alone.
  f.params[kParamGlints] = 0;
  const RenderParams rp = f.Build();
  // Margin 0.1 x Bloom Size 0.5 + 0.05; the box is a little wider than the
  // front face because of the depth and the perspective.
  const double m = 0.1;
  const double halfW = 0.474 * 1.5 / (1920.0 / 1080.0);  // in the pivot's plane, uv
  // The margin is measured in frame heights, so it is divided by the aspect to become a share of
  // the width: the left edge is near 0.5 - 0.4 - 0.056 = 0.044. The second bound leaves 0.05 for
  // depth and perspective.
  EXPECT_LT(rp.region[0], 0.5 - halfW - m / 1.7778 + 1e-4);
  EXPECT_GT(rp.region[0], 0.5 - halfW - m / 1.7778 - 0.05);
  EXPECT_NEAR(rp.region[0] + rp.region[2], 1, 1e-5);
  EXPECT_NEAR(rp.raysCenter[0], 0.5, 1e-5);
  EXPECT_NEAR(rp.raysCenter[1], 0.5, 1e-5);

  f.params[kParamLightRays] = 1;
  f.params[kParamRaysLength] = 1;
  // Long rays widen the region to the whole output, and its edges stop at exactly 0 and 1.
  const RenderParams rays = f.Build();
  EXPECT_EQ(rays.region[0], 0);
  EXPECT_EQ(rays.region[1], 0);
  EXPECT_EQ(rays.region[2], 1);
  EXPECT_EQ(rays.region[3], 1);
}

TEST(RenderSettings, BoxBehindTheCameraTakesTheWholeOutput) {
  Frame f;
  f.params[kParamMotion] = kMotionFlyThrough;
  f.params[kParamIntensity] = 1;
  // The largest scale and thickness put part of the box behind the camera on this pass. Corners
  // there have no usable projection, so no smaller region can be trusted to hold the object.
  f.params[kParamScale] = 1;
  f.params[kParamThickness] = 1;
  f.inputs.motionPhase = 0.5;  // the closest pass
  const RenderParams rp = f.Build();
  EXPECT_EQ(rp.region[0], 0);
  EXPECT_EQ(rp.region[1], 0);
  EXPECT_EQ(rp.region[2], 1);
  EXPECT_EQ(rp.region[3], 1);
  EXPECT_TRUE(std::isfinite(rp.glintLength));
}

TEST(RenderSettings, EffectAmounts) {
  Frame f;
  f.params[kParamExposure] = 1;
  f.params[kParamContrast] = 0;
  f.params[kParamSaturation] = 1;
  f.params[kParamGlintStyle] = 12;
  f.params[kParamGlintThreshold] = 1;
  f.params[kParamGlintRotation] = 0.5f;
  const RenderParams rp = f.Build();
  // Full exposure is +1.5 stops, a factor of 2 to the power 1.5, or about 2.83.
  EXPECT_NEAR(rp.exposure, std::exp2(1.5f), 1e-5f);
  EXPECT_NEAR(rp.contrast, 0.6f, 1e-6f);
  EXPECT_NEAR(rp.saturation, 2, 1e-6f);
  // Style 12 is past the end and is held at the last one, 6.
  EXPECT_EQ(rp.glintStyle, 6);
  EXPECT_NEAR(rp.glintThreshold, 46.5f, 1e-5f);
  // The rotation range covers half a turn, so 0.5 gives 90 degrees.
  EXPECT_NEAR(rp.glintAngle, kPi / 2, 1e-6);
  EXPECT_EQ(rp.bloomThreshold, 2);
  EXPECT_NEAR(rp.shadowOffset[1], -0.016f, 1e-7f);
  EXPECT_NEAR(rp.raysLength, 0.4f, 1e-6f);

  f.params[kParamGlintTwinkle] = 1;
  f.inputs.animTime = 1;
  const RenderParams twinkle = f.Build();
  EXPECT_TRUE(twinkle.animating);
  // Twinkle sways the angle about its setting: after one second the offset is 0.22 x sin(0.9) =
  // 0.172. It depends on time, so the frame counts as animating.
  EXPECT_NEAR(twinkle.glintAngle, kPi / 2 + 0.22 * std::sin(0.9), 1e-6);
}

TEST(RenderSettings, BackgroundInputAndEditions) {
  Frame f;
  // A nonzero texture means that the host supplies a picture. The frame depends on it just when
  // something shows it, either the background or a style that uses the clip's colours.
  f.host.texture = 7;
  f.params[kParamBackground] = 1;
  EXPECT_TRUE(f.Build().inputDependent);  // the clip behind the object
  f.params[kParamBackground] = 0;
  EXPECT_FALSE(f.Build().inputDependent);
  f.params[kParamShapeSource] = kSourceClip;
  f.params[kParamStyle] = 15;  // Original Pop shows the picture's colours
  EXPECT_TRUE(f.Build().inputDependent);
  f.host.texture = 0;
  // The style still asks for the picture, but without a texture there is nothing to depend on.
  EXPECT_FALSE(f.Build().inputDependent);

  f.inputs.sourceEdition = true;
  f.host.texture = 7;
  struct Case {
    float option;
    int32_t mode;
  };
  // In the source edition the options skip mode 1, and option 3, past the end, falls back to mode
  // 0. The frame stays independent of the input even though texture, clip source and style are all
  // still set.
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 3}, Case{3, 0}}) {
    f.params[kParamBackground] = c.option;
    const RenderParams rp = f.Build();
    EXPECT_EQ(rp.bgMode, c.mode) << c.option;
    EXPECT_FALSE(rp.inputDependent);
  }
  f.inputs.sourceEdition = false;
  f.params[kParamBackground] = 2;
  EXPECT_EQ(f.Build().bgMode, 2);
}

TEST(RenderSettings, HashFollowsTheSettingsAndViewport) {
  Frame f;
  const RenderParams a = f.Build();
  EXPECT_EQ(f.Build().paramsHash, a.paramsHash);
  EXPECT_NE(a.paramsHash, 0u);
  f.inputs.animTime = 55;  // nothing animates: time stays 0
  EXPECT_EQ(f.Build().paramsHash, a.paramsHash);
  // Both sizes are 16:9, so the projection stays the same and the size itself has to enter the
  // hash.
  f.inputs.viewportW = 1280;
  f.inputs.viewportH = 720;
  EXPECT_NE(f.Build().paramsHash, a.paramsHash);
  Frame g;
  g.params[kParamRoughness] = 0.51f;
  EXPECT_NE(g.Build().paramsHash, a.paramsHash);
  g = Frame();
  g.params[kParamMotion] = kMotionSwing;
  g.inputs.animTime = 12345.5;
  const RenderParams moving = g.Build();
  EXPECT_TRUE(moving.animating);
  // 10000 seconds are taken off the clock, which keeps the time value small in long sessions.
  EXPECT_NEAR(moving.time, 2345.5, 1e-3);
}

TEST(RenderSettings, EnvSpinStaysSmoothForDays) {
  Frame f;
  f.params[kParamEnvSpin] = 1;
  // At 2 radians per second, five days make 864000 radians. Single precision has steps of 0.0625
  // there, coarser than the 0.033 of one frame, so the angle must be wrapped before it is narrowed
  // to float.
  f.inputs.animTime = 5 * 86400.0;
  const float a = f.Build().envRot;
  f.inputs.animTime += 1.0 / 60;
  const float b = f.Build().envRot;
  // Wrapping the difference keeps the check valid when the two frames lie on either side of pi.
  EXPECT_NEAR(WrapAngle(double(b) - a), 2.0 / 60, 1e-5);
  EXPECT_TRUE(a >= -kPi && a < kPi);
}

// The model's turn about y, read back from the matrix.
double YawOf(const RenderParams& rp) { return std::atan2(rp.objToWorldDir[6], rp.objToWorldDir[8]); }

TEST(RenderSettings, BeatLockedSpinRepeatsEveryBar) {
  // Spin Y with Sync BPM at Speed 0.5: one turn per bar of four beats.
  FrameClock clock;
  Frame f;
  f.params[kParamMotion] = kMotionSpinY;
  std::vector<RenderParams> at;
  auto frameAt = [&](int bar, float phase) {
    // The host reports the bar phase frame by frame; bars are counted on the wrap.
    while (clock.barCount < bar) {
      // The phase climbs in small steps before 0 is reported, so that the drop is taken as the end
      // of a bar.
      for (float p = clock.lastBarPhase; p < 1.0f; p += 0.1f) SetBarPhase(clock, p);
      SetBarPhase(clock, 0.0f);
    }
    for (float p = clock.lastBarPhase; p < phase; p += 0.05f) SetBarPhase(clock, p);
    SetBarPhase(clock, phase);
    StepMotion(clock, 1.0 / 60, true, 0.5f);
    f.inputs.motionPhase = clock.motionPhase;
    return f.Build();
  };
  const RenderParams bar3 = frameAt(3, 0.25f);
  // One StepMotion call of 1/60 s gives 3.25: in sync the phase is the bar count plus the bar
  // phase, not a sum of elapsed times.
  EXPECT_NEAR(clock.motionPhase, 3.25, 1e-6);
  const RenderParams bar7 = frameAt(7, 0.25f);
  EXPECT_NEAR(clock.motionPhase, 7.25, 1e-6);
  const RenderParams bar7b = frameAt(7, 0.75f);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(bar3.model[k], bar7.model[k], 1e-6) << k;
  // 3.25 and 7.25 are exact in binary, so removing the whole turns leaves the same 0.25 and the
  // hashes can be compared for equality.
  EXPECT_EQ(bar3.paramsHash, bar7.paramsHash);
  // Half a bar is half a turn. The absolute value is needed because a difference of pi may wrap to
  // -pi.
  EXPECT_NEAR(std::fabs(WrapAngle(YawOf(bar7b) - YawOf(bar7))), kPi, 1e-5);
}

TEST(RenderSettings, SpinStepsEvenlyAfterAMillionCycles) {
  Frame f;
  f.params[kParamMotion] = kMotionSpinY;
  const double step = 1.0 / 120;
  double previous = 0, first = 0;
  for (int k = 0; k <= 120; ++k) {
    // In single precision, phases near a million are 0.0625 apart, more than the step of 0.0083,
    // so the spin would stand still and then jump. The tolerance allows for angles read back from
    // the record's matrix.
    f.inputs.motionPhase = 1e6 + k * step;
    const double yaw = YawOf(f.Build());
    if (k >= 1) {
      const double delta = WrapAngle(yaw - previous);
      if (k == 1) first = delta;
      EXPECT_NEAR(delta, first, 2e-5) << k;
    }
    previous = yaw;
  }
  // Even steps could also be all zero or all wrong, so the size is checked as well: 2 pi / 120 =
  // 0.052.
  EXPECT_NEAR(first, 2 * kPi / 120, 2e-5);
}

TEST(RenderSettings, SameInputsSameRecord) {
  Frame f;
  f.params[kParamMotion] = kMotionTumble;
  f.params[kParamLightSweep] = 0.3f;
  f.inputs.motionPhase = 2.7;
  f.inputs.animTime = 31.5;
  const RenderParams a = f.Build();
  RenderParams b;
  std::memset(static_cast<void*>(&b), 0xAB, sizeof b);  // whatever was there before
  ComputeRenderParams(f.params.data(), f.inputs, f.mesh, f.host, b);
  // memcmp also sees padding bytes, so ComputeRenderParams has to set the whole record and leave
  // none of the 0xAB fill.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(RenderSettings, PluginBuildsFromItsParametersAndClocks) {
  for (bool sourceEdition : {false, true}) {
    Dravik plugin(sourceEdition);
    plugin.params[kParamMotion] = kMotionTumble;
    plugin.params[kParamLightSweep] = 0.4f;
    plugin.clock.motionPhase = 12.34;
    plugin.clock.animTime = 56.7;
    Frame f;
    // The plug-in's values replace Frame's baseline, which has its own shape source and motion, so
    // both sides start from the same parameters.
    f.params.assign(plugin.params, plugin.params + kNumParams);
    f.inputs.motionPhase = 12.34;
    f.inputs.animTime = 56.7;
    f.inputs.sourceEdition = sourceEdition;
    // The viewport is part of the hash, so it must match the size passed to BuildRenderParams.
    f.inputs.viewportW = 320;
    f.inputs.viewportH = 180;
    RenderParams got;
    plugin.BuildRenderParams(got, 320, 180, f.mesh, f.host);
    EXPECT_EQ(got.paramsHash, f.Build().paramsHash) << sourceEdition;
  }
}

}  // namespace
}  // namespace dvk
