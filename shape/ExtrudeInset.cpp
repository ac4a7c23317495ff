#include "shape/ExtrudeInset.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "shape/ClipperSimplify.h"
#include "shape/IntRing.h"

namespace dvk {
namespace {

// A piece holds at least this many edges and grows to half the distance,
// so that pieces far shorter than the distance do not pile up in one spot;
// it never holds more than kMaxPieceEdges, so growing one stays cheap.
constexpr size_t kMinPieceEdges = 32;
constexpr size_t kMaxPieceEdges = 256;

}  // namespace

uint64_t EdgesAcrossOneBand(const Path64& ring, double band) {
  if (ring.empty() || !(band > 0.0)) return 0;
  int64_t lo = ring[0].y, hi = ring[0].y;
  for (const Point64& p : ring) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  // Bands no thinner than the ring's height over its edge count, so there
  // are no more of them than edges.
  band = std::max(band, double(hi - lo) / double(ring.size()));
  const size_t count = size_t(std::floor(double(hi - lo) / band)) + 1;
  // Edges starting and ending per band, summed up afterwards.
  std::vector<int64_t> change(count + 1, 0);
  auto bandOf = [&](int64_t y) { return std::min(size_t(double(y - lo) / band), count - 1); };
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    ++change[bandOf(std::min(ring[i].y, ring[j].y))];
    --change[bandOf(std::max(ring[i].y, ring[j].y)) + 1];
  }
  int64_t running = 0, most = 0;
  for (size_t k = 0; k < count; ++k) {
    running += change[k];
    most = std::max(most, running);
  }
  return uint64_t(most);
}

bool RoundedForInset(const Path64& ring, double distance, double arcTolerance, Paths64& out,
                     const std::atomic<bool>* cancel) {
  auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
  out.clear();
  const size_t n = ring.size();
  if (n < 3 || !(distance > 0.0) || !std::isfinite(distance)) return false;
  try {
    ClipperLib::Path whole;
    whole.reserve(n);
    for (const Point64& q : ring) whole.emplace_back(q.x, q.y);
    const bool outer = ClipperLib::Orientation(whole);
    if (!outer) std::reverse(whole.begin(), whole.end());

    // The ring's edges grown by distance, piece by piece. Pieces share their
    // end points, so their round ends cover every joint.
    ClipperLib::Paths grown, blob;
    ClipperLib::Path piece;
    double length = 0.0;
    piece.push_back(whole[0]);
    for (size_t i = 1; i <= n; ++i) {
      const ClipperLib::IntPoint& p = whole[i < n ? i : 0];
      const ClipperLib::IntPoint& q = piece.back();
      length += std::hypot(double(p.X - q.X), double(p.Y - q.Y));
      piece.push_back(p);
      const size_t edges = piece.size() - 1;
      if (i < n && edges < kMaxPieceEdges &&
          (edges < kMinPieceEdges || length < 0.5 * distance)) {
        continue;
      }
      if (cancelled()) {
        out.clear();
        return false;
      }
      ClipperLib::ClipperOffset offset(2.0, arcTolerance);
      offset.AddPath(piece, ClipperLib::jtRound, ClipperLib::etOpenRound);
      offset.Execute(blob, distance);
      for (ClipperLib::Path& b : blob) grown.push_back(std::move(b));
      piece.assign(1, p);
      length = 0.0;
    }

    // Outer: the inside less the grown edges is the inside shrunk; grown
    // back it is the opening. Hole: the hole with the grown edges is the
    // hole grown; shrunk back it is the closing.
    if (cancelled()) return false;
    ClipperLib::Clipper clipper;
    clipper.AddPath(whole, ClipperLib::ptSubject, true);
    clipper.AddPaths(grown, ClipperLib::ptClip, true);
    ClipperLib::Paths middle, rounded;
    if (!clipper.Execute(outer ? ClipperLib::ctDifference : ClipperLib::ctUnion, middle,
                         ClipperLib::pftNonZero, ClipperLib::pftNonZero)) {
      return false;
    }
    ClipperLib::ClipperOffset back(2.0, arcTolerance);
    back.AddPaths(middle, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    back.Execute(rounded, outer ? distance : -distance);
    // Where the grown edges met, the rounded ring keeps a shallow scallop
    // per step; within the arc tolerance it is a smooth curve.
    out.reserve(rounded.size());
    Path64 path;
    for (ClipperLib::Path& p : rounded) {
      if (!outer) std::reverse(p.begin(), p.end());
      path.clear();
      for (const ClipperLib::IntPoint& q : p) path.push_back({q.X, q.Y});
      path = SimplifyPath(path, arcTolerance, true);
      CleanRing64(path);
      if (path.size() >= 3 && SignedArea64(path) != 0.0) out.push_back(path);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    // Clipper reports range and internal errors by exception.
    out.clear();
    return false;
  }
  return true;
}

}  // namespace dvk
