// A model file read through Assimp into one MeshData: per-material parts,
// model materials and their pictures, reduced to a triangle budget and
// ordered for the GPU vertex cache.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

constexpr uint64_t kMaxModelVertices = 30000000;
constexpr size_t kMaxImportErrorBytes = 300;

// Reads the model at path into out (reset first). zUp turns Z-up files to
// Y-up: (x, y, z) -> (x, z, -y). On success out holds vertices, indices,
// parts, materials, textures, bounds and isModel. On failure error holds one
// short reason (at most 300 bytes) and out is to be discarded.
bool ImportScene(const std::string& path, bool zUp, uint64_t triangleBudget, MeshData& out,
                 std::string& error);

// Reduces each per-material triangle list to its share of the budget (the
// same ratio for every list) with meshopt_simplify, orders it for the vertex
// cache and concatenates the lists into out.indices with one part each (empty
// lists give none). Vertices are shared by all lists and left as they are.
void BuildParts(std::vector<std::vector<uint32_t>>& lists, uint64_t triangleBudget, MeshData& out);

// Bytes of the mesh cache file SerializeMesh would write for mesh, known
// before the file is built.
uint64_t MeshCacheFileSize(const MeshData& mesh);

}  // namespace dvk
