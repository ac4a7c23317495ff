// A generated logo mask for the shape builder's tests and benchmarks: a
// stencil ring with bridges, a disc with a star-shaped hole, a panel with
// slot and triangle holes, hairline strokes and dots. Anti-aliased from
// analytic distances, or hard-edged (0 and 255 only).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dvk::bench {

namespace logo {

// Signed distances in pixels, positive inside.
inline double Circle(double x, double y, double cx, double cy, double r) {
  return r - std::hypot(x - cx, y - cy);
}

inline double Box(double x, double y, double cx, double cy, double hw, double hh, double r) {
  const double qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return -(outside + std::min(std::max(qx, qy), 0.0) - r);
}

inline double Stroke(double x, double y, double x0, double y0, double x1, double y1, double w) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return 0.5 * w - std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

inline double Triangle(double x, double y, double cx, double cy, double r) {
  // Intersection of three half-planes at distance r / 2 from the centre.
  double d = 1e9;
  for (int k = 0; k < 3; ++k) {
    const double a = 3.14159265358979 * (0.5 + 2.0 * k / 3.0);
    d = std::min(d, 0.5 * r - ((x - cx) * std::cos(a) + (y - cy) * std::sin(a)));
  }
  return d;
}

inline double Star(double x, double y, double cx, double cy, double r) {
  const double a = std::atan2(y - cy, x - cx);
  const double rr = r * (0.65 + 0.35 * std::cos(5.0 * a));
  return rr - std::hypot(x - cx, y - cy);
}

// The whole logo in a 1920 x 1080 design frame.
inline double Logo(double x, double y) {
  // Stencil ring: an annulus cut by four bridges.
  double ring = std::min(Circle(x, y, 520, 520, 380), -Circle(x, y, 520, 520, 300));
  for (int k = 0; k < 4; ++k) {
    const double a = 3.14159265358979 * (0.25 + 0.5 * k);
    ring = std::min(ring, -Stroke(x, y, 520, 520, 520 + 420 * std::cos(a), 520 + 420 * std::sin(a), 26));
  }
  const double disc = std::min(Circle(x, y, 520, 520, 200), -Star(x, y, 520, 520, 120));
  double panel = Box(x, y, 1400, 450, 330, 220, 60);
  for (int k = 0; k < 3; ++k) panel = std::min(panel, -Box(x, y, 1210 + 130 * k, 400, 40, 110, 8));
  panel = std::min(panel, -Triangle(x, y, 1600, 560, 110));
  double strokes = Stroke(x, y, 180, 960, 1740, 960, 3.0);
  strokes = std::max(strokes, Stroke(x, y, 180, 1000, 1740, 1000, 1.6));
  strokes = std::max(strokes, Stroke(x, y, 1080, 720, 1740, 900, 2.5));
  double dots = -1e9;
  for (int k = 0; k < 12; ++k) dots = std::max(dots, Circle(x, y, 200 + 130 * k, 1040, 3.0 + 0.5 * k));
  return std::max(std::max(ring, disc), std::max(panel, std::max(strokes, dots)));
}

}  // namespace logo

// width x height bytes, row 0 at the top; the design frame is scaled to fit.
inline std::vector<uint8_t> LogoMask(int32_t width, int32_t height, bool antialiased = true) {
  std::vector<uint8_t> mask(size_t(width) * size_t(height));
  const double sx = 1920.0 / width, sy = 1080.0 / height;
  const double pixel = std::max(sx, sy);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const double d = logo::Logo((i + 0.5) * sx, (j + 0.5) * sy) / pixel;
      const double cover = antialiased ? std::clamp(0.5 + d, 0.0, 1.0) : (d >= 0.0 ? 1.0 : 0.0);
      mask[size_t(j) * size_t(width) + size_t(i)] = uint8_t(std::lround(cover * 255.0));
    }
  }
  return mask;
}

// The logo as a live clip would key it: anti-aliased, dimmed, over a grey
// floor, with seeded per-pixel noise strong enough to leave specks in the
// background and pits in the shapes.
inline std::vector<uint8_t> NoisyClipMask(int32_t width, int32_t height, uint32_t seed = 1,
                                          int32_t amplitude = 70) {
  std::vector<uint8_t> mask = LogoMask(width, height, true);
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint8_t& m : mask) {
    state = state * 1664525u + 1013904223u;
    const int32_t noise = int32_t((state >> 8) % uint32_t(2 * amplitude + 1)) - amplitude;
    m = uint8_t(std::clamp(25 + int32_t(m) * 4 / 5 + noise, 0, 255));
  }
  return mask;
}

}  // namespace dvk::bench
