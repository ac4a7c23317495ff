// Ring tools of the shape builder: simplification, nesting into outlines with
// holes, and the non-zero union. Rings are closed implicitly; signed area is
// positive for counter-clockwise rings with y up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MeshData.h"
#include "shape/RingSearch.h"

namespace dvk {

// Half the shoelace sum over (previous, current) point pairs; 0 when empty.
double SignedArea(const Ring& ring);

// Ramer-Douglas-Peucker on a closed ring, in place: splits the ring at point 0
// and the point farthest from it and keeps the points that deviate more than
// epsilon from the chords. Halves longer than 16,384 points are first cut
// into kept pieces of 2,048 points, so the work stays near-linear on serrated
// rings. Does nothing when epsilon <= 0, the ring has fewer than 8 points, or
// fewer than 3 points would remain.
void SimplifyRing(Ring& ring, double epsilon);

// Marks in keep the points strictly between first and last (walking forward,
// wrapping past the end) that RDP keeps for squared tolerance epsilonSq.
// keep has one entry per ring point; first and last are not marked. Uses an
// explicit stack, so any ring length is safe.
void RdpRange(const Ring& ring, size_t first, size_t last, double epsilonSq,
              std::vector<uint8_t>& keep);

// Even-odd point-in-ring test. Rings of fewer than 64 points are tested edge
// by edge; longer ones through edge rows built the first time they are asked,
// so one probe answers many points cheaply.
struct RingProbe {
  const Ring* ring = nullptr;
  EdgeRows rows;
  bool hasRows = false;
};
bool InsideRing(RingProbe& probe, const V2& p);

// Groups rings into outlines with holes by area sign: rings with |area| below
// minArea go; each positive ring becomes a Poly (input order); each other ring
// becomes a hole of the smallest positive ring that contains its first point,
// or goes when there is none. Orientation is kept as given. A ring whose
// area is not a number holds no hole.
std::vector<Poly> NestRings(std::vector<Ring> rings, double minArea);

// Non-zero union of rings of any orientation and overlap, at 6 decimal places,
// into outlines with holes: outer rings positive, holes negative. Rings of
// fewer than 3 points take no part; input the union cannot take (coordinates
// not finite or beyond about 1e12) gives an empty result.
std::vector<Poly> UnionNonZero(const std::vector<Ring>& rings);

}  // namespace dvk
