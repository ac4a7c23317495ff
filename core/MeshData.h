// The in-memory form of every drawable object: shapes built from outlines or
// masks, and models read from mesh cache files. Filled by one thread, then
// shared read-only between the job, the plug-in and the renderer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// The GPU vertex; also the mesh cache file's vertex record, byte for byte.
struct Vertex {
  float pos[3];
  float nrm[3];
  float uv[2];
  // Model surfaces: tangent xyz and handedness. Shape caps: inset distance
  // from the outline, outward direction x, y, and 1. Side walls: 0, 0, 0, 1.
  float tan[4];
  uint8_t col[4];
  float region;  // 0 front cap, 1 back cap, 2 side wall, 3 model surface
};
static_assert(sizeof(Vertex) == 56, "Vertex is the 56-byte GPU and file layout");

enum VertexRegion { kRegionFront = 0, kRegionBack = 1, kRegionSide = 2, kRegionModel = 3 };

struct ModelMaterial {
  float baseColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float emissive[3] = {0.0f, 0.0f, 0.0f};
  float metallic = 0.0f;
  float roughness = 0.5f;
  int32_t texBase = -1;
  int32_t texMR = -1;
  int32_t texNormal = -1;
  int32_t texEmissive = -1;
  bool twoSided = true;
  bool blend = false;
  uint8_t pad[2] = {0, 0};
};
static_assert(sizeof(ModelMaterial) == 56, "ModelMaterial is the 56-byte file record");

// 8-bit RGBA picture; pixels holds exactly width * height * 4 bytes.
struct RGBAImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct V2 {
  double x = 0.0;
  double y = 0.0;
};

// A ring is closed implicitly: the first point is not repeated at the end.
using Ring = std::vector<V2>;

// Outer ring counter-clockwise (y up), holes clockwise.
struct Poly {
  Ring outer;
  std::vector<Ring> holes;
};

struct MeshData {
  struct Part {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;  // a multiple of 3
    int32_t material = -1;    // index into materials, or -1
  };

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Part> parts;
  std::vector<ModelMaterial> materials;
  std::vector<RGBAImage> textures;
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  int32_t sdfWidth = 0;
  int32_t sdfHeight = 0;
  // Half-float signed distances, row 0 at the lowest y, positive inside,
  // clamped to +-sdfRange.
  std::vector<uint16_t> sdf;
  float sdfRect[4] = {0, 0, 1, 1};
  float sdfRange = 0.1f;  // also the shape's bevel width
  bool hasSdf = false;
  bool isModel = false;
  float depth = 0.0f;
  float strokeHalfWidth = 0.0f;  // 0 = unknown
  float aspect = 1.0f;
  float uvTransform[4] = {0, 0, 1, 1};  // offset x, y; scale x, y
  int32_t bevelSteps = 0;
  uint64_t hash = 0;  // 0 until ComputeHash ran, never 0 afterwards
  std::string error;

  MeshData() = default;
  MeshData(const MeshData&) = default;
  MeshData& operator=(const MeshData&) = default;
  // Moves leave the source with empty sequences and an empty error text.
  MeshData(MeshData&& other) noexcept;
  MeshData& operator=(MeshData&& other) noexcept;
  ~MeshData() = default;

  // Bounds of the positions; NaN coordinates never count. No vertices: zeros.
  void ComputeBounds();
  // Chained Hash64 over vertices, indices, distance field (when present),
  // textures, materials, parts and bevelSteps. Call after the record is
  // complete, and again after changing hashed content.
  void ComputeHash();
};
static_assert(sizeof(MeshData::Part) == 12, "Part is the 12-byte file record");

}  // namespace dvk
