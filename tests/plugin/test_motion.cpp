// Motion presets: their shapes over a cycle and their smoothness after the
// clock has run for a very long time.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/Motion.h"

namespace dvk {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kD = 1.8924;  // camera distance of the default Perspective

TEST(Motion, WrapAngleIsHalfOpen) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {{0, 0},           {kPi, -kPi},         {-kPi, -kPi},   {3 * kPi, -kPi},
                        {2 * kPi + 1, 1}, {-2 * kPi - 1, -1},  {1e7 * 2 * kPi + 0.5, 0.5}};
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-7) << c.in;
  for (double a = -1e6; a < 1e6; a += 12345.678) {
    const double w = WrapAngle(a);
    EXPECT_TRUE(w >= -kPi && w < kPi) << a;
  }
}

TEST(Motion, StaticLeavesEverythingAlone) {
  const MotionPose m = ComputeMotion(kMotionStatic, 123.4, 1, kD);
  EXPECT_FALSE(m.animated);
  EXPECT_FALSE(m.movesCamera);
  EXPECT_EQ(m.scale, 1);
  for (double r : m.rotation) EXPECT_EQ(r, 0);
  for (int p = 1; p < kNumMotions; ++p) EXPECT_TRUE(ComputeMotion(p, 0.3, 0.5, kD).animated) << p;
}

TEST(Motion, TumbleTurnsZByIntensityOnly) {
  const MotionPose a = ComputeMotion(kMotionTumble, 0.3, 0.2, kD);
  const MotionPose b = ComputeMotion(kMotionTumble, 0.3, 0.9, kD);
  EXPECT_DOUBLE_EQ(a.rotation[0], b.rotation[0]);
  EXPECT_DOUBLE_EQ(a.rotation[1], b.rotation[1]);
  EXPECT_NE(a.rotation[2], b.rotation[2]);
  EXPECT_NEAR(b.rotation[2], 0.23 * 0.9 * 2 * kPi * 0.3, 1e-12);
}

TEST(Motion, FlipTurnsHalfATurnThenRests) {
  auto angle = [](double phase) { return ComputeMotion(kMotionFlip, phase, 1, kD).rotation[0]; };
  EXPECT_NEAR(std::cos(angle(0)), 1, 1e-12);
  EXPECT_NEAR(std::cos(angle(0.2)), 0, 1e-12);  // halfway at 20 %
  for (double f : {0.4, 0.55, 0.99}) EXPECT_NEAR(std::cos(angle(f)), -1, 1e-12) << f;
  // The next cycle goes on from there and comes back to the start.
  for (double f : {1.4, 1.8}) EXPECT_NEAR(std::cos(angle(f)), 1, 1e-12) << f;
  EXPECT_NEAR(std::cos(angle(1.2)), 0, 1e-12);
}

TEST(Motion, CoinSpinTurnsOnceWithinFiveEighths) {
  auto angle = [](double phase) { return ComputeMotion(kMotionCoinSpin, phase, 1, kD).rotation[1]; };
  EXPECT_NEAR(angle(0), 0, 1e-12);
  EXPECT_NEAR(std::fabs(angle(0.3125)), kPi, 1e-9);  // half a turn halfway through the turn
  for (double f : {0.625, 0.8, 0.999}) EXPECT_NEAR(angle(f), 0, 1e-9) << f;
  EXPECT_GT(angle(0.2), 0);
}

TEST(Motion, FlyInArrivesAtTheNormalDistance) {
  const MotionPose start = ComputeMotion(kMotionFlyIn, 7.0, 0.6, kD);
  EXPECT_TRUE(start.movesCamera);
  EXPECT_NEAR(start.camera[2], 5 * kD, 1e-9);
  EXPECT_NEAR(ComputeMotion(kMotionFlyIn, 7.999999, 0.6, kD).camera[2], kD, 1e-6);
  EXPECT_NEAR(ComputeMotion(kMotionFlyIn, 7.5, 0.6, kD).camera[2], kD * 1.5, 1e-9);
}

TEST(Motion, OrbitKeepsTheCameraDistance) {
  for (double phase = 0; phase < 2; phase += 0.137) {
    const MotionPose m = ComputeMotion(kMotionOrbitCamera, phase, 1, kD);
    EXPECT_NEAR(std::hypot(m.camera[0], m.camera[1], m.camera[2]), kD, 1e-9);
  }
}

TEST(Motion, PulseAndShakeDecayWithinTheCycle) {
  EXPECT_NEAR(ComputeMotion(kMotionPulse, 3.0, 1, kD).scale, 1.14, 1e-12);
  EXPECT_LT(ComputeMotion(kMotionPulse, 3.9, 1, kD).scale, 1.001);
  const MotionPose late = ComputeMotion(kMotionShake, 5.95, 1, kD);
  EXPECT_LE(std::fabs(late.offset[0]), 0.02 * std::exp(-5.7) + 1e-12);
}

// The phase of a free-running clock keeps growing. Spin Y at 1 cycle per 2 s
// and 60 frames per second must still step by the same angle every frame
// after a million cycles (in single precision the step would be 0 or 0.5 rad).
TEST(Motion, StepsStayEvenAfterAMillionCycles) {
  const double step = 1.0 / 120;
  for (int preset : {kMotionSpinY, kMotionTumble, kMotionPendulum}) {
    SCOPED_TRACE(preset);
    const int axis = preset == kMotionSpinY ? 1 : 2;
    double first = 0;
    for (int k = 0; k <= 240; ++k) {
      const double phase = 1e6 + 0.3 + k * step;
      const double a = ComputeMotion(preset, phase, 1, kD).rotation[axis];
      const double b = ComputeMotion(preset, phase + step, 1, kD).rotation[axis];
      ASSERT_TRUE(a >= -kPi && a < kPi);
      const double delta = WrapAngle(b - a);
      if (preset == kMotionPendulum) {
        // Compare with the same point of an early cycle.
        const double early = WrapAngle(ComputeMotion(preset, 0.3 + (k + 1) * step, 1, kD).rotation[axis] -
                                       ComputeMotion(preset, 0.3 + k * step, 1, kD).rotation[axis]);
        EXPECT_NEAR(delta, early, 1e-7);
        continue;
      }
      if (k == 0) first = delta;
      EXPECT_NEAR(delta, first, 1e-7) << k;
      EXPECT_GT(delta, 0);
    }
  }
}

TEST(Motion, EveryPresetStaysFiniteFarOut) {
  for (int p = -1; p <= kNumMotions; ++p) {
    for (double phase : {0.0, 0.999, 1e6 + 0.25, 3.6e7}) {
      const MotionPose m = ComputeMotion(p, phase, 1, kD);
      for (double r : m.rotation) EXPECT_TRUE(r >= -kPi && r < kPi) << p << " " << phase;
      EXPECT_TRUE(std::isfinite(m.scale) && std::isfinite(m.offset[0]) && std::isfinite(m.camera[2]));
    }
  }
}

}  // namespace
}  // namespace dvk
