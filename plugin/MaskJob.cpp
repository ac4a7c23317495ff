// The mask job: the layer picture's kept coverage mask to a bevelled logo.
#include <memory>
#include <string>

#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"

namespace dvk {

namespace {

void MaskJobBody(const MaskJobTask& task) {
  auto mesh = std::make_shared<MeshData>();
  const uint8_t* bytes = task.mask ? task.mask->data() : nullptr;
  // A replaced job is never collected: it only has to stop soon.
  ShapeOptions options = task.options;
  options.cancel = &task.slot->cancel;
  if (BuildShapeFromMask(bytes, task.width, task.height, task.aspect, options, *mesh,
                         task.rect)) {
    CompleteJob(*task.slot, std::move(mesh), "");
    return;
  }
  const std::string reason =
      task.slot->cancel              ? std::string()
      : mesh->error == "empty shape"
          ? "no logo found: use a PNG with transparency (or pick Logo Key: Luma)"
          : mesh->error;
  CompleteJob(*task.slot, nullptr, reason);
}

}  // namespace

void RunMaskJob(const MaskJobTask& task) {
  RunJobBody(task.slot, [&task] { MaskJobBody(task); });
}

}  // namespace dvk
