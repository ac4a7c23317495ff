// Starting, replacing and collecting the plug-in's background jobs on the
// host thread.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/Paths.h"
#include "core/Pool.h"
#include "plugin/Dravik.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"
#include "plugin/Visibility.h"

namespace dvk {

namespace {

// The options of a shape built from a mask: the logo file and clip mask jobs.
ShapeOptions MaskOptions(const float* params) {
  ShapeOptions o;
  o.threshold = 0.05f + 0.9f * std::clamp(params[kParamThreshold], 0.0f, 1.0f);
  o.smoothing = std::clamp(params[kParamSmoothEdges], 0.0f, 1.0f);
  o.depth = 1.0f;
  o.bevelWidth = -1.0f;
  o.minAreaPx = 6.0f;
  o.maxPoints = 400000;
  return o;
}

}  // namespace

std::shared_ptr<JobSlot> Dravik::ReplaceJob(int32_t kind) {
  // The old slot lives on in its task; a helper run of it is killed through the flag.
  if (job) job->cancel = true;
  job = std::make_shared<JobSlot>();
  job->kind = kind;
  return job;
}

void Dravik::StartFileJob(bool force) {
  fileDirty = false;
  const std::string& path = texts[kParam3DFile];
  if (path.empty()) {
    DropJob();
    renderer.ClearMesh();
    hasMesh = false;
    SetInfo("Choose a 3D file in 3D File (Blender, C4D, FBX, OBJ, GLB...)");
    return;
  }
  FileJobTask task;
  task.slot = ReplaceJob(0);
  task.path = path;
  task.force = force;
  const std::string ext = FileExt(path);
  SetInfo(ext == "c4d"     ? "Converting the Cinema 4D file..."
          : ext == "blend" ? "Converting the Blender file..."
                           : "Loading the 3D file...");
  QueueJob(task.slot, [task] { RunFileJob(task); });
}

void Dravik::StartLogoJob(bool force) {
  logoDirty = false;
  const std::string& path = texts[kParamLogoFile];
  if (path.empty()) {
    DropJob();
    renderer.ClearMesh();
    hasMesh = false;
    SetInfo("Choose a logo in Logo File (PNG with transparency, SVG, JPG...)");
    return;
  }
  LogoJobTask task;
  task.slot = ReplaceJob(kLogoJobKind);
  task.path = path;
  task.force = force;
  task.options = MaskOptions(params);
  task.keyMode = std::clamp(static_cast<int32_t>(std::lroundf(params[kParamLogoKey])), 0, 2);
  SetInfo(FileExt(path) == "svg" ? "Reading the SVG logo..." : "Reading the logo picture...");
  QueueJob(task.slot, [task] { RunLogoJob(task); });
}

void Dravik::StartMaskJob(std::shared_ptr<std::vector<uint8_t>> maskBytes, int32_t width,
                          int32_t height, float aspect, const float rect[4]) {
  maskDirty = false;
  MaskJobTask task;
  task.slot = ReplaceJob(0);
  // A live clip keeps the status of the object on screen, so it does not flicker.
  if (!hasMesh) SetInfo("Building the 3D logo...");
  task.mask = std::move(maskBytes);
  task.width = width;
  task.height = height;
  task.aspect = aspect;
  task.options = MaskOptions(params);
  std::copy(rect, rect + 4, task.rect);
  QueueJob(task.slot, [task] { RunMaskJob(task); });
}

void Dravik::PollJob() {
  if (!job) return;
  std::shared_ptr<MeshData> mesh;
  std::string error, note;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->done) return;
    mesh = std::move(job->mesh);
    error = job->error;
    note = job->note;
  }
  const bool cancelled = job->cancel;
  const bool textJob = job->text;
  job.reset();

  if (cancelled && !mesh) return;
  if (mesh) {
    // A shape built with part of its outline left out says so in its error
    // text; that is shown as a note beside the job's own.
    if (!mesh->error.empty()) note = note.empty() ? mesh->error : note + "; " + mesh->error;
    const uint64_t triangles = mesh->indices.size() / 3;
    renderer.SetMesh(std::shared_ptr<const MeshData>(std::move(mesh)));
    hasMesh = true;
    textShown = textJob;
    std::string info = "Ready - " + GroupThousands(triangles) + " triangles";
    if (!note.empty()) info += " - Note: " + note;
    SetInfo(info);
    return;
  }
  SetInfo("Error: " + error);
  // The clip source keeps the last good object, and a failed text edit the
  // last good text; an object of another source never stays under Text.
  const bool keep = (textJob && textShown) || (!sourceEdition && ShapeMode() == kSourceClip);
  if (!keep) {
    renderer.ClearMesh();
    hasMesh = false;
  }
}

}  // namespace dvk
