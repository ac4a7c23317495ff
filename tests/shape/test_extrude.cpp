/*
 * Checks the steps that turn polygons into a bevelled, extruded mesh, and then the mesh itself.
 * ExtrudeLevels is tested for the inset distances it picks, RegisterRails for the outward
 * directions it stores per outline point, and TwinMap for lookups after erasing. The
 * ExtrudeBeveled tests go through the Extrude helper, which fixes the arguments they do not vary,
 * and read vertices by region: 0 for the front cap, 1 for the back cap, 2 for the walls. Several
 * of them also pass the mesh to the shared closed-mesh check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shape/Extrude.h"
#include "shape/ExtrudeLevels.h"
#include "shape/ExtrudeRails.h"
#include "tests/shape/test_shape_check.h"

namespace dvk {
namespace {

struct LevelCase {
  const char* name;
  double bevel;
  double texel;
  uint64_t maxVertices;
  uint64_t points;
  std::vector<double> expected;
};

// Levels are inset distances that rise to the bevel. In the snapping case they go up by 1.5 from 2
// to 8, and the list then ends at 10 instead of 9.5. In the quadratic case the values from 6.25 on
// are 100 * (k / 12)^2 for k = 3 to 12, for example 17.36 at k = 5.
TEST(ExtrudeLevels, ScheduleTable) {
  const LevelCase cases[] = {
      {"no bevel", 0.0, 1.0, 250000, 100, {}},
      {"no texel", 10.0, 0.0, 250000, 100, {}},
      {"no points", 10.0, 1.0, 250000, 0, {}},
      {"too many points", 10.0, 1.0, 250000, 60001, {}},
      {"narrow bevel", 1.5, 1.0, 250000, 100, {1.5}},
      {"bevel of two texels", 2.0, 1.0, 250000, 100, {2.0}},
      {"snap to bevel", 10.0, 1.0, 250000, 100, {2, 3.5, 5, 6.5, 8, 10}},
      {"quadratic", 100.0, 1.0, 250000, 100,
       {2, 3.5, 6.25, 11.11, 17.36, 25, 34.03, 44.44, 56.25, 69.44, 84.03, 100}},
      {"two steps from the budget", 10.0, 1.0, 250000, 30000, {2, 10}},
      {"budget below three steps", 10.0, 1.0, 8, 1, {2, 10}},
      {"most points with levels", 10.0, 1.0, 250000, 60000, {2, 10}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> levels = ExtrudeLevels(c.bevel, c.texel, c.maxVertices, c.points);
    ASSERT_EQ(levels.size(), c.expected.size());
    // The table is rounded to two decimals, hence the tolerance; the last level is compared
    // exactly with the bevel below.
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.expected[i], 0.005);
    if (!levels.empty()) {
      EXPECT_EQ(levels.back(), c.bevel);
    }
  }
}

struct RailEntry {
  double x, y;    // position
  double dx, dy;  // expected direction
};

// A sharp convex corner takes two entries and one twin, other points one entry, so entries equals
// the ring's points plus twins. The L has 6 points, 5 of them sharp and convex, which gives 11.
struct RailCase {
  const char* name;
  Path64 ring;
  int32_t depth;
  size_t entries;
  size_t twins;
  std::vector<RailEntry> check;  // entries found at a position, in rail order
};

// Counter-clockwise with y up. Rounding to whole units moves the points slightly, so directions
// derived from them are only close to the ideal ones.
Path64 RegularPolygon(int n, double r) {
  Path64 ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    ring.push_back({std::llround(r * std::cos(a)), std::llround(r * std::sin(a))});
  }
  return ring;
}

TEST(ExtrudeRails, RailTable) {
  // Either component of a unit vector along a diagonal, the bisector of two perpendicular edge
  // normals.
  const double h = std::sqrt(0.5);
  // The gentle corner turns by atan(34 / 95), about 19.7 degrees. Its single direction lies
  // halfway, 9.85 degrees from straight down: (sin, -cos) = (0.1710, -0.9853). The 64-gon turns by
  // about 5.6 degrees per point and so has no twins.
  const RailCase cases[] = {
      // Convex 90-degree corners: the outgoing edge's normal first, its twin the incoming one's.
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 8, 4,
       {{0, 0, 0, -1}, {0, 0, -1, 0}, {10, 10, 0, 1}, {10, 10, 1, 0}}},
      // The same corners seen from a hole are concave: one bisector each, into the hole.
      {"square hole", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1, 4, 0, {{0, 0, h, h}, {10, 10, -h, -h}}},
      {"clockwise outer", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0, 8, 4, {{0, 0, -1, 0}, {0, 0, 0, -1}}},
      // The notch of an L: concave, so a single bisector pointing out of the fill.
      {"concave corner", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 0, 11, 5,
       {{10, 10, h, h}, {20, 0, 1, 0}, {20, 0, 0, -1}}},
      {"gentle corner", {{0, 0}, {100, 0}, {195, 34}, {0, 60}}, 0, 7, 3, {{100, 0, 0.1710, -0.9853}}},
      {"64-gon", RegularPolygon(64, 1000.0), 0, 64, 0, {{1000, 0, 1, 0}, {-1000, 0, -1, 0}}},
  };
  for (const RailCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rail rail;
    RegisterRails({c.ring}, {c.depth}, 4.0, 0.5, rail);
    EXPECT_EQ(rail.entries.size(), c.entries);
    EXPECT_EQ(rail.twins.size(), c.twins);
    EXPECT_EQ(rail.pointMap.size(), c.ring.size());
    for (const CapV& v : rail.entries) {
      // Equals 4.0 * 0.5, the two numbers passed to RegisterRails.
      EXPECT_EQ(v.dist, 2.0f);
      EXPECT_NEAR(std::hypot(v.dir[0], v.dir[1]), 1.0, 1e-6);
    }
    // The map is keyed by the index of a corner's first entry; its twin must directly follow it in
    // the rail and sit at the same point.
    for (const auto& [first, twin] : rail.twins) {
      EXPECT_EQ(twin.twin, first + 1);
      EXPECT_EQ(rail.entries[first].pt, rail.entries[twin.twin].pt);
    }
    // Entries at one position, in rail order, against the expected directions.
    std::vector<size_t> seen(c.check.size(), 0);
    for (size_t k = 0; k < c.check.size(); ++k) {
      const RailEntry& want = c.check[k];
      size_t skip = 0;
      // Counts earlier rows of the table at the same position, so the second row for a corner is
      // compared with that corner's second entry. For the square's second row skip is 1: the first
      // entry at (0, 0) is passed over and the next one checked.
      for (size_t j = 0; j < k; ++j) skip += c.check[j].x == want.x && c.check[j].y == want.y;
      bool found = false;
      for (const CapV& v : rail.entries) {
        if (v.pt.x != int64_t(want.x) || v.pt.y != int64_t(want.y)) continue;
        if (skip-- > 0) continue;
        EXPECT_NEAR(v.dir[0], want.dx, 1e-3) << "at " << want.x << "," << want.y;
        EXPECT_NEAR(v.dir[1], want.dy, 1e-3) << "at " << want.x << "," << want.y;
        found = true;
        break;
      }
      EXPECT_TRUE(found) << "no entry at " << want.x << "," << want.y;
    }
    // A point reached again keeps its entry.
    RegisterRails({c.ring}, {c.depth}, 8.0, 0.5, rail);
    // The second call doubles the distance, yet adds no entries for points already in the rail.
    EXPECT_EQ(rail.entries.size(), c.entries);
  }
}

Poly Square(double x0, double y0, double x1, double y1) {
  Poly p;
  p.outer = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return p;
}

Ring Circle(int n, double r) {
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return ring;
}

// Returns the number of bevel levels. By default the bevel is 10 texels wide; a bevel or texel of
// zero gives flat caps without levels.
int32_t Extrude(const std::vector<Poly>& polys, MeshData& out, double bevel = 0.1,
                double texel = 0.01, float depth = 0.5f) {
  return ExtrudeBeveled(polys, depth, -1.0f, -1.0f, 0.5f, 0.5f, 0.016f, bevel, texel, 250000, out);
}

// Erasing a twin moves the last pair into its place: the rest must still be
// found by their keys, whatever order the keys came and went in.
TEST(ExtrudeRails, TwinMapKeepsTheRestAfterErasing) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> erased;
  };
  const Case cases[] = {
      {"last erased", {1, 4, 9}, {9}},
      {"first erased", {1, 4, 9}, {1}},
      {"all erased, out of order", {0, 2, 3, 7}, {3, 0, 7, 2}},
      {"absent and repeated keys", {5, 6}, {4, 6, 6, 100}},
  };
  for (const Case& c : cases) {
    TwinMap map;
    for (uint32_t k : c.keys) {
      CornerTwin twin;
      // The value is derived from the key, so a pair that was moved wrongly shows up as a mismatch
      // later.
      twin.twin = k + 1;
      EXPECT_TRUE(map.emplace(k, twin).second) << c.name;
      // A second emplace with the same key must be refused and leave the size unchanged.
      EXPECT_FALSE(map.emplace(k, twin).second) << c.name;
    }
    size_t left = c.keys.size();
    for (uint32_t k : c.erased) {
      // Looked up just before erasing, so a repeated key counts once: erasing 4, 6, 6, 100 from
      // {5, 6} returns 0, 1, 0, 0 and leaves one pair.
      const bool present = map.find(k) != map.end();
      EXPECT_EQ(map.erase(k), present ? 1u : 0u) << c.name << " " << k;
      left -= present ? 1 : 0;
    }
    EXPECT_EQ(map.size(), left) << c.name;
    for (uint32_t k : c.keys) {
      const bool erased = std::find(c.erased.begin(), c.erased.end(), k) != c.erased.end();
      const auto it = map.find(k);
      ASSERT_EQ(it == map.end(), erased) << c.name << " " << k;
      if (!erased) {
        EXPECT_EQ(it->second.twin, k + 1) << c.name << " " << k;
      }
    }
    size_t visited = 0;
    // Iteration must meet just the remaining pairs, still with matching key and value.
    for (const auto& [key, twin] : map) visited += twin.twin == key + 1 ? 1 : 0;
    EXPECT_EQ(visited, left) << c.name;
  }
}

TEST(ExtrudeBeveled, NothingToExtrude) {
  Poly degenerate;
  // Three points on one line enclose no area, and the other polygon has only two points, so
  // neither yields any geometry.
  degenerate.outer = {{0, 0}, {1, 1}, {2, 2}};
  Poly tiny;
  tiny.outer = {{0, 0}, {1, 0}};
  for (const std::vector<Poly>& polys : {std::vector<Poly>{}, std::vector<Poly>{degenerate, tiny}}) {
    MeshData mesh;
    EXPECT_EQ(Extrude(polys, mesh), 0);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_EQ(mesh.bevelSteps, 0);
    // The transform is filled in even when the mesh stays empty.
    EXPECT_EQ(mesh.uvTransform[0], -1.0f);
    EXPECT_EQ(mesh.uvTransform[3], 0.5f);
  }
}

TEST(ExtrudeBeveled, FlatCapsWithoutLevels) {
  for (double bevel : {0.0, -1.0, 0.1}) {
    // Three ways to get no levels: a zero bevel, a negative bevel, and a usable bevel with a zero
    // texel.
    const double texel = bevel == 0.1 ? 0.0 : 0.01;
    MeshData mesh;
    EXPECT_EQ(Extrude({Square(-1, -1, 1, 1)}, mesh, bevel, texel), 0);
    // Four points, each a sharp corner with a twin; four wall quads.
    EXPECT_EQ(mesh.vertices.size(), 2u * 8u + 4u * 4u);
    for (const Vertex& v : mesh.vertices) EXPECT_EQ(v.tan[0], 0.0f);
    test::ExpectClosedMesh(mesh, "flat square", 0.5);
  }
}

TEST(ExtrudeBeveled, SquareWithHoleIsClosedAndInsetsStayWithinBevel) {
  Poly frame = Square(-1, -1, 1, 1);
  frame.holes.push_back({{-0.4, -0.4}, {-0.4, 0.4}, {0.4, 0.4}, {0.4, -0.4}});
  MeshData mesh;
  const int32_t levels = Extrude({frame}, mesh, 0.1, 0.01);
  EXPECT_EQ(levels, 6);  // 2, 3.5, 5, 6.5, 8 and 10 texels
  EXPECT_EQ(mesh.bevelSteps, 6);
  test::ExpectClosedMesh(mesh, "square with hole", 0.5);
  // The outer square's area is 2 * 2 and the hole's is 0.8 * 0.8. Bevel rings must subdivide the
  // front cap without changing the total of 3.36.
  const double cap = 4.0 - 0.64;
  EXPECT_NEAR(test::CheckClosedMesh(mesh).frontArea, cap, 1e-6);
  // On cap vertices tan[0] holds the inset from the outline: zero on the outline itself and at
  // most the bevel further in.
  for (const Vertex& v : mesh.vertices) {
    EXPECT_LE(v.tan[0], 0.1f);
    EXPECT_GE(v.tan[0], 0.0f);
    // Vertices on the outer square or the hole's edge. Testing the hole as a filled square is
    // enough, since the cap has no vertices in its interior.
    const bool onOutline = std::fabs(std::fabs(v.pos[0]) - 1.0f) < 1e-6f ||
                           std::fabs(std::fabs(v.pos[1]) - 1.0f) < 1e-6f ||
                           (std::fabs(v.pos[0]) <= 0.4f + 1e-6f && std::fabs(v.pos[1]) <= 0.4f + 1e-6f);
    if (v.region < 2.0f && onOutline) {
      EXPECT_EQ(v.tan[0], 0.0f);
    }
    if (v.region == 1.0f) {
      EXPECT_EQ(v.pos[2], -0.5f);
    }
  }
}

TEST(ExtrudeBeveled, AppendsAfterExistingContentAndKeepsDepthPositive) {
  MeshData mesh;
  Extrude({Square(-1, -1, 1, 1)}, mesh, 0.0, 0.0);
  const size_t vertices = mesh.vertices.size(), indices = mesh.indices.size();
  // A square of the same size, so the counts double exactly. Its negative depth must still leave
  // the back cap slightly behind the front, at -1e-4.
  Extrude({Square(2, -1, 4, 1)}, mesh, 0.0, 0.0, -3.0f);
  ASSERT_EQ(mesh.vertices.size(), 2 * vertices);
  ASSERT_EQ(mesh.indices.size(), 2 * indices);
  // Indices of the second shape must be offset past the first one's vertices.
  for (size_t i = indices; i < mesh.indices.size(); ++i) EXPECT_GE(mesh.indices[i], vertices);
  for (size_t i = vertices; i < mesh.vertices.size(); ++i) {
    const float z = mesh.vertices[i].pos[2];
    EXPECT_TRUE(z == 0.0f || z == -1e-4f) << z;
  }
}

TEST(ExtrudeBeveled, WallNormalsAreSmoothedOnlyAcrossGentleTurns) {
  struct Case {
    const char* name;
    Poly poly;
    size_t quads;
    bool smoothed;
  };
  Poly circle;
  circle.outer = Circle(64, 1.0);
  const Case cases[] = {{"square", Square(-1, -1, 1, 1), 4, false}, {"64-gon", circle, 64, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData mesh;
    Extrude({c.poly}, mesh, 0.0, 0.0);
    size_t quads = 0;
    // Cap vertices are passed one at a time; once a wall vertex is found, its quad is taken as
    // four consecutive vertices and i moves past all of them.
    for (size_t i = 0; i + 3 < mesh.vertices.size(); ++i) {
      const Vertex* q = &mesh.vertices[i];
      if (q[0].region != 2.0f) continue;
      ++quads;
      const double ex = double(q[1].pos[0]) - q[0].pos[0], ey = double(q[1].pos[1]) - q[0].pos[1];
      const double len = std::hypot(ex, ey);
      // The edge turned clockwise by 90 degrees, which points outward on a counter-clockwise
      // outline: the bottom edge (1, 0) gives (0, -1).
      const double faceX = ey / len, faceY = -ex / len;
      // The start normal leans towards the previous edge only when smoothed.
      const double lean = q[0].nrm[0] * faceX + q[0].nrm[1] * faceY;
      if (c.smoothed) {
        EXPECT_LT(lean, 0.9999);
      } else {
        EXPECT_NEAR(lean, 1.0, 1e-6);
      }
      // Vertices 0 and 3 share one end of the edge, 1 and 2 the other, so their normals must agree
      // from front to back.
      EXPECT_EQ(q[0].nrm[0], q[3].nrm[0]);
      EXPECT_EQ(q[1].nrm[1], q[2].nrm[1]);
      i += 3;
    }
    EXPECT_EQ(quads, c.quads);
    test::ExpectClosedMesh(mesh, c.name, 0.5);
  }
}

TEST(ExtrudeBeveled, SharpCornerTrianglesTakeTheNearEdgesNormal) {
  MeshData mesh;
  Extrude({Square(-1, -1, 1, 1)}, mesh, 0.2, 0.01);
  test::ExpectClosedMesh(mesh, "bevelled square", 0.5);
  size_t checked = 0;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Vertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                          &mesh.vertices[mesh.indices[t + 2]]};
    if (v[0]->region != 0.0f) continue;
    // The corner point alone cannot tell which edge a triangle belongs to, so its centroid
    // decides.
    const double cx = (v[0]->pos[0] + v[1]->pos[0] + v[2]->pos[0]) / 3.0;
    const double cy = (v[0]->pos[1] + v[1]->pos[1] + v[2]->pos[1]) / 3.0;
    for (const Vertex* c : v) {
      if (c->pos[0] != -1.0f || c->pos[1] != -1.0f) continue;
      // Nearer the left edge (incoming): its normal (-1, 0); else the bottom's (0, -1).
      const bool left = (cy + 1.0) > (cx + 1.0);
      EXPECT_EQ(c->tan[1], left ? -1.0f : 0.0f);
      EXPECT_EQ(c->tan[2], left ? 0.0f : -1.0f);
      ++checked;
    }
  }
  // Guards against the loop passing without having met the corner; both of its edges should
  // contribute a triangle.
  EXPECT_GE(checked, 2u);
}

TEST(ExtrudeBeveled, NarrowStrokeEndsTheLevelsButCountsTheLast) {
  MeshData mesh;
  // 0.1 wide: levels beyond an inset of 0.05 keep no ring.
  const int32_t levels = Extrude({Square(-1, -0.05, 1, 0.05)}, mesh, 0.2, 0.01);
  // The bevel asks for 20 texels, but the stroke is only 10 wide, so insets from its two long
  // sides meet at 5. The count must stop short of a full schedule.
  EXPECT_GE(levels, 2);
  EXPECT_LT(levels, 12);
  float deepest = 0.0f;
  for (const Vertex& v : mesh.vertices) deepest = std::max(deepest, v.tan[0]);
  // No vertex may carry an inset that reaches the middle of the stroke.
  EXPECT_LT(deepest, 0.05f);
  test::ExpectClosedMesh(mesh, "narrow stroke", 0.5);
}

}  // namespace
}  // namespace dvk
