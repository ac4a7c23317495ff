// The logo file job's picture work: the picture cache file the import helper
// writes in picture mode, the coverage mask keyed from the picture, and the
// picture as the texture on the logo's face.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Largest picture cache file: a 2048 x 2048 picture and its 12-byte header.
constexpr uint64_t kMaxPictureCacheBytes = 2048ull * 2048 * 4 + 12;

// Reads a picture cache file's bytes: "DVKI", width and height (little-endian
// int32, 1..2048 each), then exactly width * height RGBA pixels. False for
// anything else, with out untouched.
bool ReadPictureCache(const std::vector<uint8_t>& bytes, RGBAImage& out);

// The 8-bit coverage mask of picture (same size, row 0 at the top). keyMode 0
// uses the alpha, or for an opaque picture the distance from the colour of
// its border; 1 alpha times luminance; 2 alpha times one minus luminance.
std::vector<uint8_t> LogoMask(const RGBAImage& picture, int32_t keyMode);

// picture with premultiplied colours and its rows flipped, bottom row first,
// as the face texture of the logo mesh.
RGBAImage LogoTexture(const RGBAImage& picture);

}  // namespace dvk
