// Scene materials turned into the renderer's model materials, with their
// pictures loaded through a TexCache.
#pragma once
#include <vector>

#include "core/MeshData.h"
#include "helper/ModelTextures.h"

struct aiMaterial;

namespace dvk {

// One material: colours and factors from the PBR keys when present, else
// estimated from the classic ones; the first texture of each slot's types.
// Pictures land in *cache.textures; m starts from the caller's defaults.
void ReadMaterial(const aiMaterial& src, TexCache& cache, ModelMaterial& m);

// Every scene material in order, at least one (a scene without materials
// gets one default material). Fills *cache.textures along the way.
std::vector<ModelMaterial> ReadMaterials(const aiScene& scene, TexCache& cache);

}  // namespace dvk
