/*
 * Spaces the inset levels of the caps: the first is set directly, and each later one is pushed
 * away from the one before it and clamped to bevel, so the list ends exactly at bevel.
 */
#include "shape/ExtrudeLevels.h"

#include <algorithm>

namespace dvk {

std::vector<double> ExtrudeLevels(double bevel, double texel, uint64_t maxVertices,
                                  uint64_t outlinePoints) {
  std::vector<double> levels;
  if (!(bevel > 0.0) || !(texel > 0.0) || outlinePoints < 1 ||
      outlinePoints > kMaxLevelledPoints) {
    return levels;
  }
  uint64_t steps = std::min<uint64_t>(maxVertices / (4 * outlinePoints), 12);
  if (steps < 3) steps = 2;

  levels.push_back(std::min(2.0 * texel, bevel));
  if (!(2.0 * texel < bevel)) return levels;
  for (uint64_t i = 2; i <= steps; ++i) {
    const double t = double(i) / double(steps);
    double d = t * t * bevel;
    // With bevel 10, texel 1 and 4 steps, the levels are 2, 3.5 (raised from 2.5), 5.625 and 10.
    d = std::max(d, levels.back() + 1.5 * texel);
    d = std::min(d, bevel);
    // A last step thinner than this would only add a sliver band.
    if (bevel - d < 0.75 * texel) d = bevel;
    levels.push_back(d);
    if (d == bevel) break;
  }
  return levels;
}

}  // namespace dvk
