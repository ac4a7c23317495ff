/*
 * Turns a text into a mesh and hands the result, or an error, to the job's slot. A font index
 * inside the built-in table gets its outlines in this process; any other index sends the font file
 * to a helper process, which returns the outlines through a file in the cache folder. Both ways
 * yield rings that the shape builder makes into a mesh. The slot's cancel flag is passed to the
 * helper run and the shape builder, and checked between the stages.
 */
#include "plugin/TextJob.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FontSet.h"
#include "core/Files.h"
#include "core/Hash.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "core/TextContours.h"
#include "plugin/Jobs.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

namespace {

// Limits on what a contour file may claim; a ring's point count is checked before memory is
// reserved for it.
constexpr uint32_t kMaxRings = 200000;
constexpr uint32_t kMaxRingPoints = 1000000;
constexpr double kMaxCoordinate = 1000000.0;

// What text mode reports for a font it cannot read.
constexpr const char* kHelperFontSignalText = "font: font cannot be read";

std::atomic<double> gTextHelperTimeout{kTextHelperSeconds};

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Assembles the bits from the highest byte down, so the result doesn't depend on the machine's
// byte order, then copies them into the double without aliasing trouble.
double ReadLEDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof(d));
  return d;
}

bool UsableCoordinate(double v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }

// Every text mesh is built with the shape builder's own defaults.
ShapeOptions TextShapeOptions() {
  ShapeOptions o;
  o.threshold = 0.5f;
  o.smoothing = 0.2f;
  o.depth = 1.0f;
  o.bevelWidth = -1.0f;
  o.minAreaPx = 6.0f;
  o.maxPoints = 400000;
  return o;
}

// The rings of the task's text, through the helper. False with error set.
bool HelperRings(const TextJobTask& task, std::vector<Ring>& rings, std::string& error) {
  if (task.fontPath.empty()) {
    error = "choose a .ttf/.otf file in Font File";
    return false;
  }
  const std::string helper = FindHelper();
  if (helper.empty()) {
    error = kHelperMissingText;
    return false;
  }
  uint64_t fontSize = 0;
  int64_t fontTime = 0;
  StatFile(task.fontPath, fontSize, fontTime);  // a missing font is the helper's to report
  // The text and error file names extend this one, so the suffix keeps all three apart from those
  // of another job with the same key.
  const std::string contourFile =
      JoinPath(CacheDir(), "font_" + TextCacheKey(task, fontSize, fontTime) + UniqueSuffix() +
                               ".dvkc");
  const std::string textFile = contourFile + ".txt";
  const std::string errorFile = contourFile + ".err";

  if (!WriteFileAtomic(textFile, task.text.data(), task.text.size())) {
    error = "cannot write the cache folder";
    return false;
  }
  // Read once, so the run and its error text use the same limit even if the setting changes
  // meanwhile.
  const double timeout = TextHelperTimeout();
  const std::vector<std::string> args = {
      "--font",    task.fontPath,    "--face", std::to_string(task.faceIndex),
      "--textfile", textFile,        "--spacing", FixedText(task.letterSpacing),
      "--line",    FixedText(task.lineSpacing), "--out", contourFile,
      "--err",     errorFile};
  const int status =
      RunHelper(helper, args, {contourFile, errorFile}, timeout, &task.slot->cancel);
  // Removed before the status is looked at, so success and failure both clear it.
  RemoveFile(textFile);
  if (status != 0) {
    // A crash reads as the font's own failure.
    error = HelperErrorText(status, errorFile, timeout, kHelperFontSignalText);
    RemoveFile(errorFile);
    // Killed after its rename, the helper may have left a complete file.
    RemoveFile(contourFile);
    return false;
  }
  std::vector<uint8_t> bytes;
  const bool read = ReadFile(contourFile, bytes, kMaxContourBytes);
  RemoveFile(contourFile);
  if (!read) {
    error = "font outlines could not be read";
    return false;
  }
  return ReadContourRings(bytes, rings, error);
}

void TextJobBody(const TextJobTask& task) {
  std::vector<Ring> rings;
  std::string error;
  bool ok;
  if (task.fontIndex >= 0 && task.fontIndex < kNumFonts) {
    const FontEntry& font = kFonts[task.fontIndex];
    ok = BuildTextContours(font.data, font.size, kFonts[0].data, kFonts[0].size, task.text,
                           task.letterSpacing, task.lineSpacing, 0, rings, error, 0);
  } else {
    ok = HelperRings(task, rings, error);
  }
  if (!ok) {
    CompleteJob(*task.slot, nullptr, error);
    return;
  }
  // A cancelled job still completes its slot, with no mesh and an empty error, so cancelling isn't
  // reported as a font failure.
  if (task.slot->cancel) {
    CompleteJob(*task.slot, nullptr, "");
    return;
  }
  auto mesh = std::make_shared<MeshData>();
  ShapeOptions options = TextShapeOptions();
  options.cancel = &task.slot->cancel;
  if (!BuildShapeFromPolys(rings, options, *mesh)) {
    // The builder also stops with false on cancel, so the flag decides whether its error is passed
    // on.
    CompleteJob(*task.slot, nullptr, task.slot->cancel ? std::string() : mesh->error);
    return;
  }
  CompleteJob(*task.slot, std::move(mesh), "");
}

}  // namespace

double TextHelperTimeout() { return gTextHelperTimeout.load(); }

void SetTextHelperTimeout(double seconds) { gTextHelperTimeout.store(seconds); }

void RunTextJob(const TextJobTask& task) {
  RunJobBody(task.slot, [&task] { TextJobBody(task); });
}

// Size and time are part of the key, so a font file replaced under the same path gets a new one.
// The buffer holds 16 hex digits and the terminator.
std::string TextCacheKey(const TextJobTask& task, uint64_t fontSize, int64_t fontTime) {
  const std::string key = task.fontPath + "|" + std::to_string(task.faceIndex) + "|" +
                          std::to_string(fontSize) + "|" + std::to_string(fontTime) + "|" +
                          task.text + "|" + FixedText(task.letterSpacing) + "|" +
                          FixedText(task.lineSpacing);
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016" PRIx64, Hash64(key.data(), key.size(), kHashSeed));
  return hex;
}

// Layout, little-endian: a ring count, then for each ring a point count and 16 bytes per point (x,
// y). One triangle takes 4 + 4 + 48 = 56 bytes. On false, rings may already hold those read before
// the damage.
bool ReadContourRings(const std::vector<uint8_t>& bytes, std::vector<Ring>& rings,
                      std::string& error) {
  rings.clear();
  if (bytes.size() < 8) {
    error = "font outlines could not be read";
    return false;
  }
  const uint32_t ringCount = ReadLE32(bytes.data());
  if (ringCount > kMaxRings) {
    error = "font outlines are damaged";
    return false;
  }
  size_t offset = 4;
  for (uint32_t r = 0; r < ringCount; ++r) {
    const size_t left = bytes.size() - offset;
    if (left < 4) {
      error = "font outlines are damaged";
      return false;
    }
    const uint32_t points = ReadLE32(bytes.data() + offset);
    // Dividing the bytes left avoids a product that could overflow: with 52 left, (52 - 4) / 16
    // allows 3 points.
    if (points > kMaxRingPoints || points > (left - 4) / 16) {
      error = "font outlines are damaged";
      return false;
    }
    offset += 4;
    const uint8_t* p = bytes.data() + offset;
    // Moves past the ring before it is judged, so a skipped ring leaves the next one correctly
    // aligned.
    offset += size_t(points) * 16;
    if (points < 3) continue;
    Ring ring(points);
    bool usable = true;
    for (uint32_t i = 0; i < points && usable; ++i) {
      const double x = ReadLEDouble(p + size_t(i) * 16);
      const double y = ReadLEDouble(p + size_t(i) * 16 + 8);
      usable = UsableCoordinate(x) && UsableCoordinate(y);
      ring[i] = V2{x, y};
    }
    // A coordinate that is not finite or too large drops just its ring; the others still count.
    if (usable) rings.push_back(std::move(ring));
  }
  // Reached with a count of zero too, or when every ring was dropped.
  if (rings.empty()) {
    error = "no visible characters in this font";
    return false;
  }
  return true;
}

}  // namespace dvk
