#include "shape/Extrude.h"

#include <algorithm>
#include <cmath>

#include "shape/CapRepair.h"
#include "shape/ClipperOffset.h"
#include "shape/ExtrudeBands.h"
#include "shape/ExtrudeInset.h"
#include "shape/ExtrudeLevels.h"
#include "shape/ExtrudeNest.h"
#include "shape/ExtrudeOutput.h"
#include "shape/ExtrudeSimple.h"
#include "shape/InsetReach.h"
#include "shape/IntRing.h"
#include "shape/Rings.h"
#include "shape/RingsApart.h"
#include "shape/ShapeBuilder.h"

namespace dvk {
namespace {

// Integer coordinates stay within +-2^24 so shared points and edges compare
// exactly and every coordinate fits a float's mantissa.
constexpr double kIntRange = 16777216.0;
constexpr int kCrackPasses = 8;
constexpr double kMinInsetSteps = 64.0;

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
  Paths64 leaves = RingsAnInsetLeaves(source, d * s, arcTolerance + 4.0);
  // Rings that run long stretches of steps finer than the inset along one
  // line cost the offsetter time quadratic in the steps on one scan line;
  // rounded at the inset's distance they give the same inset.
  Paths64 rounded;
  for (size_t i = 0, count = leaves.size(); i < count; ++i) {
    if (EdgesAcrossOneBand(leaves[i], d * s) < kDenseBandEdges) continue;
    if (!RoundedForInset(leaves[i], d * s, arcTolerance, rounded, cancel)) return {};
    leaves[i].clear();
    for (Path64& r : rounded) leaves.push_back(std::move(r));
  }
  if (cancel && cancel->load(std::memory_order_relaxed)) return {};
  ClipperOffset offset(2.0, arcTolerance);
  offset.AddPaths(leaves, JoinType::Round, EndType::Polygon);
  Paths64 rings, kept;
  if (!offset.Execute(-d * s, rings)) return kept;
  if (cancel && cancel->load(std::memory_order_relaxed)) return kept;
  // Where the inset pinches to a point the offsetter may leave one ring
  // touching (or by a rounding unit crossing) itself, which the band
  // triangulation cannot take.
  MakeStrictlySimple(rings);
  return KeepRings(std::move(rings), texel, s);
}

// The level rings cut back to lie strictly inside the previous level: inside
// it shrunk by a fraction of the gap between them.
Paths64 InsidePrevious(Paths64 kept, const Paths64& previous, double gap, double texel,
                       double s) {
  if (previous.empty()) return {};
  const double margin = 0.25 * gap;
  ClipperOffset offset(2.0, std::max(0.25 * margin * s, 1.0));
  offset.AddPaths(previous, JoinType::Round, EndType::Polygon);
  Paths64 bounds;
  if (!offset.Execute(-margin * s, bounds)) return kept;
  ClipStrictlySimple(kept, bounds);
  return KeepRings(std::move(kept), texel, s);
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

// The rings of one level with their nesting, alone and in the band below it.
struct Level {
  Paths64 rings;
  std::vector<int32_t> depths;
  std::vector<std::vector<int32_t>> groups;
  std::vector<int32_t> bandDepths;
  std::vector<std::vector<int32_t>> bandGroups;
};

// Nests next inside previous, registers its rings at distance (scaled
// units) and triangulates the band between the two. False, with the
// offending rings flagged and the rail and faceTris to be rolled back by the
// caller, when next does not lie strictly inside previous (its rings cross,
// touch or nest wrongly, or reach a point the rail already holds), or when
// earcut leaves part of the band unfilled.
bool PlaceLevel(const Level& previous, Level& next, double distance, double invScale, Rail& rail,
                Earcut& earcut, std::vector<uint32_t>& faceTris,
                std::vector<uint8_t>& previousBad, std::vector<uint8_t>& nextBad) {
  NestEvenOdd(next.rings, next.depths, next.groups);
  const std::vector<const Path64*> band = Refs(previous.rings, &next.rings);
  NestEvenOdd(band, next.bandDepths, next.bandGroups);
  bool ok = CheckNesting(previous.rings, previous.depths, next.rings, next.depths,
                         next.bandDepths, previousBad, nextBad);
  // The offsetter's joins at sharp convex corners pass through the corner
  // itself; such a loop can survive as a spike out to an earlier ring.
  for (size_t j = 0; j < next.rings.size(); ++j) {
    for (const Point64& p : next.rings[j]) {
      if (!rail.pointMap.count(p)) continue;
      nextBad[j] = 1;
      ok = false;
      break;
    }
  }
  if (!ok) return false;
  RegisterRails(next.rings, next.depths, distance, invScale, rail);
  std::vector<uint8_t> uncovered;
  if (TriangulateBand(band, next.bandGroups, rail, earcut, faceTris, &uncovered)) return true;
  const size_t n = previous.rings.size();
  for (size_t i = 0; i < uncovered.size(); ++i) {
    if (uncovered[i]) (i < n ? previousBad[i] : nextBad[i - n]) = 1;
  }
  return false;
}

bool BoxesMeet(const Box64& a, const Box64& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Ends the levels in the parts of previous that a flagged ring touches: a
// flagged ring of previous ends its own group, a flagged ring of next every
// group whose outer ring's box meets its box. Their rings are triangulated
// flat, as the innermost face there, and leave previous.
void EndParts(Level& previous, const std::vector<uint8_t>& previousBad, const Level& next,
              const std::vector<uint8_t>& nextBad, const Rail& rail, Earcut& earcut,
              std::vector<uint32_t>& faceTris) {
  std::vector<Box64> badBoxes;
  for (size_t j = 0; j < next.rings.size(); ++j) {
    if (nextBad[j]) badBoxes.push_back(BoxOf64(next.rings[j]));
  }
  Paths64 face, rest;
  for (const std::vector<int32_t>& group : previous.groups) {
    bool ends = false;
    const Box64 box = BoxOf64(previous.rings[size_t(group[0])]);
    for (int32_t r : group) ends = ends || previousBad[size_t(r)];
    for (const Box64& b : badBoxes) ends = ends || BoxesMeet(box, b);
    Paths64& to = ends ? face : rest;
    for (int32_t r : group) to.push_back(previous.rings[size_t(r)]);
  }
  TriangulateBand(Refs(face), rail, earcut, faceTris);
  previous.rings.swap(rest);
  NestEvenOdd(previous.rings, previous.depths, previous.groups);
}

// Drops the rail entries from size on, with their points and corner twins.
void TruncateRail(Rail& rail, size_t size) {
  for (size_t i = size; i < rail.entries.size(); ++i) {
    const auto it = rail.pointMap.find(rail.entries[i].pt);
    if (it != rail.pointMap.end() && it->second >= size) rail.pointMap.erase(it);
    rail.twins.erase(uint32_t(i));
  }
  rail.entries.resize(size);
}

// True when the rings neither cross nor touch and each winds as its nesting
// says (outer rings counter-clockwise, holes clockwise), so that uniting
// them would change nothing.
// True when rings wind as depths say and none crosses or touches itself or
// another; otherwise meeting lists the pairs that do (none when a ring
// winds the wrong way).
bool StrictlySimple(const Paths64& rings, const std::vector<int32_t>& depths,
                    std::vector<std::pair<uint32_t, uint32_t>>& meeting) {
  meeting.clear();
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
  meeting = MeetingPairs(refs);
  return meeting.empty();
}

}  // namespace

double IntegerScale(const std::vector<Poly>& polys) {
  double m = 0.0;
  auto visit = [&](const Ring& ring) {
    for (const V2& p : ring) m = std::max(m, std::max(std::fabs(p.x), std::fabs(p.y)));
  };
  for (const Poly& poly : polys) {
    visit(poly.outer);
    for (const Ring& hole : poly.holes) visit(hole);
  }
  return IntegerScaleFor(m);
}

double IntegerScaleFor(double largest) {
  int exponent = 0;
  std::frexp(kIntRange / std::max(largest, 1e-9), &exponent);
  return std::ldexp(1.0, exponent - 1);
}

int32_t ExtrudeBeveled(const std::vector<Poly>& polys, float depth, float uvOffsetX,
                       float uvOffsetY, float uvScaleX, float uvScaleY, float wallInset,
                       double bevel, double texel, uint64_t maxVertices, MeshData& out,
                       const std::atomic<bool>* cancel) {
  out.uvTransform[0] = uvOffsetX;
  out.uvTransform[1] = uvOffsetY;
  out.uvTransform[2] = uvScaleX;
  out.uvTransform[3] = uvScaleY;

  // A power of two: distinct or non-collinear points stay so in the written vertices.
  const double s = IntegerScale(polys);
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
  std::vector<std::pair<uint32_t, uint32_t>> meeting;
  if (!StrictlySimple(outline, depths, meeting)) {
    // The whole union is quadratic on a maze of a ring; unite only what meets.
    if (meeting.empty() || !UniteMeetingRings(outline, depths, groups, meeting)) {
      MakeStrictlySimple(outline);
      NestEvenOdd(outline, depths, groups);
    }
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
  rail.pointMap.reserve(size_t(pointCount));
  RegisterRails(outline, depths, 0.0, invScale, rail);
  const size_t outlineEntries = rail.entries.size();
  const std::vector<Poly> walls = WallPolys(outline, groups, invScale);

  std::vector<uint32_t> faceTris;
  Earcut earcut;
  Level previous{outline, depths, groups, {}, {}};
  std::vector<uint8_t> previousBad, nextBad;
  int32_t built = 0;
  // A huge outline spends a second or more on one level: the flag is looked
  // at between its steps, and a cancelled build writes nothing.
  auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
  for (size_t k = 0; k < levels.size(); ++k) {
    if (cancelled()) return built;
    const double d = levels[k];
    const double below = d - (k > 0 ? levels[k - 1] : 0.0);
    const double gap = k + 1 < levels.size() ? std::min(below, levels[k + 1] - d) : below;
    Level next;
    next.rings = LevelRings(source, d, gap, texel, s, cancel);
    if (cancelled()) return built;
    const size_t railSize = rail.entries.size();
    size_t faceSize = faceTris.size();
    for (int attempt = 0;; ++attempt) {
      if (PlaceLevel(previous, next, d * s, invScale, rail, earcut, faceTris, previousBad,
                     nextBad)) {
        break;
      }
      faceTris.resize(faceSize);
      TruncateRail(rail, railSize);
      if (cancelled()) return built;
      if (attempt == 0) {
        // Where the outline's edges are shorter than the inset, loops of the
        // offsetter's joins can survive into a level and reach back across
        // the levels before it; what lies inside the previous level stays.
        next.rings = InsidePrevious(std::move(next.rings), previous.rings, below, texel, s);
      } else if (attempt == 1) {
        // What still does not nest ends the levels in its part of the cap.
        EndParts(previous, previousBad, next, nextBad, rail, earcut, faceTris);
        faceSize = faceTris.size();
        next.rings = InsidePrevious(std::move(next.rings), previous.rings, below, texel, s);
      } else {
        TriangulateBand(Refs(previous.rings), previous.groups, rail, earcut, faceTris);
        next = Level();
        break;
      }
    }
    previous = std::move(next);
    ++built;
    if (previous.rings.empty()) break;
  }
  if (cancelled()) return built;
  if (!previous.rings.empty()) {
    TriangulateBand(Refs(previous.rings), previous.groups, rail, earcut, faceTris);
  }
  const std::vector<uint64_t> outlineKeys = OutlineEdgeKeys(outline, rail);
  RepairCracks(rail, outlineKeys, faceTris, kCrackPasses);
  if (!FaceCloses(outline, rail, faceTris)) {
    // A cap that does not meet the walls edge for edge leaves the mesh open;
    // a flat one, from the outline alone, rather.
    if (built > 0 || rail.entries.size() > outlineEntries) {
      TruncateRail(rail, outlineEntries);
      faceTris.clear();
      TriangulateBand(Refs(outline), groups, rail, earcut, faceTris);
      RepairCracks(rail, outlineKeys, faceTris, kCrackPasses);
      built = 0;
    }
    if (!FaceCloses(outline, rail, faceTris)) out.error = kShapePartlyFilled;
  }
  LinkCorners(rail, faceTris);

  // NaN depth counts as none.
  const float zBack = -(depth > 1e-4f ? depth : 1e-4f);
  const UvMap uv{uvOffsetX, uvOffsetY, uvScaleX, uvScaleY};
  ReserveMesh(rail, faceTris, walls, out);
  WriteCaps(rail, invScale, zBack, uv, faceTris, out);
  WriteWalls(walls, zBack, wallInset, uv, out);
  out.bevelSteps = built;
  return built;
}

}  // namespace dvk
