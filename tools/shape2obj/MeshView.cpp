/*
 * Turns a mesh into an opaque RGBA picture on the CPU. Every vertex first gets a raised, tilted
 * position and a normal turned by the same View, and the bounds of those positions fix one scale
 * that fits the shape into the picture. Triangles are then filled one by one: those facing away
 * are dropped, the rest are tested pixel by pixel against a depth buffer, so their order in the
 * mesh does not decide what hides what. Projection is parallel, so z can be blended linearly
 * across the screen.
 */
#include "tools/shape2obj/MeshView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dvk {
namespace {

struct P3 {
  double x, y, z;
};

P3 Sub(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 Cross(const P3& a, const P3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector becomes +z, which avoids dividing by zero and makes a collapsed triangle
// pass the facing test; the area test in the fill loop then catches it.
P3 Normalise(const P3& a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? P3{a.x / l, a.y / l, a.z / l} : P3{0, 0, 1};
}

// Position with the cap raised: the front rises towards +z with the inset,
// the back sinks, so the steps between levels show as facets.
P3 Raised(const Vertex& v, float bevelHeight) {
  // A thin slab, as the renderer draws it at its default thickness.
  P3 p{v.pos[0], v.pos[1], v.pos[2] * 0.15};
  if (v.region == 0.0f) p.z += bevelHeight * v.tan[0];
  if (v.region == 1.0f) p.z -= bevelHeight * v.tan[0];
  return p;
}

// Tilted view: turn about y, then about x.
P3 View(const P3& p) {
  const double ay = 0.35, ax = -0.45;
  const P3 a{p.x * std::cos(ay) + p.z * std::sin(ay), p.y, -p.x * std::sin(ay) + p.z * std::cos(ay)};
  return {a.x, a.y * std::cos(ax) - a.z * std::sin(ax), a.y * std::sin(ax) + a.z * std::cos(ax)};
}

// The cap's normal where the chamfer rises: tilted towards the outline.
P3 VertexNormal(const Vertex& v, float bevelHeight, float bevel) {
  if (v.region == 2.0f) return {v.nrm[0], v.nrm[1], v.nrm[2]};
  const double rising = v.tan[0] < bevel ? bevelHeight : 0.0;
  const double z = v.region == 0.0f ? 1.0 : -1.0;
  return Normalise({rising * v.tan[1], rising * v.tan[2], z});
}

}  // namespace

std::vector<uint8_t> RenderMeshView(const MeshData& mesh, int width, int height,
                                    float bevelHeight, bool wire) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 40;
    rgba[i + 1] = 44;
    rgba[i + 2] = 52;
    rgba[i + 3] = 255;
  }
  std::vector<P3> pts(mesh.vertices.size()), normals(mesh.vertices.size());
  float deepest = 0.0f;
  for (const Vertex& v : mesh.vertices) deepest = std::max(deepest, v.tan[0]);
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (size_t i = 0; i < pts.size(); ++i) {
    pts[i] = View(Raised(mesh.vertices[i], bevelHeight));
    normals[i] = View(VertexNormal(mesh.vertices[i], bevelHeight, deepest));
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  // An empty mesh gives the plain background; the bounds are still at their start values here and
  // must not reach the scale.
  if (pts.empty()) return rgba;
  // The tighter of the two directions wins, with 8% left as margin. A view 2 wide and 1 high in
  // 1280 x 720 allows 640 or 720 pixels per unit, so the scale is 0.92 * 640 = 588.8. The 1e-9
  // keeps a shape without extent from dividing by zero.
  const double scale = 0.92 * std::min(width / std::max(maxX - minX, 1e-9), height / std::max(maxY - minY, 1e-9));
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  auto toScreen = [&](const P3& p) {
    // y is flipped because row 0 is the top; z stays in view units, where larger is nearer.
    return P3{width / 2.0 + (p.x - cx) * scale, height / 2.0 - (p.y - cy) * scale, p.z};
  };
  std::vector<double> depth(size_t(width) * size_t(height), -std::numeric_limits<double>::infinity());
  const P3 light = Normalise({-0.4, 0.6, 0.7});

  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const P3 a = pts[mesh.indices[t]], b = pts[mesh.indices[t + 1]], c = pts[mesh.indices[t + 2]];
    const P3 n = Normalise(Cross(Sub(b, a), Sub(c, a)));
    if (n.z <= 0) continue;  // facing away
    // The first vertex's region colours the whole triangle: 0 front, 1 back, 2 and above the
    // sides.
    const float region = mesh.vertices[mesh.indices[t]].region;
    const P3& na = normals[mesh.indices[t]];
    const P3& nb = normals[mesh.indices[t + 1]];
    const P3& nc = normals[mesh.indices[t + 2]];
    const double base[3][3] = {{0.95, 0.78, 0.35}, {0.5, 0.6, 0.9}, {0.75, 0.75, 0.78}};
    const double* col = base[std::min(int(region), 2)];
    const P3 sa = toScreen(a), sb = toScreen(b), sc = toScreen(c);
    const int x0 = std::max(0, int(std::floor(std::min({sa.x, sb.x, sc.x}))));
    const int x1 = std::min(width - 1, int(std::ceil(std::max({sa.x, sb.x, sc.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({sa.y, sb.y, sc.y}))));
    const int y1 = std::min(height - 1, int(std::ceil(std::max({sa.y, sb.y, sc.y}))));
    // Twice the signed area, negative for the triangles kept here because y was flipped. Dividing
    // by it with its sign makes all three weights positive inside, whatever the winding.
    const double area = (sb.x - sa.x) * (sc.y - sa.y) - (sc.x - sa.x) * (sb.y - sa.y);
    if (area == 0) continue;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double w0 = ((sb.x - px) * (sc.y - py) - (sc.x - px) * (sb.y - py)) / area;
        const double w1 = ((sc.x - px) * (sa.y - py) - (sa.x - px) * (sc.y - py)) / area;
        const double w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double z = w0 * sa.z + w1 * sb.z + w2 * sc.z;
        double& d = depth[size_t(y) * size_t(width) + size_t(x)];
        // On equal depth the earlier triangle keeps the pixel, which settles pixel centres lying
        // exactly on a shared edge.
        if (z <= d) continue;
        d = z;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        // A weight times the doubled area is the distance to that side times the side's length.
        // Dividing by the longest side gives pixels exactly for that side and an underestimate for
        // shorter ones, whose lines come out wider: with sides 30, 40 and 50 the limit of 0.35
        // reaches 0.58 pixels in from the side of 30.
        const bool edge = wire && region == 0.0f && std::min({w0, w1, w2}) * std::fabs(area) /
                                     std::max({std::hypot(sb.x - sa.x, sb.y - sa.y),
                                               std::hypot(sc.x - sb.x, sc.y - sb.y),
                                               std::hypot(sa.x - sc.x, sa.y - sc.y)}) < 0.35;
        const P3 nrm = Normalise({w0 * na.x + w1 * nb.x + w2 * nc.x, w0 * na.y + w1 * nb.y + w2 * nc.y,
                                  w0 * na.z + w1 * nb.z + w2 * nc.z});
        // A quarter of the light is ambient, so faces turned from the light stay visible. A dot
        // product of 0.5 gives 0.625, and a front cap's red becomes 255 * 0.95 * 0.625, stored as
        // 151.
        const double lit =
            0.25 + 0.75 * std::max(0.0, nrm.x * light.x + nrm.y * light.y + nrm.z * light.z);
        for (int k = 0; k < 3; ++k) {
          p[k] = edge ? 30 : uint8_t(std::min(255.0, 255.0 * col[k] * lit));
        }
      }
    }
  }
  return rgba;
}

}  // namespace dvk
