// Shrinking the level source of the stepped extrusion when its rings run
// long stretches of short steps along one line: zigzags, serrations, combs
// and dithered edges. The offsetter sweeps a scan line across all the grown
// copies of those steps at once, and its intersection search is quadratic in
// the edges on one scan line; grown a few dozen steps at a time, each piece
// melts into a smooth blob first.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk {

// The most edges of ring that reach into any one horizontal band of height
// band (integer units, > 0): where the offsetter's scan line meets the most.
uint64_t EdgesAcrossOneBand(const Path64& ring, double band);

// Edges of one ring in one band of the inset's height from which the ring
// is rounded before the inset. Many rings side by side cost the offsetter
// little: only the grown copies of one ring's steps pile up.
constexpr uint64_t kDenseBandEdges = 512;

// Replaces ring (filled on its left, at least 3 points) by rings that shrink
// by distance to the same inset, with no step finer than the distance: an
// outer ring by the opening of its inside (shrunk by distance, then grown
// back), a hole by the closing of its hole. Shrinking an opening or a
// closing by the same distance gives what the ring alone gives, as long as
// it is the distance or less. Both are built from pieces of a few dozen
// consecutive edges grown on their own, so no scan line meets more than a
// few pieces' worth of grown steps. Joins are round, their chords within
// arcTolerance of the arcs. False, with out empty, when the library fails,
// or once *cancel is set (null: never), which is looked at between pieces.
bool RoundedForInset(const Path64& ring, double distance, double arcTolerance, Paths64& out,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace dvk
