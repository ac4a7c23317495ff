// Splitting of rings that touch or cross themselves, for the extrusion's
// level rings.
#pragma once
#include "shape/ClipperTypes.h"

namespace dvk {

// Replaces rings by their non-zero union with no ring touching itself or
// another: where an inset ring pinches to a point (or crosses itself by a
// rounding unit there), the lobes become separate rings sharing the point,
// which the band triangulation needs. Orientation: outer rings positive.
// Leaves rings unchanged when the union fails.
void SplitPinchedRings(Paths64& rings);

}  // namespace dvk
