/*
 * Converts the Shape Source and Font parameter values to integers and decides from the resulting
 * mode and font choice which parameters are shown. Both conversions share one clamped rounding, so
 * the visibility test can compare exact integers. The functions keep no state.
 */
#include "plugin/Visibility.h"

#include <algorithm>
#include <cmath>

#include "plugin/ParamTable.h"

namespace dvk {

namespace {

// lroundf of a value kept inside the range where it is defined.
int32_t RoundClamped(float value, float lo, float hi) {
  // NaN has to go first: std::clamp would hand it on unchanged, and lroundf has no defined result
  // for it.
  if (std::isnan(value)) value = 0;
  return static_cast<int32_t>(std::lroundf(std::clamp(value, lo, hi)));
}

}  // namespace

int32_t ShapeSourceMode(float shapeSource, bool sourceEdition) {
  if (!sourceEdition) return RoundClamped(shapeSource, 0, 3);
  // Everything but 1 and 2 ends as text, including values clamped to -1 or 3; 1.6 rounds to 2, the
  // logo mode.
  switch (RoundClamped(shapeSource, -1, 3)) {
    case 1: return kSourceFile;
    case 2: return kSourceLogo;
    default: return kSourceText;
  }
}

int32_t FontChoice(float font) { return RoundClamped(font, -1e6f, 1e6f); }

bool ParamVisible(int32_t index, int32_t mode, int32_t font) {
  switch (index) {
    case kParamAutoUpdate:
    case kParamPlacement:
      return mode == kSourceClip;
    case kParamLogoKey:
    case kParamThreshold:
    case kParamSmoothEdges:
      return mode == kSourceClip || mode == kSourceLogo;
    case kParamLogoFile:
      return mode == kSourceLogo;
    case kParamText:
    case kParamFont:
    case kParamLetterSpacing:
    case kParamLineSpacing:
      return mode == kSourceText;
    case kParamFontFile:
      return mode == kSourceText && font == kFontFileChoice;
    case kParamComputerFont:
    case kParamFontName:
      return mode == kSourceText && font == kComputerFontChoice;
    case kParam3DFile:
    case kParamFileMaterials:
      return mode == kSourceFile;
    case kParamThickness:
    case kParamBevel:
    case kParamBevelShape:
      return mode != kSourceFile;
    case kParamUpdateShape:
      return mode != kSourceText;
    default:
      // Parameters without a case are shown in every mode.
      return true;
  }
}

}  // namespace dvk
