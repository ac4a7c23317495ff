// Grows or shrinks closed integer polygons by a distance, with round joins.
// A thin adapter over the Clipper library; the calling shape follows Clipper2.
#pragma once
#include "shape/ClipperTypes.h"

namespace dvk {

enum class JoinType { Round };
enum class EndType { Polygon };  // closed polygons

// Offsets the added polygons by delta as a whole (non-zero fill: touching or
// overlapping results merge). Collinear points are not preserved; outer
// result rings have positive area and holes negative, whatever the input's
// orientation as long as it is consistent.
class ClipperOffset {
 public:
  // arcTolerance is the largest allowed distance of a round join's chords
  // from the true arc, in coordinate units; 0 or less picks a quarter unit.
  explicit ClipperOffset(double miterLimit = 2.0, double arcTolerance = 0.0);

  // Paths of fewer than 3 distinct points are ignored.
  void AddPaths(const Paths64& paths, JoinType joinType, EndType endType);

  // result receives the offset rings (delta < 0 shrinks). Returns false and
  // leaves result empty when the offset cannot be computed: a delta that is
  // not finite, coordinates out of range, or a failure inside Clipper.
  bool Execute(double delta, Paths64& result) const;

 private:
  double miterLimit_;
  double arcTolerance_;
  Paths64 paths_;
};

// Largest coordinate magnitude the adapters accept, input or output (Clipper's
// own limit is 2^62; the margin leaves room for the offset and its rounding).
constexpr int64_t kClipperMaxCoord = int64_t(1) << 60;

}  // namespace dvk
