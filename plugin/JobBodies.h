// The tasks the job starters queue for the 3-D file, logo file and clip mask
// jobs, and their bodies. Each body completes its slot exactly once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/JobSlot.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

struct FileJobTask {
  std::shared_ptr<JobSlot> slot;
  std::string path;    // 3D File
  bool force = false;  // ignore the cache file
};

struct LogoJobTask {
  std::shared_ptr<JobSlot> slot;
  std::string path;    // Logo File
  bool force = false;  // ignore the cache file
  ShapeOptions options;
  int32_t keyMode = 0;  // 0 alpha, 1 luma, 2 inverted luma
};

struct MaskJobTask {
  std::shared_ptr<JobSlot> slot;
  std::shared_ptr<std::vector<uint8_t>> mask;  // shared with the plug-in, never written
  int32_t width = 0, height = 0;
  float aspect = 1;
  ShapeOptions options;
  float rect[4] = {0, 0, 1, 1};
};

void RunFileJob(const FileJobTask& task);
void RunLogoJob(const LogoJobTask& task);
void RunMaskJob(const MaskJobTask& task);

}  // namespace dvk
