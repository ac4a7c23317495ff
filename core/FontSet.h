// The built-in fonts: 19 single-face TrueType files (SIL Open Font License)
// compiled into every deliverable, so text shows without any installed font.
// Row 0 is the fallback font of every text layout.
#pragma once
#include <cstdint>

namespace dvk {

struct FontEntry {
  const char* name;     // display name, only ever shown
  const uint8_t* data;  // the complete font file
  uint64_t size;        // its size in bytes
};

constexpr int kNumFonts = 19;

// Rows 0..kNumFonts-1; callers index it directly, without bounds handling.
extern const FontEntry kFonts[kNumFonts];

}  // namespace dvk
