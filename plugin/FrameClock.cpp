/*
 * Updates a caller-owned FrameClock from host time, bar phase and frame steps. The step returned
 * by StepFrameTime is the dt that StepMotion expects, and a pending restart is used up by the next
 * StepMotion call.
 */
#include "plugin/FrameClock.h"

#include <algorithm>
#include <cmath>

#include "plugin/ParamTable.h"

namespace dvk {

const float kBeats[kNumBeatChoices] = {32, 16, 8, 4, 2, 1, 0.5f};

void SetHostTime(FrameClock& clock, double time) {
  if (std::isfinite(time)) clock.hostTime = time;
}

void SetBarPhase(FrameClock& clock, float barPhase) {
  if (!(barPhase >= 0.0f && barPhase <= 1.0f)) return;
  // A fall from 0.95 to 0.05 counts as a new bar; a small step back from 0.6 to 0.4 does not.
  if (clock.lastBarPhase > barPhase + 0.5f) clock.barCount += 1;
  clock.lastBarPhase = barPhase;
  clock.barPhase = barPhase;
}

double StepFrameTime(FrameClock& clock, double now) {
  double dt = 0;
  if (clock.lastFrameTime >= 0) {
    dt = now - clock.lastFrameTime;
    if (!(dt >= 0 && dt <= 0.5)) dt = kFallbackFrameStep;
  }
  clock.lastFrameTime = now;
  clock.animTime += dt;
  return dt;
}

int32_t BeatChoice(float speed) {
  // Clamped before rounding: a host may send any float.
  const float scaled = std::clamp(6.0f * speed, 0.0f, static_cast<float>(kNumBeatChoices - 1));
  return static_cast<int32_t>(std::lroundf(scaled));
}

double MotionPeriod(float speed) {
  // Outside the slider's range the period would reach 0 and the phase infinity.
  return 16.0 * std::exp2(-5.0 * std::clamp(static_cast<double>(speed), 0.0, 1.0));
}

void StepMotion(FrameClock& clock, double dt, bool syncBpm, float speed) {
  if (syncBpm) {
    const double beat = (static_cast<double>(clock.barPhase) + clock.barCount) * 4.0;
    if (clock.restartPending) clock.restartBeat = beat;
    // Computed afresh from the beat, so late frames add no drift: beat 9 with a restart at beat 5
    // and a 4-beat cycle gives phase 1.
    clock.motionPhase = (beat - clock.restartBeat) / kBeats[BeatChoice(speed)];
  } else {
    const double start = clock.restartPending ? 0.0 : clock.motionPhase;
    clock.motionPhase = start + dt / MotionPeriod(speed);
  }
  clock.restartPending = false;
}

EventEdges TakeEventEdges(float* params, bool& updateWasOn, bool& restartWasOn) {
  const bool update = params[kParamUpdateShape] > 0.5f;
  const bool restart = params[kParamRestart] > 0.5f;
  EventEdges edges;
  edges.update = update && !updateWasOn;
  edges.restart = restart && !restartWasOn;
  updateWasOn = update;
  restartWasOn = restart;
  // Cleared after the state is remembered, so a value left alone fires once, and one resent as on
  // every frame gives no second edge.
  if (update) params[kParamUpdateShape] = 0;
  if (restart) params[kParamRestart] = 0;
  return edges;
}

}  // namespace dvk
