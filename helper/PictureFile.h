// The picture cache file (".dvki") that picture mode writes for the plug-in:
// "DVKI", width and height as little-endian int32 (1..2048 each), then the
// pixels as straight-alpha RGBA rows from the top. No version, no checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

constexpr char kPictureMagic[4] = {'D', 'V', 'K', 'I'};
constexpr size_t kPictureHeaderSize = 12;

// The file bytes for a picture of 1..2048 pixels a side holding exactly
// width * height * 4 bytes.
std::vector<uint8_t> SerializePicture(const RGBAImage& image);

// Whether picture mode treats the file as SVG: by the extension "svg" (any
// case), or when the first byte that is no blank and no byte-order-mark byte
// is '<'. Only the first 513 bytes are looked at.
bool LooksLikeSvg(const std::string& path, const uint8_t* bytes, size_t size);

}  // namespace dvk
