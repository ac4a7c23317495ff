// The mesh cache file: one imported model as a MeshData, ready to draw.
// Little-endian, sections without padding: a 64-byte header ("DVKMESH1",
// version 1, five counts, bounds, checksum), then vertices (56 bytes each),
// indices (uint32), parts (12 bytes), materials (56 bytes) and textures
// (width, height, RGBA pixels). The checksum is Hash64 of every byte after
// the header, seeded with kHashSeed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

constexpr char kMeshCacheMagic[8] = {'D', 'V', 'K', 'M', 'E', 'S', 'H', '1'};
constexpr uint32_t kMeshCacheVersion = 1;
constexpr uint64_t kMeshCacheHeaderSize = 64;

// Limits the reader enforces; they are part of the format.
constexpr uint64_t kMeshCacheMaxFileSize = 1677721600;  // 0x64000000
constexpr uint32_t kMeshCacheMaxVertices = 40000000;
constexpr uint32_t kMeshCacheMaxIndices = 120000000;
constexpr uint32_t kMeshCacheMaxParts = 100000;
constexpr uint32_t kMeshCacheMaxMaterials = 100000;
constexpr uint32_t kMeshCacheMaxTextures = 512;
constexpr uint32_t kMeshCacheMaxTextureSide = 8192;

// The complete file for mesh. Checks no limit: the caller keeps the mesh
// within the limits above, and every texture holds width * height * 4 bytes.
std::vector<uint8_t> SerializeMesh(const MeshData& mesh);

// Validates and reads a cache file of size bytes at data into out, which is
// reset first. Trusts nothing in the file and never reads outside the bytes;
// repairs non-finite or huge floats, out-of-range texture indices and the
// vertex region silently. On success out is a complete model (isModel, bounds
// and hash recomputed) and error is untouched. On failure error is one of the
// eight "cache file ..." messages and out holds a partial record to discard.
bool DeserializeMesh(const uint8_t* data, uint64_t size, MeshData& out, std::string& error);

}  // namespace dvk
