// Picture mode: a logo file (SVG or a raster picture) into a picture cache file.
#include <string>
#include <vector>

#include "core/Files.h"
#include "helper/Fail.h"
#include "helper/ImageDecode.h"
#include "helper/ImportModes.h"
#include "helper/PictureFile.h"
#include "helper/SvgRaster.h"

namespace dvk {

namespace {

constexpr uint64_t kMaxLogoBytes = 256ull << 20;
constexpr size_t kMinLogoBytes = 8;

}  // namespace

int PictureMode(const ImportArgs& a) {
  std::vector<uint8_t> bytes;
  // A file under 8 bytes is reported like an unreadable one, so the checks below never see an
  // empty buffer.
  if (!ReadFile(a.logo, bytes, kMaxLogoBytes) || bytes.size() < kMinLogoBytes)
    return Fail(kStatusCannotRead, "cannot read the logo file");
  RGBAImage image;
  // SVG is settled first because it has no raster header. The size test then precedes decoding, so
  // that a picture too big gets its own message instead of the unreadable one.
  if (LooksLikeSvg(a.logo, bytes.data(), bytes.size())) {
    std::string error;
    if (!RasterizeSvg(bytes.data(), bytes.size(), image, error)) return Fail(kStatusPicture, error);
  } else if (PictureTooBig(bytes.data(), bytes.size())) {
    return Fail(kStatusPicture, kPictureTooBigText);
  } else if (!DecodeLogoImage(bytes.data(), bytes.size(), image)) {
    return Fail(kStatusPicture, kPictureUnreadableText);
  }
  // Frees the source file's memory before SerializePicture makes a second copy of the pixels.
  bytes.clear();
  bytes.shrink_to_fit();
  const std::vector<uint8_t> file = SerializePicture(image);
  if (!WriteFileAtomic(a.out, file.data(), file.size()))
    return Fail(kStatusCannotWrite, "cannot write the cache folder");
  return kStatusOk;
}

}  // namespace dvk
