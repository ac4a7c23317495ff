// Helpers of the 3-D file, logo file and mask job tests: files copied into
// a folder of their own (so each test has its own cache key), the job's
// files in the cache folder, and the plug-in driven frame by frame on the
// shared headless context, with or without a layer picture.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MeshData.h"
#include "plugin/Dravik.h"
#include "plugin/JobSlot.h"
#include "tools/common/EglContext.h"

namespace dvk::test {

// What a finished job left in its slot.
struct JobResult {
  std::shared_ptr<MeshData> mesh;
  std::string error;
  bool done = false;
};
JobResult SlotResult(JobSlot& slot);

// Copies src to a new folder named dirName as name; returns the copy's path.
std::string CopyToTemp(const std::string& src, const std::string& dirName,
                       const std::string& name);

// Names in the cache folder that start with prefix and end with suffix.
std::vector<std::string> CacheFiles(const std::string& prefix, const std::string& suffix);

// A GL texture holding rgba (top row first), on the shared context.
uint32_t MakeInputTexture(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// The plug-in on the shared context, drawing into its host framebuffer.
class PluginDriver {
 public:
  static constexpr int kW = 160, kH = 90;
  // False when no GL context can be had.
  bool Open();
  void Init(Dravik& plugin);
  // One host frame, with the layer picture when texture is not 0.
  void Frame(Dravik& plugin, uint32_t texture = 0, int32_t width = 0, int32_t height = 0);
  // Runs frames until done() or 10 s; false on the time limit.
  bool FramesUntil(Dravik& plugin, const std::function<bool()>& done, uint32_t texture = 0,
                   int32_t width = 0, int32_t height = 0);
  // Pixels of the host framebuffer with some alpha.
  int CoveredPixels(const char* failureName);

  EglContext* ctx = nullptr;
};

bool Ready(const Dravik& plugin);

}  // namespace dvk::test
