// Loading the HDR photographs off the render thread: the record a load task
// shares with the render thread, the task body, and finding the hdri folder.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dvk {

// One load, shared between the render thread and its task. The mutex guards
// done, ok, the size and the pixels; cancel is read by the task before every
// row without the lock.
struct HdriLoad {
  std::mutex mutex;
  bool done = false;
  bool ok = false;
  std::atomic<bool> cancel{false};
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // half floats, RGBA, bottom row first
};

// Largest file read.
constexpr uint64_t kHdriMaxFileBytes = 32ull << 20;

// The task body: reads dir/file and decodes it into load, then publishes the
// result under the mutex (done = true; on failure ok false and size 0). An
// empty dir or a set cancel flag fails at once.
void RunHdriLoad(HdriLoad& load, const std::string& dir, const std::string& file);

// Creates a load for the kHdris row and queues it on the quick pool.
std::shared_ptr<HdriLoad> StartHdriLoad(int row);

// The first folder holding "studio.hdr" among: <parent of moduleDir>/Resources/hdri,
// the effect edition's bundle next to this one (.../DravikOlvane.bundle/Contents/Resources/hdri)
// and <moduleDir>/hdri; empty when none holds it.
std::string FindHdriDirFrom(const std::string& moduleDir);

// FindHdriDirFrom the folder of the loaded plug-in binary.
std::string FindHdriDir();

}  // namespace dvk
