/*
 * Turns a reading of the motion clock into one pose by plain formulas, so the same inputs give the
 * same pose and nothing carries over between calls. ComputeMotion splits the phase into cycle
 * number and fraction: continuous presets use the running angle t, while those that start afresh
 * each cycle use the fraction f. Each moving preset fills in its part of the pose, then the shared
 * end wraps the rotation and marks the pose animated.
 */
#include "plugin/Motion.h"

#include <algorithm>
#include <cmath>

namespace dvk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Cube(double x) { return x * x * x; }

}  // namespace

// Takes off the whole turns: 1.5 pi gives floor(1.25) = 1 turn and so -0.5 pi.
double WrapAngle(double a) {
  double w = a - kTwoPi * std::floor((a + kPi) / kTwoPi);
  // Rounding can land exactly on +pi; the range is half-open.
  if (w >= kPi) w -= kTwoPi;
  if (w < -kPi) w += kTwoPi;
  return w;
}

MotionPose ComputeMotion(int32_t preset, double phase, double intensity, double camDistance) {
  const double n = std::floor(phase);
  const double f = phase - n;
  const double t = kTwoPi * phase;
  const double I = intensity;
  const double D = camDistance;

  MotionPose m;
  double* r = m.rotation;
  switch (std::clamp(preset, 0, kNumMotions - 1)) {
    case kMotionSwayXY:
      r[0] = 0.2 * I * std::sin(t / 2 + 1);
      r[1] = 0.38 * I * std::sin(t);
      break;
    case kMotionSpinY:
      r[1] = t;
      break;
    case kMotionSpinX:
      r[0] = t;
      break;
    case kMotionSwing:
      r[1] = I * std::sin(t);
      break;
    case kMotionFloat:
      r[0] = 0.1 * I * std::sin(t + 0.7);
      r[1] = 0.18 * I * std::sin(t / 2);
      m.offset[1] = 0.045 * I * std::sin(t);
      break;
    case kMotionTumble:
      r[0] = 0.37 * t;
      r[1] = 0.61 * t;
      r[2] = 0.23 * I * t;
      break;
    case kMotionPulse:
      r[1] = 0.12 * I * std::sin(t / 4);
      // The extra size peaks as a cycle starts and has decayed to about a thousandth of that by
      // its end.
      m.scale = 1 + 0.14 * I * std::exp(-7 * f);
      break;
    case kMotionFlip: {
      // Half a turn in the first 40 % of each cycle, then rest.
      const double x = std::min(2.5 * f, 1.0);
      const double s = x * x * (3 - 2 * x);
      // The parity of n carries the half turn over: even cycles end at pi, where odd ones begin.
      // Phase 3.2 gives s = 0.5 and so 1.5 pi, wrapped below to -0.5 pi.
      r[0] = kPi * (std::fmod(n, 2.0) + s);
      break;
    }
    case kMotionCoinSpin: {
      // A whole turn in the first 62.5 %, easing in and out.
      const double x = std::min(1.6 * f, 1.0);
      // Both halves give 0.5 at x = 0.5, and the finished turn wraps to 0, where the next cycle
      // starts.
      const double e = x < 0.5 ? 4 * Cube(x) : 1 - Cube(2 - 2 * x) / 2;
      r[1] = kTwoPi * e;
      break;
    }
    case kMotionWobble:
      r[1] = 0.22 * I * std::sin(t);
      r[2] = 0.14 * I * std::sin(2 * t);
      m.scale = 1 + 0.035 * I * std::sin(4 * t);
      break;
    case kMotionOrbitCamera: {
      const double e = 0.3 * I * std::sin(t / 2);
      m.movesCamera = true;
      m.camera[0] = D * std::sin(t) * std::cos(e);
      m.camera[1] = D * std::sin(e);
      m.camera[2] = D * std::cos(t) * std::cos(e);
      break;
    }
    case kMotionFlyIn: {
      const double rest = Cube(1 - f);
      r[1] = 1.3 * I * rest;
      m.movesCamera = true;
      m.camera[2] = D * (1 + 4 * rest);
      break;
    }
    case kMotionFlyThrough:
      m.movesCamera = true;
      m.camera[0] = 0.55 * D * std::sin(t);
      m.camera[1] = 0.16 * D * std::sin(2 * t);
      // With intensity up to 1 the two factors stay at or above 0.7 and 0.15, so z stays positive
      // for a positive D.
      m.camera[2] = D * (1.2 - 0.5 * I) * (0.4 + 0.25 * std::cos(t));
      m.target[0] = 0.25 * std::sin(t + 1.2);
      m.target[1] = -0.05;
      break;
    case kMotionShake: {
      const double p = 8 * phase;
      const double a = (std::sin(12.9898 * p) + std::sin(4.1414 * p)) / 2;
      const double b = (std::sin(7.233 * p + 1) + std::sin(3.17 * p)) / 2;
      const double k = std::exp(-6 * f);
      r[2] = 0.06 * I * a * k;
      m.offset[0] = 0.02 * I * a * k;
      m.offset[1] = 0.02 * I * b * k;
      break;
    }
    case kMotionPendulum:
      r[2] = 0.55 * I * std::sin(t);
      break;
    // Static leaves here, before the animated flag is set.
    default:
      return m;
  }
  for (double& angle : m.rotation) angle = WrapAngle(angle);
  m.animated = true;
  return m;
}

}  // namespace dvk
