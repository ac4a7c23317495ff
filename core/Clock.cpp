/*
 * Stateless wrappers over the steady clock, the system clock and getpid.
 */
#include "core/Clock.h"

#include <unistd.h>

#include <chrono>

namespace dvk {

double NowSeconds() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The count converts to double exactly up to 2^53 ns, about 104 days; larger counts are rounded.
  return double(ns.count()) / 1e9;
}

int64_t UnixTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int ProcessId() { return int(getpid()); }

}  // namespace dvk
