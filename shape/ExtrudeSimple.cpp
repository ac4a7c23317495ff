#include "shape/ExtrudeSimple.h"

#include <polyclipping/clipper.hpp>

#include <new>

namespace dvk {

void SplitPinchedRings(Paths64& rings) {
  ClipperLib::Paths in;
  in.reserve(rings.size());
  for (const Path64& ring : rings) {
    ClipperLib::Path p;
    p.reserve(ring.size());
    for (const Point64& pt : ring) p.emplace_back(pt.x, pt.y);
    in.push_back(std::move(p));
  }
  ClipperLib::Paths out;
  try {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(in, ClipperLib::ptSubject, true);
    if (!clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) {
      return;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return;  // Clipper reports range errors by exception; keep the rings
  }
  rings.clear();
  rings.reserve(out.size());
  for (const ClipperLib::Path& p : out) {
    Path64 ring;
    ring.reserve(p.size());
    for (const ClipperLib::IntPoint& pt : p) ring.push_back({pt.X, pt.Y});
    rings.push_back(std::move(ring));
  }
}

}  // namespace dvk
