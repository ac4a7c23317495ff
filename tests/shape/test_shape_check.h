// Closed-mesh checks of extruded shapes: welded by position, every edge in
// exactly two triangles wound opposite ways, positive volume, no degenerate
// or inverted triangle, caps matching the walls, one part per island.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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
  size_t inverted = 0;       // cap triangles facing away from their cap, or flat
  size_t components = 0;     // separate parts, joined through shared welded vertices
  double volume = 0.0;
  double frontArea = 0.0;
  double wallArea = 0.0;     // area enclosed by the walls' top edges
  std::string firstOpen;     // positions of a few open edges, for the failure message
};

// Sign of the exact sum of the terms (finite, far from overflow): Shewchuk's
// expansion of non-overlapping parts, whose largest part carries the sign.
inline int ExactSumSign(std::initializer_list<double> terms) {
  double parts[8];
  size_t count = 0;
  for (const double term : terms) {
    double q = term;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      const double sum = q + parts[i];
      const double along = sum - q;
      const double error = (q - (sum - along)) + (parts[i] - along);
      if (error != 0.0) parts[kept++] = error;
      q = sum;
    }
    if (q != 0.0) parts[kept++] = q;
    count = kept;
  }
  return count == 0 ? 0 : parts[count - 1] > 0.0 ? 1 : -1;
}

// Sign of the area of the triangle a-b-c seen from +z, exact in the stored
// floats: a product of two floats is exact in double, and so is the sign of
// their sum above. A rounded cross product can call a sliver of three nearly
// collinear points either way.
inline int FloatTurnSign(const float* a, const float* b, const float* c) {
  const double ax = a[0], ay = a[1], bx = b[0], by = b[1], cx = c[0], cy = c[1];
  return ExactSumSign({bx * cy, -(bx * ay), -(ax * cy), -(cx * by), cx * ay, ax * by});
}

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
  std::vector<uint32_t> parent(ids.size());
  for (uint32_t v = 0; v < uint32_t(ids.size()); ++v) parent[v] = v;
  auto find = [&parent](uint32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  auto unite = [&](uint32_t x, uint32_t y) { parent[find(x)] = find(y); };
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
    const float region = mesh.vertices[mesh.indices[t]].region;
    if (region == 0.0f) check.frontArea += 0.5 * n[2];
    // A flat cap triangle counts too: it has no side to face.
    if (region == 0.0f || region == 1.0f) {
      const int turn = FloatTurnSign(pa, pb, pc);
      if ((region == 0.0f && turn <= 0) || (region == 1.0f && turn >= 0)) ++check.inverted;
    }
    const float* pos[3] = {pa, pb, pc};
    for (int k = 0; k < 3; ++k) {
      const float* p = pos[k];
      const float* q = pos[(k + 1) % 3];
      // The walls' top edges run against the outline, so they count negated.
      if (region == 2.0f && p[2] == 0.0f && q[2] == 0.0f) {
        check.wallArea -= 0.5 * (double(p[0]) * q[1] - double(q[0]) * p[1]);
      }
    }
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      ++edges[(uint64_t(x) << 32) | y];
    }
    unite(a, b);
    unite(a, c);
  }
  std::vector<uint8_t> used(ids.size(), 0);
  for (uint32_t i : mesh.indices) used[weld[i]] = 1;
  for (uint32_t v = 0; v < uint32_t(ids.size()); ++v) {
    if (used[v] && find(v) == v) ++check.components;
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

// Everything a built shape must be: closed and manifold (each directed edge
// once, its reverse once), no degenerate or inverted triangle, a front cap
// covering exactly what the walls enclose (within 0.1 %), and one separate
// part per island of the input. Returns a description of the faults, empty
// when there are none.
inline std::string SoundMeshFaults(const MeshData& mesh, size_t islands) {
  const MeshCheck c = CheckClosedMesh(mesh);
  std::string faults;
  auto add = [&faults](const std::string& f) { faults += (faults.empty() ? "" : "; ") + f; };
  if (mesh.indices.empty()) add("no triangles");
  if (c.openEdges) add(std::to_string(c.openEdges) + " open edges " + c.firstOpen);
  if (c.repeatedEdges) add(std::to_string(c.repeatedEdges) + " repeated edges");
  if (c.degenerate) add(std::to_string(c.degenerate) + " degenerate triangles");
  if (c.inverted) add(std::to_string(c.inverted) + " inverted cap triangles");
  if (!(c.frontArea > 0.0) || !(std::fabs(c.frontArea - c.wallArea) <= 1e-3 * c.wallArea)) {
    add("front cap area " + std::to_string(c.frontArea) + " but walls enclose " +
        std::to_string(c.wallArea));
  }
  if (c.components != islands) {
    add(std::to_string(c.components) + " parts for " + std::to_string(islands) + " islands");
  }
  return faults;
}

}  // namespace dvk::test
