/*
 * Turns triangulated caps and outline polygons into mesh vertices and indices. The caps share one
 * vertex per rail entry and side, while each wall edge gets four vertices of its own, so caps and
 * walls never share a vertex and can differ in normal and region. Both writers append and offset
 * their indices by the vertices already in the mesh, so they can run in either order. ReserveMesh
 * makes room for both at once.
 */
#include "shape/ExtrudeOutput.h"

#include <cmath>

namespace dvk {
namespace {

// Edges closer to straight than this (cos 38 deg) share a smoothed normal.
constexpr double kWallSmoothCos = 0.7880107536067223;

Vertex MakeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                  float region) {
  Vertex vert;
  vert.pos[0] = x;
  vert.pos[1] = y;
  vert.pos[2] = z;
  vert.nrm[0] = nx;
  vert.nrm[1] = ny;
  vert.nrm[2] = nz;
  vert.uv[0] = u;
  vert.uv[1] = v;
  // Walls keep this zero inset distance and direction; WriteCaps overwrites the first three for
  // cap vertices.
  vert.tan[0] = 0.0f;
  vert.tan[1] = 0.0f;
  vert.tan[2] = 0.0f;
  vert.tan[3] = 1.0f;
  for (uint8_t& c : vert.col) c = 255;
  vert.region = region;
  return vert;
}

// A unit normal in the xy plane, or zero for an edge too short to have a direction.
struct N2 {
  double x = 0.0;
  double y = 0.0;
};

// normals is scratch, reused from ring to ring.
void WriteWallRing(const Ring& ring, float zBack, float wallInset, const UvMap& uv,
                   std::vector<N2>& normals, MeshData& out) {
  const size_t n = ring.size();
  normals.assign(n, N2{});
  for (size_t e = 0; e < n; ++e) {
    const V2& a = ring[e];
    const V2& b = ring[e + 1 < n ? e + 1 : 0];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // The normal points to the right of the edge: (0,0) to (2,0) gives (0,-1), which is outward
    // where the fill lies on the left.
    if (len >= 1e-12) normals[e] = {dy / len, -dx / len};
  }
  // The smoothed normal at point k, shared by the edges meeting there (the
  // sum and the dot product do not depend on which edge is the own one).
  auto joint = [&](size_t k, N2& smoothed) {
    const N2& before = normals[k == 0 ? n - 1 : k - 1];
    const N2& after = normals[k];
    const double sx = after.x + before.x, sy = after.y + before.y;
    const double len = std::hypot(sx, sy);
    // A zero normal makes the dot product 0, so a joint beside a degenerate edge stays sharp.
    if (after.x * before.x + after.y * before.y >= kWallSmoothCos && len > 1e-9) {
      smoothed = {sx / len, sy / len};
      return true;
    }
    return false;
  };
  const double inset = double(wallInset);
  N2 startJoint;
  bool startSmooth = joint(0, startJoint);
  for (size_t e = 0; e < n; ++e) {
    N2 endJoint;
    const bool endSmooth = joint(e + 1 < n ? e + 1 : 0, endJoint);
    const N2& own = normals[e];
    const bool skip = own.x == 0.0 && own.y == 0.0;
    const N2 start = startSmooth ? startJoint : own;
    const N2 end = endSmooth ? endJoint : own;
    // Handed on before the skip below, or the edge after a degenerate one would start with the
    // joint of an earlier point.
    startJoint = endJoint;
    startSmooth = endSmooth;
    if (skip) continue;
    const V2& a = ring[e];
    const V2& b = ring[e + 1 < n ? e + 1 : 0];
    auto wall = [&](const V2& p, const N2& nm, float z) {
      // Only the uv moves inward, not the position: x 10, normal x 1, inset 0.5, offset 2 and
      // scale 0.1 give u 0.75.
      const double u = (p.x - inset * nm.x - double(uv.offsetX)) * double(uv.scaleX);
      const double v = (p.y - inset * nm.y - double(uv.offsetY)) * double(uv.scaleY);
      return MakeVertex(float(p.x), float(p.y), z, float(nm.x), float(nm.y), 0.0f, float(u),
                        float(v), float(kRegionSide));
    };
    const uint32_t q = uint32_t(out.vertices.size());
    out.vertices.push_back(wall(a, start, 0.0f));
    out.vertices.push_back(wall(b, end, 0.0f));
    out.vertices.push_back(wall(b, end, zBack));
    out.vertices.push_back(wall(a, start, zBack));
    // Corners run a front, b front, b back, a back; this order winds both triangles
    // counter-clockwise seen from the side the normal points to.
    out.indices.insert(out.indices.end(), {q, q + 3, q + 2, q, q + 2, q + 1});
  }
}

// Edges of the polygons that get a wall quad at most: all of every ring of
// at least 3 points.
size_t WallEdges(const std::vector<Poly>& polys) {
  size_t edges = 0;
  for (const Poly& poly : polys) {
    // The same ring tests as in WriteWalls, so the count is never too low; degenerate edges only
    // make it too high.
    if (poly.outer.size() < 3) continue;
    edges += poly.outer.size();
    for (const Ring& hole : poly.holes) edges += hole.size() >= 3 ? hole.size() : 0;
  }
  return edges;
}

}  // namespace

void WriteCaps(const Rail& rail, double invScale, float zBack, const UvMap& uv,
               const std::vector<uint32_t>& faceTris, MeshData& out) {
  const size_t base = out.vertices.size();
  const size_t count = rail.entries.size();
  out.vertices.reserve(base + 2 * count);
  // Front ones first, then the back ones copied from them.
  for (size_t i = 0; i < count; ++i) {
    const CapV& cap = rail.entries[i];
    const double x = double(cap.pt.x) * invScale, y = double(cap.pt.y) * invScale;
    const float u = float((x - double(uv.offsetX)) * double(uv.scaleX));
    const float v = float((y - double(uv.offsetY)) * double(uv.scaleY));
    Vertex front = MakeVertex(float(x), float(y), 0.0f, 0.0f, 0.0f, 1.0f, u, v, float(kRegionFront));
    front.tan[0] = cap.dist;
    front.tan[1] = cap.dir[0];
    front.tan[2] = cap.dir[1];
    out.vertices.push_back(front);
  }
  for (size_t i = 0; i < count; ++i) {
    // The copy keeps position, uv and tan, so both caps carry the same inset data.
    Vertex back = out.vertices[base + i];
    back.pos[2] = zBack;
    back.nrm[2] = -1.0f;
    back.region = float(kRegionBack);
    out.vertices.push_back(back);
  }
  const uint32_t f = uint32_t(base), b = uint32_t(base + count);
  out.indices.reserve(out.indices.size() + 2 * faceTris.size());
  for (size_t t = 0; t + 2 < faceTris.size(); t += 3) {
    const uint32_t i0 = faceTris[t], i1 = faceTris[t + 1], i2 = faceTris[t + 2];
    // The back triangle swaps its last two corners to face -z: with base 0 and 5 entries, triangle
    // 0, 1, 2 also yields 5, 7, 6.
    out.indices.insert(out.indices.end(), {f + i0, f + i1, f + i2, b + i0, b + i2, b + i1});
  }
}

void ReserveMesh(const Rail& rail, const std::vector<uint32_t>& faceTris,
                 const std::vector<Poly>& walls, MeshData& out) {
  // Called before the writers with the same rail, triangles and polygons, this leaves their own
  // reserves nothing to grow.
  const size_t edges = WallEdges(walls);
  out.vertices.reserve(out.vertices.size() + 2 * rail.entries.size() + 4 * edges);
  out.indices.reserve(out.indices.size() + 2 * faceTris.size() + 6 * edges);
}

void WriteWalls(const std::vector<Poly>& polys, float zBack, float wallInset, const UvMap& uv,
                MeshData& out) {
  // Room for a quad per edge at once: growing a mesh of millions of
  // vertices step by step copies it several times over.
  const size_t edges = WallEdges(polys);
  out.vertices.reserve(out.vertices.size() + 4 * edges);
  out.indices.reserve(out.indices.size() + 6 * edges);
  std::vector<N2> normals;
  for (const Poly& poly : polys) {
    if (poly.outer.size() < 3) continue;
    WriteWallRing(poly.outer, zBack, wallInset, uv, normals, out);
    for (const Ring& hole : poly.holes) {
      if (hole.size() >= 3) WriteWallRing(hole, zBack, wallInset, uv, normals, out);
    }
  }
}

}  // namespace dvk
