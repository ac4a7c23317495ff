// The motion presets: what each one adds to the object's rotation, scale and
// position and how it moves the camera, for a point of the motion clock.
#pragma once
#include <cstdint>

#include "plugin/OptionLists.h"

namespace dvk {

// Rows of the Motion option list.
enum MotionPreset : int32_t {
  kMotionStatic = 0,
  kMotionSwayXY = 1,
  kMotionSpinY = 2,
  kMotionSpinX = 3,
  kMotionSwing = 4,
  kMotionFloat = 5,
  kMotionTumble = 6,
  kMotionPulse = 7,
  kMotionFlip = 8,
  kMotionCoinSpin = 9,
  kMotionWobble = 10,
  kMotionOrbitCamera = 11,
  kMotionFlyIn = 12,
  kMotionFlyThrough = 13,
  kMotionShake = 14,
  kMotionPendulum = 15,
};

// What a preset does at one instant. The phase grows for as long as an
// instance runs (days in an installation), so everything is computed in double
// precision and the angles are wrapped before anyone turns them into floats.
struct MotionPose {
  double rotation[3] = {0, 0, 0};  // added to Rotation X, Y, Z; radians in [-pi, pi)
  double scale = 1;                // multiplies the object's scale
  double offset[2] = {0, 0};       // added to the object's x and y position
  bool movesCamera = false;        // camera and target below replace the defaults
  double camera[3] = {0, 0, 0};    // camera position relative to (P.x, P.y, 0)
  double target[2] = {0, 0};       // x and z offsets of the point looked at
  bool animated = false;           // every preset but Static
};

// a wrapped to [-pi, pi).
double WrapAngle(double a);

// The pose of preset (clamped to the list) at phase (motion cycles since the
// last Restart, any value >= 0) with the Intensity value (0..1) and the camera
// distance at which the frame is one unit high.
MotionPose ComputeMotion(int32_t preset, double phase, double intensity, double camDistance);

}  // namespace dvk
