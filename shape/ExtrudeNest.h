// Whether one inset level nests inside the level before it, judged by the
// even-odd nesting depths of their rings.
#pragma once
#include <cstdint>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk {

// Flags the rings that keep inner from lying strictly inside outer: a ring
// that crosses or touches itself or another (outer's rings must be apart
// within themselves; they are not tested against each other), a ring of
// inner with an even number of outer's rings around it (outside outer's
// filled region), and a ring of outer with an odd number of inner's around
// it (inside inner's filled region). outerDepth and innerDepth are the
// NestEvenOdd depths of each set alone, bothDepth those of outer followed
// by inner. Returns true when no ring is flagged. Exact for coordinates
// within +-2^24.
bool CheckNesting(const Paths64& outer, const std::vector<int32_t>& outerDepth,
                  const Paths64& inner, const std::vector<int32_t>& innerDepth,
                  const std::vector<int32_t>& bothDepth, std::vector<uint8_t>& outerBad,
                  std::vector<uint8_t>& innerBad);

}  // namespace dvk
