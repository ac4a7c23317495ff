// A small plug-in that shows the host-interface layer at work: it clears the
// host's framebuffer to a colour chosen by its parameters and reports what it
// was given (time, beat, input size, picture file) in its Info parameter.
#pragma once
#include <string>

#include "ffgl/FFGL.h"

namespace dvk {

enum SampleParam : unsigned int {
  kSampleLevel = 0,    // standard: brightness of the colour
  kSampleAlpha = 1,    // standard: alpha of the clear colour
  kSampleColor = 2,    // option: Red, Green, Blue | White
  kSamplePicture = 3,  // file: png, jpg; only reported
  kSampleInfo = 4,     // text: status line, read-only for the host
  kSampleParamCount = 5,
};

class SamplePlugin : public CFFGLPlugin {
 public:
  SamplePlugin();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult SetFloatParameter(unsigned int index, float value) override;
  FFResult SetTextParameter(unsigned int index, const char* value) override;
  float GetFloatParameter(unsigned int index) override;
  char* GetTextParameter(unsigned int index) override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) override;
  FFResult SetTime(double time) override;
  void SetBeatInfo(float bpm, float barPhase) override;

  // What arrived, for tests.
  double hostTime = -1;
  float bpm = 0;
  float barPhase = 0;
  int frames = 0;

 protected:
  void SetInfo(const std::string& text);

  float values_[kSampleParamCount] = {};
  std::string texts_[kSampleParamCount];
};

// Creates one SamplePlugin; the factory of the sample's registration record.
FFResult SamplePluginFactory(CFFGLPlugin** outInstance);

}  // namespace dvk
