/*
 * Forwards each time query to a replaceable function pointer, or to NowSeconds when null.
 */
#include "render/RenderClock.h"

#include "core/Clock.h"

namespace dvk {

namespace {
RenderClockFn gRenderClock = nullptr;
}  // namespace

double RenderNow() { return gRenderClock ? gRenderClock() : NowSeconds(); }

void SetRenderClock(RenderClockFn clock) { gRenderClock = clock; }

}  // namespace dvk
