// The renderer's time source: NowSeconds, unless a test put a fake
// clock in its place to drive time-based behaviour such as the upload window.
#pragma once

namespace dvk {

using RenderClockFn = double (*)();

double RenderNow();

// Replaces the clock; null restores the monotonic one.
void SetRenderClock(RenderClockFn clock);

}  // namespace dvk
