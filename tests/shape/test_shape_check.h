// Closed-mesh checks of extruded shapes: welded by position, every edge in
// exactly two triangles wound opposite ways, positive volume, no degenerate
// triangle.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/MeshData.h"

namespace dvk::test {

struct MeshCheck {
  size_t welded = 0;
  size_t openEdges = 0;      // directed edges without their reverse
  size_t repeatedEdges = 0;  // directed edges used more than once
  size_t degenerate = 0;     // triangles with a repeated welded vertex or zero area
  double volume = 0.0;
  double frontArea = 0.0;
  std::string firstOpen;     // positions of a few open edges, for the failure message
};

inline MeshCheck CheckClosedMesh(const MeshData& mesh) {
  MeshCheck check;
  std::map<std::tuple<float, float, float>, uint32_t> ids;
  std::vector<uint32_t> weld(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const float* p = mesh.vertices[i].pos;
    weld[i] = ids.emplace(std::make_tuple(p[0], p[1], p[2]), uint32_t(ids.size())).first->second;
  }
  check.welded = ids.size();
  std::vector<const float*> where(ids.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) where[weld[i]] = mesh.vertices[i].pos;
  std::unordered_map<uint64_t, uint32_t> edges;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = weld[mesh.indices[t]], b = weld[mesh.indices[t + 1]],
                   c = weld[mesh.indices[t + 2]];
    const float* pa = mesh.vertices[mesh.indices[t]].pos;
    const float* pb = mesh.vertices[mesh.indices[t + 1]].pos;
    const float* pc = mesh.vertices[mesh.indices[t + 2]].pos;
    const double u[3] = {double(pb[0]) - pa[0], double(pb[1]) - pa[1], double(pb[2]) - pa[2]};
    const double v[3] = {double(pc[0]) - pa[0], double(pc[1]) - pa[1], double(pc[2]) - pa[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    if (a == b || b == c || a == c || (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0)) {
      ++check.degenerate;
    }
    check.volume += (double(pa[0]) * n[0] + double(pa[1]) * n[1] + double(pa[2]) * n[2]) / 6.0;
    if (mesh.vertices[mesh.indices[t]].region == 0.0f) check.frontArea += 0.5 * n[2];
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      ++edges[(uint64_t(x) << 32) | y];
    }
  }
  for (const auto& [key, count] : edges) {
    if (count > 1) check.repeatedEdges += count - 1;
    const uint64_t reverse = (key << 32) | (key >> 32);
    if (edges.count(reverse)) continue;
    check.openEdges += count;
    if (check.openEdges <= 4) {
      const float* p = where[key >> 32];
      const float* q = where[key & 0xffffffffu];
      check.firstOpen += "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                         std::to_string(p[2]) + ")-(" + std::to_string(q[0]) + "," +
                         std::to_string(q[1]) + "," + std::to_string(q[2]) + ") ";
    }
  }
  return check;
}

// Expects a closed, consistently wound mesh enclosing about frontArea * depth.
// depth 0 or less: the mesh's own depth.
inline void ExpectClosedMesh(const MeshData& mesh, const MeshCheck& check, const std::string& what,
                             double depth = 0.0) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(mesh.indices.empty());
  EXPECT_EQ(check.openEdges, 0u) << check.firstOpen;
  EXPECT_EQ(check.repeatedEdges, 0u);
  EXPECT_EQ(check.degenerate, 0u);
  EXPECT_GT(check.frontArea, 0.0);
  if (!(depth > 0.0)) depth = std::max(double(mesh.depth), 1e-4);
  EXPECT_NEAR(check.volume, check.frontArea * depth, 1e-4 * check.frontArea * depth);
}

inline void ExpectClosedMesh(const MeshData& mesh, const std::string& what, double depth = 0.0) {
  ExpectClosedMesh(mesh, CheckClosedMesh(mesh), what, depth);
}

}  // namespace dvk::test
