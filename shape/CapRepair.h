// Mending of the front cap's triangulation before it is written: cracks
// where one band used a ring point that its neighbour skipped, and the
// choice between the two rail entries of a sharp convex corner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shape/ExtrudeRails.h"

namespace dvk {

// Both directions of every edge of the outline paths, as rail-index keys
// (a << 32 | b), sorted ascending. Every point must be in rail.pointMap.
std::vector<uint64_t> OutlineEdgeKeys(const Paths64& outline, const Rail& rail);

// Splits face triangles along crack edges (an edge with no reverse edge that
// is not on the outline) at the crack vertex strictly inside the edge nearest
// its start, exactly collinear (the lowest index among several there), one
// edge per triangle and pass; the last pass splits into a fan at every such
// vertex, so a run of any length is mended. A crack vertex counts for an edge
// when it ends a crack edge on the same line. At most maxPasses passes, each
// O(n log n) in the face's triangles; returns the number of triangles split
// in all.
size_t RepairCracks(const Rail& rail, const std::vector<uint64_t>& outlineKeys,
                    std::vector<uint32_t>& faceTris, int maxPasses = 8);

// True when the face triangles close over the outline paths: no directed
// edge is used twice, and the edges without their reverse are exactly the
// outline's edges, each run the way its path runs (filled on its left). With
// every triangle counter-clockwise that means the cap covers the outline
// once, seamless, and meets the walls edge for edge. Checked before
// LinkCorners, on the point map's entries.
bool FaceCloses(const Paths64& outline, const Rail& rail, const std::vector<uint32_t>& faceTris);

// At each sharp convex corner, triangles whose centroid lies behind the
// corner along the outline take the twin entry (the incoming edge's normal).
void LinkCorners(const Rail& rail, std::vector<uint32_t>& faceTris);

}  // namespace dvk
