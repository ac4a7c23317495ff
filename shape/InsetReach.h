// Which outline parts an inset can leave anything of. Clipper offsets all
// rings in one sweep, and a ring shrunk past its own size turns into a loop
// as wide as the inset, crossing every such loop near it: a dense mask's
// deep levels cost seconds in loops that leave nothing.
#pragma once
#include <cstddef>

#include "shape/ClipperTypes.h"

namespace dvk {

// The rings of source (outer rings counter-clockwise, holes clockwise)
// without the outer rings that an inset by distance leaves empty and the
// holes directly inside them; the rest in their order. An outer ring holds a
// disc of radius r only when its area is at least pi r^2 and its box at least
// 2r wide and high; it goes when distance exceeds that bound by more than
// tolerance (the offsetter's arc tolerance and rounding). Fewer than
// kFewEmptiedRings such outer rings cost the sweep little and stay, which
// keeps the order of the offsetter's result rings as it was without this
// step; source comes back unchanged then.
constexpr size_t kFewEmptiedRings = 32;
Paths64 RingsAnInsetLeaves(const Paths64& source, double distance, double tolerance);

}  // namespace dvk
