// Writing the extruded mesh: the flat front and back caps from the rail and
// the face triangles, and the side walls from the outline polygons.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"
#include "shape/ExtrudeRails.h"

namespace dvk {

// Maps a shape-unit position to uv: (p - offset) * scale, per component.
struct UvMap {
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// Reserves room in out for what WriteCaps and WriteWalls append with these
// arguments, so that a large mesh is allocated once.
void ReserveMesh(const Rail& rail, const std::vector<uint32_t>& faceTris,
                 const std::vector<Poly>& walls, MeshData& out);

// Appends a front (region 0, z 0) and a back (region 1, z zBack) vertex per
// rail entry, front ones first, and per face triangle its front triangle and
// then its back triangle reversed. invScale converts rail positions to shape
// units. The stored floats are exact when the rail's points lie within
// +-2^24 and invScale is a power of two, as the extrusion makes them: a cap
// triangle then has exactly the orientation of its rail triangle, never a
// sliver flipped or flattened by rounding, so face triangles must be
// counter-clockwise with nonzero area on the rail.
void WriteCaps(const Rail& rail, double invScale, float zBack, const UvMap& uv,
               const std::vector<uint32_t>& faceTris, MeshData& out);

// Appends one quad (4 vertices, 2 triangles, region 2) per wall edge of every
// polygon: outer rings counter-clockwise, holes clockwise, so the quads face
// out of the shape. Neighbouring edges that turn by less than 38 degrees share
// a smoothed normal. wallInset moves the uv lookup inside the outline.
void WriteWalls(const std::vector<Poly>& polys, float zBack, float wallInset, const UvMap& uv,
                MeshData& out);

}  // namespace dvk
