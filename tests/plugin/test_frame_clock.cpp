// Frame time, bar counting, the motion clock and the event edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/FrameClock.h"
#include "plugin/ParamTable.h"

namespace dvk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FrameTimeCase {
  const char* what;
  std::vector<double> times;  // host times given before each frame
  std::vector<double> steps;  // frame steps expected
};

TEST(FrameClock, FrameTimeCases) {
  const double f = kFallbackFrameStep;
  const FrameTimeCase cases[] = {
      {"first frame is 0", {10.0}, {0.0}},
      {"steady steps", {1.0, 1.02, 1.04}, {0.0, 0.02, 0.02}},
      {"a step of exactly 0.5 is kept", {1.0, 1.5}, {0.0, 0.5}},
      {"gap over 0.5", {1.0, 1.6}, {0.0, f}},
      {"time going back", {5.0, 4.0, 4.01}, {0.0, f, 0.01}},
      {"same time twice", {2.0, 2.0}, {0.0, 0.0}},
      {"infinite time is ignored", {3.0, kInf, 3.02}, {0.0, 0.0, 0.02}},
      {"not-a-number is ignored", {3.0, kNaN, -kInf}, {0.0, 0.0, 0.0}},
  };
  for (const FrameTimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClock clock;
    double sum = 0;
    for (size_t i = 0; i < c.times.size(); ++i) {
      SetHostTime(clock, c.times[i]);
      const double dt = StepFrameTime(clock, clock.hostTime);
      EXPECT_NEAR(dt, c.steps[i], 1e-9) << "frame " << i;
      sum += c.steps[i];
    }
    EXPECT_TRUE(std::isfinite(clock.hostTime));
    EXPECT_NEAR(clock.animTime, sum, 1e-9);
  }
}

TEST(FrameClock, BarCounting) {
  struct Case {
    const char* what;
    std::vector<float> phases;
    double bars;
    float phase;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"0.9 then 0.1 counts a bar", {0.9f, 0.1f}, 1, 0.1f},
      {"0.9 then 0.5 counts none", {0.9f, 0.5f}, 0, 0.5f},
      {"1.5 is ignored", {0.9f, 1.5f}, 0, 0.9f},
      {"NaN is ignored", {0.9f, nan, 0.1f}, 1, 0.1f},
      {"negative is ignored", {0.2f, -0.1f}, 0, 0.2f},
      {"three wraps", {0.8f, 0.0f, 0.9f, 0.2f, 0.7f, 0.1f}, 3, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameClock clock;
    for (float p : c.phases) SetBarPhase(clock, p);
    EXPECT_EQ(clock.barCount, c.bars);
    EXPECT_FLOAT_EQ(clock.barPhase, c.phase);
  }
}

TEST(FrameClock, FreeRunningMotion) {
  EXPECT_DOUBLE_EQ(MotionPeriod(0.0f), 16.0);
  EXPECT_DOUBLE_EQ(MotionPeriod(1.0f), 0.5);
  FrameClock clock;
  StepMotion(clock, 1.0, false, 0.0f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 1.0 / 16.0);
  StepMotion(clock, 0.25, false, 1.0f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 1.0 / 16.0 + 0.5);
  clock.restartPending = true;
  StepMotion(clock, 0.25, false, 1.0f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 0.5);
  EXPECT_FALSE(clock.restartPending);
  // A speed no slider gives must not stop the clock with an infinite phase.
  StepMotion(clock, 0.25, false, 1e30f);
  EXPECT_TRUE(std::isfinite(clock.motionPhase));
}

TEST(FrameClock, BeatLockedMotion) {
  EXPECT_EQ(BeatChoice(0.5f), 3);  // 4 beats: one bar per cycle
  EXPECT_EQ(BeatChoice(0.0f), 0);
  EXPECT_EQ(BeatChoice(1.0f), 6);
  EXPECT_EQ(BeatChoice(-3.0f), 0);
  EXPECT_EQ(BeatChoice(9.0f), 6);

  FrameClock clock;
  for (float p : {0.5f, 0.9f, 0.1f, 0.5f}) SetBarPhase(clock, p);  // bar 1, half way
  StepMotion(clock, 0.02, true, 0.5f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 1.5);  // 6 beats over a 4-beat cycle
  StepMotion(clock, 0.02, true, 0.0f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 6.0 / 32.0);

  // Restart makes the current beat the origin.
  clock.restartPending = true;
  StepMotion(clock, 0.02, true, 0.5f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 0.0);
  EXPECT_DOUBLE_EQ(clock.restartBeat, 6.0);
  SetBarPhase(clock, 0.75f);
  StepMotion(clock, 0.02, true, 0.5f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 0.25);
  // The frame step plays no part when locked to the beat.
  StepMotion(clock, 0.4, true, 0.5f);
  EXPECT_DOUBLE_EQ(clock.motionPhase, 0.25);
}

TEST(FrameClock, EventsActOnceOnTheirRisingEdge) {
  float params[kNumParams] = {};
  bool updateWasOn = false, restartWasOn = false;
  struct Step {
    float update, restart;  // value the host left before the frame (-1: unchanged)
    bool updateEdge, restartEdge;
  };
  const Step steps[] = {
      {1, -1, true, false},   // pressed: acts
      {-1, -1, false, false}, // read back as 0, no second action
      {1, 1, true, true},     // pressed again after a frame off: acts again
      {1, 1, false, false},   // held on right after acting: no action
      {-1, -1, false, false},
      {0.4f, 0.6f, false, true},  // only above 0.5 counts
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].update >= 0) params[kParamUpdateShape] = steps[i].update;
    if (steps[i].restart >= 0) params[kParamRestart] = steps[i].restart;
    const float updateBefore = params[kParamUpdateShape];
    const EventEdges e = TakeEventEdges(params, updateWasOn, restartWasOn);
    EXPECT_EQ(e.update, steps[i].updateEdge);
    EXPECT_EQ(e.restart, steps[i].restartEdge);
    EXPECT_EQ(params[kParamRestart], 0.0f);
    EXPECT_EQ(params[kParamUpdateShape], updateBefore > 0.5f ? 0.0f : updateBefore);
  }
}

}  // namespace
}  // namespace dvk
