// The logo file job: a picture file to a bevelled logo with the picture on
// its face, through the picture cache file the import helper writes.
#include "plugin/LogoJob.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "plugin/FileJobCache.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"

namespace dvk {

namespace {

constexpr const char* kPictureCacheTag = "dvki1";

bool LoadPictureCache(const std::string& file, RGBAImage& picture) {
  std::vector<uint8_t> bytes;
  return ReadFile(file, bytes, kMaxPictureCacheBytes) && ReadPictureCache(bytes, picture);
}

// The picture of the task's file, from the cache file or through the helper.
// False with error set (empty for a cancel after the picture was in hand).
bool GetPicture(const LogoJobTask& task, RGBAImage& picture, std::string& error) {
  uint64_t size = 0;
  int64_t mtime = 0;
  if (!StatFile(task.path, size, mtime)) {
    error = "file not found: " + task.path;
    return false;
  }
  const std::string cacheFile =
      FileCachePath(task.path, size, mtime, kPictureCacheTag, ".dvki");
  if (!task.force && FileExists(cacheFile) && LoadPictureCache(cacheFile, picture)) return true;
  RemoveFile(cacheFile);

  const std::string helper = FindHelper();
  if (helper.empty()) {
    error = kHelperMissingText;
    return false;
  }
  const std::string errorFile = cacheFile + UniqueSuffix() + ".err";
  const std::vector<std::string> args = {"--logo", task.path, "--out", cacheFile,
                                         "--err",  errorFile};
  const int status =
      RunHelper(helper, args, {cacheFile, errorFile}, kLogoHelperSeconds, &task.slot->cancel);
  if (status != 0) {
    // A crash in a decoder reads as the picture mode's own failure.
    error = HelperErrorText(status, errorFile, kLogoHelperSeconds,
                            FileExt(task.path) == "svg"
                                ? "this SVG could not be read"
                                : "this picture could not be read (use PNG, SVG or JPG)");
    RemoveFile(errorFile);
    // Another instance may have converted the same picture meanwhile.
    if (status == kRunCancelled || !LoadPictureCache(cacheFile, picture)) return false;
    error.clear();
    return true;
  }
  if (!LoadPictureCache(cacheFile, picture)) {
    RemoveFile(cacheFile);
    error = "the converted logo could not be read - press Update Shape";
    return false;
  }
  return true;
}

std::string LogoShapeError(const std::string& reason) {
  if (reason == "bad mask") return "this picture is too small or too thin for a logo";
  if (reason == "empty shape") {
    return "no logo found in this picture: use a PNG / SVG with transparency (or pick Logo "
           "Key: Luma)";
  }
  return reason;
}

void LogoJobBody(const LogoJobTask& task) {
  RGBAImage picture;
  std::string error;
  if (!GetPicture(task, picture, error)) {
    CompleteJob(*task.slot, nullptr, error);
    return;
  }
  if (task.slot->cancel) {
    CompleteJob(*task.slot, nullptr, "");
    return;
  }
  const std::vector<uint8_t> mask = LogoMask(picture, task.keyMode);
  auto mesh = std::make_shared<MeshData>();
  const float aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
  ShapeOptions options = task.options;
  options.cancel = &task.slot->cancel;
  if (!BuildShapeFromMask(mask.data(), picture.width, picture.height, aspect, options, *mesh)) {
    CompleteJob(*task.slot, nullptr,
                task.slot->cancel ? std::string() : LogoShapeError(mesh->error));
    return;
  }
  mesh->textures.push_back(LogoTexture(picture));
  mesh->ComputeHash();
  CompleteJob(*task.slot, std::move(mesh), "");
}

}  // namespace

void RunLogoJob(const LogoJobTask& task) {
  RunJobBody(task.slot, [&task] { LogoJobBody(task); });
}

}  // namespace dvk
