// The threads a build spreads its long steps over: every index runs once, on
// a worker slot of its own, and a failure reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/Parallel.h"

namespace dvk {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceOnAWorkerOfItsOwn) {
  const size_t counts[] = {0, 1, 7, 64, 1000, 100003};
  for (const size_t count : counts) {
    std::vector<std::atomic<int>> runs(count);
    // One counter per worker slot, raised while a call is running on that slot.
    std::vector<std::atomic<int>> busy(ParallelWorkers());
    std::atomic<bool> overlapped{false}, badWorker{false};
    ParallelFor(count, 1, [&](size_t worker, size_t index) {
      if (worker >= busy.size()) {
        badWorker = true;
        return;
      }
      // The old value comes back from the increment, so anything but 0 means another call was
      // still inside the same slot.
      if (busy[worker]++ != 0) overlapped = true;
      ++runs[index];
      --busy[worker];
    });
    EXPECT_FALSE(badWorker) << count;
    EXPECT_FALSE(overlapped) << count;
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " " << i;
  }
}

TEST(ParallelFor, FewIndicesStayOnTheCallingThread) {
  std::atomic<size_t> highest{0};
  ParallelFor(100, 1000, [&](size_t worker, size_t) {
    // The compare and the store are separate steps, so racing threads could lose the true maximum.
    // Any value stored is still above 0, which is enough to fail the check.
    if (worker > highest) highest = worker;
  });
  EXPECT_EQ(highest.load(), 0u);
}

TEST(ParallelFor, AFailureReachesTheCallerAndStopsTheRest) {
  std::atomic<size_t> ran{0};
  EXPECT_THROW(ParallelFor(1000000, 1,
                           [&](size_t, size_t index) {
                             ++ran;
                             if (index == 10) throw std::runtime_error("out of memory");
                           }),
               std::runtime_error);
  // The exact count varies, since other workers may run more indices before the exception at index
  // 10 stops them.
  EXPECT_LT(ran.load(), 1000000u);
}

}  // namespace
}  // namespace dvk
