// The size a raster picture's header declares, read before any decoder
// judges the picture: a decoder's own side or byte limits answer "cannot
// read" where the header plainly asks for a picture too big to decode.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dvk {

// Width times height as declared by the header of a PNG, JPEG, GIF, BMP,
// PSD, TGA, HDR, PIC or PNM picture; -1 when no header of these is found.
int64_t DeclaredPixels(const uint8_t* bytes, size_t size);

}  // namespace dvk
