// The text job: typed text to the extruded mesh of the 3-D text, on a worker.
// Built-in fonts are laid out in process; a font file or an installed font is
// laid out by the import helper, whose rings come back in a contour file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MeshData.h"
#include "plugin/JobSlot.h"

namespace dvk {

// Copies of the parameter values the job works on.
struct TextJobTask {
  std::shared_ptr<JobSlot> slot;
  std::string text;          // as typed; never empty or only blanks and tabs
  int32_t fontIndex = 0;     // 0..kNumFonts-1 built-in; anything else: through the helper
  float letterSpacing = 0;   // (Letter Spacing - 0.5) * 2
  float lineSpacing = 0.5f;  // Line Spacing as it is
  std::string fontPath;      // Font File, or the installed font's file
  int32_t faceIndex = 0;     // face inside a collection file
};

// Largest contour file read back from the helper.
constexpr uint64_t kMaxContourBytes = 64ull << 20;

// Runs the job and completes task.slot exactly once (also when it throws).
void RunTextJob(const TextJobTask& task);

// Time-out of the helper run in seconds; tests shorten it.
double TextHelperTimeout();
void SetTextHelperTimeout(double seconds);

// The readable part of a contour file's name: font path, face, font size and
// time, text and spacings joined by "|", hashed.
std::string TextCacheKey(const TextJobTask& task, uint64_t fontSize, int64_t fontTime);

// Reads the rings of a contour file (ring count, then per ring its point
// count and little-endian double x, y pairs). Rings with fewer than 3 points
// or with a coordinate that is not finite or not within +-1,000,000 are
// dropped. False with error "font outlines are damaged" for counts out of
// bounds, "font outlines could not be read" for under 8 bytes, "no visible
// characters in this font" when no ring is kept.
bool ReadContourRings(const std::vector<uint8_t>& bytes, std::vector<Ring>& rings,
                      std::string& error);

}  // namespace dvk
