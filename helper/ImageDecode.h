// Raster pictures (PNG, JPEG, BMP, TGA, GIF, PSD) decoded from memory into 8-bit
// RGBA and fitted into kMaxPictureSide on each side. The decoders allocate
// with malloc: their memory is outside the helper's cap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/MeshData.h"

namespace dvk {

constexpr int32_t kMaxPictureSide = 2048;

// Largest picture decoded: beyond it the decoders would take gigabytes
// (a small PNG may declare 16384 x 16384) for a result shrunk to 2048.
constexpr int64_t kMaxDecodedPixels = 100000000;
constexpr char kPictureTooBigText[] = "this picture is too big (over 100 megapixels)";
// A picture no decoder reads, and an SVG librsvg cannot draw.
constexpr char kPictureUnreadableText[] = "this picture could not be read (use PNG, SVG or JPG)";
constexpr char kSvgNotDrawnText[] = "this SVG could not be drawn";

// True when the picture's header declares more than kMaxDecodedPixels.
bool PictureTooBig(const uint8_t* bytes, size_t size);

// The size w x h is scaled to when a side exceeds kMaxPictureSide: both sides
// times 2048 / max(w, h) in single precision, truncated, at least 1.
// Otherwise w x h unchanged.
void FitPictureSize(int32_t w, int32_t h, int32_t& fitW, int32_t& fitH);

// A model texture: rows from the bottom up (the GL texture origin), large
// pictures shrunk with a linear-colour filter that ignores alpha. False for
// bytes no decoder reads or a picture too big; out is reset first.
bool DecodeImage(const uint8_t* bytes, size_t size, RGBAImage& out);

// A logo picture: rows from the top down, large pictures shrunk with the
// sRGB-aware filter that weights colours by alpha. False for bytes no decoder
// reads or a picture too big; out is reset first.
bool DecodeLogoImage(const uint8_t* bytes, size_t size, RGBAImage& out);

}  // namespace dvk
