// Anti-aliased coverage raster of outlines with holes.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Rasterises polys by the even-odd rule (ring direction does not matter) into
// W x H bytes, row 0 at the top (highest y), 255 = fully inside. Cell (col, row)
// covers x from minX + col * cellX and y down from minY + (H - row) * cellY.
// Coverage is exact across a row and sampled at four sub-scanlines down it.
// Edges with a coordinate that is not finite are skipped. out is resized to
// W x H (empty when either is 0 or less) and all zero when a cell size is not
// a positive finite number. Bands of rows are rasterised side by side
// (ParallelFor); the result is the same as one row at a time.
void RasterizePolys(const std::vector<Poly>& polys, double minX, double minY, double cellX,
                    double cellY, int32_t W, int32_t H, std::vector<uint8_t>& out);

}  // namespace dvk
