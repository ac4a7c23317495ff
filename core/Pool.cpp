#include "core/Pool.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "core/Log.h"
#include "core/Paths.h"

#ifdef __APPLE__
#include <pthread/qos.h>
#endif

namespace dvk {

namespace {

// Keeps the binary holding this code loaded for good: the detached workers
// run its code until the process ends, also after the host unloads us.
void PinBinary() {
  const std::string self = ModulePath();
  if (self.empty()) return;
  dlopen(self.c_str(), RTLD_NODELETE | RTLD_LAZY);
}

void LowerThreadPriority() {
#ifdef __APPLE__
  pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#else
  setpriority(PRIO_PROCESS, gettid(), 10);
#endif
}

// Starts the workers; false when none could be started.
bool StartWorkers(Pool& pool) {
  int started = 0;
  for (int i = 0; i < pool.threads; ++i) {
    try {
      std::thread(WorkerMain, std::ref(pool)).detach();
      ++started;
    } catch (const std::system_error&) {
    }
  }
  if (started < pool.threads)
    LogMsg("worker pool: %d of %d threads could not start", pool.threads - started, pool.threads);
  return started > 0;
}

}  // namespace

Pool& P(bool quick) {
  // Allocated once and never freed: detached workers wait on these until the
  // process ends, so no destructor may run at exit.
  static Pool* const pools = [] {
    Pool* p = new Pool[2];
    p[0].threads = 2;
    p[1].threads = 1;
    return p;
  }();
  return pools[quick ? 1 : 0];
}

void RunInBackground(PoolTask task, bool quick) {
  Pool& pool = P(quick);
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.started) {
      pool.started = true;
      PinBinary();
      // With no worker at all the queue would never drain; the next task tries again.
      if (!StartWorkers(pool)) pool.started = false;
    }
    pool.queue.push_back(std::move(task));
  }
  pool.wake.notify_one();
}

void WorkerMain(Pool& pool) {
  LowerThreadPriority();
  for (;;) {
    PoolTask task;
    {
      std::unique_lock<std::mutex> lock(pool.mutex);
      pool.wake.wait(lock, [&] { return !pool.queue.empty(); });
      task = std::move(pool.queue.front());
      pool.queue.pop_front();
    }
    try {
      if (task) task();
    } catch (...) {
      // The task's owner handles its own result; the worker carries on.
    }
    task = nullptr;
  }
}

}  // namespace dvk
