// Stand-ins for the background jobs, the system font list and the clip-mask
// flow. Each goes when its real body lands in its own file;
// until then the frame loop runs through them unchanged.
#include <cstring>

#include "core/Hash.h"
#include "plugin/Dravik.h"
#include "plugin/ParamDisplay.h"

namespace dvk {

void Dravik::StartTextJob() { textDirty = false; }

void Dravik::StartFileJob(bool /*force*/) { fileDirty = false; }

void Dravik::StartLogoJob(bool /*force*/) { logoDirty = false; }

void Dravik::PollJob() {}

void Dravik::SyncFontList() {}

void Dravik::SyncFontPicker() {}

void Dravik::ChooseStartingFont() {}

void Dravik::HandleEffectInput(const HostInput& /*input*/) {}

void SystemFontList(std::vector<std::string>& names, std::vector<float>& values,
                    int32_t& generation) {
  // No installed fonts known: the single placeholder, with its element value.
  names.assign(1, kNoFontsName);
  const uint32_t h = static_cast<uint32_t>(Hash64(kNoFontsName, std::strlen(kNoFontsName), kHashSeed));
  values.assign(1, static_cast<float>(h % (1u << 23) + 1000u));
  generation = 0;
}

}  // namespace dvk
