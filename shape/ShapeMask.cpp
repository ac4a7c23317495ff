#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/Parallel.h"
#include "shape/Contours.h"
#include "shape/Extrude.h"
#include "shape/FlatTriangles.h"
#include "shape/Rings.h"
#include "shape/RingsApart.h"
#include "shape/Sdf.h"
#include "shape/ShapeBuilder.h"
#include "shape/ShapeCommon.h"
#include "shape/ShapeMaskPrep.h"

namespace dvk {
namespace {

constexpr int32_t kMaxMaskSide = 8192;

struct Crop {
  double left = 0.0, top = 0.0, right = 1.0, bottom = 1.0;
};

Crop ValidCrop(const float* crop) {
  if (!crop) return {};
  const double l = crop[0], t = crop[1], r = crop[2], b = crop[3];
  if (0.0 <= l && l < r && r <= 1.0 && 0.0 <= t && t < b && b <= 1.0) return {l, t, r, b};
  return {};
}

size_t CountPoints(const std::vector<Poly>& polys) {
  size_t n = 0;
  for (const Poly& poly : polys) {
    n += poly.outer.size();
    for (const Ring& hole : poly.holes) n += hole.size();
  }
  return n;
}

// Coarsens the simplification in powers of two until the outline fits the
// budget; a ring that would then cross or touch another keeps its last form
// from then on: coarser still, it would only meet the others again, and
// checking it every round costs more than the rest of the build.
void FitPointBudget(std::vector<Poly>& polys, int32_t maxPoints, double px) {
  const uint64_t budget = uint64_t(int64_t(maxPoints));
  double tolerance = 0.25 * px;
  std::vector<Ring*> rings;
  for (Poly& poly : polys) {
    rings.push_back(&poly.outer);
    for (Ring& hole : poly.holes) rings.push_back(&hole);
  }
  // Rings of fewer than 8 points are never simplified: they stand for
  // themselves, and once no ring has 8 points further rounds change nothing.
  std::vector<Ring> last(rings.size());
  std::vector<const Ring*> before(rings.size());
  std::vector<char> kept(rings.size(), 0), changed(rings.size(), 0);
  while (uint64_t(CountPoints(polys)) > budget && tolerance < 50.0 * px) {
    tolerance *= 2.0;
    std::atomic<bool> any{false};
    ParallelFor(rings.size(), 1024, [&](size_t, size_t i) {
      before[i] = rings[i];
      if (rings[i]->size() < 8 || kept[i]) return;
      any.store(true, std::memory_order_relaxed);
      last[i] = *rings[i];
      before[i] = &last[i];
      SimplifyRing(*rings[i], tolerance);
      changed[i] = rings[i]->size() != last[i].size();
    });
    if (!any) break;
    KeepRingsApart(rings, before);
    // Simplification only drops points: a changed ring with all of them back was put back.
    for (size_t i = 0; i < rings.size(); ++i)
      if (before[i] == &last[i] && changed[i] && rings[i]->size() == last[i].size()) kept[i] = 1;
  }
}

}  // namespace

std::vector<Poly> MaskToPolys(const uint8_t* mask, int32_t width, int32_t height, float aspect,
                              const ShapeOptions& options, const float* crop, double& px) {
  const Crop c = ValidCrop(crop);
  const double a = aspect;
  px = ((c.bottom - c.top) / height + (c.right - c.left) * a / width) / 2.0;
  const int32_t level = MaskLevelByte(options.threshold);
  const float s = std::isnan(options.smoothing) ? 0.0f : std::min(options.smoothing, 1.0f);

  // Hard pixel steps would trace as staircases; soften them first.
  std::vector<uint8_t> blurred;
  const uint8_t* traced = mask;
  if (s > 0.0f && IsHardEdged(mask, width, height, level)) {
    BlurMask(mask, width, height, s, blurred);
    traced = blurred.data();
  }
  const double sx = (c.right - c.left) / width, sy = (c.bottom - c.top) / height;
  const double minArea = double(options.minAreaPx) * px * px;
  std::vector<Ring> rings = MarchingSquares(traced, width, height, level,
                                            TracedRingFilter(sx * a, sy, a, minArea));

  const int32_t passes = s > 0.0f ? int32_t(std::round(8.0 * double(s))) : 0;
  // The traced rings neither cross nor touch; smoothing and simplification
  // may make them, and then the traced form of such a ring is kept.
  double largest = 0.0;
  for (Ring& ring : rings) {
    for (V2& p : ring) {
      p = {(c.left + p.x * sx) * a - a / 2.0, 0.5 - (c.top + p.y * sy)};
      largest = std::max(largest, std::max(std::fabs(p.x), std::fabs(p.y)));
    }
  }
  // Every point lies on the extrusion's integer grid (or a coarser one:
  // smoothing and simplification never move the largest coordinate out), so
  // rings kept apart here stay apart once the extrusion rounds them, and the
  // tests below are exact.
  const double grid = IntegerScaleFor(largest * (1.0 + 1e-9));
  auto snap = [grid](Ring& ring) {
    for (V2& p : ring) p = {std::round(p.x * grid) / grid, std::round(p.y * grid) / grid};
  };
  std::vector<Ring> unchanged(rings.size());
  ParallelFor(rings.size(), 1024, [&](size_t, size_t i) {
    Ring& ring = rings[i];
    unchanged[i] = ring;
    snap(unchanged[i]);
    SmoothRingKeepCorners(ring, passes, 0.6 * px);
    SimplifyRing(ring, 0.25 * px);
    snap(ring);
  });
  // A ring below the minimum area in both its forms goes whichever it keeps;
  // it need not be kept apart from the others, nor stay with its copy.
  size_t left = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    if (std::fabs(SignedArea(rings[i])) < minArea && std::fabs(SignedArea(unchanged[i])) < minArea)
      continue;
    if (left != i) {
      rings[left] = std::move(rings[i]);
      unchanged[left] = std::move(unchanged[i]);
    }
    ++left;
  }
  rings.resize(left);
  unchanged.resize(left);
  std::vector<Ring*> changed(left);
  std::vector<const Ring*> before(left);
  for (size_t i = 0; i < left; ++i) {
    changed[i] = &rings[i];
    before[i] = &unchanged[i];
  }
  KeepRingsApart(changed, before);
  unchanged = std::vector<Ring>();
  std::vector<Poly> polys = NestRings(std::move(rings), minArea);
  FitPointBudget(polys, options.maxPoints, px);
  return polys;
}

bool BuildShapeFromMask(const uint8_t* mask, int32_t width, int32_t height, float aspect,
                        const ShapeOptions& options, MeshData& out, const float* crop) {
  out = MeshData();
  if (!(aspect > 0.01f && aspect < 100.0f) || width < 2 || width > kMaxMaskSide || height < 2 ||
      height > kMaxMaskSide || !mask) {
    return FailShape(out, "bad mask");
  }
  if (!FiniteOptions(options)) return FailShape(out, "shape options are not finite numbers");
  double px = 0.0;
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  const std::vector<Poly> polys = MaskToPolys(mask, width, height, aspect, options, crop, px);
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  if (polys.empty()) return FailShape(out, "empty shape");
  if (FlatTriangleCount(polys) > uint64_t(std::max<int64_t>(options.maxTriangles, 0)))
    return FailShape(out, kShapeTooManyTriangles);

  out.depth = options.depth;
  out.aspect = aspect;
  Box2 box = OuterBounds(polys);
  const double grow = 0.03 * std::max(box.maxX - box.minX, box.maxY - box.minY) + 4.0 * px;
  box = {box.minX - grow, box.minY - grow, box.maxX + grow, box.maxY + grow};
  const double a = aspect;
  // The extrusion needs only the field's range and texel, not its distances.
  auto extrude = [&] {
    if (ShapeCancelled(options)) return;
    ExtrudeBeveled(polys, options.depth, float(-a / 2.0), -0.5f, float(1.0 / a), 1.0f,
                   float(1.6 * px), double(out.sdfRange), SdfTexel(out), kShapeMaxVertices, out,
                   options.cancel);
  };
  BuildSdfFromPolys(polys, box.minX, box.minY, box.maxX, box.maxY,
                    SdfResolution(box.maxX - box.minX, box.maxY - box.minY), options.bevelWidth,
                    out, extrude);
  if (ShapeCancelled(options)) return FailShape(out, kShapeCancelled);
  return FinishShapeChecked(options, out);
}

}  // namespace dvk
