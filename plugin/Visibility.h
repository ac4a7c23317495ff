// Which parameters matter for the current shape source and font choice.
#pragma once
#include <cstdint>

#include "core/FontSet.h"

namespace dvk {

// Shape source modes.
constexpr int32_t kSourceClip = 0;   // the layer picture (effect edition only)
constexpr int32_t kSourceText = 1;
constexpr int32_t kSourceFile = 2;   // a 3-D model file
constexpr int32_t kSourceLogo = 3;   // a logo picture file

// Font choices after the built-in fonts.
constexpr int32_t kFontFileChoice = kNumFonts;          // a font file
constexpr int32_t kComputerFontChoice = kNumFonts + 1;  // an installed font

// Mode of a Shape Source value. The source edition offers Text, 3D File and
// Logo File as options 0..2, so mode 0 never occurs there.
int32_t ShapeSourceMode(float shapeSource, bool sourceEdition);

// Option index of the Font parameter's value.
int32_t FontChoice(float font);

// Whether parameter index is shown for a mode and font choice.
bool ParamVisible(int32_t index, int32_t mode, int32_t font);

}  // namespace dvk
