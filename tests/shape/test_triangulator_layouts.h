// Seeded layouts of many small holes on a shared grid, as the traced
// outline of a salt or halftone mask gives them: diamonds (a pixel traced
// with its corners cut), squares and plus-shaped staircases, their points on
// a few grid lines, so that bridge rays run through corners and along edges.
// Integer coordinates in half pixels; the outer ring is counter-clockwise,
// every hole clockwise (filled on the left), no two rings touch.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk::test {

// Up to holes holes placed at random in a square of side pixels. Each try
// that would touch an earlier hole is dropped; at most 4 * holes tries.
inline Paths64 AlignedHoles(uint32_t seed, int32_t side, int32_t holes) {
  struct Hole {
    int32_t x, y, r, kind;
  };
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> place(0, 2 * side), radius(1, 4), kind(0, 2);
  std::vector<Hole> placed;
  // Holes by cells of 16 half pixels: two that could touch are in the same
  // or neighbouring cells (radius at most 4, a gap of 1).
  const int32_t cells = (2 * side) / 16 + 1;
  std::vector<std::vector<uint32_t>> inCell(size_t(cells) * size_t(cells));
  for (int32_t t = 0; t < 4 * holes && int32_t(placed.size()) < holes; ++t) {
    Hole h{place(rng), place(rng), radius(rng), kind(rng)};
    if (h.kind == 2) h.r = std::max(h.r, 2);
    if (h.x - h.r < 1 || h.y - h.r < 1 || h.x + h.r > 2 * side - 1 || h.y + h.r > 2 * side - 1)
      continue;
    // Boxes a unit apart, or for two diamonds their L1 balls a unit apart.
    bool apart = true;
    const int32_t cx = h.x / 16, cy = h.y / 16;
    for (int32_t j = std::max(cy - 1, 0); apart && j <= std::min(cy + 1, cells - 1); ++j) {
      for (int32_t i = std::max(cx - 1, 0); apart && i <= std::min(cx + 1, cells - 1); ++i) {
        for (const uint32_t k : inCell[size_t(j) * size_t(cells) + size_t(i)]) {
          const Hole& o = placed[k];
          const int32_t dx = std::abs(o.x - h.x), dy = std::abs(o.y - h.y);
          const bool boxes = std::max(dx, dy) - o.r - h.r >= 1;
          const bool diamonds = o.kind == 0 && h.kind == 0 && dx + dy - o.r - h.r >= 1;
          if (!boxes && !diamonds) {
            apart = false;
            break;
          }
        }
      }
    }
    if (!apart) continue;
    inCell[size_t(cy) * size_t(cells) + size_t(cx)].push_back(uint32_t(placed.size()));
    placed.push_back(h);
  }
  Paths64 rings;
  const int64_t s = 2 * side;
  rings.push_back({{0, 0}, {s, 0}, {s, s}, {0, s}});
  for (const Hole& h : placed) {
    const int64_t x = h.x, y = h.y, r = h.r, q = h.r / 2;
    if (h.kind == 0) {
      rings.push_back({{x + r, y}, {x, y - r}, {x - r, y}, {x, y + r}});
    } else if (h.kind == 1) {
      rings.push_back({{x + r, y + r}, {x + r, y - r}, {x - r, y - r}, {x - r, y + r}});
    } else {
      rings.push_back({{x + r, y + q},
                       {x + r, y - q},
                       {x + q, y - q},
                       {x + q, y - r},
                       {x - q, y - r},
                       {x - q, y - q},
                       {x - r, y - q},
                       {x - r, y + q},
                       {x - q, y + q},
                       {x - q, y + r},
                       {x + q, y + r},
                       {x + q, y + q}});
    }
  }
  return rings;
}

}  // namespace dvk::test
