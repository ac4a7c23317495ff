// Faces with many holes on a shared grid, as salt and halftone masks trace:
// the triangulation must cover them exactly and, with the crack repair, close
// over the outline edge for edge, as the extrusion needs for a closed mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shape/CapRepair.h"
#include "shape/ExtrudeBands.h"
#include "shape/ExtrudeRails.h"
#include "shape/IntRing.h"
#include "tests/shape/test_triangulator_check.h"
#include "tests/shape/test_triangulator_layouts.h"

namespace dvk::test {
namespace {

// The extrusion's number of crack repair passes.
constexpr int kCrackPasses = 8;

struct NamedRings {
  std::string name;
  Paths64 rings;
};

// fixtures/aligned_holes.txt, written by make_aligned_hole_fixtures.py.
std::vector<NamedRings> LoadFixtures() {
  std::vector<NamedRings> out;
  std::ifstream in(std::string(DVK_SOURCE_DIR) + "/tests/shape/fixtures/aligned_holes.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      out.push_back({line.substr(2), {}});
      continue;
    }
    if (out.empty() || line.empty()) continue;
    std::istringstream values(line);
    Path64 ring;
    int64_t x = 0, y = 0;
    while (values >> x >> y) ring.push_back({x, y});
    out.back().rings.push_back(ring);
  }
  return out;
}

int64_t TwiceArea(const Path64& ring) {
  int64_t sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return sum;
}

// The outer ring counter-clockwise, holes clockwise, as the extrusion has them.
Paths64 FilledLeft(Paths64 rings) {
  for (size_t r = 0; r < rings.size(); ++r) {
    if ((TwiceArea(rings[r]) > 0) != (r == 0)) std::reverse(rings[r].begin(), rings[r].end());
  }
  return rings;
}

TriPolygon AsPolygon(const Paths64& rings) {
  TriPolygon polygon;
  for (const Path64& ring : rings) {
    polygon.emplace_back();
    for (const Point64& p : ring) polygon.back().push_back({double(p.x), double(p.y)});
  }
  return polygon;
}

// Whether the face of one outer ring and its holes triangulates, after the
// crack repair, into a cap that meets the outline edge for edge.
bool FaceClosesAfterRepair(const Paths64& rings) {
  std::vector<int32_t> depths;
  std::vector<std::vector<int32_t>> groups;
  NestEvenOdd(rings, depths, groups);
  Rail rail;
  RegisterRails(rings, depths, 0.0, 1.0, rail);
  std::vector<const Path64*> refs;
  for (const Path64& ring : rings) refs.push_back(&ring);
  Earcut earcut;
  std::vector<uint32_t> tris;
  if (!TriangulateBand(refs, groups, rail, earcut, tris)) return false;
  RepairCracks(rail, OutlineEdgeKeys(rings, rail), tris, kCrackPasses);
  return dvk::FaceCloses(rings, rail, tris);
}

void ExpectCovered(const Paths64& rings) {
  const TriPolygon polygon = AsPolygon(rings);
  for (const bool blockIndex : {true, false}) {
    SCOPED_TRACE(blockIndex ? "block index" : "whole ring walk");
    const TriResult r = Triangulate(polygon, blockIndex);
    EXPECT_TRUE(r.indicesValid);
    EXPECT_EQ(r.clockwise, 0u);
    EXPECT_EQ(r.area, PolygonArea(polygon));
  }
  EXPECT_TRUE(FaceClosesAfterRepair(FilledLeft(rings)));
}

// Each fixture once left part of its face uncovered or open: a bridge ray
// through a corner that another bridge's line passes, and a crack along a
// row of hole corners longer than the repair's passes.
TEST(TriangulatorAligned, FixturesClose) {
  const std::vector<NamedRings> fixtures = LoadFixtures();
  ASSERT_EQ(fixtures.size(), 18u);
  for (const NamedRings& f : fixtures) {
    SCOPED_TRACE(f.name);
    ExpectCovered(f.rings);
  }
}

// Random layouts, from a few holes to a few thousand (past the count where
// the ear test changes); the work is bounded by the layouts' sizes.
TEST(TriangulatorAligned, RandomLayoutsClose) {
  struct Size {
    int32_t side, holes, seeds;
  };
  for (const Size& size : {Size{8, 10, 300}, Size{16, 40, 200}, Size{32, 150, 60},
                           Size{64, 600, 10}, Size{128, 3000, 2}}) {
    for (int32_t seed = 1; seed <= size.seeds; ++seed) {
      SCOPED_TRACE(::testing::Message() << "side " << size.side << " seed " << seed);
      ExpectCovered(AlignedHoles(uint32_t(seed), size.side, size.holes));
    }
  }
}

// The many-hole path on garbage: holes crossing each other and the outer
// ring, points repeated on a coarse grid, now and then a non-finite one.
// It must end with valid indices, whatever it makes of such input.
TEST(TriangulatorAligned, GarbageWithManyHolesEnds) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> grid(-20, 20), count(1, 8);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  for (int iter = 0; iter < 6; ++iter) {
    TriPolygon polygon;
    size_t points = 0;
    for (int r = 0; r < 301; ++r) {
      TriRing ring;
      const int n = r == 0 ? 40 : count(rng);
      for (int i = 0; i < n; ++i) {
        const double scale = iter % 2 ? 1.0 : 0.37;
        ring.push_back({scale * grid(rng), scale * grid(rng)});
        if (rng() % 97 == 0) ring.back()[rng() % 2] = (rng() % 2) ? kNaN : kInf;
      }
      points += ring.size();
      polygon.push_back(ring);
    }
    Earcut earcut;
    const TriResult r = Triangulate(earcut, polygon);
    EXPECT_TRUE(r.indicesValid) << "iteration " << iter;
    EXPECT_LE(r.triangles, 3 * points) << "iteration " << iter;
  }
}

}  // namespace
}  // namespace dvk::test
