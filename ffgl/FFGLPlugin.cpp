/*
 * Supplies default behaviour for a plug-in object, so that a derived class overrides just what it
 * supports. Parameter setters and rendering fail by default, while optional notices such as time
 * succeed or do nothing. InitGL and GetParameterDisplay go through virtual methods, so an override
 * of Resize or of the parameter getters takes effect in them too.
 */
#include "ffgl/FFGLPlugin.h"

#include <cstdio>
#include <cstdint>

CFFGLPlugin::CFFGLPlugin(bool supportTopLeftTextureOrientation)
    : supportTopLeft_(supportTopLeftTextureOrientation) {}

CFFGLPlugin::~CFFGLPlugin() = default;

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct* viewport) {
  return Resize(viewport);
}

FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }

char* CFFGLPlugin::GetParameterDisplay(unsigned int index) {
  if (IsTextParam(index)) {
    // Text longer than 63 characters is cut to fit the buffer with its terminator.
    std::snprintf(displayBuffer_, sizeof displayBuffer_, "%s", GetTextParameter(index));
  } else {
    std::snprintf(displayBuffer_, sizeof displayBuffer_, "%g",
                  static_cast<double>(GetFloatParameter(index)));
  }
  return displayBuffer_;
}

FFResult CFFGLPlugin::SetFloatParameter(unsigned int, float) { return FF_FAIL; }
FFResult CFFGLPlugin::SetTextParameter(unsigned int, const char*) { return FF_FAIL; }
float CFFGLPlugin::GetFloatParameter(unsigned int) { return 0.0f; }

char* CFFGLPlugin::GetTextParameter(unsigned int) {
  // The caller gets a writable pointer, so the terminator is set anew on each call.
  emptyText_[0] = '\0';
  return emptyText_;
}

FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }
FFResult CFFGLPlugin::SetTime(double) { return FF_SUCCESS; }
void CFFGLPlugin::SetBeatInfo(float, float) {}

void CFFGLPlugin::SetHostInfo(const char* hostName, const char* hostVersion) {
  // A std::string must not be assigned from a null pointer.
  hostName_ = hostName ? hostName : "";
  hostVersion_ = hostVersion ? hostVersion : "";
}

void CFFGLPlugin::SetSampleRate(unsigned int) {}

FFResult CFFGLPlugin::GetInputStatus(unsigned int index) {
  // Widened to 64 bits so that a huge index cannot turn negative and pass the test.
  return static_cast<int64_t>(index) < GetMaxInputs() ? FF_INPUT_INUSE : FF_FAIL;
}

char* CFFGLPlugin::GetShortName() { return nullptr; }

FFResult CFFGLPlugin::Connect() {
  connected_ = true;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::Disconnect() {
  connected_ = false;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
  if (!viewport) return FF_FAIL;
  currentViewport = *viewport;
  return FF_SUCCESS;
}
