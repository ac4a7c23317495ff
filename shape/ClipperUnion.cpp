#include "shape/ClipperUnion.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <new>
#include <utility>

#include "shape/ClipperOffset.h"
#include "shape/ExtrudeSimple.h"

namespace dvk {

bool UnionNonZeroTree(const std::vector<Ring>& rings, int precision, UnionTree& tree) {
  tree = UnionTree();
  if (precision < 0 || precision > 8) return false;
  const double scale = std::pow(10.0, precision);
  const double invScale = 1.0 / scale;
  const double limit = double(kClipperMaxCoord);

  ClipperLib::Paths in;
  in.reserve(rings.size());
  for (const Ring& ring : rings) {
    if (ring.size() < 3) continue;
    ClipperLib::Path p;
    p.reserve(ring.size());
    for (const V2& v : ring) {
      const double x = std::round(v.x * scale);
      const double y = std::round(v.y * scale);
      // Written so that NaN fails too.
      if (!(std::fabs(x) <= limit && std::fabs(y) <= limit)) return false;
      p.emplace_back(ClipperLib::cInt(x), ClipperLib::cInt(y));
    }
    in.push_back(std::move(p));
  }
  if (in.empty()) return true;

  ClipperLib::PolyTree solution;
  try {
    ClipperLib::Paths united;
    {
      ClipperLib::Clipper clipper;
      clipper.PreserveCollinear(false);
      // Rings that touch themselves or each other at a point would give walls
      // sharing an edge; strictly simple output keeps such parts apart.
      clipper.AddPaths(in, ClipperLib::ptSubject, true);
      size_t points = 0;
      for (const ClipperLib::Path& p : in) points += p.size();
      if (!ExecuteStrictlySimple(clipper, ClipperLib::ctUnion, united, ClipperLib::pftNonZero,
                                 points))
        return false;
    }
    // Clipper still lets a hole touch its outer ring; part every touching point.
    Paths64 parted(united.size());
    for (size_t i = 0; i < united.size(); ++i) {
      for (const ClipperLib::IntPoint& pt : united[i]) parted[i].push_back({pt.X, pt.Y});
    }
    SeparateTouchingPoints(parted);
    ClipperLib::Paths apart(parted.size());
    for (size_t i = 0; i < parted.size(); ++i) {
      for (const Point64& pt : parted[i]) apart[i].emplace_back(pt.x, pt.y);
    }
    // Uniting the parted rings again only builds the tree of outlines and holes.
    ClipperLib::Clipper clipper;
    clipper.PreserveCollinear(false);
    clipper.AddPaths(apart, ClipperLib::ptSubject, true);
    if (!clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero,
                         ClipperLib::pftNonZero))
      return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // Clipper reports range and internal errors by exception.
    return false;
  }

  // Copy breadth-first with an explicit queue: nesting may be deep.
  std::vector<std::pair<const ClipperLib::PolyNode*, size_t>> queue;  // node, parent slot
  const size_t kNoParent = size_t(-1);
  for (const ClipperLib::PolyNode* child : solution.Childs) queue.push_back({child, kNoParent});
  for (size_t q = 0; q < queue.size(); ++q) {
    const ClipperLib::PolyNode* node = queue[q].first;
    const size_t parent = queue[q].second;
    const size_t slot = tree.nodes.size();
    UnionNode out;
    out.isHole = parent != kNoParent && !tree.nodes[parent].isHole;
    out.ring.reserve(node->Contour.size());
    for (const ClipperLib::IntPoint& pt : node->Contour)
      out.ring.push_back({double(pt.X) * invScale, double(pt.Y) * invScale});
    tree.nodes.push_back(std::move(out));
    if (parent == kNoParent)
      tree.top.push_back(slot);
    else
      tree.nodes[parent].children.push_back(slot);
    for (const ClipperLib::PolyNode* child : node->Childs) queue.push_back({child, slot});
  }
  return true;
}

}  // namespace dvk
