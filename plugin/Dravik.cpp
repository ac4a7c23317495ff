#include "plugin/Dravik.h"

#include <GL/glcorearb.h>

#include <cstring>

#include "core/Log.h"
#include "plugin/DeadOwnerFiles.h"
#include "plugin/Edition.h"
#include "plugin/Visibility.h"

namespace dvk {

const char* const kGlSetupFailedText = "OpenGL setup failed (needs OpenGL 4.1)";

Dravik::Dravik(bool sourceEditionIn) : CFFGLPlugin(false), sourceEdition(sourceEditionIn) {
  const EditionInfo& edition = GetEditionInfo(sourceEdition);
  SetMinInputs(edition.minInputs);
  SetMaxInputs(edition.maxInputs);
  SetTimeSupported(true);
  std::memset(displayBuf, 0, sizeof(displayBuf));
  // Hosts and helpers that died left their exchange files to nobody. One
  // listing of two folders, cheap enough for the host's thread.
  RemoveDeadOwnerFilesOnce();
  DefineParams();
}

Dravik::~Dravik() {
  // The worker holds its own reference to the slot and ends by itself.
  if (job) job->cancel = true;
}

FFResult Dravik::InitGL(const FFGLViewportStruct* viewport) {
  if (viewport) currentViewport = *viewport;
  wantMask = true;
  // A context that reports less than 4.1 may still compile our shaders, yet
  // lacks what the frames rely on.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Contexts before 3.0 do not know the query; leave no error behind for the host.
  if (major == 0) glGetError();
  const bool version41 = major > 4 || (major == 4 && minor >= 1);
  glReady = version41 && renderer.InitGL();
  if (!glReady) {
    SetInfo(kGlSetupFailedText);
    LogMsg("InitGL failed");
  }
  // The host keeps the instance either way; its frames then fail.
  return FF_SUCCESS;
}

FFResult Dravik::DeInitGL() {
  DropJob();
  renderer.DeInitGL();
  glReady = false;
  return FF_SUCCESS;
}

FFResult Dravik::SetTime(double time) {
  SetHostTime(clock, time);
  return FF_SUCCESS;
}

void Dravik::SetBeatInfo(float /*bpm*/, float barPhase) { SetBarPhase(clock, barPhase); }

void Dravik::SetInfo(const std::string& text) {
  if (text == texts[kParamInfo]) return;
  texts[kParamInfo] = text;
  RaiseParamEvent(kParamInfo, FF_EVENT_FLAG_VALUE);
}

int32_t Dravik::ShapeMode() const {
  return ShapeSourceMode(params[kParamShapeSource], sourceEdition);
}

void Dravik::DropJob() {
  if (!job) return;
  job->cancel = true;
  job.reset();
}

}  // namespace dvk
