#include "shape/ClipperUnion.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <new>
#include <utility>

#include "shape/ClipperOffset.h"

namespace dvk {

namespace {

// Glyph outlines turn downward a handful of times; a ring with more local
// minima than this makes the direct tree output slow (see below).
constexpr size_t kWavyMinima = 64;

bool HasWavyRing(const ClipperLib::Paths& paths) {
  for (const ClipperLib::Path& p : paths) {
    const size_t n = p.size();
    size_t minima = 0;
    for (size_t i = 0; i < n && minima <= kWavyMinima; ++i) {
      const ClipperLib::cInt prev = p[(i + n - 1) % n].Y, y = p[i].Y, next = p[(i + 1) % n].Y;
      if (y < prev && y <= next) ++minima;
    }
    if (minima > kWavyMinima) return true;
  }
  return false;
}

}  // namespace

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
    if (HasWavyRing(in)) {
      // With a tree as its output Clipper re-tests the nesting of the rings
      // it has started at every split, which grows with the cube of a wavy
      // outline's local minima (three 20,000-point glyphs: half a minute).
      // United first into plain rings, the tree pass only has to nest them.
      ClipperLib::Paths united;
      ClipperLib::Clipper first;
      first.PreserveCollinear(false);
      first.AddPaths(in, ClipperLib::ptSubject, true);
      if (!first.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero,
                         ClipperLib::pftNonZero))
        return false;
      in.swap(united);
    }
    ClipperLib::Clipper clipper;
    clipper.PreserveCollinear(false);
    clipper.AddPaths(in, ClipperLib::ptSubject, true);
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
