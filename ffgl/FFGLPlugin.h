// The base class of an FFGL plug-in object. The host-interface layer creates
// one object per host instance (and one more that only answers parameter
// queries) through the plug-in's factory and calls these operations on it.
#pragma once
#include "ffgl/FFGLPluginManager.h"

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  // supportTopLeftTextureOrientation: whether the plug-in can take input
  // textures with a top-left origin when the host asks for it.
  explicit CFFGLPlugin(bool supportTopLeftTextureOrientation);
  ~CFFGLPlugin() override;

  // GL set-up with the host's context current; the viewport is the one the
  // instance starts with. A failure makes the layer call DeInitGL and destroy
  // the object.
  virtual FFResult InitGL(const FFGLViewportStruct* viewport);
  // GL tear-down with the host's context current; destruction follows.
  virtual FFResult DeInitGL();

  // Display text of a parameter, valid until the next call. The base shows
  // the text of text and file parameters and "%g" of the value of the others.
  virtual char* GetParameterDisplay(unsigned int index);
  // The base stores nothing and fails: a plug-in with parameters overrides these.
  virtual FFResult SetFloatParameter(unsigned int index, float value);
  virtual FFResult SetTextParameter(unsigned int index, const char* value);
  virtual float GetFloatParameter(unsigned int index);
  // Never null.
  virtual char* GetTextParameter(unsigned int index);

  // One host frame into pGL->HostFBO (pGL may be null: the plug-in fails the frame).
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL);
  virtual FFResult SetTime(double time);
  virtual void SetBeatInfo(float bpm, float barPhase);

  // Kept from the base by most plug-ins.
  virtual void SetHostInfo(const char* hostName, const char* hostVersion);
  virtual void SetSampleRate(unsigned int sampleRate);
  // FF_INPUT_INUSE below the maximum input count, else FF_FAIL.
  virtual FFResult GetInputStatus(unsigned int index);
  // Null: no short name.
  virtual char* GetShortName();
  virtual FFResult Connect();
  virtual FFResult Disconnect();
  // Stores the viewport in currentViewport.
  virtual FFResult Resize(const FFGLViewportStruct* viewport);

  bool IsConnected() const { return connected_; }
  bool SupportsTopLeftTextureOrientation() const { return supportTopLeft_; }
  // Turned on by the host through ENABLE_PLUGIN_CAP when supported.
  bool UsesTopLeftTextureOrientation() const { return topLeftEnabled_; }
  void EnableTopLeftTextureOrientation(bool on) { topLeftEnabled_ = on && supportTopLeft_; }

  const char* GetHostName() const { return hostName_.c_str(); }
  const char* GetHostVersion() const { return hostVersion_.c_str(); }

 protected:
  FFGLViewportStruct currentViewport = {0, 0, 0, 0};

 private:
  bool supportTopLeft_;
  bool topLeftEnabled_ = false;
  bool connected_ = false;
  std::string hostName_;
  std::string hostVersion_;
  char displayBuffer_[64] = {};
  char emptyText_[1] = {};
};
