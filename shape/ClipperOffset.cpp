/*
 * Collects closed rings and has the Clipper library offset them together with round joins,
 * converting points both ways. AddPaths only appends and Execute leaves the stored rings
 * untouched, so one object can be run with several deltas.
 */
#include "shape/ClipperOffset.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <new>

namespace dvk {
namespace {

bool InRange(int64_t v, int64_t limit) { return v <= limit && v >= -limit; }

}  // namespace

ClipperOffset::ClipperOffset(double miterLimit, double arcTolerance)
    : miterLimit_(miterLimit), arcTolerance_(arcTolerance) {}

void ClipperOffset::AddPaths(const Paths64& paths, JoinType /*joinType*/, EndType /*endType*/) {
  paths_.insert(paths_.end(), paths.begin(), paths.end());
}

bool ClipperOffset::Execute(double delta, Paths64& result) const {
  result.clear();
  if (!std::isfinite(delta) || std::fabs(delta) > double(kClipperMaxCoord)) return false;
  // The cast drops the fraction, so adding 1 keeps reach above the distance: delta -2.5 gives 3,
  // and coordinates may go up to kClipperMaxCoord - 3 either side of zero.
  const int64_t reach = int64_t(std::fabs(delta)) + 1;

  ClipperLib::Paths in;
  in.reserve(paths_.size());
  for (const Path64& path : paths_) {
    ClipperLib::Path p;
    p.reserve(path.size());
    for (const Point64& pt : path) {
      if (!InRange(pt.x, kClipperMaxCoord - reach) || !InRange(pt.y, kClipperMaxCoord - reach))
        return false;
      p.emplace_back(pt.x, pt.y);
    }
    in.push_back(std::move(p));
  }

  ClipperLib::Paths out;
  try {
    ClipperLib::ClipperOffset offset(miterLimit_, arcTolerance_);
    offset.AddPaths(in, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    offset.Execute(out, delta);
  } catch (const std::bad_alloc&) {
    // Running out of memory goes on to the caller instead of passing for a failed offset.
    throw;
  } catch (...) {
    // Clipper reports range and internal errors by exception.
    return false;
  }

  result.reserve(out.size());
  for (const ClipperLib::Path& p : out) {
    Path64 path;
    path.reserve(p.size());
    for (const ClipperLib::IntPoint& pt : p) path.push_back({pt.X, pt.Y});
    result.push_back(std::move(path));
  }
  return true;
}

}  // namespace dvk
