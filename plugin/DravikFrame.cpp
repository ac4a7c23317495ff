// The frame loop: clocks, events, shape source, job polling and drawing.
#include <GL/glcorearb.h>

#include "core/Clock.h"
#include "plugin/Dravik.h"
#include "plugin/Visibility.h"

namespace dvk {

namespace {

// The host's picture of this frame; none in the source edition, whatever the
// host passes.
HostInput ReadHostInput(const ProcessOpenGLStruct& frame, bool sourceEdition) {
  HostInput input;
  if (sourceEdition || frame.numInputTextures < 1 || frame.inputTextures == nullptr) return input;
  const FFGLTextureStruct* texture = frame.inputTextures[0];
  if (texture == nullptr) return input;
  input.texture = texture->Handle;
  input.width = static_cast<int32_t>(texture->Width);
  input.height = static_cast<int32_t>(texture->Height);
  if (texture->HardwareWidth > 0) {
    input.maxU = static_cast<float>(texture->Width) / static_cast<float>(texture->HardwareWidth);
  }
  if (texture->HardwareHeight > 0) {
    input.maxV = static_cast<float>(texture->Height) / static_cast<float>(texture->HardwareHeight);
  }
  return input;
}

}  // namespace

FFResult Dravik::ProcessOpenGL(ProcessOpenGLStruct* pGL) {
  if (pGL == nullptr) return FF_FAIL;
  frameCounter += 1;

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] <= 0 || viewport[3] <= 0) {
    viewport[0] = static_cast<GLint>(currentViewport.x);
    viewport[1] = static_cast<GLint>(currentViewport.y);
    viewport[2] = static_cast<GLint>(currentViewport.width);
    viewport[3] = static_cast<GLint>(currentViewport.height);
  }
  const HostInput input = ReadHostInput(*pGL, sourceEdition);

  const double now = clock.hostTime >= 0 ? clock.hostTime : NowSeconds();
  const double dt = StepFrameTime(clock, now);

  const EventEdges edges = TakeEventEdges(params, updateWasOn, restartWasOn);
  if (edges.update) {
    wantMask = maskDirty = forceReimport = true;
    textDirty = fileDirty = logoDirty = true;
  }
  if (edges.restart) clock.restartPending = true;
  StepMotion(clock, dt, params[kParamSyncBpm] > 0.5f, params[kParamSpeed]);

  // The clocks and events above stay current even when nothing can be drawn.
  if (!glReady) return FF_FAIL;

  const int32_t mode = ShapeMode();
  switch (mode) {
    case kSourceClip:
      HandleEffectInput(input);
      break;
    case kSourceText:
      // An edit stops the running build at its next check; once that is
      // collected (silently, as a cancel) the latest text starts.
      if (textDirty && job) job->cancel = true;
      if (textDirty && !job) StartTextJob();
      break;
    case kSourceFile:
      if (fileDirty) {
        StartFileJob(forceReimport);
        forceReimport = false;
      }
      break;
    default:
      if (logoDirty && (!job || job->kind != kLogoJobKind)) {
        StartLogoJob(forceReimport);
        forceReimport = false;
      }
      break;
  }
  if (frameCounter % 32 == 1) SyncFontList();
  PollJob();

  renderer.Update();
  const GLuint hostFbo = pGL->HostFBO;
  if (const MeshInfo* info = renderer.DrawableMeshInfo()) {
    RenderParams frame;
    BuildRenderParams(frame, viewport[2], viewport[3], *info, input);
    frame.hostTime = clock.hostTime;
    // With Auto Update on the clip flow watches the picture itself.
    const bool clipWatches = mode == kSourceClip && params[kParamAutoUpdate] > 0.5f;
    if (frame.inputDependent && !clipWatches) renderer.TrackInput(input);
    if (renderer.Render(frame, input, hostFbo, viewport)) return FF_SUCCESS;
  }
  // Nothing to draw: the layer picture with the clip source, else transparent.
  renderer.Passthrough(mode == kSourceClip ? input : HostInput(), hostFbo, viewport);
  return FF_SUCCESS;
}

}  // namespace dvk
