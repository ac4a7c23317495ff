// The 3-D file job: a model file to a drawable mesh through the mesh cache
// file that the import helper writes in model mode.
#include <memory>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/MeshCache.h"
#include "core/Process.h"
#include "plugin/FileJobCache.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"

namespace dvk {

namespace {

constexpr const char* kMeshCacheTag = "dvkm1";
constexpr const char* kMaxTriangles = "3000000";

// The mesh of a complete cache file, or null with error set.
std::shared_ptr<MeshData> LoadMeshCache(const std::string& file, bool& readable,
                                        std::string& error) {
  std::vector<uint8_t> bytes;
  readable = ReadFile(file, bytes, kMeshCacheMaxFileSize);
  if (!readable) return nullptr;
  auto mesh = std::make_shared<MeshData>();
  if (!DeserializeMesh(bytes.data(), bytes.size(), *mesh, error)) return nullptr;
  return mesh;
}

void FileJobBody(const FileJobTask& task) {
  uint64_t size = 0;
  int64_t mtime = 0;
  if (!StatFile(task.path, size, mtime)) {
    CompleteJob(*task.slot, nullptr, "file not found: " + task.path);
    return;
  }
  const std::string cacheFile = FileCachePath(task.path, size, mtime, kMeshCacheTag, ".dvkm");

  bool readable = false;
  std::string error;
  if (!task.force && FileExists(cacheFile)) {
    if (auto mesh = LoadMeshCache(cacheFile, readable, error)) {
      CompleteJob(*task.slot, std::move(mesh), "");
      return;
    }
    // A damaged file would be found again by every later load.
    if (readable) RemoveFile(cacheFile);
  }

  const std::string helper = FindHelper();
  if (helper.empty()) {
    CompleteJob(*task.slot, nullptr, kHelperMissingText);
    return;
  }
  const std::string errorFile = cacheFile + UniqueSuffix() + ".err";
  const std::vector<std::string> args = {"--in",  task.path, "--out",      cacheFile,
                                         "--err", errorFile, "--max-tris", kMaxTriangles};
  const int status =
      RunHelper(helper, args, {cacheFile, errorFile}, kFileHelperSeconds, &task.slot->cancel);

  if (status != 0) {
    // A crash in the model reader reads as the model mode's own failure.
    const std::string failure =
        HelperErrorText(status, errorFile, kFileHelperSeconds, "this file could not be read");
    RemoveFile(errorFile);
    if (status != kRunCancelled) {
      // Another instance may have converted the same file meanwhile.
      if (auto mesh = LoadMeshCache(cacheFile, readable, error)) {
        CompleteJob(*task.slot, std::move(mesh), "");
        return;
      }
    }
    CompleteJob(*task.slot, nullptr, failure);
    return;
  }
  auto mesh = LoadMeshCache(cacheFile, readable, error);
  if (!readable) {
    CompleteJob(*task.slot, nullptr, "the converted file could not be read");
    return;
  }
  if (!mesh) {
    RemoveFile(cacheFile);
    CompleteJob(*task.slot, nullptr, error);
    return;
  }
  CompleteJob(*task.slot, std::move(mesh), "");
}

}  // namespace

void RunFileJob(const FileJobTask& task) {
  RunJobBody(task.slot, [&task] { FileJobBody(task); });
}

}  // namespace dvk
