/*
 * Turns a font file and a text file into a file of outline rings. Both inputs are read whole under
 * size caps, the rings are built in memory, and only a successful build is serialized and written,
 * in one atomic write. Each failure returns early through Fail with a status and message.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/FontSet.h"
#include "core/TextContours.h"
#include "helper/Fail.h"
#include "helper/ImportModes.h"
#include "helper/MemCap.h"

namespace dvk {

namespace {

constexpr uint64_t kMaxFontBytes = 64ull << 20;
constexpr uint64_t kMinFontBytes = 64;
constexpr uint64_t kMaxTextBytes = 1ull << 20;

// Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// memcpy takes the double's bit pattern without breaking aliasing rules; 1.0 becomes six zero
// bytes, then F0 3F.
void PutLE64(std::vector<uint8_t>& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// The contour file: ring count, then per ring its point count and its points
// as little-endian double pairs; no header, no padding.
std::vector<uint8_t> SerializeContours(const std::vector<Ring>& rings) {
  std::vector<uint8_t> out;
  size_t total = 4;
  // Must match the writes below to avoid regrowth: one ring of three points takes 4 + 4 + 48 = 56
  // bytes.
  for (const Ring& r : rings) total += 4 + 16 * r.size();
  out.reserve(total);
  PutLE32(out, uint32_t(rings.size()));
  for (const Ring& r : rings) {
    PutLE32(out, uint32_t(r.size()));
    for (const V2& p : r) {
      PutLE64(out, p.x);
      PutLE64(out, p.y);
    }
  }
  return out;
}

int TextMode(const ImportArgs& a) {
  std::vector<uint8_t> font;
  if (!ReadFile(a.font, font, kMaxFontBytes) || font.size() < kMinFontBytes)
    return Fail(kStatusCannotRead, "cannot read the font file");
  std::vector<uint8_t> text;
  if (a.textFile.empty() || !ReadFile(a.textFile, text, kMaxTextBytes))
    return Fail(kStatusCannotRead, "cannot read the text");
  std::vector<Ring> rings;
  std::string error;
  bool built = false;
  try {
    built = BuildTextContours(font.data(), font.size(), kFonts[0].data, kFonts[0].size,
                              std::string(text.begin(), text.end()), a.spacing, a.line, 0, rings,
                              error, a.face);
  } catch (const std::bad_alloc&) {
    // Outlines that outgrow the memory cap come from the font, not from a model file.
    if (!gMemCapHit.load()) throw;
    // The swap frees the rings' storage, which clear() would keep; built is still false, so the
    // failure return follows.
    std::vector<Ring>().swap(rings);
    error = "font cannot be read";
  }
  if (!built) return Fail(kStatusFont, "font: " + error);
  const std::vector<uint8_t> bytes = SerializeContours(rings);
  if (!WriteFileAtomic(a.out, bytes.data(), bytes.size()))
    return Fail(kStatusCannotWrite, "cannot write the cache folder");
  return kStatusOk;
}

}  // namespace dvk
