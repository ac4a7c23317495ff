// The plug-in's clocks: host time, frame step, bar counting and the motion
// clock, and the rising edges of its two event parameters. Plain state and
// free functions, so every rule can be checked without a host or GL.
#pragma once
#include <cstdint>

namespace dvk {

// Motion cycle lengths in beats, chosen by Speed when Sync BPM is on.
constexpr int32_t kNumBeatChoices = 7;
extern const float kBeats[kNumBeatChoices];

// Frame step used after a gap, a jump back or an unusable time.
constexpr double kFallbackFrameStep = 1.0 / 60.0;

struct FrameClock {
  double hostTime = -1;       // last host time; -1 none
  double lastFrameTime = -1;  // time of the previous frame; -1 none
  double motionPhase = 0;     // motion cycles since the last Restart
  float barPhase = 0;         // host bar phase 0..1
  float lastBarPhase = 0;     // previous bar phase, for bar counting
  double barCount = 0;        // bars counted since construction
  double restartBeat = 0;     // beat position of the last Restart (Sync BPM)
  bool restartPending = false;
  double animTime = 0;        // frame steps summed, seconds
};

// Stores the host's time. A time that is not finite is ignored: it would leave
// every clock NaN for the life of the instance.
void SetHostTime(FrameClock& clock, double time);

// Takes a bar phase from the host: outside 0..1 or NaN it is ignored; a drop
// of more than half a bar counts one bar.
void SetBarPhase(FrameClock& clock, float barPhase);

// Advances to the frame at now (the host time when known, else the caller's
// monotonic clock) and returns the frame step: 0 on the first frame, the
// fallback step unless the difference lies within 0..0.5 s.
double StepFrameTime(FrameClock& clock, double now);

// Index into kBeats for a Speed value.
int32_t BeatChoice(float speed);

// Free-running cycle length in seconds for a Speed value: 16 s at 0, 0.5 s at 1.
double MotionPeriod(float speed);

// Moves the motion phase on by one frame: locked to the host's beat with Sync
// BPM, else by dt. A pending Restart makes this frame the origin.
void StepMotion(FrameClock& clock, double dt, bool syncBpm, float speed);

// Rising edges of the event parameters seen by one frame.
struct EventEdges {
  bool update = false;
  bool restart = false;
};

// Reads Update Shape and Restart from params, reports the ones that rose since
// the previous frame, remembers their state and sets each that was on back to 0.
EventEdges TakeEventEdges(float* params, bool& updateWasOn, bool& restartWasOn);

}  // namespace dvk
