// Keeps simplified or smoothed rings from crossing or touching themselves or
// each other: a ring that does goes back to its form before the change.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// rings[i] is a changed form of before[i] (same count); the rings in before
// neither cross nor touch. Every ring that crosses or touches itself or
// another ring is replaced by its ring in before, until none does or only
// rings already replaced remain; then every changed ring that now holds a
// ring it did not hold, or lost one it held (or moved into or out of
// another), goes back too, so the rings keep their nesting. Returns the
// number of rings replaced.
size_t KeepRingsApart(std::vector<Ring*>& rings, const std::vector<const Ring*>& before);

// True when any of rings crosses or touches itself or another. Exact for
// integer coordinates within +-2^24.
bool AnyRingsMeet(const std::vector<const Ring*>& rings);

// The pairs of indices of rings that cross or touch, sorted, each once; a
// ring that crosses or touches itself pairs with itself.
std::vector<std::pair<uint32_t, uint32_t>> MeetingPairs(const std::vector<const Ring*>& rings);

// As MeetingPairs where the rings not flagged in fresh (one flag per ring)
// are known to neither cross nor touch themselves or each other: only pairs
// with a fresh ring are looked for.
std::vector<std::pair<uint32_t, uint32_t>> MeetingPairs(const std::vector<const Ring*>& rings,
                                                        const std::vector<uint8_t>& fresh);

}  // namespace dvk
