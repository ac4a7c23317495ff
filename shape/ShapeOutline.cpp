/*
 * Turns overlapping outline rings into an extruded mesh with a distance field. The rings are
 * united into polys, whose padded bounds set a grid of square cells; the cell size then sets how
 * far the rings are simplified. Simplification has to finish before BuildSdfFromPolys, since both
 * the field and the extrude callback read the same polys. The callback also takes the range and
 * texel from out at the moment it is called, so it cannot run ahead of the field's setup.
 */
#include <algorithm>
#include <cmath>

#include "shape/Extrude.h"
#include "shape/OutlineGroups.h"
#include "shape/Rings.h"
#include "shape/RingsApart.h"
#include "shape/Sdf.h"
#include "shape/ShapeBuilder.h"
#include "shape/ShapeCommon.h"

namespace dvk {
namespace {

// Rings of three or more points that all lie on one line: the union drops
// them, but they are a shape without extent rather than no shape at all.
bool OnlyFlatRings(const std::vector<std::vector<V2>>& rings) {
  bool any = false;
  Box2 box;
  for (const std::vector<V2>& ring : rings) {
    if (ring.size() < 3) continue;
    for (const V2& p : ring) {
      // A non-finite point rules out "degenerate shape", and the caller then reports "empty
      // shape".
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      if (!any) box = {p.x, p.y, p.x, p.y};
      any = true;
      box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
             std::max(box.maxY, p.y)};
    }
  }
  if (!any) return false;
  const double dx = box.maxX - box.minX, dy = box.maxY - box.minY;
  // The box spans all rings together, so this settles only outlines that share one horizontal or
  // vertical line; the rest are tested ring by ring.
  if (dx <= 1e-9 || dy <= 1e-9) return true;
  // Collinear along a slant: every ring has zero area in exact terms of its
  // own first edge.
  for (const std::vector<V2>& ring : rings) {
    if (ring.size() < 3) continue;
    const V2& a = ring[0];
    // The direction comes from the point farthest from the first one, as the next point may
    // coincide with it or lie too close to give a steady direction.
    size_t far = 1;
    double best = 0.0;
    for (size_t i = 1; i < ring.size(); ++i) {
      const double d = std::hypot(ring[i].x - a.x, ring[i].y - a.y);
      if (d > best) {
        best = d;
        far = i;
      }
    }
    // All points coincide, so there is no direction to measure against and the ring is flat.
    if (best == 0.0) continue;
    const double ux = (ring[far].x - a.x) / best, uy = (ring[far].y - a.y) / best;
    for (const V2& p : ring) {
      // The cross product with a unit vector is the distance from the line. With a at (0, 0) and
      // the far point at (2, 2), (1, 1) gives 0 and (1, 1.1) about 0.07, which is not flat.
      if (std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux) > 1e-9) return false;
    }
  }
  return true;
}

}  // namespace

bool BuildShapeFromPolys(const std::vector<std::vector<V2>>& rings, const ShapeOptions& options,
                         MeshData& out) {
  out = MeshData();
  if (!FiniteOptions(options)) return FailShape(out, "shape options are not finite numbers");
  uint64_t points = 0;
  for (const std::vector<V2>& ring : rings) points += ring.size();
  if (points > uint64_t(std::max<int64_t>(options.maxPoints, 0)))
    return FailShape(out, kShapeTooManyPoints);
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  std::vector<Poly> polys;
  const GroupUnion grouped = UnionInGroups(rings, options, polys);
  if (grouped == GroupUnion::TooDetailed) return FailShape(out, kShapeTooManyPoints);
  if (grouped == GroupUnion::Cancelled || ShapeCancelled(options))
    return FailShape(out, kShapeCancelled);
  // The flat-ring scan runs only once nothing has survived the union, to pick the message.
  if (polys.empty()) return FailShape(out, OnlyFlatRings(rings) ? "degenerate shape" : "empty shape");

  const Box2 bounds = OuterBounds(polys);
  const double dx = bounds.maxX - bounds.minX, dy = bounds.maxY - bounds.minY;
  if (!(dx > 1e-9 && dy > 1e-9)) return FailShape(out, "degenerate shape");

  // Room around the outline for the bevel's distance range.
  const double bevel = options.bevelWidth > 0.0f ? double(options.bevelWidth) : 0.13 * dy;
  // For a 4 x 1 outline without a set bevel width, bevel is 0.13 and outweighs 0.02 * 4, so margin
  // is 0.14 and the padded box 4.28 x 1.28.
  const double margin = 0.01 * dy + std::max(0.02 * std::max(dx, dy), bevel);
  const Box2 padded{bounds.minX - margin, bounds.minY - margin, bounds.maxX + margin,
                    bounds.maxY + margin};
  const double w = padded.maxX - padded.minX, h = padded.maxY - padded.minY;

  const double px0 = std::max(std::max(w, h) / 2048.0, std::min(w, h) / 1024.0);
  const int32_t columns = int32_t(std::clamp(std::ceil(w / px0), 8.0, 2048.0));
  const int32_t rows = int32_t(std::clamp(std::ceil(h / px0), 8.0, 2048.0));
  // Taking the larger quotient keeps cells square and the whole padded box covered. The 4.28 x
  // 1.28 box gets 2048 x 613 cells of about 0.00209, and the small excess goes to the maxX and
  // maxY sides.
  const double cell = std::max(w / columns, h / rows);
  const Box2 grid{padded.minX, padded.minY, padded.minX + columns * cell,
                  padded.minY + rows * cell};

  // The union's rings neither cross nor touch; a ring that simplification
  // would make do so keeps its united form.
  std::vector<Ring*> changed;
  // These pointers reach into polys, so no ring may be added or removed while they are in use.
  for (Poly& poly : polys) {
    changed.push_back(&poly.outer);
    for (Ring& hole : poly.holes) changed.push_back(&hole);
  }
  std::vector<Ring> united(changed.size());
  std::vector<const Ring*> before(changed.size());
  for (size_t i = 0; i < changed.size(); ++i) {
    // The copy must precede SimplifyRing, which works in place. united has its full size already,
    // so the addresses in before stay valid.
    united[i] = *changed[i];
    before[i] = &united[i];
    SimplifyRing(*changed[i], 0.15 * cell);
  }
  KeepRingsApart(changed, before);
  out.depth = options.depth;

  const double gw = grid.maxX - grid.minX, gh = grid.maxY - grid.minY;
  // The extrusion needs only the field's range and texel, not its distances.
  auto extrude = [&] {
    // Returning here leaves the mesh unbuilt; the cancel check after BuildSdfFromPolys turns that
    // into a failure.
    if (ShapeCancelled(options)) return;
    ExtrudeBeveled(polys, options.depth, float(grid.minX), float(grid.minY), float(1.0 / gw),
                   float(1.0 / gh), float(1.6 * cell), double(out.sdfRange), SdfTexel(out),
                   kShapeMaxVertices, out, options.cancel);
  };
  BuildSdfFromPolys(polys, grid.minX, grid.minY, grid.maxX, grid.maxY, SdfResolution(w, h),
                    options.bevelWidth, out, extrude);
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  // The ratio is that of the padded box, not of the grid, which can be slightly larger.
  out.aspect = float(w / h);
  return FinishShapeChecked(options, out);
}

}  // namespace dvk
