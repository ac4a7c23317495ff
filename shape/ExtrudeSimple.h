// Strictly simple integer rings for the stepped extrusion: no ring crosses
// or touches itself or another, so that every wall edge and every band
// polygon is manifold.
#pragma once
#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk {

// Replaces rings (filled on their left: outer rings counter-clockwise, holes
// clockwise) by the union of the area they wind around positively, as rings
// that neither cross nor touch. Where the union's rings meet at a point (a
// pinch, or a hole touching its outer ring), the rings are relinked so that
// each copy of the point bounds one filled wedge, and each copy moves a few
// units into its wedge; the filled region loses nothing but that point.
// Output rings are cleaned with CleanRing64 and keep the filled-left
// orientation. Leaves rings unchanged when the union fails.
void MakeStrictlySimple(Paths64& rings);

// As MakeStrictlySimple where rings already wind as their even-odd nesting
// says and only some of them cross or touch: each set of rings that meet is
// united on its own, the rest stay as they are. Returns false, leaving rings
// unchanged, when a ring winds against its nesting or the result would not
// be strictly simple.
bool UniteMeetingRings(Paths64& rings);

// As UniteMeetingRings for rings that already wind as depths, their
// NestEvenOdd depths, say; pairs are their MeetingPairs, not empty. On
// success depths and groups are those NestEvenOdd gives for the new rings;
// on failure nothing changes.
bool UniteMeetingRings(Paths64& rings, std::vector<int32_t>& depths,
                       std::vector<std::vector<int32_t>>& groups,
                       const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

// As MakeStrictlySimple, keeping only what also lies inside bounds (rings
// of the same orientation rule).
void ClipStrictlySimple(Paths64& rings, const Paths64& bounds);

// The relinking and separation step alone, for rings (filled on their left)
// that already neither cross nor overlap, such as a union's result.
void SeparateTouchingPoints(Paths64& rings);

// About a third of a second of Clipper's pairwise search for repeated
// points: the sum over output rings of their point counts squared.
constexpr double kStrictSimpleWork = 1e8;

// Runs clipper's type operation with fill for subject and clip into out,
// strictly simple where that stays cheap. Clipper parts a strictly simple
// ring by comparing every pair of its points, which takes seconds on an
// outline of tens of thousands of points. Output over strictWork is left as
// it is, except that a point lying inside an edge becomes a vertex of that
// edge too, so that SeparateTouchingPoints can part it. inputPoints counts
// the points added to clipper. Returns Execute's result.
bool ExecuteStrictlySimple(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                           ClipperLib::Paths& out, ClipperLib::PolyFillType fill,
                           size_t inputPoints, double strictWork = kStrictSimpleWork);

}  // namespace dvk
