// Starting the text job on the host thread: the text and font settings are
// copied, and an installed font is resolved before the task is queued.
#include <cmath>
#include <mutex>

#include "core/FontSet.h"
#include "core/Pool.h"
#include "plugin/Dravik.h"
#include "plugin/FontList.h"
#include "plugin/Jobs.h"
#include "plugin/TextJob.h"
#include "plugin/Visibility.h"

namespace dvk {

namespace {

bool OnlyBlanks(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

void Dravik::StartTextJob() {
  textDirty = false;
  const std::string& text = texts[kParamText];
  if (OnlyBlanks(text)) {
    renderer.ClearMesh();
    hasMesh = false;
    SetInfo("Type some text in the Text field");
    return;
  }
  // Everything is copied before the slot exists, so a failure on the way
  // never leaves a current job that no task will complete.
  TextJobTask task;
  std::string note;
  task.text = text;
  task.fontIndex = static_cast<int32_t>(std::lroundf(params[kParamFont]));
  task.letterSpacing = (params[kParamLetterSpacing] - 0.5f) * 2.0f;
  task.lineSpacing = params[kParamLineSpacing];
  task.fontPath = texts[kParamFontFile];
  if (task.fontIndex == kComputerFontChoice) {
    EnsureFontList();
    const std::string& fontName = texts[kParamFontName];
    FontListState& state = FL();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t found = FindSystemFontLocked(state, fontName);
    for (size_t k = 0; found < 0 && fontName.empty() && k < fontNames.size() &&
                       k < fontValues.size();
         ++k) {
      if (fontValues[k] == params[kParamComputerFont]) {
        found = FindSystemFontLocked(state, fontNames[k]);
      }
    }
    if (found >= 0) {
      task.fontPath = state.fonts[static_cast<size_t>(found)].path;
      task.faceIndex = state.fonts[static_cast<size_t>(found)].faceIndex;
    } else {
      task.fontIndex = 0;
      task.faceIndex = 0;
      note = fontName.empty() ? "pick a font in Computer Font"
                              : "font \"" + fontName +
                                    "\" is not on this computer, showing the built-in font";
    }
  }
  task.slot = ReplaceJob(0);
  task.slot->text = true;
  task.slot->note = std::move(note);
  SetInfo("Building 3D text...");
  QueueJob(task.slot, [task] { RunTextJob(task); });
}

}  // namespace dvk
