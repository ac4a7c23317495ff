#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/Pool.h"

namespace dvk {
namespace {

using namespace std::chrono_literals;

// A count that tasks raise and the test (or other tasks) waits on.
class Counter {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++value_;
    changed_.notify_all();
  }
  bool WaitFor(int value, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return value_ >= value; });
  }
  int Value() {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int value_ = 0;
};

TEST(Pool, AccessorGivesTwoLastingPools) {
  EXPECT_NE(&P(true), &P(false));
  EXPECT_EQ(&P(false), &P(false));
  EXPECT_EQ(P(false).threads, 2);
  EXPECT_EQ(P(true).threads, 1);
}

TEST(Pool, MainPoolRunsTwoTasksAtOnceThenTheThird) {
  // Shared state: a worker may still be on its way out of a task when the test ends.
  auto entered = std::make_shared<Counter>();
  auto release = std::make_shared<Counter>();
  auto third = std::make_shared<Counter>();
  auto both = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 2; ++i)
    RunInBackground([=] {
      entered->Add();
      if (entered->WaitFor(2)) ++*both;  // only with two workers at once
      release->WaitFor(1);
    }, false);
  RunInBackground([=] { third->Add(); }, false);
  ASSERT_TRUE(entered->WaitFor(2));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(third->Value(), 0);  // both workers are busy
  release->Add();
  EXPECT_TRUE(third->WaitFor(1));
  EXPECT_EQ(both->load(), 2);
}

TEST(Pool, ThrowingTaskLeavesWorkerAlive) {
  auto ran = std::make_shared<Counter>();
  for (int i = 0; i < 4; ++i) RunInBackground([] { throw std::runtime_error("task failed"); }, false);
  RunInBackground([] { throw 7; }, true);
  // Both main workers must still be there: two tasks that need each other.
  for (int i = 0; i < 2; ++i)
    RunInBackground([=] {
      ran->Add();
      ran->WaitFor(2);
    }, false);
  RunInBackground([=] { ran->Add(); }, true);
  EXPECT_TRUE(ran->WaitFor(3));
}

TEST(Pool, QuickPoolRunsWhileMainPoolIsBusy) {
  auto busy = std::make_shared<Counter>();
  auto release = std::make_shared<Counter>();
  auto quick = std::make_shared<Counter>();
  for (int i = 0; i < 2; ++i)
    RunInBackground([=] {
      busy->Add();
      release->WaitFor(1);
    }, false);
  ASSERT_TRUE(busy->WaitFor(2));
  RunInBackground([=] { quick->Add(); }, true);
  EXPECT_TRUE(quick->WaitFor(1));
  release->Add();
}

TEST(Pool, WorkersRunAtNiceness10) {
  const int callerNice = getpriority(PRIO_PROCESS, gettid());
  auto done = std::make_shared<Counter>();
  auto nice = std::make_shared<std::array<std::atomic<int>, 2>>();
  RunInBackground([=] {
    (*nice)[0] = getpriority(PRIO_PROCESS, gettid());
    done->Add();
  }, false);
  RunInBackground([=] {
    (*nice)[1] = getpriority(PRIO_PROCESS, gettid());
    done->Add();
  }, true);
  ASSERT_TRUE(done->WaitFor(2));
  EXPECT_EQ((*nice)[0].load(), 10);
  EXPECT_EQ((*nice)[1].load(), 10);
  EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), callerNice);  // the caller keeps its own
}

}  // namespace
}  // namespace dvk
