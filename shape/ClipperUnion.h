// Non-zero union of closed rings into a tree of outlines, holes and islands.
// A thin adapter over the Clipper library, computing on integers at a fixed
// number of decimal places, like Clipper2's ClipperD.
#pragma once
#include <cstddef>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// One ring of the union and the rings directly inside it.
struct UnionNode {
  Ring ring;
  bool isHole = false;            // odd depth: a hole of its parent outline
  std::vector<size_t> children;   // indices into UnionTree::nodes
};

struct UnionTree {
  std::vector<UnionNode> nodes;
  std::vector<size_t> top;  // the top-level outlines, in Clipper's order
};

// Unites rings (any orientation, any overlap) by the non-zero rule.
// Coordinates are rounded to `precision` decimal places (0..8); collinear
// points are dropped. Rings of fewer than 3 points take no part. Returns
// false with an empty tree when a coordinate is not finite or too large for
// the precision, or when Clipper fails; an empty input is a success.
bool UnionNonZeroTree(const std::vector<Ring>& rings, int precision, UnionTree& tree);

}  // namespace dvk
