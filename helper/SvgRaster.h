// SVG logos drawn with librsvg: parsed from memory without a base URL (so the
// file can reach no other file), at 96 dots per inch, the larger side drawn
// at 2048 pixels. Style sheets, class rules and the rest of CSS are the
// library's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MeshData.h"

namespace dvk {

// Draws the SVG text into straight-alpha RGBA, rows from the top. The size is
// taken from width and height, else from the viewBox, else from the bounds of
// what is drawn; it must be finite, above 0 and at most 10,000,000 on both
// sides. The pictures it holds may decode to kMaxDecodedPixels in all, its
// text sizes must fit SvgTextFits. On failure out is empty and error is one
// of "this SVG could not be read", "this SVG is empty or damaged", "this SVG
// could not be drawn" or kPictureTooBigText. A panic inside librsvg ends the
// process with status 7 and "this SVG could not be drawn" reported.
bool RasterizeSvg(const uint8_t* bytes, size_t size, RGBAImage& out, std::string& error);

// Premultiplied BGRA of cairo's 32-bit image surface (little-endian) to
// straight RGBA, in place.
void UnpremultiplyBgra(uint8_t* pixels, size_t pixelCount);

}  // namespace dvk
