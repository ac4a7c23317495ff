// Clocks and the process id, shared by the plug-in and the import helper.
#pragma once
#include <cstdint>

namespace dvk {

// Seconds of the monotonic clock, arbitrary origin: frame times, time-outs, re-check intervals.
double NowSeconds();

// Wall-clock seconds since 1970-01-01 UTC, truncated.
int64_t UnixTime();

// Id of the current process.
int ProcessId();

}  // namespace dvk
