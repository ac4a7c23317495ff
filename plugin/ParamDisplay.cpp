/*
 * Turns raw parameter values and texts into what the user reads, and finds the installed font that
 * a host value means. Numbers go through a switch for the parameters with a unit of their own,
 * then through a general rule by kind. Both text functions cut through Utf8PrefixLength, so the
 * character boundary is handled in one place.
 */
#include "plugin/ParamDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/FrameClock.h"
#include "plugin/ParamTable.h"

namespace dvk {

const char* const kNoFontsName = "(no fonts found)";

size_t Utf8PrefixLength(const char* text, size_t size, size_t maxBytes) {
  if (size <= maxBytes) return size;
  // size is larger than maxBytes here, so text[n] lies inside the text. A two-byte character under
  // a limit of 1 steps back to 0.
  size_t n = maxBytes;
  // Step back while the first byte left out continues the character before it.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string CapParamText(const char* text) {
  if (text == nullptr) return std::string();
  const size_t size = std::strlen(text);
  return std::string(text, Utf8PrefixLength(text, size, kMaxParamText));
}

void FormatParamValue(int32_t index, float v, bool syncBpm, char* out, size_t size) {
  switch (index) {
    case kParamThickness:
      std::snprintf(out, size, "%.0f%%", 80.0f * v);
      return;
    case kParamBevel:
      std::snprintf(out, size, "%.0f%%", 100.0f * v);
      return;
    case kParamEnvRotation:
    case kParamKeyAngle:
      std::snprintf(out, size, "%.0f deg", 360.0f * v);
      return;
    case kParamSpeed:
      if (syncBpm) {
        std::snprintf(out, size, "%g beats", kBeats[BeatChoice(v)]);
      } else {
        // The time halves with every 0.2 of v: 0 shows 16.0 s, 0.45 shows 3.4 s and 1 shows 0.5 s.
        std::snprintf(out, size, "%.1f s", 16.0f * std::exp2(-5.0f * v));
      }
      return;
    case kParamScale:
      // 0, 0.5 and 1 show 0.25x, 1.00x and 4.00x.
      std::snprintf(out, size, "%.2fx", std::exp2((2.0f * v - 1.0f) * 2.0f));
      return;
    case kParamPositionX:
    case kParamPositionY:
      std::snprintf(out, size, "%+.2f", (v - 0.5f) * 2.0f);
      return;
    case kParamRotationX:
    case kParamRotationY:
    case kParamRotationZ:
      std::snprintf(out, size, "%+.0f deg", (v - 0.5f) * 360.0f);
      return;
    case kParamPerspective:
      std::snprintf(out, size, "%.0f deg", 72.0f * v + 8.0f);
      return;
    case kParamExposure:
      std::snprintf(out, size, "%+.1f EV", (v - 0.5f) * 3.0f);
      return;
    case kParamGlintRotation:
      std::snprintf(out, size, "%.0f deg", 180.0f * v);
      return;
    default:
      break;
  }
  // The index is checked before the table is read; one outside it gets the plain number.
  if (index >= 0 && index < kNumParams && kParams[index].kind == ParamKind::kSlider) {
    std::snprintf(out, size, "%.0f%%", 100.0f * v);
  } else {
    std::snprintf(out, size, "%g", v);
  }
}

void FormatParamText(const std::string& text, char* out, size_t size) {
  // With size 0 there is no room for the terminator, and size - 1 below would wrap around.
  if (size == 0) return;
  // A zero byte inside the text ends it, as it would for the host.
  const size_t length = std::strlen(text.c_str());
  const size_t n = Utf8PrefixLength(text.c_str(), length, size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string ComputerFontNameForValue(const std::vector<std::string>& names,
                                     const std::vector<float>& values, float value) {
  const size_t count = std::min(names.size(), values.size());
  std::string name;
  bool found = false;
  for (size_t k = 0; k < count; ++k) {
    if (values[k] == value) {
      name = names[k];
      found = true;
      break;
    }
  }
  // No element carries the value, so it is read as an index: 2.4 picks element 2. The range test
  // also drops NaN and values too large to round into a long.
  if (!found && value >= 0.0f && value < 1000.0f) {
    const long k = std::lroundf(value);
    if (k >= 0 && static_cast<size_t>(k) < count) name = names[k];
  }
  if (name == kNoFontsName) name.clear();
  return name;
}

}  // namespace dvk
