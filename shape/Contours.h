// Contour tracing of 8-bit coverage masks into closed rings.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Traces the boundaries between mask bytes >= level (inside) and the rest.
// mask is width x height bytes, row by row; the area outside the mask counts
// as 0, so contours close around the picture's border. Rings are in pixel
// units (x right, y down; pixel (i, j) covers (i, j)..(i + 1, j + 1)), each
// of at least 3 points, in the order of their first cell in a row-major scan.
// A ring around inside pixels has negative signed area in these coordinates,
// a ring around a hole positive. Diagonal inside pixels join when the mean of
// the four values around their shared corner is above level - 0.5.
// Empty when mask is null, width or height is 0 or less, or the mask is too
// large for 32-bit edge ids.
std::vector<Ring> MarchingSquares(const uint8_t* mask, int32_t width, int32_t height, int32_t level);

// The same, keeping only the rings keep accepts: it sees each ring as traced,
// before it is stored, so a picture of millions of rings the caller would
// drop never holds them all at once. A tall mask is traced in row bands side
// by side (ParallelFor), so keep may be called from several threads at once.
std::vector<Ring> MarchingSquares(const uint8_t* mask, int32_t width, int32_t height, int32_t level,
                                  const std::function<bool(const Ring&)>& keep);

// The same with the number of row bands given (clamped to 1 .. height + 1):
// the rings, their points and their order are the same for any number. Each
// band holds its own traced-edge bits (one bit per cell edge) and follows the
// rings that start in it wherever they go; a ring that starts higher up is
// followed only as far as the band's first row.
std::vector<Ring> MarchingSquaresInBands(const uint8_t* mask, int32_t width, int32_t height,
                                         int32_t level,
                                         const std::function<bool(const Ring&)>& keep,
                                         int32_t bands);

}  // namespace dvk
