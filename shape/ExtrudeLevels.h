// The inset distances of the stepped extrusion's cap rings.
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

// Outlines with more points than this are extruded without levels.
constexpr uint64_t kMaxLevelledPoints = 60000;

// Increasing inset distances in shape units, the last one equal to bevel:
// first 2 texels, then a quadratic schedule at least 1.5 texels apart, as
// many steps as the vertex budget allows for outlinePoints (2 to 12).
// Empty when bevel or texel is not above 0, or outlinePoints is 0 or above
// kMaxLevelledPoints.
std::vector<double> ExtrudeLevels(double bevel, double texel, uint64_t maxVertices,
                                  uint64_t outlinePoints);

}  // namespace dvk
