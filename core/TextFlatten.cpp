/*
 * Walks a glyph's vertices once and collects points in a ring, which each move and the end of the
 * outline hand to FlushRing. Curves are evaluated in font units and only the resulting points go
 * through Mapper, so the piece count does not depend on scale. The point budget is charged before
 * points are added, and it carries over to the caller's next glyph.
 */
#include "core/TextFlatten.h"

#include <algorithm>
#include <cmath>

namespace dvk {
namespace {

struct Mapper {
  double scale, dx, dy;
  V2 operator()(double x, double y) const { return {x * scale + dx, y * scale + dy}; }
};

// Pieces grow with the square root of bend / tol: bend 8 with tol 0.5 gives 4. The clamp is done
// on the double, so an infinite value never reaches the int conversion.
int PieceCount(double bend, double tol, int maxPieces) {
  const double n = std::ceil(std::sqrt(bend / tol));
  if (!(n >= 3.0)) return 2;  // also catches a NaN from tol = 0
  return n > maxPieces ? maxPieces : int(n);
}

// The size is tested again after the closing point goes: a triangle's worth of points whose last
// repeats the first is only two, and is dropped.
void FlushRing(Ring& ring, std::vector<Ring>& rings) {
  if (ring.size() >= 3) {
    const V2& a = ring.front();
    const V2& b = ring.back();
    if (std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9) ring.pop_back();
    if (ring.size() >= 3) rings.push_back(ring);
  }
  ring.clear();
}

}  // namespace

bool Flatten(const std::vector<GlyphVertex>& outline, double scale, double dx, double dy,
             double tol, std::vector<Ring>& rings, size_t& pointsLeft) {
  const Mapper map{scale, dx, dy};
  Ring ring;
  double px = 0.0, py = 0.0;  // previous point, font units
  for (const GlyphVertex& v : outline) {
    if (pointsLeft == 0) return false;
    pointsLeft -= 1;  // curves take the rest of their pieces below
    switch (v.type) {
      case GlyphVertex::kMove:
        FlushRing(ring, rings);
        ring.push_back(map(v.x, v.y));
        break;
      case GlyphVertex::kLine:
        ring.push_back(map(v.x, v.y));
        break;
      case GlyphVertex::kQuad: {
        // Zero for a control point midway between the ends. Ends (0,0) and (100,0) with control
        // (50,100) give 200.
        const double bend = std::fabs(px - 2 * v.cx + v.x) + std::fabs(py - 2 * v.cy + v.y);
        const int n = PieceCount(bend, tol, 24);
        if (size_t(n - 1) > pointsLeft) return false;
        pointsLeft -= size_t(n - 1);
        // Starts at 1 because the curve's start point is already in the ring; k = n lands on its
        // end point.
        for (int k = 1; k <= n; ++k) {
          const double t = double(k) / n, u = 1.0 - t;
          const double x = u * u * px + 2 * u * t * v.cx + t * t * v.x;
          const double y = u * u * py + 2 * u * t * v.cy + t * t * v.y;
          ring.push_back(map(x, y));
        }
        break;
      }
      case GlyphVertex::kCubic: {
        const double bend = std::fabs(px - 2 * v.cx + v.cx1) + std::fabs(py - 2 * v.cy + v.cy1) +
                            std::fabs(v.cx - 2 * v.cx1 + v.x) + std::fabs(v.cy - 2 * v.cy1 + v.y);
        const int n = PieceCount(bend, tol, 32);
        if (size_t(n - 1) > pointsLeft) return false;
        pointsLeft -= size_t(n - 1);
        for (int k = 1; k <= n; ++k) {
          const double t = double(k) / n, u = 1.0 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          ring.push_back(map(a * px + b * v.cx + c * v.cx1 + d * v.x,
                             a * py + b * v.cy + c * v.cy1 + d * v.y));
        }
        break;
      }
    }
    px = v.x;
    py = v.y;
  }
  // No move follows the last contour, so it is flushed here.
  FlushRing(ring, rings);
  return true;
}

}  // namespace dvk
