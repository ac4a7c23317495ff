#include "render/RenderClock.h"

#include <chrono>

namespace dvk {

namespace {
RenderClockFn gRenderClock = nullptr;
}  // namespace

double RenderNow() {
  if (gRenderClock) return gRenderClock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SetRenderClock(RenderClockFn clock) { gRenderClock = clock; }

}  // namespace dvk
