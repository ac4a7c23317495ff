// A small software rasteriser for looking at built shapes without a GPU:
// the caps raised into a chamfer from their inset distances (as the
// renderer's vertex shader does), flat-shaded facets, seen at an angle.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// RGBA pixels, top row first, width x height; bevelHeight is how far the
// chamfer rises per unit of inset (0 keeps the caps flat). wire draws the
// front triangles' edges on top.
std::vector<uint8_t> RenderMeshView(const MeshData& mesh, int width, int height,
                                    float bevelHeight, bool wire);

}  // namespace dvk
