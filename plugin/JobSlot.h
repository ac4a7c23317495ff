// The state of one background job, shared by the plug-in object (its current
// job) and the worker task that runs it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/MeshData.h"

namespace dvk {

struct JobSlot {
  std::mutex mutex;                  // guards mesh, error, note and done
  std::shared_ptr<MeshData> mesh;    // the result; null on failure or cancel
  std::string error;                 // failure text, shown after "Error: "
  std::string note;                  // shown after a success; written before the task is queued
  bool done = false;                 // set once by the job when it ends
  std::atomic<bool> cancel{false};   // set only by the host thread; polled by the worker
  int32_t kind = 0;                  // 1 logo file job, 0 the others; host thread only
  bool text = false;                 // a text job; host thread only
};

// JobSlot::kind of a logo file job.
constexpr int32_t kLogoJobKind = 1;

}  // namespace dvk
