/*
 * Checks that NowSeconds counts in seconds across a 20 ms sleep, that UnixTime stays within one
 * second of std::time, and that ProcessId matches getpid().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "core/Clock.h"

namespace dvk {
namespace {

TEST(Clock, UnitsAreSeconds) {
  const double t0 = NowSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double dt = NowSeconds() - t0;
  EXPECT_GE(dt, 0.019);
  EXPECT_LT(dt, 5.0);
  const int64_t now = int64_t(std::time(nullptr));
  EXPECT_LE(std::llabs(UnixTime() - now), 1);
  EXPECT_EQ(ProcessId(), int(getpid()));
}

}  // namespace
}  // namespace dvk
