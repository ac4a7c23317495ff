// Vertex-removal simplification of integer paths, following Clipper2's
// SimplifyPaths: a vertex goes when it lies within epsilon of the line
// through its remaining neighbours, smallest deviations first.
#pragma once
#include "shape/ClipperTypes.h"

namespace dvk {

// Returns path with vertices removed while each removed one is within
// epsilon of the line through the vertices kept on either side of it.
// Paths of fewer than 4 points come back unchanged; so does every path
// when epsilon is NaN. A closed path keeps at least 2 points; an open one
// keeps its end points. epsilon 0 still removes exactly collinear points.
Path64 SimplifyPath(const Path64& path, double epsilon, bool isClosedPath = true);

// SimplifyPath on each path, in order; the result has one path per input path.
Paths64 SimplifyPaths(const Paths64& paths, double epsilon, bool isClosedPath = true);

}  // namespace dvk
