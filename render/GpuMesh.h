// A mesh's GL objects, one per mesh hash and context, shared by reference
// count between the renderers that show or upload it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

struct GpuMesh {
  uint64_t hash = 0;
  int32_t refs = 1;  // renderers holding it as drawable or pending mesh
  uint32_t vao = 0, vbo = 0, ebo = 0;
  uint32_t sdfTex = 0;            // 0 until uploaded
  std::vector<uint32_t> textures;  // per picture; 0 for one that could not be uploaded
  std::vector<MeshData::Part> parts;
  std::vector<ModelMaterial> materials;
  uint32_t indexCount = 0;
  bool hasSdf = false;
  bool isModel = false;
  float sdfTexel[2] = {0, 0};           // 1 / field size
  float sdfXf[4] = {1, 1, 0, 0};        // cap uv to field uv: scale xy, offset zw
  float sdfTexelObj = 0.0f;             // one field texel in object units
  int32_t bevelSteps = 0;
  std::shared_ptr<const MeshData> data;  // released once the upload is complete
  uint64_t vertexDone = 0, indexDone = 0;  // bytes uploaded
  uint64_t picturesDone = 0;
  bool ready = false;
};

// Deletes the vertex array, both buffers, the distance-field texture and every
// non-zero picture texture, releases the data and frees the record. Null is ignored.
void DestroyGpuMesh(GpuMesh* mesh);

}  // namespace dvk
