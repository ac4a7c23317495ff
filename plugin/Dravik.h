// The FFGL plug-in class. One object per host instance (plus one that only
// answers parameter queries). Every call arrives on the host's render thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"
#include "plugin/FrameClock.h"
#include "plugin/JobSlot.h"
#include "plugin/ParamTable.h"
#include "render/RenderTypes.h"
#include "render/Renderer.h"

namespace dvk {

// Info text after a failed GL set-up.
extern const char* const kGlSetupFailedText;

class Dravik : public CFFGLPlugin {
 public:
  // Registers the parameters and stores their defaults. The first object of a
  // process may wait for the system font list.
  explicit Dravik(bool sourceEdition);
  // Cancels the current job; releases no GL objects (DeInitGL does).
  ~Dravik() override;

  // Always succeeds: a failed renderer set-up is reported in Info and the log,
  // and every later frame fails.
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;

  char* GetParameterDisplay(unsigned int index) override;
  // Stores the value (not finite: 0) and marks what must be rebuilt.
  FFResult SetFloatParameter(unsigned int index, float value) override;
  // Stores the text (null: empty; cut to 4096 bytes on a character boundary).
  // Info is read-only: a write only makes the host read it again.
  FFResult SetTextParameter(unsigned int index, const char* value) override;
  float GetFloatParameter(unsigned int index) override;
  char* GetTextParameter(unsigned int index) override;

  // One host frame. Fails without frame data or after a failed GL set-up.
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) override;
  FFResult SetTime(double time) override;
  void SetBeatInfo(float bpm, float barPhase) override;

  // Shows a status text in Info and tells the host when it changed.
  void SetInfo(const std::string& text);
  // The shape source mode (kSourceClip .. kSourceLogo) of Shape Source.
  int32_t ShapeMode() const;

  // Registers every parameter from the table, stores the defaults and applies
  // the visibility without events.
  void DefineParams();
  // Shows the parameters that matter for the shape source and font choice;
  // with raiseEvents, does nothing when neither changed since the last call.
  void UpdateVisibility(bool raiseEvents);

  // Sets the cancel flag of the current job and lets it go.
  void DropJob();

  // Background jobs, font list and clip mask (each in its own file).
  // Cancels the current job, if any, and makes a new slot of kind current.
  std::shared_ptr<JobSlot> ReplaceJob(int32_t kind);
  void StartTextJob();
  void StartFileJob(bool force);
  void StartLogoJob(bool force);
  void StartMaskJob(std::shared_ptr<std::vector<uint8_t>> maskBytes, int32_t width,
                    int32_t height, float aspect, const float rect[4]);
  void PollJob();
  void SyncFontList();
  void SyncFontPicker();
  void ChooseStartingFont();
  void HandleEffectInput(const HostInput& input);
  // Every setting of one frame from the parameters, clocks and mesh.
  void BuildRenderParams(RenderParams& out, int32_t viewportW, int32_t viewportH,
                         const MeshInfo& mesh, const HostInput& input);

  float params[kNumParams];
  std::string texts[kNumParams];
  char displayBuf[512];
  const bool sourceEdition;
  Renderer renderer;
  bool glReady = false;
  FrameClock clock;  // host time, frame time, beat and motion clocks
  std::shared_ptr<JobSlot> job;
  bool textDirty = true;
  bool fileDirty = true;
  bool logoDirty = true;
  int32_t fontListGen = -1;
  std::vector<std::string> fontNames;
  std::vector<float> fontValues;
  bool forceReimport = false;
  std::shared_ptr<std::vector<uint8_t>> mask;
  int32_t maskWidth = 0, maskHeight = 0;
  float inputAspect = 1;
  float maskRect[4] = {0, 0, 1, 1};
  int32_t maskStage = 0;
  float pendingRect[4] = {0, 0, 1, 1};
  bool wantMask = true;
  bool maskDirty = false;
  double lastMaskRequest = -10;
  bool inputChangePending = false;
  bool hasMesh = false;
  bool textShown = false;  // the object handed to the renderer last came from a text job
  bool updateWasOn = false;
  bool restartWasOn = false;
  int32_t visMode = -1, visFont = -1;
  int32_t frameCounter = 0;

 private:
  char emptyText_[1] = {};
};

// The Computer Font elements: installed font names with their element values
// and the list's generation.
void SystemFontList(std::vector<std::string>& names, std::vector<float>& values,
                    int32_t& generation);

}  // namespace dvk
