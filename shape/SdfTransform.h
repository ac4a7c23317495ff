// Euclidean distance transforms of rasters: the squared transform of
// Felzenszwalb and Huttenlocher and the signed distance of a coverage raster.
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

// Values of at least this stand for "no feature" (infinity) in the transforms.
constexpr float kEdtInfinity = 1e20f;

// One-dimensional squared distance transform of the sampled function f:
// d[q] = min over p of (q - p)^2 + f[p]. v needs n entries and z n + 1.
// Single precision; f values should not exceed kEdtInfinity.
void Edt1D(const float* f, int32_t n, float* d, int32_t* v, float* z);

// In place over a W x H grid holding 0 at feature texels and kEdtInfinity
// elsewhere: afterwards every texel holds its squared distance in texels to
// the nearest feature texel (kEdtInfinity or more when there is none).
void Edt2D(std::vector<float>& grid, int32_t W, int32_t H);

// Signed distance in texels of a W x H coverage raster: positive at bytes of
// at least level, negative below, with the texels nearest the edge blended
// with their coverage for sub-texel precision. Empty when raster is null or
// W x H is 0 or less.
std::vector<float> SignedDistance(const uint8_t* raster, int32_t W, int32_t H, int32_t level);

}  // namespace dvk
