// Stand-ins for the 3-D file, logo file and clip mask job bodies and the
// clip-mask flow. Each goes when its real body lands in its own file;
// until then the frame loop runs through them unchanged.
#include "plugin/Dravik.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"

namespace dvk {

void Dravik::HandleEffectInput(const HostInput& /*input*/) {}

void RunFileJob(const FileJobTask& task) {
  CompleteJob(*task.slot, nullptr, "3-D files cannot be read by this build yet");
}

void RunLogoJob(const LogoJobTask& task) {
  CompleteJob(*task.slot, nullptr, "logo files cannot be read by this build yet");
}

void RunMaskJob(const MaskJobTask& task) {
  RunJobBody(task.slot, [&task] {
    auto mesh = std::make_shared<MeshData>();
    if (BuildShapeFromMask(task.mask ? task.mask->data() : nullptr, task.width, task.height, task.aspect, task.options,
                           *mesh, task.rect)) {
      CompleteJob(*task.slot, std::move(mesh), "");
    } else {
      CompleteJob(*task.slot, nullptr, mesh->error);
    }
  });
}

}  // namespace dvk
