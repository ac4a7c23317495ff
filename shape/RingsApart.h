// Keeps simplified or smoothed rings from crossing or touching themselves or
// each other: a ring that does goes back to its form before the change.
#pragma once
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// rings[i] is a changed form of before[i] (same count); the rings in before
// neither cross nor touch. Every ring that crosses or touches itself or
// another ring is replaced by its ring in before, until none does or only
// rings already replaced remain. Returns the number of rings replaced.
size_t KeepRingsApart(std::vector<Ring*>& rings, const std::vector<const Ring*>& before);

// True when any of rings crosses or touches itself or another. Exact for
// integer coordinates within +-2^24.
bool AnyRingsMeet(const std::vector<const Ring*>& rings);

}  // namespace dvk
