// The plug-in's copy of the installed font list: Computer Font's elements,
// the element that Font Name names, and the starting font choice.
#include <mutex>

#include "core/Clock.h"
#include "plugin/Dravik.h"
#include "plugin/FontList.h"
#include "plugin/Visibility.h"

namespace dvk {

// Compares the shared list's generation with this object's copy and rebuilds the Computer Font
// elements only when they differ. The lock is released first because SystemFontList and
// SyncFontPicker take the same non-recursive mutex.
void Dravik::SyncFontList() {
  FontListState& state = FL();
  int32_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    const double now = NowSeconds();
    if (state.loaded && !state.rescanRunning && now >= state.nextCheck) {
      // Moved on before the folders are read, so a check at 100 s keeps other plug-in objects from
      // repeating it until 105 s.
      state.nextCheck = now + kFolderCheckSeconds;
      if (!StampCurrent(state.stamps)) StartFontRescanLocked(state);
    }
    generation = state.generation;
  }
  if (generation == fontListGen) return;

  SystemFontList(fontNames, fontValues, fontListGen);
  SetParamElements(kParamComputerFont, fontNames, fontValues, true);
  SyncFontPicker();
  if (ShapeMode() == kSourceText && FontChoice(params[kParamFont]) == kComputerFontChoice) {
    textDirty = true;
  }
}

void Dravik::SyncFontPicker() {
  std::string name;
  {
    FontListState& state = FL();
    std::lock_guard<std::mutex> lock(state.mutex);
    const int32_t i = FindSystemFontLocked(state, texts[kParamFontName]);
    if (i < 0) return;
    // Copied out because a rescan may replace the list once the lock is gone.
    name = state.fonts[static_cast<size_t>(i)].name;
  }
  // This object's element copy can be older than the shared list; a name missing from it leaves
  // the picker unchanged.
  for (size_t k = 0; k < fontNames.size() && k < fontValues.size(); ++k) {
    if (fontNames[k] != name) continue;
    if (params[kParamComputerFont] != fontValues[k]) {
      params[kParamComputerFont] = fontValues[k];
      RaiseParamEvent(kParamComputerFont, FF_EVENT_FLAG_VALUE);
    }
  }
}

void Dravik::ChooseStartingFont() {
  std::string name;
  {
    FontListState& state = FL();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const char* fallback : kFallbackFonts) {
      const int32_t i = FindSystemFontLocked(state, fallback);
      if (i >= 0) {
        name = state.fonts[static_cast<size_t>(i)].name;
        break;
      }
    }
    // With no fallback installed, the first listed font is taken; an empty list leaves Font Name
    // empty.
    if (name.empty() && !state.fonts.empty()) name = state.fonts[0].name;
  }
  if (name.empty()) return;
  texts[kParamFontName] = name;
  RaiseParamEvent(kParamFontName, FF_EVENT_FLAG_VALUE);
  SyncFontPicker();
}

}  // namespace dvk
