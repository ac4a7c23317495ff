// Parameter registration, visibility, values and display texts.
#include <cmath>
#include <cstring>

#include "plugin/Dravik.h"
#include "plugin/ParamDisplay.h"
#include "plugin/Visibility.h"

namespace dvk {

namespace {

// The index is unsigned, so one comparison also rejects huge values; the accessors below run it
// before touching params, texts or kParams.
bool IsParam(unsigned int index) { return index < static_cast<unsigned int>(kNumParams); }

}  // namespace

// Walks kParams, registers each entry with the host and stores the same default in params or
// texts, so the host and the plug-in start from equal values. Text and file entries keep the 0
// written to params by the first loop. Visibility comes last, once the parameters are registered.
void Dravik::DefineParams() {
  for (float& p : params) p = 0;
  for (const ParamDef& def : kParams) {
    const unsigned int i = static_cast<unsigned int>(def.index);
    const uint32_t type = static_cast<uint32_t>(def.kind);
    switch (def.kind) {
      case ParamKind::kSlider:
      case ParamKind::kRed:
      case ParamKind::kGreen:
      case ParamKind::kBlue:
        SetParamInfo(i, def.name, type, def.value);
        params[i] = def.value;
        break;
      case ParamKind::kBoolean:
      case ParamKind::kEvent:
        // The default is cut to on or off at 0.5, and params gets the matching 1 or 0.
        SetParamInfo(i, def.name, type, def.value > 0.5f);
        params[i] = def.value > 0.5f ? 1.0f : 0.0f;
        break;
      case ParamKind::kText:
        SetParamInfo(i, def.name, type, def.text);
        texts[i] = def.text;
        break;
      case ParamKind::kFile:
        SetFileParamInfo(i, def.name, ParamExtensions(def.index), "");
        break;
      case ParamKind::kOption:
        // The installed fonts supply the elements here, with values made from hashed names instead
        // of positions, so the default is the first font's value and def.value goes unused.
        if (def.index == kParamComputerFont) {
          SystemFontList(fontNames, fontValues, fontListGen);
          const float first = fontValues.empty() ? 0.0f : fontValues[0];
          SetOptionParamInfo(i, def.name, static_cast<unsigned int>(fontNames.size()), first);
          for (size_t k = 0; k < fontNames.size() && k < fontValues.size(); ++k) {
            SetParamElementInfo(i, static_cast<unsigned int>(k), fontNames[k].c_str(),
                                fontValues[k]);
          }
          params[i] = first;
        } else {
          const std::vector<std::string> elements = ParamElements(def.index, sourceEdition);
          SetOptionParamInfo(i, def.name, static_cast<unsigned int>(elements.size()), def.value);
          for (size_t k = 0; k < elements.size(); ++k) {
            // The element's value is its position, so the third element is stored in params as 2.
            SetParamElementInfo(i, static_cast<unsigned int>(k), elements[k].c_str(),
                                static_cast<float>(k));
          }
          for (int32_t k : ParamSeparators(def.index, sourceEdition)) {
            AddElementSeparator(i, static_cast<unsigned int>(k));
          }
          params[i] = def.value;
        }
        break;
    }
    SetParamGroup(i, def.group);
  }
  UpdateVisibility(false);
}

void Dravik::UpdateVisibility(bool raiseEvents) {
  const int32_t mode = ShapeMode();
  const int32_t font = FontChoice(params[kParamFont]);
  // Skips the host calls when neither input changed; the pass from DefineParams, with raiseEvents
  // false, goes through regardless and sets every flag.
  if (raiseEvents && mode == visMode && font == visFont) return;
  visMode = mode;
  visFont = font;
  for (int32_t i = 0; i < kNumParams; ++i) {
    SetParamVisibility(static_cast<unsigned int>(i), ParamVisible(i, mode, font), raiseEvents);
  }
}

FFResult Dravik::SetFloatParameter(unsigned int index, float value) {
  if (!IsParam(index)) return FF_FAIL;
  // NaN never equals itself, so a stored NaN would defeat the unchanged test below on every
  // repeat.
  if (!std::isfinite(value)) value = 0;
  const float old = params[index];
  // Stored before the switch because UpdateVisibility reads the new font choice from params.
  params[index] = value;
  if (value == old) return FF_SUCCESS;

  switch (index) {
    case kParamShapeSource: {
      // A new source must not wait behind the old source's job, nor see its
      // result announced.
      if (ShapeSourceMode(old, sourceEdition) != ShapeMode()) DropJob();
      logoDirty = wantMask = maskDirty = textDirty = fileDirty = true;
      UpdateVisibility(true);
      break;
    }
    case kParamLogoKey:
      wantMask = logoDirty = true;
      break;
    case kParamThreshold:
    case kParamSmoothEdges:
      maskDirty = logoDirty = true;
      break;
    case kParamFont:
      textDirty = true;
      UpdateVisibility(true);
      if (FontChoice(value) == kComputerFontChoice && texts[kParamFontName].empty()) {
        ChooseStartingFont();
      }
      break;
    case kParamComputerFont: {
      const std::string name = ComputerFontNameForValue(fontNames, fontValues, value);
      // Picking an element copies its name into Font Name. The text is written directly, not
      // through SetTextParameter, so textDirty is set here and the picker is not searched for
      // again.
      if (!name.empty() && name != texts[kParamFontName]) {
        texts[kParamFontName] = name;
        RaiseParamEvent(kParamFontName, FF_EVENT_FLAG_VALUE);
        textDirty = true;
      }
      break;
    }
    case kParamLetterSpacing:
    case kParamLineSpacing:
      textDirty = true;
      break;
    default:
      break;  // read by the frame settings every frame
  }
  return FF_SUCCESS;
}

FFResult Dravik::SetTextParameter(unsigned int index, const char* value) {
  if (!IsParam(index)) return FF_FAIL;
  if (index == kParamInfo) {
    // Read-only: the host gets the status text back.
    RaiseParamEvent(kParamInfo, FF_EVENT_FLAG_VALUE);
    return FF_SUCCESS;
  }
  // Compared in the form that is stored, after CapParamText, so resending the current text marks
  // nothing for rebuilding.
  std::string text = CapParamText(value);
  if (text == texts[index]) return FF_SUCCESS;
  texts[index] = std::move(text);

  switch (index) {
    case kParamLogoFile:
      logoDirty = true;
      // The running logo job is stopped now; the next starts once it is collected.
      if (job && job->kind == kLogoJobKind) job->cancel = true;
      break;
    case kParamText:
    case kParamFontFile:
      textDirty = true;
      break;
    case kParamFontName:
      textDirty = true;
      // Moves Computer Font to the element matching the typed name; a name that matches no font
      // leaves it where it is.
      SyncFontPicker();
      break;
    case kParam3DFile:
      fileDirty = true;
      break;
    default:
      break;
  }
  return FF_SUCCESS;
}

float Dravik::GetFloatParameter(unsigned int index) {
  return IsParam(index) ? params[index] : 0.0f;
}

char* Dravik::GetTextParameter(unsigned int index) {
  if (!IsParam(index) || !IsTextKind(kParams[index].kind)) return emptyText_;
  // The pointer leads into the stored string and can stop being valid when that text is next
  // assigned.
  return texts[index].data();
}

char* Dravik::GetParameterDisplay(unsigned int index) {
  if (!IsParam(index)) return displayBuf;
  if (IsTextKind(kParams[index].kind)) {
    FormatParamText(texts[index], displayBuf, sizeof(displayBuf));
  } else {
    FormatParamValue(static_cast<int32_t>(index), params[index],
                     params[kParamSyncBpm] > 0.5f, displayBuf, sizeof(displayBuf));
  }
  // One buffer serves all parameters of this object, so the text lasts only until the next call.
  return displayBuf;
}

}  // namespace dvk
