// The two process-wide worker pools: the main pool (two workers) runs the
// jobs and the font list work, the quick pool (one worker) runs HDR loads.
// Workers run below normal priority. Pools are created on first use and live
// until the process ends; there is no shutdown.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace dvk {

using PoolTask = std::function<void()>;

struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<PoolTask> queue;  // first in, first out
  bool started = false;    // threads started (on the first task)
  int threads = 1;
};

// The quick pool for true, the main pool for false. Both are created on the
// first call and never destroyed.
Pool& P(bool quick);

// Queues task and returns at once. The first task of a pool pins this binary
// in memory (so a host unloading the plug-in cannot pull code from under the
// workers) and starts the pool's detached workers. Tasks of the main pool may
// run two at a time and finish in any order: a task must not wait for
// another task of the same pool. A task's exception is caught and dropped.
void RunInBackground(PoolTask task, bool quick);

// Body of every worker thread; never returns.
void WorkerMain(Pool& pool);

}  // namespace dvk
