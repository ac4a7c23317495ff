/*
 * Fills the host's framebuffer with one colour picked by its parameters and publishes a status
 * line describing the last frame. The constructor declares the parameters, the setters store what
 * the host sends in values_ and texts_, and ProcessOpenGL turns that state into a clear. Both
 * arrays are indexed by the same parameter numbers, and the setters refuse a value of the wrong
 * kind.
 */
#include "ffgl/sample/SamplePlugin.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cmath>
#include <cstdio>

#include "core/Log.h"

namespace dvk {

namespace {
constexpr float kColors[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
}

SamplePlugin::SamplePlugin() : CFFGLPlugin(false) {
  SetMinInputs(1);
  SetMaxInputs(1);
  SetTimeSupported(true);

  SetParamInfo(kSampleLevel, "Level", FF_TYPE_STANDARD, 1.0f);
  SetParamInfo(kSampleAlpha, "Alpha", FF_TYPE_STANDARD, 1.0f);
  SetOptionParamInfo(kSampleColor, "Color", 4, 0.0f);
  const char* names[4] = {"Red", "Green", "Blue", "White"};
  for (unsigned int k = 0; k < 4; ++k)
    SetParamElementInfo(kSampleColor, k, names[k], static_cast<float>(k));
  // The separator falls before element 3, which sets White apart from the three primaries.
  AddElementSeparator(kSampleColor, 3);
  SetFileParamInfo(kSamplePicture, "Picture", {"png", "jpg"}, "");
  SetParamInfo(kSampleInfo, "Info", FF_TYPE_TEXT, "Starting...");
  for (unsigned int i : {kSampleLevel, kSampleAlpha, kSampleColor}) SetParamGroup(i, "Colour");
  SetParamGroup(kSamplePicture, "Picture");
  SetParamGroup(kSampleInfo, "Status");
  // Kept in step with the declared default, so the status can be read before the first frame.
  texts_[kSampleInfo] = "Starting...";
}

FFResult SamplePlugin::InitGL(const FFGLViewportStruct* viewport) {
  // The viewport is dereferenced below only once Resize has accepted it.
  if (Resize(viewport) != FF_SUCCESS) return FF_FAIL;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  LogMsg("sample InitGL %ux%u GL %d.%d", viewport->width, viewport->height, major, minor);
  return FF_SUCCESS;
}

FFResult SamplePlugin::DeInitGL() {
  FFGLLog::LogToHost("SamplePlugin: DeInitGL");
  return FF_SUCCESS;
}

FFResult SamplePlugin::SetFloatParameter(unsigned int index, float value) {
  if (index >= kSampleParamCount || IsTextParam(index)) return FF_FAIL;
  // NaN and infinity become 0, because the colour lookup rounds this value to an integer and
  // neither has a meaningful one.
  values_[index] = std::isfinite(value) ? value : 0.0f;
  return FF_SUCCESS;
}

FFResult SamplePlugin::SetTextParameter(unsigned int index, const char* value) {
  if (index >= kSampleParamCount || !IsTextParam(index)) return FF_FAIL;
  // Info is the plug-in's own status: a host write only makes it read it again.
  if (index == kSampleInfo) {
    RaiseParamEvent(kSampleInfo, FF_EVENT_FLAG_VALUE);
    return FF_SUCCESS;
  }
  // A std::string cannot be built from a null pointer, so null stores an empty text.
  texts_[index] = value ? value : "";
  return FF_SUCCESS;
}

float SamplePlugin::GetFloatParameter(unsigned int index) {
  return index < kSampleParamCount ? values_[index] : 0.0f;
}

char* SamplePlugin::GetTextParameter(unsigned int index) {
  if (index >= kSampleParamCount || !IsTextParam(index)) return CFFGLPlugin::GetTextParameter(index);
  // The pointer leads into the stored string and holds only until that entry is next changed.
  return texts_[index].data();
}

FFResult SamplePlugin::SetTime(double time) {
  hostTime = time;
  return FF_SUCCESS;
}

void SamplePlugin::SetBeatInfo(float newBpm, float newBarPhase) {
  bpm = newBpm;
  barPhase = newBarPhase;
}

void SamplePlugin::SetInfo(const std::string& text) {
  // An unchanged text raises no event, so the host is not told to read the same value again.
  if (text == texts_[kSampleInfo]) return;
  texts_[kSampleInfo] = text;
  RaiseParamEvent(kSampleInfo, FF_EVENT_FLAG_VALUE);
}

FFResult SamplePlugin::ProcessOpenGL(ProcessOpenGLStruct* pGL) {
  if (!pGL) return FF_FAIL;
  ++frames;

  char info[512];
  int n = std::snprintf(info, sizeof info, "frame %d time %.3f bpm %g phase %.3f", frames,
                        hostTime, static_cast<double>(bpm), static_cast<double>(barPhase));
  if (pGL->numInputTextures > 0 && pGL->inputTextures && pGL->inputTextures[0]) {
    const FFGLTextureStruct& t = *pGL->inputTextures[0];
    // Writes over the first call's terminator and gets only the room that is left.
    n += std::snprintf(info + n, sizeof info - n, " input %ux%u in %ux%u", t.Width, t.Height,
                       t.HardwareWidth, t.HardwareHeight);
  }
  // The picture path has no fixed length, so it is appended to a string and not to the 512-byte
  // buffer.
  std::string status = info;
  if (!texts_[kSamplePicture].empty()) status += " picture " + texts_[kSamplePicture];
  SetInfo(status);

  const long option = std::lround(values_[kSampleColor]);
  // Rounds to the nearest option and clamps to the table: 1.6 gives 2 (blue), 7 gives 3 (white),
  // -2 gives 0 (red).
  const float* rgb = kColors[option < 0 ? 0 : option > 3 ? 3 : option];
  const float level = values_[kSampleLevel];
  glBindFramebuffer(GL_FRAMEBUFFER, pGL->HostFBO);
  // Level scales the colour but not the alpha: green at level 0.5 clears to (0, 0.5, 0).
  glClearColor(rgb[0] * level, rgb[1] * level, rgb[2] * level, values_[kSampleAlpha]);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour outlasts this call in the context, so it goes back to GL's initial value.
  glClearColor(0, 0, 0, 0);
  return FF_SUCCESS;
}

FFResult SamplePluginFactory(CFFGLPlugin** outInstance) {
  if (!outInstance) return FF_FAIL;
  *outInstance = new SamplePlugin();
  return FF_SUCCESS;
}

}  // namespace dvk
