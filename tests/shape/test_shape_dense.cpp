// Dense masks and the early triangle count: the flat count of the outline
// never exceeds what the build makes, so a mask that fits the triangle budget
// is never refused by it, and one over it is refused before the distance
// field and the extrusion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shape/Contours.h"
#include "shape/Extrude.h"
#include "shape/FlatTriangles.h"
#include "shape/IntRing.h"
#include "shape/ShapeBuilder.h"
#include "shape/RingsApart.h"
#include "shape/Rings.h"
#include "shape/ShapeMaskPrep.h"
#include "tests/shape/test_shape_check.h"
#include "tools/bench/shape_dense_mask.h"
#include "tools/bench/shape_logo_mask.h"

namespace dvk {
namespace {

struct MaskCase {
  std::string name;
  int32_t width, height;
  std::vector<uint8_t> mask;
  float threshold, smoothing;
};

std::vector<MaskCase> Cases() {
  std::vector<MaskCase> cases;
  cases.push_back({"logo 2048", 2048, 1152, bench::LogoMask(2048, 1152), 0.5f, 0.5f});
  cases.push_back({"hard logo 2048", 2048, 1152, bench::LogoMask(2048, 1152, false), 0.5f, 0.0f});
  cases.push_back({"noisy clip 1920", 1920, 1080, bench::NoisyClipMask(1920, 1080), 0.5f, 0.5f});
  cases.push_back({"small logo", 200, 120, bench::LogoMask(200, 120), 0.5f, 0.2f});
  cases.push_back({"halftone", 160, 160, bench::HalftoneMask(160, 160), 0.5f, 0.5f});
  cases.push_back({"checks", 256, 256, bench::ChecksMask(256, 256), 0.5f, 0.5f});
  cases.push_back({"salt", 256, 256, bench::SaltMask(256, 256), 0.5f, 0.5f});
  // Flat (too many points for inset levels): the counts come closest here.
  cases.push_back({"flat checks", 600, 600, bench::ChecksMask(600, 600), 0.5f, 0.5f});
  cases.push_back({"flat checks unsmoothed", 512, 512, bench::ChecksMask(512, 512, 3), 0.5f, 0.0f});
  cases.push_back({"flat salt", 800, 800, bench::SaltMask(800, 800), 0.5f, 0.5f});
  return cases;
}

ShapeOptions Options(const MaskCase& c) {
  ShapeOptions o;
  o.threshold = c.threshold;
  o.smoothing = c.smoothing;
  return o;
}

// The flat count is a lower bound of the built mesh: with the budget at the
// built count the mask still builds, one below it is refused.
TEST(ShapeDense, FlatCountNeverRefusesAMaskThatFits) {
  for (const MaskCase& c : Cases()) {
    const float aspect = float(c.width) / float(c.height);
    ShapeOptions o = Options(c);
    double px = 0.0;
    const std::vector<Poly> polys =
        MaskToPolys(c.mask.data(), c.width, c.height, aspect, o, nullptr, px);
    MeshData built;
    ASSERT_TRUE(BuildShapeFromMask(c.mask.data(), c.width, c.height, aspect, o, built))
        << c.name << ": " << built.error;
    const uint64_t triangles = built.indices.size() / 3;
    EXPECT_LE(FlatTriangleCount(polys), triangles) << c.name;

    o.maxTriangles = int32_t(triangles);
    MeshData again;
    EXPECT_TRUE(BuildShapeFromMask(c.mask.data(), c.width, c.height, aspect, o, again))
        << c.name << ": " << again.error;
    EXPECT_EQ(again.hash, built.hash) << c.name;
    o.maxTriangles = int32_t(triangles) - 1;
    EXPECT_FALSE(BuildShapeFromMask(c.mask.data(), c.width, c.height, aspect, o, again)) << c.name;
    EXPECT_EQ(again.error, kShapeTooManyTriangles) << c.name;
  }
}

TEST(ShapeDense, FlatCountTable) {
  const Ring tri = {{0, 0}, {1, 0}, {0, 1}};
  const Ring square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const struct {
    const char* name;
    std::vector<Poly> polys;
    uint64_t expected;
  } cases[] = {
      {"nothing", {}, 0},
      {"triangle: 6 wall, 1 front, 1 back", {{tri, {}}}, 8},
      {"square", {{square, {}}}, 12},
      {"square with a triangle hole", {{square, {tri}}}, 20},
      {"rings under 3 points add nothing", {{square, {Ring{{0, 0}, {1, 1}}, Ring{}}}}, 12},
      {"two polys", {{square, {}}, {tri, {}}}, 20},
      {"a point straight through is not counted", {{{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, {}}}, 12},
      {"a ring without area adds nothing", {{{{0, 0}, {1, 1}, {2, 2}}, {}}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FlatTriangleCount(c.polys), c.expected) << c.name;
}

// A dense picture far over a small budget is refused with the budget's
// message, its outline alone already over it; the record is reset.
TEST(ShapeDense, OverBudgetDenseMaskIsRefused) {
  const int32_t side = 512;
  for (const bench::DenseKind kind :
       {bench::DenseKind::Halftone, bench::DenseKind::Checks, bench::DenseKind::Salt}) {
    const std::vector<uint8_t> mask = bench::DenseMask(kind, side, side);
    ShapeOptions o;
    o.smoothing = 0.5f;
    double px = 0.0;
    const uint64_t flat =
        FlatTriangleCount(MaskToPolys(mask.data(), side, side, 1.0f, o, nullptr, px));
    EXPECT_GT(flat, 20000u) << int(kind);
    o.maxTriangles = 20000;
    MeshData out;
    EXPECT_FALSE(BuildShapeFromMask(mask.data(), side, side, 1.0f, o, out)) << int(kind);
    EXPECT_EQ(out.error, kShapeTooManyTriangles) << int(kind);
    EXPECT_TRUE(out.vertices.empty() && out.indices.empty() && !out.hasSdf) << int(kind);
  }
}

// Coarsening a salt-noise outline to a small point budget must not let a
// ring sweep over another whole: every outer ring stays at an even depth and
// every hole at an odd one, or the extrusion has to unite the whole maze.
TEST(ShapeDense, SimplifiedSaltKeepsItsNesting) {
  const struct {
    int32_t side;
    uint32_t seed;
    int32_t maxPoints;
  } cases[] = {{512, 1, 2000}, {512, 3, 2000}, {512, 4, 2000}, {768, 1, 20000}, {768, 3, 20000}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> mask = bench::SaltMask(c.side, c.side, 50, c.seed);
    ShapeOptions o;
    o.smoothing = 0.25f;
    o.maxPoints = c.maxPoints;
    double px = 0.0;
    const std::vector<Poly> polys = MaskToPolys(mask.data(), c.side, c.side, 1.0f, o, nullptr, px);
    Paths64 rings;
    std::vector<int32_t> parity;
    auto add = [&](const Ring& ring, int32_t odd) {
      Path64& path = rings.emplace_back();
      for (const V2& p : ring) {
        path.push_back({std::llround(p.x * 1048576.0), std::llround(p.y * 1048576.0)});
      }
      parity.push_back(odd);
    };
    for (const Poly& poly : polys) {
      add(poly.outer, 0);
      for (const Ring& hole : poly.holes) add(hole, 1);
    }
    std::vector<int32_t> depth;
    std::vector<std::vector<int32_t>> groups;
    NestEvenOdd(rings, depth, groups);
    int32_t against = 0;
    for (size_t i = 0; i < rings.size(); ++i) against += depth[i] % 2 != parity[i] ? 1 : 0;
    EXPECT_EQ(against, 0) << c.side << " seed " << c.seed;
  }
}

// Rings kept apart in shape units must still be apart on the extrusion's
// integer grid: a vertex a hair from another ring's edge used to land on it
// once rounded, and the extrusion then re-united those rings (seconds on a
// salt maze). Every point lies on the grid, and the grid rings meet nowhere.
TEST(ShapeDense, MaskRingsStayApartOnTheIntegerGrid) {
  const struct {
    int32_t width, height;
    uint32_t percent, seed;
    float smoothing;
  } cases[] = {{300, 300, 70, 1, 0.0f},  {300, 300, 45, 2, 0.0f}, {400, 300, 60, 3, 0.1f},
               {300, 400, 50, 4, 0.25f}, {257, 311, 35, 5, 0.0f}, {500, 500, 70, 6, 0.0f}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> mask = bench::SaltMask(c.width, c.height, c.percent, c.seed);
    ShapeOptions o;
    o.smoothing = c.smoothing;
    o.maxPoints = 20000;
    double px = 0.0;
    const float aspect = float(c.width) / float(c.height);
    const std::vector<Poly> polys = MaskToPolys(mask.data(), c.width, c.height, aspect, o, nullptr, px);
    const double s = IntegerScale(polys);
    std::vector<Ring> rings;
    size_t offGrid = 0;
    auto add = [&](const Ring& ring) {
      Ring& scaled = rings.emplace_back();
      for (const V2& p : ring) {
        scaled.push_back({p.x * s, p.y * s});
        if (scaled.back().x != std::round(scaled.back().x) ||
            scaled.back().y != std::round(scaled.back().y))
          ++offGrid;
      }
    };
    for (const Poly& poly : polys) {
      add(poly.outer);
      for (const Ring& hole : poly.holes) add(hole);
    }
    std::vector<const Ring*> refs;
    for (const Ring& ring : rings) refs.push_back(&ring);
    EXPECT_EQ(offGrid, 0u) << c.percent << "% seed " << c.seed;
    EXPECT_TRUE(MeetingPairs(refs).empty()) << c.percent << "% seed " << c.seed;
  }
}

// Pictures whose every pixel is an edge: 1-px checks and stripes, and a grey
// dithered to black and white (a 1-bit logo). Blurred, the checks leave a
// field of levels next to the threshold and a square with a comb for a
// border. At any smoothing each builds a closed, sound mesh or is refused.
struct OnePixelCase {
  const char* name;
  bench::DenseKind kind;
  int32_t param;
};

const OnePixelCase kOnePixel[] = {
    {"1-px checks", bench::DenseKind::Checks, 1},
    {"1-px stripes", bench::DenseKind::Stripes, 1},
    {"dithered 50 % grey", bench::DenseKind::Dither, 50},
    {"dithered 30 % grey", bench::DenseKind::Dither, 30},
};

TEST(ShapeDense, OnePixelPatternsBuildSoundMeshes) {
  const int32_t w = 200, h = 168;
  const float aspect = float(w) / float(h);
  for (const OnePixelCase& c : kOnePixel) {
    const std::vector<uint8_t> mask = bench::DenseMask(c.kind, w, h, c.param);
    for (const float smoothing : {0.0f, 0.1f, 0.25f, 0.5f, 1.0f}) {
      const std::string what = std::string(c.name) + " at smoothing " + std::to_string(smoothing);
      ShapeOptions o;
      o.smoothing = smoothing;
      double px = 0.0;
      const size_t islands = MaskToPolys(mask.data(), w, h, aspect, o, nullptr, px).size();
      MeshData mesh;
      if (!BuildShapeFromMask(mask.data(), w, h, aspect, o, mesh)) {
        EXPECT_EQ(islands, 0u) << what << ": " << mesh.error;
        EXPECT_EQ(mesh.error, "empty shape") << what;
        continue;
      }
      EXPECT_EQ(mesh.error, "") << what;
      EXPECT_EQ(test::SoundMeshFaults(mesh, islands), "") << what;
    }
  }
}

// The specks of a 1-px pattern never reach the nesting: the tracer's filter
// keeps a handful of its tens of thousands of rings. (Held as rings, copied
// and searched, a 2048-px picture's specks took over a gigabyte.)
TEST(ShapeDense, SpecksGoAtTheTracer) {
  const int32_t side = 256;
  const double px = 1.0 / side;
  const struct {
    const char* name;
    bench::DenseKind kind;
    int32_t param;
    float smoothing;
  } cases[] = {
      {"1-px checks", bench::DenseKind::Checks, 1, 0.0f},
      {"1-px checks", bench::DenseKind::Checks, 1, 0.25f},
      {"1-px checks", bench::DenseKind::Checks, 1, 1.0f},
      {"dithered 50 % grey", bench::DenseKind::Dither, 50, 0.0f},
      {"dithered 50 % grey", bench::DenseKind::Dither, 50, 0.25f},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.name) + " at smoothing " + std::to_string(c.smoothing);
    const std::vector<uint8_t> mask = bench::DenseMask(c.kind, side, side, c.param);
    std::vector<uint8_t> blurred = mask;
    if (c.smoothing > 0.0f) BlurMask(mask.data(), side, side, c.smoothing, blurred);
    const size_t traced = MarchingSquares(blurred.data(), side, side, 128).size();
    const size_t kept =
        MarchingSquares(blurred.data(), side, side, 128, TracedRingFilter(px, px, 1.0, 6.0 * px * px))
            .size();
    EXPECT_GT(traced, 20000u) << what;
    EXPECT_LE(kept * 20, traced) << what << ": " << kept << " of " << traced << " kept";
  }
}

// The filter drops only rings the nesting drops: their area in shape units,
// once snapped to the extrusion's grid, is below the minimum, also for
// minimums next to the area of the smallest specks, wide frames and crops.
TEST(ShapeDense, TracedRingFilterDropsOnlyRingsBelowTheMinimum) {
  const struct {
    int32_t width, height;
    float aspect;
    double cropWidth, cropHeight;  // fractions of the frame the mask covers
  } frames[] = {{300, 200, 1.5f, 1.0, 1.0}, {200, 300, 4.0f, 1.0, 1.0}, {256, 256, 1.0f, 0.3, 0.7},
                {320, 100, 0.2f, 1.0, 0.05}};
  size_t dropped = 0;
  for (const auto& f : frames) {
    for (const uint32_t percent : {30u, 50u, 70u}) {
      const std::vector<uint8_t> mask = bench::SaltMask(f.width, f.height, percent, percent);
      const std::vector<Ring> rings = MarchingSquares(mask.data(), f.width, f.height, 128);
      const double sx = f.cropWidth * f.aspect / f.width, sy = f.cropHeight / f.height;
      const double px = (sx + sy) / 2.0;
      // Shape units as the builder maps them (the crop at the frame's corner).
      std::vector<Ring> mapped = rings;
      double largest = 0.0;
      for (Ring& ring : mapped) {
        for (V2& p : ring) {
          p = {p.x * sx - f.aspect / 2.0, 0.5 - p.y * sy};
          largest = std::max(largest, std::max(std::fabs(p.x), std::fabs(p.y)));
        }
      }
      const double grid = IntegerScaleFor(largest * (1.0 + 1e-9));
      for (const double minAreaPx : {0.25, 0.5, 0.5000001, 1.0, 6.0}) {
        const double minArea = minAreaPx * px * px;
        const auto keep = TracedRingFilter(sx, sy, f.aspect, minArea);
        for (size_t i = 0; i < rings.size(); ++i) {
          if (keep(rings[i])) continue;
          ++dropped;
          Ring snapped = mapped[i];
          for (V2& p : snapped) p = {std::round(p.x * grid) / grid, std::round(p.y * grid) / grid};
          ASSERT_LT(std::fabs(SignedArea(snapped)), minArea)
              << f.width << " x " << f.height << ", " << percent << " %, min " << minAreaPx;
        }
      }
    }
  }
  EXPECT_GT(dropped, 1000u);
}

}  // namespace
}  // namespace dvk
