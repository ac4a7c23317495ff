#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dvk {

size_t ParallelWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, 4);
}

void ParallelFor(size_t count, size_t minPerWorker,
                 const std::function<void(size_t worker, size_t index)>& item) {
  const size_t workers =
      std::min(ParallelWorkers(), std::max<size_t>(1, count / std::max<size_t>(minPerWorker, 1)));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorMutex;
  // Runs of indices rather than single ones, so that short items do not
  // all meet at the counter; about 64 runs per worker keep them balanced.
  const size_t run = std::max<size_t>(1, count / (workers * 64));
  auto work = [&](size_t worker) {
    try {
      for (size_t begin = next.fetch_add(run); begin < count; begin = next.fetch_add(run)) {
        const size_t end = std::min(count, begin + run);
        for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i)
          item(worker, i);
        if (failed.load(std::memory_order_relaxed)) break;
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
  } catch (...) {
    // No thread to be had: the ones started and this one share the work.
  }
  work(0);
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace dvk
