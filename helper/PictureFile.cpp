/*
 * Builds the bytes of a picture cache file and tells SVG text from raster pictures for
 * PictureMode. Neither function checks the picture's sides or pixel count; that is left to the
 * caller.
 */
#include "helper/PictureFile.h"

#include "core/Paths.h"

namespace dvk {

namespace {

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first on every host: 512 is written as 00 02 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool SkippedBeforeTag(uint8_t c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == 0xEF || c == 0xBB || c == 0xBF;
}

constexpr size_t kSvgSniffBytes = 512;

}  // namespace

std::vector<uint8_t> SerializePicture(const RGBAImage& image) {
  std::vector<uint8_t> out;
  out.reserve(kPictureHeaderSize + image.pixels.size());
  for (char c : kPictureMagic) out.push_back(uint8_t(c));
  PutLE32(out, uint32_t(image.width));
  PutLE32(out, uint32_t(image.height));
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

bool LooksLikeSvg(const std::string& path, const uint8_t* bytes, size_t size) {
  if (FileExt(path) == "svg") return true;
  // Stops at the first other byte, so a file of skipped bytes alone is no SVG.
  size_t i = 0;
  while (i < size && i < kSvgSniffBytes && SkippedBeforeTag(bytes[i])) ++i;
  return i < size && bytes[i] == '<';
}

}  // namespace dvk
