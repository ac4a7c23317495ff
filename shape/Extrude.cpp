#include "shape/Extrude.h"

#include <algorithm>
#include <cmath>

#include "shape/CapRepair.h"
#include "shape/ClipperOffset.h"
#include "shape/ExtrudeBands.h"
#include "shape/ExtrudeLevels.h"
#include "shape/ExtrudeOutput.h"
#include "shape/ExtrudeSimple.h"
#include "shape/InsetReach.h"
#include "shape/Rings.h"
#include "shape/RingsApart.h"

namespace dvk {
namespace {

// Integer coordinates stay within +-2^24 so shared points and edges compare
// exactly and every coordinate fits a float's mantissa.
constexpr double kIntRange = 16777216.0;
constexpr int kCrackPasses = 8;
constexpr double kMinInsetSteps = 64.0;

double LargestCoordinate(const std::vector<Poly>& polys) {
  double m = 1e-9;
  auto visit = [&](const Ring& ring) {
    for (const V2& p : ring) m = std::max(m, std::max(std::fabs(p.x), std::fabs(p.y)));
  };
  for (const Poly& poly : polys) {
    visit(poly.outer);
    for (const Ring& hole : poly.holes) visit(hole);
  }
  return m;
}

// Scaled, cleaned ring; positive says which way it must wind (outer rings
// counter-clockwise, holes clockwise), so that the filled side is on its left.
void AddOutlinePath(const Ring& ring, double s, bool positive, Paths64& paths) {
  if (ring.size() < 3) return;
  Path64 path;
  path.reserve(ring.size());
  for (const V2& p : ring) {
    const Point64 q{std::llround(p.x * s), std::llround(p.y * s)};
    if (path.empty() || path.back() != q) path.push_back(q);
  }
  CleanRing64(path);
  const double area = path.size() >= 3 ? SignedArea64(path) : 0.0;
  if (area == 0.0) return;
  if ((area > 0.0) != positive) std::reverse(path.begin(), path.end());
  paths.push_back(std::move(path));
}

Ring ToShapeUnits(const Path64& path, double invScale) {
  Ring ring(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    ring[i] = {double(path[i].x) * invScale, double(path[i].y) * invScale};
  }
  return ring;
}

double SignedAreaOf(const Ring& ring) {
  double sum = 0.0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  }
  return 0.5 * sum;
}

std::vector<Poly> WallPolys(const Paths64& outline, const std::vector<std::vector<int32_t>>& groups,
                            double invScale) {
  std::vector<Poly> polys;
  polys.reserve(groups.size());
  for (const std::vector<int32_t>& group : groups) {
    Poly poly;
    poly.outer = ToShapeUnits(outline[size_t(group[0])], invScale);
    if (!(SignedAreaOf(poly.outer) > 0.0)) std::reverse(poly.outer.begin(), poly.outer.end());
    for (size_t k = 1; k < group.size(); ++k) {
      poly.holes.push_back(ToShapeUnits(outline[size_t(group[k])], invScale));
      if (SignedAreaOf(poly.holes.back()) > 0.0) {
        std::reverse(poly.holes.back().begin(), poly.holes.back().end());
      }
    }
    polys.push_back(std::move(poly));
  }
  return polys;
}

double Perimeter(const Path64& ring) {
  double sum = 0.0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += std::hypot(double(ring[i].x - ring[j].x), double(ring[i].y - ring[j].y));
  }
  return sum;
}

// The rings of the cleaned rings without slivers thinner than a tenth of a texel.
Paths64 KeepRings(Paths64 rings, double texel, double s) {
  Paths64 kept;
  for (Path64& ring : rings) {
    CleanRing64(ring);
    if (ring.size() < 3) continue;
    if (2.0 * std::fabs(SignedArea64(ring)) > Perimeter(ring) * 0.1 * texel * s) {
      kept.push_back(std::move(ring));
    }
  }
  return kept;
}

// The outline for the levels to shrink: each ring simplified on its own so
// that no point of it strays more than epsilon from the ring (Ramer-Douglas-
// Peucker bounds that), and a ring that would collapse is kept whole, so
// every level stays inside the outline by its distance less epsilon.
Paths64 LevelSource(const Paths64& outline, double epsilon) {
  Paths64 source;
  source.reserve(outline.size());
  Ring ring;
  for (const Path64& path : outline) {
    ring.resize(path.size());
    for (size_t i = 0; i < path.size(); ++i) ring[i] = {double(path[i].x), double(path[i].y)};
    SimplifyRing(ring, epsilon);
    Path64 simple(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
      simple[i] = {std::llround(ring[i].x), std::llround(ring[i].y)};
    }
    CleanRing64(simple);
    const double area = simple.size() >= 3 ? SignedArea64(simple) : 0.0;
    const bool kept = area != 0.0 && (area > 0.0) == (SignedArea64(path) > 0.0);
    source.push_back(kept ? std::move(simple) : path);
  }
  return source;
}

// The rings of one level: the level source shrunk by d. The arc tolerance
// stays well below the gaps to the neighbouring levels, so chords cannot
// close them and every level lies strictly inside the one before. Returns
// nothing once *cancel is set (null: never).
Paths64 LevelRings(const Paths64& source, double d, double gap, double texel, double s,
                   const std::atomic<bool>* cancel) {
  const double arc = std::min(std::max(0.004 * d, 0.2 * texel), 0.25 * gap);
  const double arcTolerance = std::max(arc * s, 1.0);
  ClipperOffset offset(2.0, arcTolerance);
  offset.AddPaths(RingsAnInsetLeaves(source, d * s, arcTolerance + 4.0), JoinType::Round,
                  EndType::Polygon);
  Paths64 rings, kept;
  if (!offset.Execute(-d * s, rings)) return kept;
  if (cancel && cancel->load(std::memory_order_relaxed)) return kept;
  // Where the inset pinches to a point the offsetter may leave one ring
  // touching (or by a rounding unit crossing) itself, which the band
  // triangulation cannot take.
  MakeStrictlySimple(rings);
  return KeepRings(std::move(rings), texel, s);
}

// True when a level ring runs through a point the rail already holds. The
// offsetter's joins at sharp convex corners pass through the corner itself,
// and where the edges are short such a loop can survive into the result as
// a spike out to the outline, across the levels before it.
bool ReachesRail(const Paths64& rings, const Rail& rail) {
  for (const Path64& ring : rings) {
    for (const Point64& p : ring) {
      if (rail.pointMap.count(p)) return true;
    }
  }
  return false;
}

// The level rings cut back to lie strictly inside the previous level: inside
// it shrunk by a fraction of the gap between them.
Paths64 InsidePrevious(Paths64 kept, const Paths64& previous, double gap, double texel,
                       double s) {
  const double margin = 0.25 * gap;
  ClipperOffset offset(2.0, std::max(0.25 * margin * s, 1.0));
  offset.AddPaths(previous, JoinType::Round, EndType::Polygon);
  Paths64 bounds;
  if (!offset.Execute(-margin * s, bounds)) return kept;
  ClipStrictlySimple(kept, bounds);
  return KeepRings(std::move(kept), texel, s);
}

// True when the rings neither cross nor touch and each winds as its nesting
// says (outer rings counter-clockwise, holes clockwise), so that uniting
// them would change nothing.
bool StrictlySimple(const Paths64& rings, const std::vector<int32_t>& depths) {
  std::vector<Ring> copies(rings.size());
  std::vector<const Ring*> refs(rings.size());
  for (size_t i = 0; i < rings.size(); ++i) {
    if ((SignedArea64(rings[i]) > 0.0) != (depths[i] % 2 == 0)) return false;
    copies[i].resize(rings[i].size());
    for (size_t k = 0; k < rings[i].size(); ++k) {
      copies[i][k] = {double(rings[i][k].x), double(rings[i][k].y)};
    }
    refs[i] = &copies[i];
  }
  return !AnyRingsMeet(refs);
}

std::vector<const Path64*> Refs(const Paths64& a, const Paths64* b = nullptr) {
  std::vector<const Path64*> refs;
  refs.reserve(a.size() + (b ? b->size() : 0));
  for (const Path64& p : a) refs.push_back(&p);
  if (b) {
    for (const Path64& p : *b) refs.push_back(&p);
  }
  return refs;
}

}  // namespace

int32_t ExtrudeBeveled(const std::vector<Poly>& polys, float depth, float uvOffsetX,
                       float uvOffsetY, float uvScaleX, float uvScaleY, float wallInset,
                       double bevel, double texel, uint64_t maxVertices, MeshData& out,
                       const std::atomic<bool>* cancel) {
  out.uvTransform[0] = uvOffsetX;
  out.uvTransform[1] = uvOffsetY;
  out.uvTransform[2] = uvScaleX;
  out.uvTransform[3] = uvScaleY;

  // A power of two, so that every integer point converts to float exactly
  // and distinct or non-collinear points stay so in the written vertices.
  int exponent = 0;
  std::frexp(kIntRange / LargestCoordinate(polys), &exponent);
  const double s = std::ldexp(1.0, exponent - 1);
  const double invScale = 1.0 / s;
  Paths64 outline;
  for (const Poly& poly : polys) {
    AddOutlinePath(poly.outer, s, true, outline);
    for (const Ring& hole : poly.holes) AddOutlinePath(hole, s, false, outline);
  }
  // Simplified or rounded rings may cross or touch, and rings may wind the
  // wrong way for their nesting; the walls need rings that do neither.
  std::vector<int32_t> depths;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(outline, depths, groups);
  if (!StrictlySimple(outline, depths)) {
    // The whole union is quadratic on a maze of a ring; unite only what meets.
    if (!UniteMeetingRings(outline)) MakeStrictlySimple(outline);
    NestEvenOdd(outline, depths, groups);
  }
  uint64_t pointCount = 0;
  for (const Path64& path : outline) pointCount += path.size();
  std::vector<double> levels = ExtrudeLevels(bevel, texel, maxVertices, pointCount);
  // A bevel of a few integer steps cannot be inset without touching the
  // outline; such caps stay flat.
  if (!levels.empty() && levels[0] * s < kMinInsetSteps) levels.clear();
  Paths64 source;
  if (!levels.empty()) source = LevelSource(outline, std::min(0.75 * texel, 0.3 * levels[0]) * s);

  Rail rail;
  rail.pointMap.reserve(size_t(8 * pointCount));
  RegisterRails(outline, depths, 0.0, invScale, rail);
  const std::vector<Poly> walls = WallPolys(outline, groups, invScale);

  std::vector<uint32_t> faceTris;
  Earcut earcut;
  Paths64 previous = outline;
  int32_t built = 0;
  // A huge outline spends a second or more on one level: the flag is looked
  // at between its steps, and a cancelled build writes nothing.
  auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
  for (size_t k = 0; k < levels.size(); ++k) {
    if (cancelled()) return built;
    const double d = levels[k];
    const double below = d - (k > 0 ? levels[k - 1] : 0.0);
    const double gap = k + 1 < levels.size() ? std::min(below, levels[k + 1] - d) : below;
    Paths64 kept = LevelRings(source, d, gap, texel, s, cancel);
    if (cancelled()) return built;
    if (ReachesRail(kept, rail)) kept = InsidePrevious(std::move(kept), previous, below, texel, s);
    NestEvenOdd(kept, depths, groups);
    if (cancelled()) return built;
    RegisterRails(kept, depths, d * s, invScale, rail);
    TriangulateBand(Refs(previous, &kept), rail, earcut, faceTris);
    previous.swap(kept);
    ++built;
    if (previous.empty()) break;
  }
  if (cancelled()) return built;
  if (!previous.empty()) TriangulateBand(Refs(previous), rail, earcut, faceTris);

  RepairCracks(rail, OutlineEdgeKeys(outline, rail), faceTris, kCrackPasses);
  LinkCorners(rail, faceTris);

  // NaN depth counts as none.
  const float zBack = -(depth > 1e-4f ? depth : 1e-4f);
  const UvMap uv{uvOffsetX, uvOffsetY, uvScaleX, uvScaleY};
  WriteCaps(rail, invScale, zBack, uv, faceTris, out);
  WriteWalls(walls, zBack, wallInset, uv, out);
  out.bevelSteps = built;
  return built;
}

}  // namespace dvk
