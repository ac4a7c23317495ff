#include "render/HdrLoad.h"

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Pool.h"
#include "render/EnvironmentTables.h"
#include "render/HdrDecode.h"

namespace dvk {

namespace {

void Publish(HdriLoad& load, HdrImage* image) {
  std::lock_guard<std::mutex> lock(load.mutex);
  load.ok = image != nullptr;
  load.width = image ? image->width : 0;
  load.height = image ? image->height : 0;
  if (image) load.pixels = std::move(image->pixels);
  load.done = true;
}

}  // namespace

void RunHdriLoad(HdriLoad& load, const std::string& dir, const std::string& file) {
  if (dir.empty() || load.cancel.load()) return Publish(load, nullptr);
  std::vector<uint8_t> bytes;
  if (!ReadFile(JoinPath(dir, file), bytes, kHdriMaxFileBytes)) return Publish(load, nullptr);
  HdrImage image;
  std::string error;
  if (!DecodeRadiance(bytes.data(), bytes.size(), &load.cancel, image, error)) return Publish(load, nullptr);
  Publish(load, &image);
}

std::shared_ptr<HdriLoad> StartHdriLoad(int row) {
  auto load = std::make_shared<HdriLoad>();
  const std::string file = kHdris[row].file;
  RunInBackground(
      [load, file] {
        // Found once per process, by the first load; an empty result is kept too.
        // Never freed: a load may still be reading it while the process exits.
        static const std::string* const dir = new std::string(FindHdriDir());
        RunHdriLoad(*load, *dir, file);
      },
      true);
  return load;
}

std::string FindHdriDirFrom(const std::string& moduleDir) {
  const std::string up3 = ParentDir(ParentDir(ParentDir(moduleDir)));
  const std::string candidates[] = {
      JoinPath(JoinPath(ParentDir(moduleDir), "Resources"), "hdri"),
      // The source edition uses the effect edition's files when both bundles sit side by side.
      JoinPath(JoinPath(JoinPath(JoinPath(up3, "DravikOlvane.bundle"), "Contents"), "Resources"), "hdri"),
      JoinPath(moduleDir, "hdri"),
  };
  for (const std::string& dir : candidates)
    if (FileExists(JoinPath(dir, "studio.hdr"))) return dir;
  return std::string();
}

std::string FindHdriDir() { return FindHdriDirFrom(ModuleDir()); }

}  // namespace dvk
