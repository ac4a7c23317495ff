// fontsheet: a PNG with one line per built-in font, set in that font.
// usage: fontsheet OUT.png [TEXT]   (TEXT instead of each font's display name)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "tools/common/PngIO.h"

namespace {

constexpr int kLineHeight = 72;    // pixels per font line
constexpr double kPixelsPerUnit = 64;  // one text unit is a font's full height
constexpr double kBaseline = 52;   // from the top of a line
constexpr int kMargin = 12;
constexpr int kSubRows = 5;        // vertical samples per pixel

// One place where an outline edge meets a sample row; winding is 1 for an edge going down the
// picture and -1 for one going up.
struct Crossing {
  double x;
  int winding;
};

// Adds the coverage of [x0, x1) on one pixel row, with partial end pixels.
void AddSpan(std::vector<float>& row, double x0, double x1, float weight) {
  const int width = int(row.size());
  // Clipping first keeps px inside the row; a span wholly outside adds nothing.
  x0 = std::max(x0, 0.0);
  x1 = std::min(x1, double(width));
  for (int px = int(std::floor(x0)); px < width && px < x1; ++px) {
    // For a span from 2.25 to 4.5, pixel 2 gets 0.75, pixel 3 gets 1 and pixel 4 gets 0.5, each
    // times the weight.
    const double covered = std::min(x1, px + 1.0) - std::max(x0, double(px));
    if (covered > 0) row[size_t(px)] += float(covered) * weight;
  }
}

// Non-zero winding fill of rings (already in pixel units, y down) into coverage.
void FillRings(const std::vector<dvk::Ring>& rings, int width, int height,
               std::vector<float>& coverage) {
  std::vector<Crossing> crossings;
  std::vector<float> row(static_cast<size_t>(width));
  for (int py = 0; py < height; ++py) {
    std::fill(row.begin(), row.end(), 0.0f);
    for (int sub = 0; sub < kSubRows; ++sub) {
      const double y = py + (sub + 0.5) / kSubRows;
      crossings.clear();
      for (const dvk::Ring& ring : rings) {
        // Starting j at the last point includes the edge that closes the ring. For an empty ring j
        // wraps around, but the body never runs.
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
          const dvk::V2& a = ring[j];
          const dvk::V2& b = ring[i];
          // Counting a point on the sample row as above it makes an outline passing through a
          // vertex cross once, not twice. It also drops horizontal edges, which would divide by
          // zero below.
          if ((a.y <= y) == (b.y <= y)) continue;
          const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
          crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
      }
      std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
      // Spans are filled while the sum is not 0. An outer ring with an opposite hole gives 1, 0,
      // 1, 0, leaving the hole empty; two overlapping rings of the same direction give 1, 2, 1, 0
      // and stay solid.
      int winding = 0;
      for (size_t k = 0; k + 1 < crossings.size(); ++k) {
        winding += crossings[k].winding;
        if (winding != 0) AddSpan(row, crossings[k].x, crossings[k + 1].x, 1.0f / kSubRows);
      }
    }
    // Adds to what is there, because main calls this once per font line on the same buffer.
    for (int px = 0; px < width; ++px)
      coverage[size_t(py) * width + px] += std::min(row[size_t(px)], 1.0f);
  }
}

}  // namespace

// Works in two passes, since the sheet's width is known only after every line's contours are
// built. Returns 2 for missing arguments and 1 for a failure; one font that fails ends the run
// before anything is written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontsheet OUT.png [TEXT]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<std::vector<dvk::Ring>> lines(dvk::kNumFonts);
  double maxX = 0;
  for (int i = 0; i < dvk::kNumFonts; ++i) {
    const dvk::FontEntry& font = dvk::kFonts[i];
    const std::string text = argc > 2 ? argv[2] : font.name;
    std::string error;
    if (!dvk::BuildTextContours(font.data, font.size, dvk::kFonts[0].data, dvk::kFonts[0].size,
                                text, 0.0f, 0.0f, 1, lines[size_t(i)], error)) {
      std::fprintf(stderr, "fontsheet: row %d (%s): %s\n", i, font.name, error.c_str());
      return 1;
    }
    for (dvk::Ring& ring : lines[size_t(i)])
      for (dvk::V2& p : ring) {
        p.x = kMargin + p.x * kPixelsPerUnit;
        p.y = i * kLineHeight + kMargin + kBaseline - p.y * kPixelsPerUnit;
        maxX = std::max(maxX, p.x);
      }
  }
  const int width = int(std::ceil(maxX)) + kMargin;
  const int height = dvk::kNumFonts * kLineHeight + 2 * kMargin;
  std::vector<float> coverage(size_t(width) * height, 0.0f);
  for (const auto& rings : lines) FillRings(rings, width, height, coverage);

  std::vector<unsigned char> rgba(size_t(width) * height * 4);
  for (size_t k = 0; k < coverage.size(); ++k) {
    // Counts rows from below the top margin, so rows 72 to 143 form the first grey band.
    const int row = int(k / size_t(width)) - kMargin;
    const bool band = row >= 0 && (row / kLineHeight) % 2 == 1;
    const float bg = band ? 236.0f : 255.0f;
    // Separate fills can add up to more than 1 in one pixel, which would push the blend below the
    // ink value.
    const float c = std::min(coverage[k], 1.0f);
    // Blends from the background to ink of 20: half coverage on white gives 137.5, rounded to 138.
    const unsigned char v = (unsigned char)std::lround(bg * (1.0f - c) + 20.0f * c);
    rgba[k * 4 + 0] = rgba[k * 4 + 1] = rgba[k * 4 + 2] = v;
    rgba[k * 4 + 3] = 255;
  }
  if (!dvk::WritePng(out, width, height, rgba.data())) {
    std::fprintf(stderr, "fontsheet: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("fontsheet: %s, %d x %d\n", out.c_str(), width, height);
  return 0;
}
