// Whether one inset level nests inside the level before it, judged by the
// even-odd nesting depths of their rings.
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

// Flags the rings that keep inner from nesting inside outer: a ring of inner
// with an even number of outer's rings around it (outside outer's filled
// region), and a ring of outer with an odd number of inner's around it
// (inside inner's filled region). outerDepth and innerDepth are the
// NestEvenOdd depths of each set alone, bothDepth those of outer followed
// by inner. Only rings that neither cross nor touch are judged rightly;
// crossings show in the band's triangulation instead. Returns true when no
// ring is flagged.
bool CheckNesting(const std::vector<int32_t>& outerDepth, const std::vector<int32_t>& innerDepth,
                  const std::vector<int32_t>& bothDepth, std::vector<uint8_t>& outerBad,
                  std::vector<uint8_t>& innerBad);

}  // namespace dvk
